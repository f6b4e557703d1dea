#pragma once
// Read-only memory map of a whole regular file or a window of it.
//
// Reading a mapped page that lies beyond the end of a file another process has
// shrunk meanwhile raises SIGBUS, which a program cannot recover from (a file
// lock does not stop the shrinking). Map only files that nobody shortens while
// they are mapped, such as this process's own private files; read every other
// file, the user's documents and anything shared, with ReadRegularFile
// (utility/SystemInfo.h) instead. The library's text and JSON file readers do.

#include <cstddef>
#include <cstdint>
#include <string>

namespace qul {

class TMemoryMap {
public:
    TMemoryMap() = default;
    TMemoryMap(const TMemoryMap&) = delete;
    TMemoryMap& operator=(const TMemoryMap&) = delete;
    ~TMemoryMap() { Close(); }

    // Maps `customSize` bytes (0 = up to the end) from `customOffset` of an open
    // file; the descriptor stays the caller's. An empty file answers true with
    // nothing mapped. False for anything but a regular file, and for a file that
    // reports no size but has content (a /proc file).
    bool Map(int fileHandle, std::uint64_t customSize = 0, std::int64_t customOffset = 0);
    // Opens and maps a whole file; the descriptor is then owned and closed by Close.
    // Never waits on the open of a FIFO.
    bool MapFile(const std::string& fileName);
    // Unmaps; closes the descriptor when owned.
    void Close();

    const char* Buffer() const { return fBuffer; }
    std::uint64_t Size() const { return fSize; }
    std::int64_t FileSize() const { return fFileSize; }
    int FileHandle() const { return fFileHandle; }
    bool FileIsOwned() const { return fFileIsOwned; }

private:
    const char* fBuffer = nullptr;
    std::uint64_t fSize = 0;
    int fFileHandle = -1;
    std::int64_t fFileSize = 0;
    bool fFileIsOwned = false;
    void* fView = nullptr;  // page-aligned start of the mapping
    std::size_t fViewSize = 0;
};

} // namespace qul
