#pragma once
// Thread registry: names, descriptions and creators of the threads of the
// process, in one process-wide list under a timed lock; and the packed texts it
// keeps them in.

#include "crash/KrlStrings.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <sys/types.h>

namespace krl {

// A packed text names its form; null stands for an empty text.
enum class TPackedForm : std::uint8_t { pfAnsi, pfUtf8 };
struct TPackedTextData {
    TPackedForm form = TPackedForm::pfAnsi;
    AnsiString bytes; // Windows-1252 or UTF-8 by form
};
using TPackedText = std::shared_ptr<const TPackedTextData>;

// True when the text does not survive the way to the 8-bit code page and back,
// or holds a character above U+00FF.
bool NeedsUnicode(const WideString& text);
TPackedText PackDualText(const WideString& text);
TPackedText PackAnsiText(const AnsiString& text);
WideString UnpackDualText(const TPackedText& block);

using TThreadId = std::uint32_t;

// The calling thread's id (the kernel's thread id).
TThreadId CurrentThreadId();
// The main thread's id (the process id).
TThreadId MainThreadId();

// The registry exists between the first attach and the last detach; the first
// attach records the main thread as "main thread".
void AttachThreadRegistry();
void DetachThreadRegistry();
// The lock that guards the list (recursive; the freeze watch shares it).
std::recursive_timed_mutex& ThreadRegistryLock();

// threadHandle: a descriptor of the thread's /proc/self/task folder (OpenThreadById), or -1.
void StoreThreadInfo(TThreadId id, int threadHandle, const WideString& name,
                     const WideString& description, std::uintptr_t creatorAddr,
                     TThreadId creatorTid);
// Registers the name and gives it to the system too (which keeps 15 bytes of it).
void AssignThreadName(TThreadId id, const WideString& name);
// "main thread ($1a2c)", "thread $1a30 (TWorker)", "thread $1a34"; the
// library's own threads give an empty text unless included.
WideString DescribeThread(TThreadId id, bool includeLibraryThreads,
                          std::uintptr_t* creatorAddr = nullptr,
                          TThreadId* creatorTid = nullptr);

// A plain copy of the registry, kept up to date by every change, that another
// process can read from this one's memory: the crash helper reads it after a
// fatal signal, when nothing of this process may run any more. Texts are UTF-8
// in one text area. The main thread comes first, then the named threads
// oldest first, then the others newest first; entries beyond Capacity are left
// out. A text is cut (at a character boundary) only beyond MaxTextBytes or
// where the text area is full.
struct TSharedThreadEntry {
    TThreadId id = 0;
    TThreadId creatorTid = 0;
    std::uint64_t creatorAddr = 0;
    std::uint32_t nameAt = 0, nameLength = 0; // in the text area
    std::uint32_t descriptionAt = 0, descriptionLength = 0;
};
struct TSharedThreadTable {
    static constexpr std::uint32_t Magic = 0x4b524c55; // "KRLU"
    static constexpr std::uint32_t Capacity = 1024;
    static constexpr std::uint32_t TextCapacity = 64 * 1024;
    static constexpr std::uint32_t MaxTextBytes = 1024;
    std::uint32_t magic = 0;
    std::uint32_t count = 0;
    std::uint32_t textLength = 0;
    TSharedThreadEntry entries[Capacity];
    char texts[TextCapacity] = {};
};
const TSharedThreadTable* SharedThreadTable();
// In the crash helper: the registry becomes the table's entries (read from the
// crashed process), so that its threads are described with their names.
void ImportThreadTable(const TSharedThreadTable& table);

} // namespace krl
