/*
 * Implements the compression services. A CRC-32 table, built once, drives Crc32Update. Raw deflate
 * and inflate go through zlib and work on whole buffers in one call. PackString and UnpackString
 * frame such a stream with an 8-byte size and a CRC-32. CreateZipFile reads each input whole,
 * deflates it, and writes a local header and the data to a temporary file beside the archive,
 * while it builds the central directory in memory. It then appends the directory and the end
 * record and renames the temporary file over the archive, keeping every size and offset within the
 * 32-bit zip fields.
 */
#include "crash/KrlZip.h"

#include "crash/KrlStrings.h"
#include "crash/KrlTools.h"

#include <zlib.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace krl {
namespace {

// Built once on first use, as a function-local static. Each entry is the byte shifted eight times
// through the reflected CRC-32 polynomial.
const std::array<std::uint32_t, 256>& CrcTable()
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// Deflate never expands by more than about 0.1 % per stored block; a stored size
// beyond this bound cannot come from the data behind it.
constexpr std::int64_t MaxInflateRatio = 1100;
// The most one zlib call can take in avail_in or avail_out; larger buffers are refused, not split.
constexpr std::int64_t MaxZlibChunk = std::numeric_limits<uInt>::max();

// Appends the low `bytes` bytes of value, least significant first, as every zip and packed-string
// field is stored; for example, 0x0800 in 2 bytes gives 00 08.
void PutLE(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Reads back what PutLE wrote; the caller must keep offset + bytes within the string.
std::uint64_t GetLE(const std::string& in, size_t offset, int bytes)
{
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(in[offset + size_t(i)]);
    return v;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

bool WriteAll(std::FILE* f, const std::string& bytes)
{
    return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

// The whole file, or false when it cannot be read whole (or is beyond 32-bit sizes).
bool ReadWholeFile(const std::string& path, std::string& bytes, struct stat& info)
{
    // Opened so that a named pipe or a device is refused, never waited on.
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return false;
    // Until fdopen succeeds, no FILE owns the descriptor, so it is closed by hand here.
    FilePtr f(fdopen(fd, "rb"));
    if (!f) {
        close(fd);
        return false;
    }
    // Checked on the open descriptor, so the file that was tested is the one that gets read.
    if (fstat(fileno(f.get()), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // Keeps the buffer CreateZipFile allocates, size * 11 / 10 + 12, within 32 bits: the largest
    // accepted size, 3904515707, gives a buffer of 4294967289.
    if (info.st_size < 0 || info.st_size >= 0xFFFFFFFFLL / 11 * 10 - 12)
        return false;
    bytes.resize(size_t(info.st_size));
    // The extra fgetc must reach end of file, so a file that grew after fstat is refused instead
    // of being cut short.
    return std::fread(bytes.data(), 1, bytes.size(), f.get()) == bytes.size()
        && std::fgetc(f.get()) == EOF;
}

// Fields shared by the local and the central header.
std::string FileInfo(const struct stat& info, std::uint32_t crc, std::uint32_t zipSize,
                     std::uint32_t fullSize, size_t nameLen)
{
    std::tm local{};
    const std::time_t t = info.st_mtime;
    localtime_r(&t, &local);
    // Zip dates cannot hold years before 1980, so an earlier time is clamped to that year; month,
    // day and time are kept.
    const int year = local.tm_year + 1900 < 1980 ? 1980 : local.tm_year + 1900;
    // DOS time keeps seconds in two-second steps: 14:37:59 becomes (14 << 11) | (37 << 5) | 29.
    const auto dosTime = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5)
                                                    | (local.tm_sec / 2));
    const auto dosDate = static_cast<std::uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5)
                                                    | local.tm_mday);
    std::string out;
    // Version needed 2.0, general-purpose flag bit 11 (the name is UTF-8), method 8 (deflate); the
    // trailing 0 is the extra-field length.
    PutLE(out, 20, 2);
    PutLE(out, 0x0800, 2);
    PutLE(out, 8, 2);
    PutLE(out, dosTime, 2);
    PutLE(out, dosDate, 2);
    PutLE(out, crc, 4);
    PutLE(out, zipSize, 4);
    PutLE(out, fullSize, 4);
    PutLE(out, nameLen, 2);
    PutLE(out, 0, 2);
    return out;
}

// DOS attributes as a Windows file system would report them: archive, read-only.
std::uint32_t DosAttributes(const struct stat& info)
{
    return 0x20u | ((info.st_mode & S_IWUSR) ? 0u : 0x01u);
}

} // namespace

std::uint32_t Crc32Update(std::uint32_t crc, const void* buffer, std::size_t length)
{
    const auto* p = static_cast<const unsigned char*>(buffer);
    const auto& table = CrcTable();
    for (std::size_t i = 0; i < length; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

std::uint32_t Crc32Of(const void* buffer, std::size_t length)
{
    // Preset to all ones and inverted at the end, the usual CRC-32 convention, so an empty buffer
    // gives 0.
    return ~Crc32Update(0xFFFFFFFFu, buffer, length);
}

std::int64_t DeflateBuffer(const void* source, void* dest, std::int64_t sourceLength,
                           std::int64_t destCapacity)
{
    // Negative or oversized lengths and a zero capacity give 0 at once, the same result as a
    // failed deflate.
    if (sourceLength < 0 || destCapacity <= 0 || sourceLength > MaxZlibChunk
        || destCapacity > MaxZlibChunk)
        return 0;
    z_stream z{};
    // Level 2. The -15 window bits select a raw stream with no zlib header or trailer, which is
    // the form zip entries and packed strings store.
    if (deflateInit2(&z, 2, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return 0;
    unsigned char none = 0;
    // zlib wants a non-null input pointer even for empty input; the dummy byte is not read, since
    // avail_in is 0.
    z.next_in = sourceLength > 0 ? static_cast<Bytef*>(const_cast<void*>(source)) : &none;
    z.avail_in = static_cast<uInt>(sourceLength);
    z.next_out = static_cast<Bytef*>(dest);
    z.avail_out = static_cast<uInt>(destCapacity);
    const int rc = deflate(&z, Z_FINISH);
    // A stream that ends exactly at the end of dest counts as a failure; there must be room left
    // over.
    const bool ok = rc == Z_STREAM_END && z.avail_out > 0;
    const std::int64_t written = std::int64_t(z.total_out);
    deflateEnd(&z);
    return ok ? written : 0;
}

std::int64_t InflateBuffer(const void* source, void* dest, std::int64_t sourceLength,
                           std::int64_t destLength)
{
    // An empty source is refused. A destLength of 0 is allowed, and the output then points at a
    // dummy byte.
    if (sourceLength <= 0 || destLength < 0 || sourceLength > MaxZlibChunk
        || destLength > MaxZlibChunk)
        return 0;
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return 0;
    unsigned char spare = 0;
    z.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    z.avail_in = static_cast<uInt>(sourceLength);
    z.next_out = destLength > 0 ? static_cast<Bytef*>(dest) : &spare;
    z.avail_out = static_cast<uInt>(destLength);
    const int rc = inflate(&z, Z_FINISH);
    // Z_OK counts as well as stream end, provided all input was used and exactly destLength bytes
    // came out; anything shorter or longer gives 0.
    const bool ok = (rc == Z_STREAM_END || rc == Z_OK) && z.avail_in == 0
                 && std::int64_t(z.total_out) == destLength;
    inflateEnd(&z);
    return ok ? destLength : 0;
}

std::string PackString(const std::string& bytes, bool mustBeSmaller)
{
    const auto length = std::int64_t(bytes.size());
    std::string out;
    // Room for the 12-byte header and a stream a tenth larger than the input, plus slack: 1000
    // bytes reserve 1124, which leaves 1112 for the stream.
    out.reserve(size_t(length * 11 / 10 + 24));
    // The header holds the length in 8 bytes, then the CRC-32 of the unpacked bytes in 4; the
    // stream starts at offset 12.
    PutLE(out, static_cast<std::uint64_t>(length), 8);
    PutLE(out, Crc32Of(bytes.data(), bytes.size()), 4);
    out.resize(size_t(length * 11 / 10 + 24));
    const std::int64_t packed = DeflateBuffer(bytes.data(), out.data() + 12, length,
                                              std::int64_t(out.size()) - 12);
    // With mustBeSmaller the header counts too: 100 bytes that deflate to 90 make 102, which is
    // not smaller, so the result is empty.
    if (packed <= 0 || (mustBeSmaller && packed + 12 >= length))
        return std::string();
    out.resize(size_t(packed + 12));
    return out;
}

std::string UnpackString(const std::string& packed)
{
    // At least one stream byte must follow the 12-byte header.
    if (packed.size() <= 12)
        return std::string();
    const auto size = static_cast<std::int64_t>(GetLE(packed, 0, 4));
    const auto rest = std::int64_t(packed.size()) - 12;
    // A zero size, or a size beyond the inflate ratio of the stream bytes, is refused before
    // anything is allocated: 20 packed bytes leave 8 stream bytes and allow at most 8 * 1100 + 64
    // = 8864.
    if (size == 0 || size > rest * MaxInflateRatio + 64)
        return std::string();
    std::string out(size_t(size), '\0');
    const std::int64_t got = InflateBuffer(packed.data() + 12, out.data(), rest, size);
    // A failed inflate returns 0, which empties out and makes the check below fail.
    out.resize(size_t(got));
    // The CRC stored at offset 8 must match the inflated bytes.
    if (out.empty() || Crc32Of(out.data(), out.size()) != GetLE(packed, 8, 4))
        return std::string();
    return out;
}

namespace {

// A new file beside `path`, open for writing; its name goes to `tempPath`.
FilePtr CreateFileBeside(const std::string& path, std::string& tempPath)
{
    // Shared by all threads; together with the process id it gives each attempt a new name, such
    // as "<archive>.part<pid>-0".
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = path + ".part" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        // O_EXCL never opens an existing file, so nothing already there is overwritten; the umask
        // narrows 0666.
        const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (std::FILE* f = fdopen(fd, "wb"))
                return FilePtr(f);
            close(fd);
            unlink(tempPath.c_str());
            break;
        }
        // Only a name clash is retried, up to 100 times; any other error gives up.
        if (errno != EEXIST)
            break;
    }
    tempPath.clear();
    return FilePtr();
}

// Removes the plain file at `path` unless it is one of `files` (an input stays).
void RemoveUnlessInput(const std::string& path, const std::vector<std::string>& files)
{
    struct stat target {};
    // Uses lstat, so a symbolic link, or anything else that is not a plain file at the archive's
    // path, is left alone.
    if (lstat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode))
        return;
    for (const std::string& f : files) {
        struct stat info {};
        // Compared by device and inode, so an input reached through another path or link to the
        // same file still counts as an input.
        if (stat(f.c_str(), &info) == 0 && info.st_dev == target.st_dev && info.st_ino == target.st_ino)
            return;
    }
    std::remove(path.c_str());
}

} // namespace

bool CreateZipFile(const std::string& archive, const std::vector<std::string>& files,
                   const std::vector<std::u16string>& names)
{
    // Written beside the archive and renamed when complete, so that an input that is
    // the archive itself is read whole before it is replaced.
    std::string temp;
    FilePtr zip = CreateFileBeside(archive, temp);
    if (!zip)
        return false;
    // The central directory grows in memory as entries are written and is appended after the last
    // one. position is the offset of the next local header.
    std::string central;
    std::uint64_t position = 0;
    int entries = 0;
    bool ok = true;
    for (size_t i = 0; i < files.size() && ok; ++i) {
        // Entries past the end of `names` fall back to the file name of the path.
        const std::u16string name16 = i < names.size()
            ? names[i] : FileNameOfPath(Utf8ToWideStr(files[i]));
        const std::string name = WideStrToUtf8(name16);
        std::string bytes;
        struct stat info {};
        // A name too long for the 2-byte length field, or a file that cannot be read, skips that
        // entry without failing the archive.
        if (name.size() > 0xFFFF || !ReadWholeFile(files[i], bytes, info))
            continue;
        // A stream that does not fit this buffer with a byte to spare skips the entry.
        std::string packed(bytes.size() * 11 / 10 + 12, '\0');
        const std::int64_t zipSize = DeflateBuffer(bytes.data(), packed.data(),
                                                   std::int64_t(bytes.size()),
                                                   std::int64_t(packed.size()));
        if (zipSize <= 0)
            continue;
        packed.resize(size_t(zipSize));
        const std::string fileInfo = FileInfo(info, Crc32Of(bytes.data(), bytes.size()),
                                              std::uint32_t(zipSize), std::uint32_t(bytes.size()),
                                              name.size());
        std::string local;
        PutLE(local, 0x04034B50, 4);
        local += fileInfo;
        local += name;
        // The archive must stay within 32-bit offsets and at most 65535 entries; going past either
        // fails the whole archive rather than skipping the entry.
        if (position + local.size() + packed.size() > 0xFFFFFFFFull || entries == 0xFFFF) {
            ok = false;
            break;
        }
        // Central header: signature, version made by, the shared fields, then comment length, disk
        // number and internal attributes (all 0), external attributes and the local header's
        // offset.
        PutLE(central, 0x02014B50, 4);
        PutLE(central, 20, 2);
        central += fileInfo;
        PutLE(central, 0, 2);
        PutLE(central, 0, 2);
        PutLE(central, 0, 2);
        PutLE(central, DosAttributes(info), 4);
        PutLE(central, position, 4);
        central += name;
        // A failed write ends the loop through its condition; position still advances, but the
        // archive is thrown away.
        ok = WriteAll(zip.get(), local) && WriteAll(zip.get(), packed);
        position += local.size() + packed.size();
        ++entries;
    }
    // End record: disk numbers 0, the entry count twice (this disk and total), the directory's
    // size and offset, and no comment.
    if (ok && entries > 0) {
        std::string end;
        PutLE(end, 0x06054B50, 4);
        PutLE(end, 0, 2);
        PutLE(end, 0, 2);
        PutLE(end, std::uint64_t(entries), 2);
        PutLE(end, std::uint64_t(entries), 2);
        PutLE(end, central.size(), 4);
        PutLE(end, position, 4);
        PutLE(end, 0, 2);
        ok = position + central.size() <= 0xFFFFFFFFull && WriteAll(zip.get(), central)
          && WriteAll(zip.get(), end);
    } else {
        ok = false;
    }
    // Closed in every case and its result counted, because buffered data may first fail to write
    // at close.
    ok = std::fclose(zip.release()) == 0 && ok;
    // Renamed only when everything succeeded, so an existing archive is only ever replaced by a
    // complete one.
    ok = ok && std::rename(temp.c_str(), archive.c_str()) == 0;
    if (!ok) {
        std::remove(temp.c_str());
        // No failed archive stays behind, yet an input is never removed.
        RemoveUnlessInput(archive, files);
    }
    return ok;
}

} // namespace krl
