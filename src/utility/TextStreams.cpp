#include "utility/TextStreams.h"

#include <algorithm>
#include <cstring>

namespace qul {

int64_t TRawByteStringStream::Read(void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    const int64_t n = std::min(count, Size() - fPosition);
    if (n <= 0)
        return 0;
    std::memcpy(buffer, fDataString.data() + fPosition, size_t(n));
    fPosition += n;
    return n;
}

int64_t TRawByteStringStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    fDataString.resize(size_t(fPosition + count));
    std::memcpy(fDataString.data() + fPosition, buffer, size_t(count));
    fPosition += count;
    return count;
}

int64_t TRawByteStringStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t position = offset;
    if (origin == TSeekOrigin::Current)
        position = fPosition + offset;
    else if (origin == TSeekOrigin::End)
        position = Size() - offset;
    fPosition = std::clamp<int64_t>(position, 0, Size());
    return fPosition;
}

void TRawByteStringStream::SetSize(int64_t size)
{
    fDataString.resize(size_t(std::max<int64_t>(size, 0)));
    fPosition = std::min(fPosition, Size());
}

} // namespace qul
