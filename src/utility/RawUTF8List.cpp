/*
 * Keeps a locked list of UTF-8 texts, each with an optional object, under three flags: owning
 * objects, refusing duplicate texts, and case-sensitive comparison. The object vector stays empty
 * until an object is stored, then tracks the text count. A key-to-index hash serves lookups on
 * no-duplicate lists; it is rebuilt lazily whenever fHashValid has been cleared by a change that
 * moves or renames entries. Each change calls OnChange, except between BeginUpdate and EndUpdate,
 * which hold the lock and send one notification at the end. Owned objects are always freed only
 * after their entries have left the list.
 */
#include "utility/RawUTF8List.h"

#include "utility/SystemInfo.h"
#include "utility/QulException.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qul {

namespace {

// Folds only ASCII letters; every other byte, including each byte of a multi-byte character, is
// kept as is.
inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Upper-case key of a text: ASCII letters folded, every other byte kept.
std::string FoldUtf8(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = AsciiUpper(c);
    return out;
}

// Writes until every byte is out, retrying on EINTR and advancing past partial writes. Any other
// failure, or a write of 0 bytes, returns false.
bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t done = ::write(fd, bytes.data(), bytes.size());
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return true;
}

} // namespace

// Only the three low bits of flags are kept.
TRawUTF8List::TRawUTF8List(unsigned flags) : fFlags(flags & 7) {}

TRawUTF8List::TRawUTF8List(bool ownObjects, bool noDuplicate, bool caseSensitive)
    : fFlags((ownObjects ? fObjectsOwned : 0u) | (noDuplicate ? fNoDuplicate : 0u)
             | (caseSensitive ? fCaseSensitive : 0u))
{
}

TRawUTF8List::~TRawUTF8List()
{
    // Dropping the handler first means the final clear frees the objects without calling OnChange
    // on a list that is being destroyed.
    OnChange = nullptr;
    SetCapacity(0);
}

// The lookup key: on a case-insensitive list, "Abc" and "ABC" share the key "ABC".
std::string TRawUTF8List::Key(std::string_view text) const
{
    return CaseSensitive() ? std::string(text) : FoldUtf8(text);
}

// Rebuilds the whole map from the texts. It runs only after something has cleared fHashValid, and
// indexes are stored as they stand at the time of the rebuild.
void TRawUTF8List::EnsureHash()
{
    if (fHashValid)
        return;
    fHash.clear();
    for (std::size_t i = 0; i < fValue.size(); ++i)
        fHash.emplace(Key(fValue[i]), static_cast<std::ptrdiff_t>(i));
    fHashValid = true;
}

// Only no-duplicate lists use the hash. Other lists scan linearly and return the first match, and
// a case-insensitive scan compares lengths before folding each candidate.
std::ptrdiff_t TRawUTF8List::FindIndex(std::string_view text)
{
    if (NoDuplicate()) {
        EnsureHash();
        const auto it = fHash.find(Key(text));
        return it == fHash.end() ? -1 : it->second;
    }
    if (CaseSensitive()) {
        for (std::size_t i = 0; i < fValue.size(); ++i)
            if (fValue[i] == text)
                return static_cast<std::ptrdiff_t>(i);
        return -1;
    }
    const std::string key = FoldUtf8(text);
    for (std::size_t i = 0; i < fValue.size(); ++i)
        if (fValue[i].size() == text.size() && FoldUtf8(fValue[i]) == key)
            return static_cast<std::ptrdiff_t>(i);
    return -1;
}

void TRawUTF8List::NotifyChange()
{
    // Inside BeginUpdate/EndUpdate the change is only recorded, and EndUpdate sends one
    // notification for all of them.
    if (fOnChangeLevel > 0) {
        fOnChangeTriggered = true;
        return;
    }
    if (!OnChange)
        return;
    // Called through a copy: the handler may reset or replace OnChange.
    const TNotifyEvent onChange = OnChange;
    // A failing handler is reported on stderr and swallowed, so the change it reports is never
    // undone and the caller never sees the exception.
    try {
        onChange(*this);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "TRawUTF8List: change handler failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "TRawUTF8List: change handler failed with an unknown exception\n");
    }
}

void TRawUTF8List::StoreObject(std::ptrdiff_t index, TObject* object)
{
    // A list that has never held an object keeps fObjects empty instead of allocating a vector of
    // nullptrs.
    if (!object && fObjects.empty())
        return;
    if (fObjects.size() < fValue.size())
        fObjects.resize(fValue.size(), nullptr);
    fObjects[static_cast<std::size_t>(index)] = object;
}

std::ptrdiff_t TRawUTF8List::AddObject(std::string_view text, TObject* object, bool raiseIfExisting,
                                       TObject** freeAndReturnExisting)
{
    // The remaining checks and the append all run under the lock.
    std::lock_guard lock(fSafe);
    if (NoDuplicate()) {
        const std::ptrdiff_t i = FindIndex(text);
        if (i >= 0) {
            TObject* existing = GetObject(i);
            // Adding the same text with the object it already holds returns the existing index and
            // does nothing more.
            if (object && object == existing)
                return i;
            // An owning list refuses an object that another entry already holds, before anything
            // else happens to it.
            RefuseHeldObject(object, text);
            // With freeAndReturnExisting, the new object is deleted and the caller receives the
            // existing one. This also happens when raiseIfExisting then throws.
            if (freeAndReturnExisting) {
                delete object;
                *freeAndReturnExisting = existing;
            }
            if (raiseIfExisting)
                throw EQulException(FormatUTF8("%.Add duplicate [%]", {"TRawUTF8List", text}));
            return -1;
        }
    }
    RefuseHeldObject(object, text);
    // The new entry's index is the current count.
    const auto index = static_cast<std::ptrdiff_t>(fValue.size());
    // Remembers whether fObjects was empty, so a failure can restore it exactly.
    const bool noObjects = fObjects.empty();
    // `text` may be one of the list's own entries, which the append may move.
    RawUTF8 owned(text);
    // The copy is made before push_back, which may reallocate and invalidate a view into the
    // list's own storage.
    fValue.push_back(std::move(owned));
    try {
        if (!fObjects.empty())
            fObjects.resize(fValue.size(), nullptr);
        StoreObject(index, object);
        // A valid hash is extended in place, which avoids a rebuild; an invalid one stays invalid
        // until the next lookup.
        if (fHashValid)
            fHash.emplace(Key(fValue.back()), index);
    } catch (...) {
        // No text without its object or its hash entry: the list stays as it was
        // and the object stays the caller's.
        fValue.pop_back();
        // Restores fObjects to its earlier state: empty if it was empty, otherwise trimmed back to
        // the text count.
        if (noObjects)
            fObjects.clear();
        else if (fObjects.size() > fValue.size())
            fObjects.resize(fValue.size());
        throw;
    }
    NotifyChange();
    return index;
}

std::ptrdiff_t TRawUTF8List::Add(std::string_view text, bool raiseIfExisting)
{
    // Adds the text without an object; raiseIfExisting applies only to no-duplicate lists.
    return AddObject(text, nullptr, raiseIfExisting);
}

void TRawUTF8List::RefuseHeldObject(const TObject* object, std::string_view text) const
{
    // Only owning lists check, and a nullptr object always passes.
    if (object && (fFlags & fObjectsOwned) && IndexOfObject(object) >= 0)
        throw EQulException(FormatUTF8("%.Add [%]: the object is held by another entry", {"TRawUTF8List", text}));
}

void TRawUTF8List::AddObjectUnique(std::string_view text, TObject** object)
{
    // Only no-duplicate lists add anything here. On a duplicate, *object is freed and replaced by
    // the entry's existing object.
    if (NoDuplicate())
        AddObject(text, *object, false, object);
}

void TRawUTF8List::AddRawUTF8List(const TRawUTF8List* list)
{
    if (!list)
        return;
    // The entries as they are now: the list may be this one.
    std::vector<RawUTF8> texts;
    std::vector<TObject*> objects;
    bool sourceOwns;
    {
        // The source is copied under its own lock; the copies stay valid even when the list is
        // this one and grows while they are added.
        std::lock_guard sourceLock(list->fSafe);
        texts = list->fValue;
        objects = list->fObjects;
        sourceOwns = list->fFlags & fObjectsOwned;
    }
    // An object has one owner: an owning list takes the entries of an owning
    // list (its own included) without their objects.
    if ((fFlags & fObjectsOwned) && (list == this || sourceOwns))
        objects.clear();
    objects.resize(texts.size(), nullptr);
    // BeginUpdate keeps the lock for the whole batch, and AddObject locks again inside it, so the
    // batch relies on fSafe being re-entrant. It also sends a single notification.
    BeginUpdate();
    try {
        // Every object is checked before the first add, so a refused object leaves the list
        // unchanged.
        RefuseHeldObjects(texts, objects);
        for (std::size_t i = 0; i < texts.size(); ++i)
            AddObject(texts[i], objects[i]);
    } catch (...) {
        // Matches BeginUpdate on failure, so the lock is released before the exception leaves.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TRawUTF8List::RefuseHeldObjects(const std::vector<RawUTF8>& texts, const std::vector<TObject*>& objects)
{
    if (!(fFlags & fObjectsOwned))
        return;
    // Only its own entry may hold an object again: on a no-duplicate list, the
    // entry of the same text keeps it.
    std::vector<std::pair<const TObject*, std::string>> given;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const TObject* object = objects[i];
        if (!object)
            continue;
        const std::ptrdiff_t held = IndexOfObject(object);
        // An object held at index 2 may be given again only on a no-duplicate list and with a text
        // whose key finds index 2. AddObject then returns that entry and adds nothing.
        bool refused = held >= 0 && !(NoDuplicate() && FindIndex(texts[i]) == held);
        for (const auto& [earlier, key] : given)
            refused = refused || (earlier == object && !(NoDuplicate() && key == Key(texts[i])));
        if (refused)
            throw EQulException(FormatUTF8("%.AddRawUTF8List [%]: the object is held by another entry",
                                           {"TRawUTF8List", texts[i]}));
        given.emplace_back(object, Key(texts[i]));
    }
}

std::ptrdiff_t TRawUTF8List::IndexOf(std::string_view text)
{
    std::lock_guard lock(fSafe);
    return FindIndex(text);
}

std::ptrdiff_t TRawUTF8List::IndexOfName(std::string_view name) const
{
    // The name is cut to its first 248 bytes, folded and followed by NameValueSep, so each entry
    // needs that whole prefix in any ASCII case.
    std::string pattern(name.substr(0, 248));
    for (char& c : pattern)
        c = AsciiUpper(c);
    pattern += NameValueSep;
    for (std::size_t i = 0; i < fValue.size(); ++i) {
        const std::string& t = fValue[i];
        // Entries shorter than the pattern cannot match; for the rest, the first matching entry in
        // list order wins.
        if (t.size() < pattern.size())
            continue;
        std::size_t k = 0;
        while (k < pattern.size() && AsciiUpper(t[k]) == pattern[k])
            ++k;
        if (k == pattern.size())
            return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

std::ptrdiff_t TRawUTF8List::IndexOfObject(const TObject* object) const
{
    // Bounded by both vectors, since fObjects may be shorter than fValue or empty.
    for (std::size_t i = 0; i < fObjects.size() && i < fValue.size(); ++i)
        if (fObjects[i] == object)
            return static_cast<std::ptrdiff_t>(i);
    return -1;
}

std::ptrdiff_t TRawUTF8List::Contains(std::string_view text, std::ptrdiff_t firstIndex)
{
    std::lock_guard lock(fSafe);
    // Searches for a substring from firstIndex, with a negative firstIndex starting at 0. Returns
    // the first index whose text contains the given text, or -1.
    for (std::ptrdiff_t i = firstIndex < 0 ? 0 : firstIndex; i < Count(); ++i)
        if (fValue[static_cast<std::size_t>(i)].find(text) != std::string::npos)
            return i;
    return -1;
}

TObject* TRawUTF8List::GetObjectFrom(std::string_view text)
{
    std::lock_guard lock(fSafe);
    // An empty fObjects returns nullptr without a lookup. A missing text yields index -1, for
    // which GetObject returns nullptr.
    return fObjects.empty() ? nullptr : GetObject(FindIndex(text));
}

RawUTF8 TRawUTF8List::Get(std::ptrdiff_t index) const
{
    // Returns a copy, so the result stays valid after the list changes; an index out of range
    // gives an empty text.
    return index >= 0 && index < Count() ? fValue[static_cast<std::size_t>(index)] : RawUTF8();
}

TObject* TRawUTF8List::GetObject(std::ptrdiff_t index) const
{
    return index >= 0 && index < static_cast<std::ptrdiff_t>(fObjects.size()) && index < Count()
        ? fObjects[static_cast<std::size_t>(index)]
        : nullptr;
}

RawUTF8 TRawUTF8List::GetName(std::ptrdiff_t index) const
{
    const RawUTF8 t = Get(index);
    // Splits at the first separator, so the value part may itself contain the separator. An entry
    // without one gives an empty name here and an empty value in GetValueAt.
    const std::size_t sep = t.find(NameValueSep);
    return sep == std::string::npos ? RawUTF8() : t.substr(0, sep);
}

RawUTF8 TRawUTF8List::GetValueAt(std::ptrdiff_t index) const
{
    const RawUTF8 t = Get(index);
    const std::size_t sep = t.find(NameValueSep);
    return sep == std::string::npos ? RawUTF8() : t.substr(sep + 1);
}

RawUTF8 TRawUTF8List::GetText(std::string_view delimiter)
{
    std::lock_guard lock(fSafe);
    RawUTF8 out;
    // Joins the texts with the delimiter between them, not after the last; an empty list gives an
    // empty text.
    for (std::size_t i = 0; i < fValue.size(); ++i) {
        if (i > 0)
            out += delimiter;
        out += fValue[i];
    }
    return out;
}

bool TRawUTF8List::Put(std::ptrdiff_t index, std::string_view value)
{
    std::lock_guard lock(fSafe);
    // Returns false and changes nothing for an index out of range.
    if (index < 0 || index >= Count())
        return false;
    // The new text is made before anything changes.
    RawUTF8 text(value);
    if (NoDuplicate()) {
        const std::ptrdiff_t other = FindIndex(value);
        // On a no-duplicate list, a text whose key another entry has is refused; keeping the same
        // key at the same index is allowed.
        if (other >= 0 && other != index)
            return false;
        // Built again on need: texts given by SetFrom or SetValue may share the
        // old key, which must keep finding them.
        if (Key(fValue[static_cast<std::size_t>(index)]) != Key(value))
            fHashValid = false;
    }
    // The move cannot fail, so a failure earlier, when the copy was made, leaves the entry
    // unchanged.
    fValue[static_cast<std::size_t>(index)] = std::move(text);
    NotifyChange();
    return true;
}

void TRawUTF8List::PutObject(std::ptrdiff_t index, TObject* object)
{
    std::lock_guard lock(fSafe);
    if (index < 0 || index >= Count())
        return;
    // The first object stored pads fObjects with nullptrs up to the text count.
    if (fObjects.size() < fValue.size())
        fObjects.resize(fValue.size(), nullptr);
    // An owning list holds an object once, so any other slot holding it is cleared before it is
    // stored here.
    if (object && (fFlags & fObjectsOwned))
        std::replace(fObjects.begin(), fObjects.end(), object, static_cast<TObject*>(nullptr));
    fObjects[static_cast<std::size_t>(index)] = object;
    NotifyChange();
}

void TRawUTF8List::SetValue(std::string_view name, std::string_view value)
{
    std::lock_guard lock(fSafe);
    // Builds name, separator and value into one text.
    const std::string text = std::string(name) + NameValueSep + std::string(value);
    const std::ptrdiff_t i = IndexOfName(name);
    // A missing name adds a new entry through AddObject, which notifies and may extend the hash.
    if (i < 0) {
        AddObject(text, nullptr);
        return;
    }
    // An unchanged text sends no notification. A changed one invalidates the hash, because the
    // hash is keyed by the whole text.
    if (fValue[static_cast<std::size_t>(i)] != text) {
        fValue[static_cast<std::size_t>(i)] = text;
        fHashValid = false;
        NotifyChange();
    }
}

bool TRawUTF8List::UpdateValue(std::string_view name, RawUTF8& value, bool thenDelete)
{
    std::lock_guard lock(fSafe);
    const std::ptrdiff_t i = IndexOfName(name);
    if (i < 0)
        return false;
    // The value part is copied out before the entry may be deleted and its owned object freed.
    value = GetValueAt(i);
    if (thenDelete)
        RemoveAt(i, true);
    return true;
}

void TRawUTF8List::RemoveAt(std::ptrdiff_t index, bool freeObject)
{
    // Callers must pass an index in range; nothing is checked here.
    const auto i = static_cast<std::size_t>(index);
    TObject* object = nullptr;
    fValue.erase(fValue.begin() + index);
    // An entry past the end of fObjects has no object and leaves nothing to free.
    if (i < fObjects.size()) {
        object = fObjects[i];
        fObjects.erase(fObjects.begin() + index);
    }
    // Indexes after the removed entry shift down by one, so the hash must be rebuilt.
    fHashValid = false;
    // The entry has left before its object is freed: a destructor may use the list.
    if (freeObject && (fFlags & fObjectsOwned))
        delete object;
    NotifyChange();
}

void TRawUTF8List::Delete(std::ptrdiff_t index)
{
    std::lock_guard lock(fSafe);
    // An index out of range is ignored.
    if (index >= 0 && index < Count())
        RemoveAt(index, true);
}

std::ptrdiff_t TRawUTF8List::Delete(std::string_view text)
{
    std::lock_guard lock(fSafe);
    // Returns the index the text had, or -1 when nothing was removed.
    const std::ptrdiff_t i = FindIndex(text);
    if (i >= 0)
        RemoveAt(i, true);
    return i;
}

std::ptrdiff_t TRawUTF8List::DeleteFromName(std::string_view name)
{
    std::lock_guard lock(fSafe);
    const std::ptrdiff_t i = IndexOfName(name);
    // A name that is not found gives -1, which Delete ignores.
    Delete(i);
    return i;
}

bool TRawUTF8List::Pop(bool first, RawUTF8& text, TObject** object)
{
    std::lock_guard lock(fSafe);
    if (fValue.empty())
        return false;
    // The first or the last entry; false when the list is empty.
    const std::ptrdiff_t i = first ? 0 : Count() - 1;
    text = fValue[static_cast<std::size_t>(i)];
    if (object) {
        // Detached before removal: the caller owns it now.
        *object = GetObject(i);
        // The object leaves without being freed, even on an owning list.
        RemoveAt(i, false);
    } else {
        // Without an object pointer, an owned object is freed along with its entry.
        RemoveAt(i, true);
    }
    return true;
}

bool TRawUTF8List::PopFirst(RawUTF8& text, TObject** object) { return Pop(true, text, object); }
bool TRawUTF8List::PopLast(RawUTF8& text, TObject** object) { return Pop(false, text, object); }

void TRawUTF8List::Clear() { SetCapacity(0); }

void TRawUTF8List::SetCapacity(std::ptrdiff_t capacity)
{
    std::lock_guard lock(fSafe);
    // Entries are cut only when the capacity is 0 or less, or below the count. For example, a
    // count of 5 with SetCapacity(3) removes entries 3 and 4 and frees their owned objects. A
    // capacity at or above the count only reserves space and sends no notification.
    if (capacity <= 0 || capacity < Count()) {
        const auto keep = static_cast<std::size_t>(capacity < 0 ? 0 : capacity);
        std::vector<TObject*> gone;
        if (fObjects.size() > keep)
            gone.assign(fObjects.begin() + static_cast<std::ptrdiff_t>(keep), fObjects.end());
        if (fObjects.size() > keep)
            fObjects.resize(keep);
        // A capacity of 0 also releases fObjects' storage, so the list is back to holding no
        // objects.
        if (keep == 0)
            std::vector<TObject*>().swap(fObjects);
        fValue.resize(keep);
        fHashValid = false;
        // Freed once the entries have left: a destructor may use the list.
        if (fFlags & fObjectsOwned)
            for (TObject* o : gone)
                delete o;
        NotifyChange();
    }
    // A positive capacity reserves that many texts; otherwise the texts' storage is released.
    if (capacity > 0)
        fValue.reserve(static_cast<std::size_t>(capacity));
    else
        fValue.shrink_to_fit();
}

void TRawUTF8List::SetText(std::string_view text, std::string_view delimiter)
{
    // The new entries are made apart, from a copy (the text may be one of the
    // list's own entries); the list changes only once they are all there.
    const RawUTF8 source(text);
    // The temporary list copies the no-duplicate and case flags but never owns, so duplicate texts
    // are dropped while parsing and no object is freed with it.
    TRawUTF8List fresh(fFlags & (fNoDuplicate | fCaseSensitive));
    if (!source.empty() && !delimiter.empty()) {
        const std::string_view all(source);
        std::size_t from = 0;
        // A trailing delimiter adds no empty entry, while empty pieces between delimiters are
        // kept. With "\r\n", "a\r\n\r\nb\r\n" gives "a", "", "b". An empty text or an empty
        // delimiter gives an empty list.
        while (from < all.size()) {
            const std::size_t at = all.find(delimiter, from);
            if (at == std::string_view::npos) {
                fresh.AddObject(all.substr(from), nullptr);
                break;
            }
            fresh.AddObject(all.substr(from, at - from), nullptr);
            from = at + delimiter.size();
        }
    }
    std::lock_guard lock(fSafe);
    std::vector<TObject*> gone;
    // Every old object leaves, since the new entries have none, so an owning list frees them all.
    gone.swap(fObjects);
    fValue.swap(fresh.fValue);
    // The hash built while parsing matches the new entries and is kept instead of being rebuilt.
    fHash.swap(fresh.fHash);
    fHashValid = fresh.fHashValid;
    // Freed once the new entries are in: a destructor may use the list.
    if (fFlags & fObjectsOwned)
        for (TObject* o : gone)
            delete o;
    NotifyChange();
}

void TRawUTF8List::SetFrom(const std::vector<RawUTF8>& texts, const std::vector<TObject*>& objects)
{
    std::vector<RawUTF8> newTexts(texts);
    std::vector<TObject*> newObjects(objects);
    // Given objects are padded with nullptr to the text count, and an empty objects vector means
    // no objects at all.
    if (!newObjects.empty())
        newObjects.resize(newTexts.size(), nullptr);
    std::vector<TObject*> kept(newObjects);
    // The sorted copy serves both the twice-given check and the search for objects that stay.
    std::sort(kept.begin(), kept.end());
    // An owning list holds an object once.
    if (fFlags & fObjectsOwned)
        for (std::size_t i = 1; i < kept.size(); ++i)
            if (kept[i] && kept[i] == kept[i - 1])
                throw EQulException("TRawUTF8List.SetFrom: an object given twice");
    // The duplicate check throws before the lock, so a refused call changes nothing.
    std::lock_guard lock(fSafe);
    fValue.swap(newTexts);
    fObjects.swap(newObjects);
    // After the swaps, newObjects holds the old objects, and those absent from the new set are
    // freed.
    fHashValid = false;
    // Owned objects that left the list are freed; those it keeps stay.
    if (fFlags & fObjectsOwned)
        for (TObject* o : newObjects)
            if (!std::binary_search(kept.begin(), kept.end(), o))
                delete o;
    NotifyChange();
}

bool TRawUTF8List::LoadFromFile(const std::string& fileName)
{
    std::string bytes;
    // A missing or unreadable file, or an empty one, returns false and leaves the list unchanged.
    if (!ReadRegularFile(fileName, bytes) || bytes.empty())
        return false;
    std::string_view text(bytes);
    // Strips a UTF-8 byte-order mark before splitting.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // Lines are split only at CR LF, so lines ended by a bare LF stay together in one entry.
    SetText(text, "\r\n");
    return true;
}

void TRawUTF8List::SaveToStream(std::ostream& dest, std::string_view delimiter)
{
    std::lock_guard lock(fSafe);
    // Writes the same bytes GetText would give, with no delimiter after the last entry.
    for (std::size_t i = 0; i < fValue.size(); ++i) {
        if (i > 0)
            dest.write(delimiter.data(), static_cast<std::streamsize>(delimiter.size()));
        dest.write(fValue[i].data(), static_cast<std::streamsize>(fValue[i].size()));
    }
    dest.flush();
}

bool TRawUTF8List::SaveToFile(const std::string& fileName, std::string_view delimiter)
{
    // A new file of its own beside the target, put in its place when whole: a
    // file that happens to have the temporary's name is never touched.
    const RawUTF8 text = GetText(delimiter);
    // A link stays a link: the file it leads to is replaced. What is there must
    // be a regular file the user may write.
    int error = 0;
    const std::string target = ReplaceableFileTarget(fileName, error);
    // An empty target means the name cannot be replaced, and error holds the reason.
    if (target.empty())
        return false;
    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    std::string temp;
    const int fd = CreateFileBeside(target, temp);
    if (fd < 0)
        return false;
    // A new file takes on the permission bits of the file it replaces.
    if (exists)
        ::fchmod(fd, old.st_mode & 07777);
    bool ok = WriteAll(fd, text);
    // A failed close counts as a failed write, since buffered data may not have reached the file.
    ok = ::close(fd) == 0 && ok;
    // rename replaces the target in one step, so readers see either the old file or the new one.
    // On any failure the temporary file is removed and the target is left as it was.
    if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

void TRawUTF8List::BeginUpdate()
{
    // Lock first, so a second thread waits here instead of slipping past.
    fSafe.lock();
    // Only the outermost call clears the pending flag, so nested updates share one notification.
    if (++fOnChangeLevel == 1)
        fOnChangeTriggered = false;
}

void TRawUTF8List::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate returns without unlocking.
    if (fOnChangeLevel <= 0)
        return;
    // The notification is sent at the outermost end, and only if something changed. It runs while
    // the lock is still held.
    if (--fOnChangeLevel == 0 && fOnChangeTriggered) {
        fOnChangeTriggered = false;
        NotifyChange();
    }
    fSafe.unlock();
}

void TRawUTF8List::SetCaseSensitive(bool value)
{
    std::lock_guard lock(fSafe);
    if (value == CaseSensitive())
        return;
    fFlags = value ? (fFlags | fCaseSensitive) : (fFlags & ~static_cast<unsigned>(fCaseSensitive));
    // Changing case sensitivity changes every key, so the hash must be rebuilt.
    fHashValid = false;
    NotifyChange();
}

} // namespace qul
