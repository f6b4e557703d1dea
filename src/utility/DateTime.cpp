/*
 * Converts between TDateTime day counts, calendar fields, ISO 8601 text, the packed TTimeLog, Unix
 * and file times, and the system clocks. Decoding funnels through CivilFromDays for the date and
 * SplitMilliseconds for the time of day. Writers build fixed-width fields with Write2 and Write4,
 * and readers share one IsoReader cursor that ReadIsoDate advances before ReadIsoTime continues
 * from it. DayTimeToDateTime builds every date-time, and CachedSystemTime keeps one mutex-guarded
 * slot for UTC and one for local time.
 */
#include "utility/DateTime.h"

#include "utility/NumberText.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string_view>

namespace qul {

namespace {

// 24 * 3600 * 1000 milliseconds.
constexpr int64_t kMsPerDay = 86400000;
// Day numbers of 0001-01-01 and 9999-12-31.
constexpr double kFirstDay = -693593;
constexpr double kLastDay = 2958465;
// Indexed by month 1..12; February holds 29 because ReadIsoDate makes no leap-year test.
constexpr int kMonthDays[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Indexed with (Month + 11) % 12, so month 1 maps to index 0.
constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Fixed-width fields: a negative value is written as zeros, a longer one keeps its
// low digits.
char* Write2(char* p, int v)
{
    // TwoDigitsText holds two characters per value 0..99, so the offset is 2 * value; 123 writes
    // "23" and -5 writes "00".
    std::memcpy(p, &TwoDigitsText[2 * size_t(std::max(v, 0) % 100)], 2);
    return p + 2;
}

char* Write4(char* p, int v)
{
    // 12345 writes "2345".
    Write4Digits(p, uint32_t(std::max(v, 0) % 10000));
    return p + 4;
}

// Trace for day 0: z = 693899, era 4, doe 109511, yoe 299, doy 304, mp 9, month 12, year 1899, day
// 30, giving 1899-12-30. Years here start on 1 March, so a leap day falls at the end of the year.
void CivilFromDays(int64_t dayNumber, TDecodedDate& date)
{
    // Days since 0000-03-01.
    const int64_t z = dayNumber - 25569 + 719468;
    // Floor division for negative z, since C++ division truncates toward zero.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2);
    // Cleared first, so a year outside 1..9999 leaves all fields 0.
    date = {};
    if (year < 1 || year > 9999)
        return;
    date.Year = uint16_t(year);
    date.Month = uint16_t(month);
    date.Day = uint16_t(doy - (153 * mp + 2) / 5 + 1);
}

// ms must lie in 0..86399999; 45296789 splits into 12:34:56.789.
void SplitMilliseconds(int64_t ms, TDecodedTime& time)
{
    time.Hour = uint16_t(ms / 3600000);
    time.Minute = uint16_t(ms / 60000 % 60);
    time.Second = uint16_t(ms / 1000 % 60);
    time.MilliSecond = uint16_t(ms % 1000);
}

// Reads a text of known length; bytes beyond it read as 0.
struct IsoReader {
    std::string_view s;
    size_t i = 0;

    char At(size_t k) const { return k < s.size() ? s[k] : 0; }
    bool Digit(size_t k) const { return At(k) >= '0' && At(k) <= '9'; }

    bool Number(int digits, int& value)
    {
        value = 0;
        for (int k = 0; k < digits; ++k) {
            if (!Digit(i))
                return false;
            value = value * 10 + (At(i++) - '0');
        }
        return true;
    }
    void SkipIf(char a, char b = 0)
    {
        if (At(i) != 0 && (At(i) == a || At(i) == b))
            ++i;
    }
};

struct IsoDate {
    // Month and day default to 1, so a text of just "2024" reads as 2024-01-01.
    int year = 0, month = 1, day = 1;
};

struct IsoTime {
    int hour = 0, minute = 0, second = 0, ms = 0;
};

// hh[:]mm[:]ss, then with withMS "." and 1..3 fraction digits. False when invalid.
bool ReadIsoTime(IsoReader& r, IsoTime& t, bool withMS)
{
    if (!r.Number(2, t.hour))
        return false;
    r.SkipIf(':');
    if (!r.Number(2, t.minute))
        return false;
    r.SkipIf(':');
    if (!r.Number(2, t.second))
        return false;
    // A fraction is read only when a digit follows the dot; up to three digits are scaled by 100,
    // 10 and 1, so ".5" gives 500, and further digits are left unread.
    if (withMS && r.At(r.i) == '.' && r.Digit(r.i + 1)) {
        ++r.i;
        int scale = 100;
        for (int k = 0; k < 3 && r.Digit(r.i); ++k, scale /= 10)
            t.ms += (r.At(r.i++) - '0') * scale;
    }
    // Ranges are checked only after all fields are read, so "24:00:00" fails.
    return t.hour <= 23 && t.minute <= 59 && t.second <= 59;
}

// The date part; false when invalid. maxDay: the month's length, or 31 for every month.
bool ReadIsoDate(IsoReader& r, IsoDate& d, bool checkMonthLength)
{
    const size_t length = r.s.size();
    if (!r.Number(4, d.year))
        return false;
    r.SkipIf('-', '/');
    // These thresholds test the whole text length, not the cursor: "2024-05" (7) reads a month and
    // no day, while "20240517" (8) reads a day.
    if (length >= 6) {
        if (!r.Number(2, d.month) || d.month < 1 || d.month > 12)
            return false;
        r.SkipIf('-', '/');
        if (length > 7) {
            const int maxDay = checkMonthLength ? kMonthDays[d.month] : 31;
            if (!r.Number(2, d.day) || d.day < 1 || d.day > maxDay)
                return false;
            if (length > 8) {
                // After the day, only the end, a space or 'T' may follow, and that character is
                // consumed so the time starts at the cursor.
                const char c = r.At(r.i);
                if (c != 0 && c != ' ' && c != 'T')
                    return false;
                if (c != 0)
                    ++r.i;
            }
        }
    }
    return true;
}

} // namespace

// Shifts to a March-based year, so January and February count in the previous year. Trace for
// 1899-12-30: month 9, century 18, year of century 99, giving 657436 + 36159 + 275 + 30 - 693900 =
// 0.
int32_t DateToDayNumber(int year, int month, int day)
{
    if (month > 2) {
        month -= 3;
    } else {
        month += 9;
        --year;
    }
    const int32_t century = year / 100;
    const int32_t yearOfCentury = year - 100 * century;
    return (146097 * century) / 4 + (1461 * yearOfCentury) / 4 + (153 * month + 2) / 5 + day - 693900;
}

TDateTime DayTimeToDateTime(int64_t dayNumber, double msOfDay)
{
    const double time = msOfDay / double(kMsPerDay);
    // Day -1 with 6:00 gives -1.25, not -0.75.
    return dayNumber < 0 ? double(dayNumber) - time : double(dayNumber) + time;
}

namespace {

// Whole days rounded down, so that the time of day is never negative.
TDateTime UnixUnitsToDateTime(int64_t units, int64_t unitsPerDay, double msPerUnit)
{
    // Trace for -1 second: rest -1, days -1, time 86399 s, so the result is day 25568 at 23:59:59,
    // with 25569 being day 0 of the Unix count.
    const int64_t rest = units % unitsPerDay;
    const int64_t days = units / unitsPerDay - (rest < 0 ? 1 : 0);
    return DayTimeToDateTime(days + 25569, double(rest < 0 ? rest + unitsPerDay : rest) * msPerUnit);
}

} // namespace

TDateTime UnixTimeToDateTime(int64_t unixSeconds)
{
    return UnixUnitsToDateTime(unixSeconds, 86400, 1000);
}

TDateTime UnixMSToDateTime(int64_t unixMS)
{
    return UnixUnitsToDateTime(unixMS, kMsPerDay, 1);
}

// --- decoding -------------------------------------------------------------------

void DecodeDateFast(TDateTime dt, TDecodedDate& date)
{
    date = {};
    // Truncation toward zero keeps -1.25 on day -1, matching DayTimeToDateTime.
    const double day = std::trunc(dt);
    if (day >= kFirstDay && day <= kLastDay)
        CivilFromDays(int64_t(day), date);
}

void DecodeTimeFast(TDateTime dt, TDecodedTime& time)
{
    // Uses the absolute value because negative date-times store the time as a subtracted fraction.
    // The fmod turns a time rounded up to a full day into 00:00 without moving the date. A NaN or
    // infinite value gives 00:00:00.000.
    const double ms = std::fmod(std::nearbyint(std::fabs(dt) * double(kMsPerDay)), double(kMsPerDay));
    SplitMilliseconds(std::isfinite(ms) ? int64_t(ms) : 0, time);
}

void DecodeDateTimeFast(TDateTime dt, TDecodedDate& date, TDecodedTime& time)
{
    date = {};
    time = {};
    // A NaN fails this test and leaves both outputs zero.
    if (!(dt >= kFirstDay - 1 && dt < kLastDay + 1))
        return;
    // Rounding once makes 23:59:59.9996 carry into the next day in the date as well as in the
    // time.
    const int64_t total = std::llround(std::fabs(dt) * double(kMsPerDay));
    const int64_t days = total / kMsPerDay;
    CivilFromDays(dt < 0 ? -days : days, date);
    SplitMilliseconds(total % kMsPerDay, time);
}

// --- writers --------------------------------------------------------------------

char* WriteIsoDate(char* dest, bool expanded, int year, int month, int day)
{
    dest = Write4(dest, year);
    if (expanded)
        *dest++ = '-';
    dest = Write2(dest, month);
    if (expanded)
        *dest++ = '-';
    return Write2(dest, day);
}

char* WriteIsoTime(char* dest, bool expanded, int hour, int minute, int second, int millisecond,
                   char firstChar, bool withMS)
{
    if (firstChar)
        *dest++ = firstChar;
    dest = Write2(dest, hour);
    if (expanded)
        *dest++ = ':';
    dest = Write2(dest, minute);
    if (expanded)
        *dest++ = ':';
    dest = Write2(dest, second);
    if (withMS) {
        // Clamped to 0..999 and written as one digit plus two digits, so 7 writes ".007".
        millisecond = std::max(millisecond, 0) % 1000;
        *dest++ = '.';
        *dest++ = char('0' + millisecond / 100);
        dest = Write2(dest, millisecond % 100);
    }
    return dest;
}

char* WriteIsoDateOf(char* dest, bool expanded, TDateTime dt)
{
    TDecodedDate d;
    TDecodedTime t;
    DecodeDateTimeFast(dt, d, t);
    return WriteIsoDate(dest, expanded, d.Year, d.Month, d.Day);
}

char* WriteIsoTimeOf(char* dest, bool expanded, TDateTime dt, char firstChar, bool withMS)
{
    TDecodedDate d;
    TDecodedTime t;
    DecodeDateTimeFast(dt, d, t);
    return WriteIsoTime(dest, expanded, t.Hour, t.Minute, t.Second, t.MilliSecond, firstChar, withMS);
}

int DateTimeToIsoBuffer(char* dest, TDateTime dt, bool expanded, char firstChar, char quote, bool withMS)
{
    char* p = dest;
    if (quote)
        *p++ = quote;
    p = WriteIsoDateOf(p, expanded, dt);
    p = WriteIsoTimeOf(p, expanded, dt, firstChar, withMS);
    if (quote)
        *p++ = quote;
    return int(p - dest);
}

std::string DateTimeToIsoText(TDateTime dt, bool expanded, char firstChar, bool withMS, char quote)
{
    // At most two quotes, ten date characters and thirteen time characters are written.
    char buf[40];
    return std::string(buf, size_t(DateTimeToIsoBuffer(buf, dt, expanded, firstChar, quote, withMS)));
}

std::string DateToIsoText(TDateTime dt, bool expanded)
{
    char buf[16];
    return std::string(buf, WriteIsoDateOf(buf, expanded, dt));
}

std::string TimeToIsoText(TDateTime dt, bool expanded, char firstChar, bool withMS)
{
    char buf[16];
    return std::string(buf, WriteIsoTimeOf(buf, expanded, dt, firstChar, withMS));
}

std::string DateTimeToIsoTextAuto(TDateTime dt, char firstChar, bool withMS)
{
    if (dt == 0)
        return {};
    // A whole number of days writes the date only; a fraction with no days writes the time only.
    if (dt == std::trunc(dt))
        return DateToIsoText(dt);
    if (std::trunc(dt) == 0)
        return TimeToIsoText(dt, true, firstChar, withMS);
    return DateTimeToIsoText(dt, true, firstChar, withMS);
}

char* TimeLogToIsoBuffer(TTimeLog value, char* dest, bool expanded, char firstChar)
{
    if (value == 0)
        return dest;
    const uint64_t v = uint64_t(value);
    // A nonzero value from bit 17 upward means a date is present; the low 17 bits hold the time,
    // so a date at midnight writes no time.
    if (v >> 17)
        dest = WriteIsoDate(dest, expanded, int((v >> 26) % 10000), int((v >> 22) & 15) + 1,
                            int((v >> 17) & 31) + 1);
    if (v & 0x1FFFF)
        dest = WriteIsoTime(dest, expanded, int((v >> 12) & 31), int((v >> 6) & 63), int(v & 63), 0,
                            firstChar, false);
    return dest;
}

std::string DateTimeToFileShort(TDateTime dt)
{
    // Also returns "0" for NaN.
    if (!(dt > 0))
        return "0";
    TDecodedDate d;
    TDecodedTime t;
    DecodeDateTimeFast(dt, d, t);
    char buf[12];
    char* p = Write2(buf, std::clamp(int(d.Year) - 2000, 0, 99));
    p = Write2(p, d.Month);
    p = Write2(p, d.Day);
    p = Write2(p, t.Hour);
    p = Write2(p, t.Minute);
    Write2(p, t.Second);
    return std::string(buf, 12);
}

void AppendLogTimestamp(const TSystemTime& time, std::string& out)
{
    // 8 date digits, a space, 6 time digits and 2 more digits.
    char buf[17];
    char* p = WriteIsoDate(buf, false, time.Year, time.Month, time.Day);
    *p++ = ' ';
    p = WriteIsoTime(p, false, time.Hour, time.Minute, time.Second, 0, 0, false);
    // 999 / 16 = 62, so two digits always suffice.
    Write2(p, time.MilliSecond / 16);
    out.append(buf, 17);
}

int WriteCommonLogDate(const TSystemTime& time, char* dest)
{
    char* p = Write2(dest, time.Day);
    *p++ = '/';
    // A Month of 0 also wraps to index 11.
    std::memcpy(p, kMonthNames[(time.Month + 11) % 12], 3);
    p += 3;
    *p++ = '/';
    p = Write4(p, time.Year);
    *p++ = ':';
    p = WriteIsoTime(p, true, time.Hour, time.Minute, time.Second, 0, 0, false);
    *p = ' ';
    // Counts 2 + 1 + 3 + 1 + 4 + 1 + 8 + 1 characters including the trailing space; no terminating
    // zero is written.
    return 21;
}

// --- readers --------------------------------------------------------------------

TDateTime IsoToDateTime(const char* text, size_t length)
{
    if (!text)
        return 0;
    if (length == 0)
        length = std::strlen(text);
    std::string_view s(text, length);
    // Surrounding single quotes are stripped before the length checks.
    if (s.size() >= 2 && s.front() == '\'' && s.back() == '\'')
        s = s.substr(1, s.size() - 2);
    if (s.size() < 4)
        return 0;
    IsoReader r{s};
    IsoTime t;
    // A leading 'T' reads a time only, as a fraction of day 0.
    if (s[0] == 'T') {
        r.i = 1;
        if (!ReadIsoTime(r, t, true))
            return 0;
        return DayTimeToDateTime(0, t.hour * 3600000.0 + t.minute * 60000.0 + t.second * 1000.0 + t.ms);
    }
    IsoDate d;
    if (!ReadIsoDate(r, d, true))
        return 0;
    const int32_t date = DateToDayNumber(d.year, d.month, d.day);
    // A time is tried only from 15 characters on (e.g. "20240517T103000"); a shorter text or a
    // failed time read returns the date alone.
    if (s.size() < 15 || !ReadIsoTime(r, t, true))
        return date;
    return DayTimeToDateTime(date, t.hour * 3600000.0 + t.minute * 60000.0 + t.second * 1000.0 + t.ms);
}

TTimeLog IsoToTimeLog(const char* text, size_t length, bool* noTime)
{
    if (noTime)
        *noTime = false;
    if (!text)
        return 0;
    if (length == 0)
        length = std::strlen(text);
    const std::string_view s(text, length);
    if (s.size() < 4)
        return 0;
    IsoReader r{s};
    IsoTime t;
    // Seconds, minutes and hours go into bits 0, 6 and 12; milliseconds are never read here.
    auto packTime = [&t] { return TTimeLog(t.second) | TTimeLog(t.minute) << 6 | TTimeLog(t.hour) << 12; };
    if (s[0] == 'T') {
        r.i = 1;
        return ReadIsoTime(r, t, false) ? packTime() : 0;
    }
    IsoDate d;
    if (!ReadIsoDate(r, d, false))
        return 0;
    // Day and month are stored less one, matching TimeLogToIsoBuffer's + 1.
    const TTimeLog date = TTimeLog(d.day - 1) << 17 | TTimeLog(d.month - 1) << 22 | TTimeLog(d.year) << 26;
    // noTime is set only on this path, not when the time read fails.
    if (s.size() < 15) {
        if (noTime)
            *noTime = true;
        return date;
    }
    return ReadIsoTime(r, t, false) ? date | packTime() : date;
}

// --- clocks and files -----------------------------------------------------------

int64_t FileTimeToUnixMS(int64_t fileTime)
{
    // Wide enough for every file time: the difference of two 64-bit values.
    return int64_t((__int128(fileTime) - 116444736000000000LL) / 10000);
}

int64_t UnixMSTimeUTC()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // Nanoseconds are truncated to whole milliseconds.
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t GetTickCount64()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

TDateTime FileAgeToDateTime(const std::string& fileName)
{
    struct stat st {};
    if (stat(fileName.c_str(), &st) != 0)
        return 0;
    tm local{};
    if (!localtime_r(&st.st_mtim.tv_sec, &local))
        return 0;
    // st_mtim gives nanoseconds, truncated to milliseconds; the calendar fields come from
    // localtime_r.
    const double ms = local.tm_hour * 3600000.0 + local.tm_min * 60000.0 + local.tm_sec * 1000.0 +
                      double(st.st_mtim.tv_nsec / 1000000);
    return DayTimeToDateTime(DateToDayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday), ms);
}

void CachedSystemTime(bool local, TSystemTime& time)
{
    struct Slot {
        uint32_t tick = 0;
        bool filled = false;
        TSystemTime time;
    };
    static std::mutex lock;
    // Slot 0 holds UTC and slot 1 holds local time.
    static Slot slots[2];
    // The low 32 bits of the monotonic millisecond counter; calls within the same tick reuse the
    // cached fields.
    const auto tick = uint32_t(GetTickCount64());
    // Holding the lock across the check and the refresh keeps readers from seeing a half-written
    // slot.
    std::lock_guard guard(lock);
    Slot& slot = slots[local ? 1 : 0];
    if (!slot.filled || slot.tick != tick) {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        tm parts{};
        if (local)
            localtime_r(&ts.tv_sec, &parts);
        else
            gmtime_r(&ts.tv_sec, &parts);
        // DayOfWeek takes tm_wday, which counts from Sunday as 0.
        slot.time = {uint16_t(parts.tm_year + 1900), uint16_t(parts.tm_mon + 1), uint16_t(parts.tm_wday),
                     uint16_t(parts.tm_mday), uint16_t(parts.tm_hour), uint16_t(parts.tm_min),
                     uint16_t(parts.tm_sec), uint16_t(ts.tv_nsec / 1000000)};
        slot.tick = tick;
        slot.filled = true;
    }
    time = slot.time;
}

} // namespace qul
