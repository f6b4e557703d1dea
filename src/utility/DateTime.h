#pragma once
// Dates and times: ISO 8601 text both ways, fast calendar decoding, the packed
// TTimeLog, Unix milliseconds and a cached system time. No regional settings.
//
// A TDateTime counts days from 1899-12-30 (day 0); the fraction is the time of day.

#include <cstdint>
#include <string>

namespace qul {

using TDateTime = double;
// Bit fields from the low bits: seconds 6, minutes 6, hours 5, day-1 5, month-1 4,
// year the rest. 0 is no value; nothing from bit 17 up is a time without a date.
using TTimeLog = int64_t;

struct TDecodedDate {
    uint16_t Year = 0;
    uint16_t Month = 0;
    uint16_t DayOfWeek = 0; // always 0 here
    uint16_t Day = 0;
};

struct TDecodedTime {
    uint16_t Hour = 0;
    uint16_t Minute = 0;
    uint16_t Second = 0;
    uint16_t MilliSecond = 0;
};

// The fields of a Windows SYSTEMTIME.
struct TSystemTime {
    uint16_t Year = 0;
    uint16_t Month = 0;
    uint16_t DayOfWeek = 0;
    uint16_t Day = 0;
    uint16_t Hour = 0;
    uint16_t Minute = 0;
    uint16_t Second = 0;
    uint16_t MilliSecond = 0;
};

// Writers return the position after the text.
char* WriteIsoDate(char* dest, bool expanded, int year, int month, int day);
// firstChar 0 writes none; withMS adds "." and three digits.
char* WriteIsoTime(char* dest, bool expanded, int hour, int minute, int second, int millisecond,
                   char firstChar, bool withMS);
char* WriteIsoDateOf(char* dest, bool expanded, TDateTime dt);
char* WriteIsoTimeOf(char* dest, bool expanded, TDateTime dt, char firstChar, bool withMS);
// Optional quote, date, time, optional quote (quote 0: none); returns the length.
int DateTimeToIsoBuffer(char* dest, TDateTime dt, bool expanded = true, char firstChar = 'T',
                        char quote = 0, bool withMS = false);
std::string DateTimeToIsoText(TDateTime dt, bool expanded = true, char firstChar = 'T',
                              bool withMS = false, char quote = 0);
std::string DateToIsoText(TDateTime dt, bool expanded = true);
std::string TimeToIsoText(TDateTime dt, bool expanded = true, char firstChar = 'T', bool withMS = false);
// 0: empty; whole days: the date; no days: the time; else both (expanded).
std::string DateTimeToIsoTextAuto(TDateTime dt, char firstChar = 'T', bool withMS = false);
char* TimeLogToIsoBuffer(TTimeLog value, char* dest, bool expanded = true, char firstChar = 'T');
// YYMMDDhhmmss (year less 2000, clamped to 00..99); "0" for 0 and below.
std::string DateTimeToFileShort(TDateTime dt);
// "YYYYMMDD hhmmssXX", XX the milliseconds divided by 16.
void AppendLogTimestamp(const TSystemTime& time, std::string& out);
// "dd/Mon/yyyy:hh:mm:ss " (21 characters); returns 21.
int WriteCommonLogDate(const TSystemTime& time, char* dest);

// 0 when the text is not a date. length 0: up to the zero byte.
TDateTime IsoToDateTime(const char* text, size_t length = 0);
TTimeLog IsoToTimeLog(const char* text, size_t length = 0, bool* noTime = nullptr);

void DecodeDateFast(TDateTime dt, TDecodedDate& date);
void DecodeTimeFast(TDateTime dt, TDecodedTime& time);
// Rounds the whole value to milliseconds once, then splits it.
void DecodeDateTimeFast(TDateTime dt, TDecodedDate& date, TDecodedTime& time);
// Day number of a date (no range check).
int32_t DateToDayNumber(int year, int month, int day);
// The date-time of a day number and a time of day in milliseconds. Before day 0 the
// time is subtracted (-1.25 is 1899-12-29 06:00), as DecodeDateTimeFast reads it.
TDateTime DayTimeToDateTime(int64_t dayNumber, double msOfDay);
// Seconds or milliseconds since 1970-01-01 as a date-time.
TDateTime UnixTimeToDateTime(int64_t unixSeconds);
TDateTime UnixMSToDateTime(int64_t unixMS);

// 100-nanosecond units since 1601-01-01 to milliseconds since 1970-01-01.
int64_t FileTimeToUnixMS(int64_t fileTime);
int64_t UnixMSTimeUTC();
// Last modification in local time; 0 when the file cannot be queried.
TDateTime FileAgeToDateTime(const std::string& fileName);
// The system time (local or UTC), read again only when the millisecond counter moved.
void CachedSystemTime(bool local, TSystemTime& time);
// Monotonic milliseconds.
int64_t GetTickCount64();

} // namespace qul
