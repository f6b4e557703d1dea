#pragma once
// Read-only memory map of a whole file or a window of it.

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
    // nothing mapped.
    bool Map(int fileHandle, std::uint64_t customSize = 0, std::int64_t customOffset = 0);
    // Opens and maps a whole file; the descriptor is then owned and closed by Close.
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
