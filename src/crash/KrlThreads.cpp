/*
 * Records the process's threads in a newest-first list. Each entry holds a packed name and
 * description, the creator, and an open descriptor of the thread's /proc task folder. The list is
 * guarded by one recursive timed mutex and exists only between the first attach and the last
 * detach. Every change goes through StoreThreadInfo, which merges with an existing entry, keeps
 * only entries that have a name or creator and an open descriptor, purges ended threads, and
 * rewrites the flat shared table. ImportThreadTable turns such a table back into entries in the
 * reading process. DescribeThread waits only briefly for the lock and falls back to a bare hex id.
 */
#include "crash/KrlThreads.h"

#include "crash/KrlMemCheck.h"
#include "crash/KrlTools.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace krl {

namespace {

// One registry entry; handle is what PurgeOneEndedThread checks to tell whether the thread has
// ended.
struct TKXThreadInfo {
    TThreadId id = 0;
    TPackedText name;
    TPackedText description;
    std::uintptr_t creatorAddr = 0;
    TThreadId creatorTid = 0;
    int handle = -1; // descriptor of /proc/self/task/<id>
};

struct TKXThreadRegistry {
    // Recursive because AssignThreadName and PurgeOneEndedThread call StoreThreadInfo while
    // already holding it; timed so that DescribeThread can give up after 50 ms.
    std::recursive_timed_mutex lock;
    int attachCount = 0; // guarded by lock
    std::list<TKXThreadInfo> entries; // newest first
};

TKXThreadRegistry& Registry()
{
    static TKXThreadRegistry* registry = new TKXThreadRegistry; // lives to the end of the process
    return *registry;
}

// Names that DescribeThread hides unless includeLibraryThreads is set; when it is set, a thread
// named "-" is shown like an unnamed one.
const std::array<const char16_t*, 5> LibraryThreadNames = {
    u"-", u"Krellix - AntiFreezeThread", u"Krellix - HandleExceptionThread",
    u"Krellix - TraceProcessThread", u"Krellix - HelperWatchThread"};

WideString HexId(TThreadId id) { return UIntToHexPadW(id, 1, u'0'); }

TSharedThreadTable& Shared()
{
    // A function-local static so its address stays fixed for the life of the process;
    // SharedThreadTable hands that address out.
    static TSharedThreadTable table;
    return table;
}

// Puts a text into the table's text area: its place and length there.
void CopyText(TSharedThreadTable& t, const WideString& text, std::uint32_t& at, std::uint32_t& length)
{
    const AnsiString utf8 = WideStrToUtf8(text);
    // Bounded by the text size, the per-text limit and the space left; for example, a 3000-byte
    // text with 500 bytes free gets n = 500. The loop then backs up while utf8[n] is a UTF-8
    // continuation byte, so no character is split; a full area gives length 0.
    size_t n = std::min<size_t>({utf8.size(), TSharedThreadTable::MaxTextBytes,
                                 TSharedThreadTable::TextCapacity - t.textLength});
    while (n > 0 && n < utf8.size() && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(t.texts + t.textLength, utf8.data(), n);
    at = t.textLength;
    length = std::uint32_t(n);
    t.textLength += std::uint32_t(n);
}

// The text of an entry read from another process; empty when it lies outside.
AnsiString TextOf(const TSharedThreadTable& t, std::uint32_t at, std::uint32_t length)
{
    // Summed in 64 bits so that a huge at cannot wrap around and pass the check.
    if (std::uint64_t(at) + length > t.textLength)
        return {};
    return AnsiString(t.texts + at, length);
}

// Rewrites the plain copy; under the registry lock.
void MirrorRegistry()
{
    TSharedThreadTable& t = Shared();
    t.magic = TSharedThreadTable::Magic;
    // The whole table is rebuilt on every change, so the text area fills from the start each time.
    t.textLength = 0;
    std::uint32_t n = 0;
    // Once Capacity entries are copied the rest are dropped; later entries may still get empty
    // texts once the text area is full.
    const auto copy = [&](const TKXThreadInfo& e) {
        if (n == TSharedThreadTable::Capacity)
            return;
        TSharedThreadEntry& out = t.entries[n++];
        out.id = e.id;
        out.creatorTid = e.creatorTid;
        out.creatorAddr = e.creatorAddr;
        CopyText(t, UnpackDualText(e.name), out.nameAt, out.nameLength);
        CopyText(t, UnpackDualText(e.description), out.descriptionAt, out.descriptionLength);
    };
    const auto& entries = Registry().entries; // newest first
    const TThreadId main = MainThreadId();
    for (const TKXThreadInfo& e : entries)
        if (e.id == main)
            copy(e);
    // Reverse iteration of the newest-first list gives the named threads oldest first.
    for (auto e = entries.rbegin(); e != entries.rend(); ++e)
        if (e->id != main && e->name)
            copy(*e);
    for (const TKXThreadInfo& e : entries)
        if (e.id != main && !e.name)
            copy(e);
    t.count = n;
}

// Caller holds the registry lock.
std::list<TKXThreadInfo>::iterator FindEntry(TThreadId id)
{
    auto& entries = Registry().entries;
    return std::find_if(entries.begin(), entries.end(),
                        [id](const TKXThreadInfo& e) { return e.id == id; });
}

// Removes the first entry whose thread has ended.
void PurgeOneEndedThread()
{
    // The nested StoreThreadInfo has no name and no creator, so it deletes the entry and closes
    // its descriptor. The return is needed because that erase invalidates the loop's iterator. The
    // nested call purges again, so every ended entry goes, one nesting level each. Entries without
    // a descriptor, such as imported ones, are never purged.
    for (const TKXThreadInfo& e : Registry().entries)
        if (e.handle >= 0 && ThreadHandleEnded(e.handle)) {
            StoreThreadInfo(e.id, -1, {}, {}, 0, 0);
            return;
        }
}

// The system's thread name: at most 15 bytes, cut at a character boundary.
void SetSystemThreadName(TThreadId id, const WideString& name)
{
    // For example, 14 ASCII bytes followed by a two-byte character put a continuation byte at
    // index 15, so the cut moves back to 14.
    AnsiString utf8 = WideStrToUtf8(name);
    if (utf8.size() > 15) {
        size_t cut = 15;
        while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
            --cut;
        utf8.resize(cut);
    }
    const std::string path = "/proc/self/task/" + std::to_string(id) + "/comm";
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (write(fd, utf8.data(), utf8.size()) < 0) {
        // The registry keeps the name; the system's copy is only a courtesy.
    }
    close(fd);
}

} // namespace

bool NeedsUnicode(const WideString& text)
{
    // A NUL in the converted bytes counts as not surviving, because UnpackDualText reads only up
    // to the first NUL.
    const AnsiString ansi = WideToAnsi(text);
    if (ansi.find('\0') != AnsiString::npos || AnsiToWide(ansi) != text)
        return true;
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
}

TPackedText PackDualText(const WideString& text)
{
    // Null for an empty text. StoreThreadInfo relies on this: a null name or description means
    // "keep the old one".
    if (text.empty())
        return nullptr;
    const std::shared_ptr<TPackedTextData> block(new TPackedTextData);
    ExcludeFromLeakCheck(block.get());
    if (NeedsUnicode(text)) {
        block->form = TPackedForm::pfUtf8;
        block->bytes = WideStrToUtf8(text);
    } else {
        block->bytes = WideToAnsi(text);
    }
    return block;
}

TPackedText PackAnsiText(const AnsiString& text)
{
    if (text.empty())
        return nullptr;
    const std::shared_ptr<TPackedTextData> block(new TPackedTextData);
    ExcludeFromLeakCheck(block.get());
    block->bytes = text;
    return block;
}

WideString UnpackDualText(const TPackedText& block)
{
    // The copy through c_str stops at the first NUL, so bytes after it are not unpacked.
    if (!block || block->bytes.empty() || block->bytes[0] == '\0')
        return {};
    const AnsiString bytes(block->bytes.c_str());
    return block->form == TPackedForm::pfUtf8 ? Utf8ToWideStr(bytes) : AnsiToWide(bytes);
}

// The kernel thread id; the main thread's id equals the process id.
TThreadId CurrentThreadId() { return TThreadId(syscall(SYS_gettid)); }
TThreadId MainThreadId() { return TThreadId(getpid()); }

std::recursive_timed_mutex& ThreadRegistryLock() { return Registry().lock; }

void AttachThreadRegistry()
{
    bool first = false;
    {
        std::lock_guard lock(Registry().lock);
        // Whether this is the first attach is decided under the lock; the main thread is recorded
        // after the lock is released.
        first = ++Registry().attachCount == 1;
    }
    if (first)
        StoreThreadInfo(MainThreadId(), -1, u"main thread", {}, 0, 0);
}

void DetachThreadRegistry()
{
    std::lock_guard lock(Registry().lock);
    // An extra detach with no attach is ignored; only the last detach closes the descriptors and
    // mirrors an empty table.
    if (Registry().attachCount == 0 || --Registry().attachCount > 0)
        return;
    for (const TKXThreadInfo& e : Registry().entries)
        if (e.handle >= 0)
            close(e.handle);
    Registry().entries.clear();
    MirrorRegistry();
}

void StoreThreadInfo(TThreadId id, int threadHandle, const WideString& name,
                     const WideString& description, std::uintptr_t creatorAddr,
                     TThreadId creatorTid)
{
    std::lock_guard lock(Registry().lock);
    // Nothing is recorded while the registry is not attached.
    if (Registry().attachCount == 0)
        return;
    // Decided from the arguments alone, before the merge. A call with no name and no creator
    // therefore deletes the entry even when the old one had a name; PurgeOneEndedThread and
    // AssignThreadName delete this way.
    const bool keep = !name.empty() || creatorAddr != 0;
    TKXThreadInfo entry;
    entry.id = id;
    entry.name = PackDualText(name);
    entry.description = PackDualText(description);
    entry.creatorAddr = creatorAddr;
    entry.creatorTid = creatorTid;
    // Fields not given are taken from the old entry. The old descriptor is always taken over, so
    // threadHandle is used only for a fresh entry.
    if (auto old = FindEntry(id); old != Registry().entries.end()) {
        if (!entry.name)
            entry.name = old->name;
        if (!entry.description)
            entry.description = old->description;
        if (entry.creatorAddr == 0)
            entry.creatorAddr = old->creatorAddr;
        if (entry.creatorTid == 0)
            entry.creatorTid = old->creatorTid;
        entry.handle = old->handle;
        Registry().entries.erase(old);
    }
    if (keep) {
        // The given descriptor is duplicated so the caller keeps its own; without one the thread's
        // folder is opened by id. When neither yields a descriptor the entry is dropped.
        if (entry.handle < 0 && (entry.handle = threadHandle >= 0 ? fcntl(threadHandle, F_DUPFD_CLOEXEC, 0)
                                                                  : OpenThreadById(id)) >= 0)
            ExcludeHandleFromLeakCheck(entry.handle);
        if (entry.handle >= 0)
            Registry().entries.push_front(std::move(entry));
    } else if (entry.handle >= 0) {
        close(entry.handle);
    }
    PurgeOneEndedThread();
    MirrorRegistry();
}

const TSharedThreadTable* SharedThreadTable() { return &Shared(); }

void ImportThreadTable(const TSharedThreadTable& table)
{
    // Counts and text length are checked before anything is read; TextOf also checks each text's
    // bounds.
    if (table.magic != TSharedThreadTable::Magic || table.count > TSharedThreadTable::Capacity ||
        table.textLength > TSharedThreadTable::TextCapacity)
        return;
    std::lock_guard lock(Registry().lock);
    // Attaches without recording a main thread, since the entries come from the table.
    if (Registry().attachCount == 0)
        ++Registry().attachCount;
    for (const TKXThreadInfo& e : Registry().entries)
        if (e.handle >= 0)
            close(e.handle);
    Registry().entries.clear();
    for (std::uint32_t i = 0; i < table.count; ++i) {
        const TSharedThreadEntry& in = table.entries[i];
        TKXThreadInfo entry;
        entry.id = in.id;
        entry.creatorTid = in.creatorTid;
        entry.creatorAddr = std::uintptr_t(in.creatorAddr);
        entry.name = PackDualText(Utf8ToWideStr(TextOf(table, in.nameAt, in.nameLength)));
        entry.description = PackDualText(Utf8ToWideStr(TextOf(table, in.descriptionAt, in.descriptionLength)));
        // Imported entries have no descriptor, so they are never purged; the table's order is
        // kept.
        Registry().entries.push_back(std::move(entry));
    }
}

void AssignThreadName(TThreadId id, const WideString& name)
{
    if (!name.empty()) {
        StoreThreadInfo(id, -1, name, {}, 0, 0);
        SetSystemThreadName(id, name);
        return;
    }
    // An empty name drops the name; an entry with a creator stays without it.
    std::lock_guard lock(Registry().lock);
    const auto old = FindEntry(id);
    if (old == Registry().entries.end())
        return;
    const TKXThreadInfo kept = *old;
    StoreThreadInfo(id, -1, {}, {}, 0, 0);
    if (kept.creatorAddr != 0)
        StoreThreadInfo(id, -1, {}, UnpackDualText(kept.description), kept.creatorAddr,
                        kept.creatorTid);
}

WideString DescribeThread(TThreadId id, bool includeLibraryThreads, std::uintptr_t* creatorAddr,
                          TThreadId* creatorTid)
{
    // Outputs are cleared first, so callers see 0 for an unknown thread or a failed lock.
    if (creatorAddr)
        *creatorAddr = 0;
    if (creatorTid)
        *creatorTid = 0;
    std::unique_lock lock(Registry().lock, std::defer_lock);
    // Gives "thread <hex>" when the lock is not had within 50 ms or the registry is detached.
    if (!lock.try_lock_for(std::chrono::milliseconds(50)) || Registry().attachCount == 0)
        return u"thread " + HexId(id);
    WideString name;
    WideString description;
    if (auto e = FindEntry(id); e != Registry().entries.end()) {
        name = UnpackDualText(e->name);
        description = UnpackDualText(e->description);
        if (creatorAddr)
            *creatorAddr = e->creatorAddr;
        if (creatorTid)
            *creatorTid = e->creatorTid;
    }
    // An unknown thread has an empty name, which is not in the list, so it is always described.
    if (!includeLibraryThreads &&
        std::find(LibraryThreadNames.begin(), LibraryThreadNames.end(), name) !=
            LibraryThreadNames.end())
        return {};
    // For example, an entry named "main thread" gives "main thread (<hex>)".
    if (!name.empty() && name != u"-")
        return name + u" (" + HexId(id) + u")";
    WideString text = u"thread " + HexId(id);
    if (!description.empty())
        text += u" (" + description + u")";
    return text;
}

} // namespace krl
