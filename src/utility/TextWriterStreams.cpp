/*
 * Two streams are given: one holds its bytes in a vector, and one writes a new file beside a
 * target and replaces the target with it only on success. The file stream's destructor commits
 * unless it runs while an exception unwinds, in which case the new file is removed. Commit and
 * Discard each close the file once, and later calls find fFile null. A failed write, truncate,
 * close or rename sets fFailed, which leaves the target untouched.
 */
#include "utility/TextWriter.h"

#include "utility/FormatUTF8.h"
#include "utility/QulException.h"
#include "utility/SystemInfo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

namespace qul {

// ---- memory and file streams

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    // A read takes at most what lies between the position and the end; a position at or past the
    // end reads nothing.
    int64_t n = std::max<int64_t>(0, std::min<int64_t>(count, int64_t(fData.size()) - fPosition));
    if (n > 0)
        std::memmove(buffer, fData.data() + fPosition, size_t(n));
    fPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    // The new end must fit both the vector and int64_t. The check is done by subtraction, so
    // fPosition + count is never computed past the bound.
    if (count > int64_t(std::min<size_t>(fData.max_size(), std::numeric_limits<int64_t>::max())) - fPosition)
        throw EStreamError("TMemoryStream: too large");
    // The bytes may come from this block, which growing moves.
    std::vector<char> copy;
    if (BuffersOverlap(buffer, count, fData.data(), fData.capacity())) {
        copy.assign(static_cast<const char*>(buffer), static_cast<const char*>(buffer) + count);
        buffer = copy.data();
    }
    // Writing past the end grows the vector, and resize fills any gap before fPosition with zero
    // bytes.
    if (size_t(fPosition + count) > fData.size())
        fData.resize(size_t(fPosition + count));
    std::memmove(fData.data() + fPosition, buffer, size_t(count));
    fPosition += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = origin == TSeekOrigin::Beginning ? 0 : origin == TSeekOrigin::Current ? fPosition : int64_t(fData.size());
    fPosition = ClampedSeekPosition(base, offset, false, int64_t(fData.size()));
    return fPosition;
}

TReplacingFileStream::TReplacingFileStream(const std::string& fileName)
    : fUncaughtExceptions(std::uncaught_exceptions())
{
    // A link stays a link: the file it leads to is the one replaced, by a new
    // file of a name of its own made beside it (nothing that is already there is
    // opened or overwritten, and the rename stays within one file system).
    int error = 0;
    fFileName = ReplaceableFileTarget(fileName, error);
    if (fFileName.empty())
        throw EQulException(FormatUTF8("TReplacingFileStream: cannot replace % (%)", {fileName, std::strerror(error)}));
    const int fd = CreateFileBeside(fFileName, fTempName);
    if (fd < 0) {
        error = errno;
        throw EQulException(FormatUTF8("TReplacingFileStream: cannot create % (%)", {fTempName, std::strerror(error)}));
    }
    fFile = ::fdopen(fd, "w+b");
    // On failure, both the descriptor and the temporary file are released before throwing, so
    // nothing is left beside the target.
    if (!fFile) {
        error = errno;
        ::close(fd);
        ::unlink(fTempName.c_str());
        throw EQulException(FormatUTF8("TReplacingFileStream: cannot create % (%)", {fTempName, std::strerror(error)}));
    }
    // The writer has a buffer of its own; a failed write shows at once.
    std::setvbuf(fFile, nullptr, _IONBF, 0);
    // A file replaced keeps its permissions.
    struct stat existing;
    // Permissions are copied only from an existing regular file; a new target keeps the created
    // file's own permissions.
    if (::stat(fFileName.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(::fileno(fFile), existing.st_mode & 07777);
}

TReplacingFileStream::~TReplacingFileStream()
{
    // During unwinding the new file is dropped; otherwise Commit runs and its result is not
    // reported.
    if (Unwinding())
        Discard();
    else
        Commit();
}

bool TReplacingFileStream::Unwinding() const
{
    return std::uncaught_exceptions() > fUncaughtExceptions;
}

void TReplacingFileStream::Discard()
{
    if (!fFile)
        return;
    std::fclose(fFile);
    fFile = nullptr;
    // The stream is marked failed so that a later Commit returns false instead of renaming.
    fFailed = true;
    std::error_code ec;
    std::filesystem::remove(fTempName, ec);
}

int64_t TReplacingFileStream::Read(void* buffer, int64_t count)
{
    return fFile && count > 0 ? int64_t(std::fread(buffer, 1, size_t(count), fFile)) : 0;
}

int64_t TReplacingFileStream::Write(const void* buffer, int64_t count)
{
    if (!fFile || count <= 0)
        return 0;
    const size_t n = std::fwrite(buffer, 1, size_t(count), fFile);
    // A short write marks the stream failed before throwing, so the target is not replaced.
    if (n != size_t(count)) {
        const int error = errno;
        fFailed = true;
        throw EStreamError(FormatUTF8("TReplacingFileStream: cannot write % (%)", {fTempName, std::strerror(error)}));
    }
    return int64_t(n);
}

int64_t TReplacingFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    if (!fFile)
        return 0;
    int whence = origin == TSeekOrigin::Beginning ? SEEK_SET : origin == TSeekOrigin::Current ? SEEK_CUR : SEEK_END;
    std::fseek(fFile, long(offset), whence);
    return std::ftell(fFile);
}

void TReplacingFileStream::Truncate(int64_t size)
{
    if (!fFile)
        return;
    // Flushing first puts any written bytes in the file before it is cut; a size below zero cuts
    // the file to empty.
    if (std::fflush(fFile) != 0 || ::ftruncate(::fileno(fFile), off_t(std::max<int64_t>(size, 0))) != 0)
        fFailed = true;
}

bool TReplacingFileStream::Commit()
{
    if (!fFile)
        return !fFailed;
    // A failed close counts as a failure, since the last bytes may not have reached the file.
    fFailed |= std::fclose(fFile) != 0;
    fFile = nullptr;
    std::error_code ec;
    if (!fFailed) {
        std::filesystem::rename(fTempName, fFileName, ec);
        fFailed = bool(ec);
    }
    // After a failed write, close or rename, the temporary file is removed and the target keeps
    // its old contents.
    if (fFailed)
        std::filesystem::remove(fTempName, ec);
    return !fFailed;
}

} // namespace qul
