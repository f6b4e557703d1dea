/*
 * Implements the string stream's reading, writing, seeking and resizing over one std::string and a
 * position, plus two helpers. Seek goes through ClampedSeekPosition and Write through
 * BuffersOverlap, which guards against a source inside the string's own storage.
 */
#include "utility/TextStreams.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace qul {

int64_t ClampedSeekPosition(int64_t base, int64_t offset, bool backwards, int64_t size)
{
    int64_t position = 0;
    // Overflow only happens past the int64 range, so the sign of offset tells which end was
    // passed: for example, a backwards seek with a hugely negative offset clamps to size.
    const bool overflow = backwards ? __builtin_sub_overflow(base, offset, &position)
                                    : __builtin_add_overflow(base, offset, &position);
    if (overflow)
        return (backwards ? offset < 0 : offset > 0) ? size : 0;
    return std::clamp<int64_t>(position, 0, size);
}

bool BuffersOverlap(const void* buffer, int64_t count, const void* block, size_t blockSize)
{
    if (count <= 0 || blockSize == 0 || !buffer || !block)
        return false;
    const auto first = reinterpret_cast<uintptr_t>(buffer);
    const auto blockFirst = reinterpret_cast<uintptr_t>(block);
    // For example, buffer 100 with count 10 and block 105 with size 5: 100 < 110 and 105 - 100 = 5
    // < 10, so they overlap.
    return first < blockFirst + blockSize && (first >= blockFirst || blockFirst - first < uint64_t(count));
}

int64_t TRawByteStringStream::Read(void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    // This is zero or negative when the position is at or past the end, for example after the
    // string was shortened through DataString().
    const int64_t n = std::min(count, Size() - fPosition);
    if (n <= 0)
        return 0;
    std::memmove(buffer, fDataString.data() + fPosition, size_t(n));
    fPosition += n;
    return n;
}

int64_t TRawByteStringStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    // Keeps fPosition + count within both max_size and int64, so the resize size cannot overflow.
    if (count >
        int64_t(std::min<size_t>(fDataString.max_size(), std::numeric_limits<int64_t>::max())) - fPosition)
        throw EStreamError("TRawByteStringStream: too large");
    // The bytes may come from this string, which the resize moves or cuts.
    std::string copy;
    // The extra byte covers the string's terminating slot beyond its capacity.
    if (BuffersOverlap(buffer, count, fDataString.data(), fDataString.capacity() + 1)) {
        copy.assign(static_cast<const char*>(buffer), size_t(count));
        buffer = copy.data();
    }
    fDataString.resize(size_t(fPosition + count));
    std::memcpy(fDataString.data() + fPosition, buffer, size_t(count));
    fPosition += count;
    return count;
}

int64_t TRawByteStringStream::Seek(int64_t offset, TSeekOrigin origin)
{
    // Only End counts back from its base.
    const int64_t base = origin == TSeekOrigin::Current ? fPosition : origin == TSeekOrigin::End ? Size() : 0;
    fPosition = ClampedSeekPosition(base, offset, origin == TSeekOrigin::End, Size());
    return fPosition;
}

void TRawByteStringStream::SetSize(int64_t size)
{
    // A negative size empties the string.
    fDataString.resize(size_t(std::max<int64_t>(size, 0)));
    fPosition = std::min(fPosition, Size());
}

} // namespace qul
