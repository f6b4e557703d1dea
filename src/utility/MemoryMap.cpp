#include "utility/MemoryMap.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qul {

bool TMemoryMap::Map(int fileHandle, std::uint64_t customSize, std::int64_t customOffset)
{
    Close();
    fFileHandle = fileHandle;
    fFileIsOwned = false;
    struct stat st {};
    if (fileHandle < 0 || fstat(fileHandle, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    fFileSize = st.st_size;
    if (fFileSize == 0) {
        // A pseudo-file reports no size and has content: it cannot be mapped.
        char probe;
        return pread(fileHandle, &probe, 1, 0) == 0;
    }
    // Files of 2 GiB and more are not mapped.
    if (fFileSize < 0 || fFileSize >= (std::int64_t(1) << 31) || customOffset < 0 || customOffset > fFileSize)
        return false;
    const auto remaining = static_cast<std::uint64_t>(fFileSize - customOffset);
    std::uint64_t size = customSize == 0 ? remaining : (customSize < remaining ? customSize : remaining);
    if (size == 0)
        return false;
    // mmap wants a page-aligned offset: map from the page start, point past it.
    const auto page = static_cast<std::int64_t>(sysconf(_SC_PAGESIZE));
    const std::int64_t aligned = customOffset / page * page;
    const auto lead = static_cast<std::size_t>(customOffset - aligned);
    const std::size_t viewSize = lead + static_cast<std::size_t>(size);
    void* view = mmap(nullptr, viewSize, PROT_READ, MAP_SHARED, fileHandle, aligned);
    if (view == MAP_FAILED)
        return false;
    fView = view;
    fViewSize = viewSize;
    fBuffer = static_cast<const char*>(view) + lead;
    fSize = size;
    return true;
}

bool TMemoryMap::MapFile(const std::string& fileName)
{
    Close();
    // Without O_NONBLOCK the open of a FIFO waits for a writer; Map refuses it.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (!Map(fd)) {
        ::close(fd);
        fFileHandle = -1;
        return false;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fFileIsOwned = true;
    return true;
}

void TMemoryMap::Close()
{
    if (fView)
        munmap(fView, fViewSize);
    fView = nullptr;
    fViewSize = 0;
    fBuffer = nullptr;
    fSize = 0;
    if (fFileHandle >= 0 && fFileIsOwned)
        ::close(fFileHandle);
    fFileHandle = -1;
    fFileIsOwned = false;
}

} // namespace qul
