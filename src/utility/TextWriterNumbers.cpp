/*
 * Numbers, amounts, times and dates are turned into text and added with AddNoJSONEscape. JSON
 * property names and name/value pairs are written with their separators. The date methods share
 * DecodeForText, which caps years past 9999 while keeping the month, day and time of day, and a
 * zero date is left out. The AddProp pairs end with a comma, ready for the next property.
 */
#include "utility/TextWriter.h"

#include "utility/DateTime.h"
#include "utility/FloatText.h"
#include "utility/FormatUTF8.h"
#include "utility/NumberText.h"
#include "utility/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace qul {

// ---- numbers and dates

void TTextWriter::Add(int64_t v)
{
    char tmp[24];
    char* end = tmp + sizeof tmp;
    // The magnitude is taken in unsigned arithmetic, so INT64_MIN gives 9223372036854775808 before
    // the sign is added; 24 bytes hold its 19 digits and the minus.
    char* p = WriteInt64Backward(end, v < 0 ? 0 - uint64_t(v) : uint64_t(v));
    if (v < 0)
        *--p = '-';
    AddNoJSONEscape(std::string_view(p, size_t(end - p)));
}

void TTextWriter::AddQ(uint64_t v)
{
    char tmp[24];
    char* end = tmp + sizeof tmp;
    char* p = WriteInt64Backward(end, v);
    AddNoJSONEscape(std::string_view(p, size_t(end - p)));
}

void TTextWriter::AddCurr64(int64_t v)
{
    std::string s = CurrencyToUTF8Text(v);
    // Trailing zeros of the fraction are trimmed, then a bare dot: 12.5000 becomes 12.5 and 3.0000
    // becomes 3. A text without a dot keeps its zeros.
    if (auto dot = s.find('.'); dot != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    AddNoJSONEscape(s);
}

void TTextWriter::AddDigits(uint32_t v, int width)
{
    static const uint32_t limits[] = {1, 10, 100, 1000, 10000};
    // A value that does not fit the width is written as all zeros; others are zero-padded. Width 3
    // writes 7 as 007 and width 2 writes 123 as 00, each followed by a comma.
    if (v >= limits[width])
        v = 0;
    char tmp[5];
    for (int i = width - 1; i >= 0; --i, v /= 10)
        tmp[i] = char('0' + v % 10);
    AddNoJSONEscape(std::string_view(tmp, size_t(width)));
    Add(',');
}

void TTextWriter::AddMicroSec(uint32_t microSeconds)
{
    // Seconds are capped at 99 to keep two digits; 1234567 microseconds are written as 01.234.567.
    uint32_t seconds = std::min<uint32_t>(microSeconds / 1000000, 99);
    char tmp[10] = {char('0' + seconds / 10), char('0' + seconds % 10), '.'};
    const uint32_t ms = (microSeconds / 1000) % 1000, us = microSeconds % 1000;
    tmp[3] = char('0' + ms / 100), tmp[4] = char('0' + ms / 10 % 10), tmp[5] = char('0' + ms % 10);
    tmp[6] = '.';
    tmp[7] = char('0' + us / 100), tmp[8] = char('0' + us / 10 % 10), tmp[9] = char('0' + us % 10);
    AddNoJSONEscape(std::string_view(tmp, 10));
}

void TTextWriter::Add(long double v, int precision, bool noExponent)
{
    AddNoJSONEscape(ExtendedToShortNan(v, precision, noExponent));
}

void TTextWriter::AddDouble(double v, bool noExponent)
{
    AddNoJSONEscape(DoubleToShortNan(v, noExponent));
}

void TTextWriter::AddSingle(float v, bool noExponent)
{
    AddNoJSONEscape(ExtendedToShortNan(v, SinglePrecision, noExponent));
}

namespace {

// Day 2958465 is 9999-12-31; 146097 days are 400 years of the calendar.
constexpr double kLastDay = 2958465;
constexpr double kCycleDays = 146097;

// The date and time of a value as they are written: a year past 9999 as 9999
// with its month, day and time of day (a whole number of 400-year cycles back
// changes none of them). False for a value that is no number.
bool DecodeForText(TDateTime value, TDecodedDate& date, TDecodedTime& time)
{
    if (!std::isfinite(value))
        return false;
    // A value at or past the last day is moved back into the cycle that ends at kLastDay. For
    // example, kLastDay + 1 lands on start + 1, the day after the last day of a year, so it is
    // written with month 1, day 1 and year 9999.
    const bool capped = value >= kLastDay;
    if (capped) {
        const double start = kLastDay - kCycleDays;
        value = start + std::fmod(value - start, kCycleDays);
    }
    DecodeDateTimeFast(value, date, time);
    if (capped)
        date.Year = 9999;
    return true;
}

} // namespace

void TTextWriter::AddDateTime(TDateTime value, char firstChar, char quote, bool withMS)
{
    // A value that is no number is no date, as 0.
    if (!std::isfinite(value))
        value = 0;
    // Zero without a quote writes nothing. Zero with a quote writes an empty quoted value, plus Z
    // when that option is set.
    if (value == 0 && quote == 0)
        return;
    if (quote)
        Add(quote);
    if (value != 0) {
        TDecodedDate d;
        TDecodedTime t;
        DecodeForText(value, d, t);
        char tmp[32];
        char* p = tmp;
        // The whole part gives the date and the fraction gives the time, so a value below 1 is
        // written as a time only and a whole value as a date only.
        if (std::trunc(value) != 0)
            p = WriteIsoDate(p, true, d.Year, d.Month, d.Day);
        if (value != std::trunc(value))
            p = WriteIsoTime(p, true, t.Hour, t.Minute, t.Second, t.MilliSecond, firstChar, withMS);
        AddNoJSONEscape(std::string_view(tmp, size_t(p - tmp)));
    }
    if (fCustomOptions & twoDateTimeWithZ)
        Add('Z');
    if (quote)
        Add(quote);
}

void TTextWriter::AddDateTimeMS(TDateTime value, bool expanded, char firstTimeChar, std::string_view zone)
{
    TDecodedDate d;
    TDecodedTime t;
    if (value == 0 || !DecodeForText(value, d, t))
        return;
    // Each value is zero-padded to the width; the caps on year and milliseconds below keep every
    // value within its width.
    auto digits = [](unsigned v, int width) {
        std::string s(size_t(width), '0');
        for (int i = width - 1; i >= 0; --i, v /= 10)
            s[size_t(i)] = char('0' + v % 10);
        return s;
    };
    const std::string sep(1, firstTimeChar);
    // Each % takes the next of the nine texts in order: year, month, day, separator, hour, minute,
    // second, milliseconds and zone. The compact form runs them together without the - : and .
    // separators.
    const char* form = expanded ? "%-%-%%%:%:%.%%" : "%%%%%%%%%";
    AddNoJSONEscape(FormatUTF8(form, {digits(std::min<unsigned>(d.Year, 9999), 4), digits(d.Month, 2),
                                      digits(d.Day, 2), sep, digits(t.Hour, 2), digits(t.Minute, 2),
                                      digits(t.Second, 2), digits(std::min<unsigned>(t.MilliSecond, 999), 3),
                                      zone}));
}

void TTextWriter::AddTimeLog(TTimeLog value)
{
    // Only fields that hold a date and a time are written; any other value is no
    // date, as 0. A year past 9999 is written as 9999.
    if (value <= 0)
        return;
    const auto v = uint64_t(value);
    // The bit layout read here: seconds in bits 0-5, minutes in 6-11, hours in 12-16, day minus
    // one in 17-21, month minus one in 22-25, and the year from bit 26.
    const int month = int((v >> 22) & 15) + 1, day = int((v >> 17) & 31) + 1;
    const int hour = int((v >> 12) & 31), minute = int((v >> 6) & 63), second = int(v & 63);
    // Any field out of range, such as a day field of 31 read as day 32 or a month above 12, makes
    // the whole value no date.
    if (month > 12 || day > 31 || hour > 23 || minute > 59 || second > 59)
        return;
    char tmp[32];
    char* p = tmp;
    // The date is written when any bit from 17 up is set, and the time when any of the low 17 bits
    // is set; both together give the date, then T and the time.
    if (v >> 17)
        p = WriteIsoDate(p, true, int(std::min<uint64_t>(v >> 26, 9999)), month, day);
    if (v & 0x1FFFF)
        p = WriteIsoTime(p, true, hour, minute, second, 0, 'T', false);
    AddNoJSONEscape(std::string_view(tmp, size_t(p - tmp)));
}

void TTextWriter::AddProp(std::string_view name)
{
    if (name.empty())
        return;
    std::string keep;
    name = Stable(name, keep);
    // With twoForceJSONExtended the name is written unquoted; in either form it is not escaped.
    if (fCustomOptions & twoForceJSONExtended) {
        AddNoJSONEscape(name);
        Add(':');
        return;
    }
    Add('"');
    AddNoJSONEscape(name);
    Add('"', ':');
}

void TTextWriter::AddPropJSONString(std::string_view name, std::string_view text)
{
    // The name goes first and may move a text that lies in the stream.
    std::string keep;
    // A text that Holds reports as lying in the writer is copied into keep first.
    if (Holds(text.data(), text.size()))
        text = keep.assign(text);
    AddProp(name);
    AddJSONString(text);
    // The trailing comma separates this pair from the next.
    Add(',');
}

void TTextWriter::AddPropJSONInt64(std::string_view name, int64_t v)
{
    AddProp(name);
    Add(v);
    Add(',');
}

} // namespace qul
