/*
 * Turns integers and fixed-point currency values into decimal text. The writers fill a buffer from
 * its end, two digits per step from a table of digit pairs, and return the first character. The
 * string functions write into a 24-byte stack buffer and copy out the filled tail.
 * CurrencyToBuffer also trims trailing zero decimals from the currency writer's output.
 */
#include "utility/NumberText.h"

#include <cstring>

namespace qul {

namespace {

constexpr std::array<char, 200> MakeTwoDigits()
{
    std::array<char, 200> t{};
    for (int n = 0; n < 100; ++n) {
        t[2 * n] = char('0' + n / 10);
        t[2 * n + 1] = char('0' + n % 10);
    }
    return t;
}

// Room for the longest text of a signed 64-bit value or a currency value.
constexpr int kNumberRoom = 24;

std::string FromBackward(const char* begin, const char* end)
{
    return std::string(begin, size_t(end - begin));
}

} // namespace

const std::array<char, 200> TwoDigitsText = MakeTwoDigits();

char* WriteUInt32Backward(char* end, uint32_t value)
{
    char* p = end;
    if (value < 10) {
        *--p = char('0' + value);
        return p;
    }
    // Takes off two digits per division: 12345 writes "45", then "23", and the remaining 1 becomes
    // one digit, so no leading zero appears.
    while (value > 99) {
        const uint32_t pair = value % 100;
        value /= 100;
        p -= 2;
        std::memcpy(p, &TwoDigitsText[2 * pair], 2);
    }
    if (value < 10) {
        *--p = char('0' + value);
    } else {
        p -= 2;
        std::memcpy(p, &TwoDigitsText[2 * value], 2);
    }
    return p;
}

char* WriteInt32Backward(char* end, int32_t value)
{
    // Negating in unsigned arithmetic also covers INT32_MIN, whose magnitude 2147483648 has no
    // int32 form.
    const uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    char* p = WriteUInt32Backward(end, magnitude);
    if (value < 0)
        *--p = '-';
    return p;
}

char* WriteInt64Backward(char* end, uint64_t value)
{
    char* p = end;
    // 64-bit division takes off pairs only until the rest fits 32 bits; the 32-bit writer
    // finishes.
    while (value > 0xFFFFFFFFu) {
        const uint64_t pair = value % 100;
        value /= 100;
        p -= 2;
        std::memcpy(p, &TwoDigitsText[2 * pair], 2);
    }
    return WriteUInt32Backward(p, uint32_t(value));
}

void Write4Digits(char* dest, uint32_t value)
{
    std::memcpy(dest, &TwoDigitsText[2 * (value / 100)], 2);
    std::memcpy(dest + 2, &TwoDigitsText[2 * (value % 100)], 2);
}

std::string IntegerToUTF8Text(int32_t value)
{
    char buf[kNumberRoom];
    return FromBackward(WriteInt32Backward(buf + kNumberRoom, value), buf + kNumberRoom);
}

std::string CardinalToUTF8Text(uint32_t value)
{
    char buf[kNumberRoom];
    return FromBackward(WriteUInt32Backward(buf + kNumberRoom, value), buf + kNumberRoom);
}

std::string Int64ToUTF8Text(int64_t value)
{
    char buf[kNumberRoom];
    const uint64_t magnitude = value < 0 ? 0u - uint64_t(value) : uint64_t(value);
    char* p = WriteInt64Backward(buf + kNumberRoom, magnitude);
    if (value < 0)
        *--p = '-';
    return FromBackward(p, buf + kNumberRoom);
}

std::string UInt64ToUTF8Text(uint64_t value)
{
    char buf[kNumberRoom];
    return FromBackward(WriteInt64Backward(buf + kNumberRoom, value), buf + kNumberRoom);
}

std::u16string IntegerToUnicodeText(int32_t value)
{
    const std::string text = IntegerToUTF8Text(value);
    // Each ASCII digit or sign becomes one UTF-16 unit.
    return std::u16string(text.begin(), text.end());
}

char* WriteCurrencyBackward(char* end, int64_t value)
{
    char* p = end;
    if (value == 0) {
        *--p = '0';
        return p;
    }
    const uint64_t magnitude = value < 0 ? 0u - uint64_t(value) : uint64_t(value);
    // Below one unit: "0." and four digits with leading zeros, so 42 becomes "0.0042".
    if (magnitude < 10000) {
        p -= 4;
        Write4Digits(p, uint32_t(magnitude));
        *--p = '.';
        *--p = '0';
    } else {
        // Writes all the digits, moves all but the last four one place left and puts the point in
        // the gap: "12345" becomes "1.2345".
        p = WriteInt64Backward(p, magnitude);
        // Open a gap for the point before the last four digits.
        std::memmove(p - 1, p, size_t(end - 4 - p));
        --p;
        end[-5] = '.';
    }
    if (value < 0)
        *--p = '-';
    return p;
}

int CurrencyToBuffer(char* dest, int64_t value)
{
    // The longest text is INT64_MIN's 19 digits plus point and sign, 21 characters.
    char buf[kNumberRoom];
    char* const end = buf + kNumberRoom;
    const char* p = WriteCurrencyBackward(end, value);
    int len = int(end - p);
    // Zero stays "0". Otherwise "1.0000" loses the point and four zeros, giving "1"; "1.2300"
    // loses two zeros, giving "1.23"; "1.2340" is kept whole.
    if (value != 0) {
        if (std::memcmp(end - 4, "0000", 4) == 0)
            len -= 5;
        else if (std::memcmp(end - 2, "00", 2) == 0)
            len -= 2;
    }
    std::memcpy(dest, p, size_t(len));
    return len;
}

std::string CurrencyToUTF8Text(int64_t value)
{
    // CurrencyToBuffer writes at most 21 bytes, which fit in these 24.
    char buf[kNumberRoom];
    return std::string(buf, size_t(CurrencyToBuffer(buf, value)));
}

} // namespace qul
