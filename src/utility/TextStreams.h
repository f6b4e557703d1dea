#pragma once
// Streams over an 8-bit string, and a stream that only counts.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qul {

enum class TSeekOrigin : uint16_t { Beginning = 0, Current = 1, End = 2 };

// A stream that could not take or give what was asked.
class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TStream {
public:
    virtual ~TStream() = default;
    // Bytes read or written.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // The new position.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
};

// base + offset (base - offset when backwards), clamped to 0..size without overflowing.
int64_t ClampedSeekPosition(int64_t base, int64_t offset, bool backwards, int64_t size);

// Whether [buffer, buffer + count) shares bytes with [block, block + blockSize).
bool BuffersOverlap(const void* buffer, int64_t count, const void* block, size_t blockSize);

// The whole content is one string. A write cuts off whatever followed it.
class TRawByteStringStream : public TStream {
public:
    explicit TRawByteStringStream(std::string content = {}) : fDataString(std::move(content)) {}

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    // From the end the offset counts back: End with 4 on 10 bytes gives 6. Clamped to 0..size.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    // A position beyond the new size moves to the new end.
    void SetSize(int64_t size);

    int64_t Size() const { return int64_t(fDataString.size()); }
    int64_t Position() const { return fPosition; }
    const std::string& DataString() const { return fDataString; }
    std::string& DataString() { return fDataString; }

private:
    std::string fDataString;
    int64_t fPosition = 0;
};

// Accepts and discards everything; measures how much would be written.
class TFakeWriterStream : public TStream {
public:
    int64_t Read(void*, int64_t count) override { return count; }
    int64_t Write(const void*, int64_t count) override { return count; }
    int64_t Seek(int64_t offset, TSeekOrigin) override { return offset; }
};

} // namespace qul
