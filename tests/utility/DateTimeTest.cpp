// ISO 8601 both ways, calendar decoding, packed time logs and file-name stamps.
#include "utility/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

using namespace qul;

namespace {
// Half a day, the fraction these values use for 12:00.
constexpr double kNoon = 0.5;
// One millisecond as a fraction of a day, which has 86400000 ms, so 500 * kMs is half a second.
constexpr double kMs = 1.0 / 86400000;
} // namespace

TEST(DateTime, DayNumbers)
{
    // Day numbers from Python's date.toordinal() less that of 1899-12-30.
    const struct {
        int y, m, d;
        int day;
    } cases[] = {{1899, 12, 30, 0},     {1900, 1, 1, 2},     {2023, 3, 15, 45000}, {2023, 3, 1, 44986},
                 {2000, 2, 29, 36585},  {1, 1, 1, -693593},  {9999, 12, 31, 2958465},
                 {1970, 1, 1, 25569},   {2024, 12, 31, 45657}};
    for (const auto& c : cases) {
        EXPECT_EQ(DateToDayNumber(c.y, c.m, c.d), c.day) << c.y << "-" << c.m << "-" << c.d;
        TDecodedDate date;
        // The fraction takes the day's sign so the integer part stays c.day: 45000 becomes
        // 45000.75 and -693593 becomes -693593.75.
        DecodeDateFast(c.day + (c.day < 0 ? -0.75 : 0.75), date); // the fraction never moves the day
        EXPECT_EQ(date.Year, c.y);
        EXPECT_EQ(date.Month, c.m);
        EXPECT_EQ(date.Day, c.d);
    }
    TDecodedDate before;
    // One day before 0001-01-01, which is day -693593 in the table above, so the decoded year is
    // 0.
    DecodeDateFast(-693594, before);
    EXPECT_EQ(before.Year, 0);
}

TEST(DateTime, IsoToDateTime)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"2023-03-15", 45000},
        {"20230315", 45000},
        {"2023/03/15", 45000},
        {"'2023-03-15'", 45000},
        {"2023-03", 44986},
        {"2023-02-29", 44986},                  // the 29th is taken in every year
        {"2023-02-30", 0},
        {"2023-13-01", 0},
        {"2023-00-10", 0},
        {"2023-03-15X", 0},
        {"20x3-03-15", 0},
        {"abc", 0},
        {"2023-03-15T25:00:00", 45000},         // a bad time leaves the date
        {"2023-03-15T12:00:00", 45000 + kNoon},
        {"2023-03-15 120000", 45000 + kNoon},
        {"2023-03-15T12:00:00.5", 45000 + kNoon + 500 * kMs},
        {"T12:00:00.5", kNoon + 500 * kMs},     // one digit counts as hundreds
        {"T12:00:00.25", kNoon + 250 * kMs},
        {"T12:00:00.123", kNoon + 123 * kMs},
        {"T06:00", 0},
    };
    // The tolerance of 1e-9 day is about 86 microseconds, so milliseconds must match exactly.
    // "2023-03" reads as the 1st, 44986, which is 14 days before 45000. "2023-02-29" gives the
    // same 44986, so in 2023 it rolls to March 1. "T06:00" without seconds gives 0.
    for (const auto& c : cases)
        EXPECT_NEAR(IsoToDateTime(c.text), c.value, 1e-9) << c.text;
    // A null text gives 0, the same as an unreadable one.
    EXPECT_EQ(IsoToDateTime(nullptr), 0);
    // With a length of 10 only "2023-03-15" is read, so the trailing T12 is ignored.
    EXPECT_EQ(IsoToDateTime("2023-03-15T12", 10), 45000); // explicit length
}

TEST(DateTime, DecodingRoundsOnce)
{
    TDecodedDate d;
    TDecodedTime t;
    // 45000.9999999999 is about 8.6 microseconds short of the next day. Its time rounds to 24:00,
    // which is carried into the date in the same rounding, giving 2023-03-16 00:00.
    DecodeDateTimeFast(45000.9999999999, d, t);
    EXPECT_EQ(d.Day, 16); // the next day at midnight, not 24 h early
    EXPECT_EQ(t.Hour, 0);
    EXPECT_EQ(DateTimeToIsoText(45000.9999999999), "2023-03-16T00:00:00");
    // With the time alone, the rounded 24:00 wraps to 00:00:00.000, so all four fields sum to 0.
    DecodeTimeFast(0.9999999999, t);
    EXPECT_EQ(t.Hour + t.Minute + t.Second + t.MilliSecond, 0);
    // 1234 ms past noon decodes as 12:00:01.234: one second and 234 ms.
    DecodeTimeFast(kNoon + 1234 * kMs, t);
    EXPECT_EQ(t.Hour, 12);
    EXPECT_EQ(t.Second, 1);
    EXPECT_EQ(t.MilliSecond, 234);
    DecodeDateTimeFast(-1.25, d, t); // before day 0 the fraction still counts forward
    // Day -1 is 1899-12-29, and its fraction .25 is 06:00.
    EXPECT_EQ(d.Day, 29);
    EXPECT_EQ(t.Hour, 6);
}

TEST(DateTime, Writers)
{
    // 7 ms past noon on day 45000, so the writers that add milliseconds show .007.
    const double dt = 45000 + kNoon + 7 * kMs;
    EXPECT_EQ(DateTimeToIsoText(dt), "2023-03-15T12:00:00");
    // Passing false as the second argument drops the separators, and the last true appends
    // milliseconds.
    EXPECT_EQ(DateTimeToIsoText(dt, false, 'T', true), "20230315T120000.007");
    // A quote character given last wraps the text, and ' ' replaces T between date and time.
    EXPECT_EQ(DateTimeToIsoText(dt, true, ' ', false, '"'), "\"2023-03-15 12:00:00\"");
    EXPECT_EQ(DateToIsoText(dt, false), "20230315");
    EXPECT_EQ(TimeToIsoText(dt, true, 0, true), "12:00:00.007");
    // Auto writes nothing for 0, only the date for a whole number, only a T-led time when the day
    // is 0, and both otherwise.
    EXPECT_EQ(DateTimeToIsoTextAuto(0), "");
    EXPECT_EQ(DateTimeToIsoTextAuto(45000), "2023-03-15");
    EXPECT_EQ(DateTimeToIsoTextAuto(kNoon), "T12:00:00");
    EXPECT_EQ(DateTimeToIsoTextAuto(dt), "2023-03-15T12:00:00");
    // What is written reads back.
    EXPECT_NEAR(IsoToDateTime(DateTimeToIsoText(dt, true, 'T', true).c_str()), dt, 1e-9);
}

TEST(DateTime, TimeBeforeDayZeroCountsBack)
{
    // Before 1899-12-30 the whole value is the day less the time, as the writers decode it.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1899-12-29T06:00:00", -1.25},
        {"1899-12-29T18:00:00", -1.75},
        {"1800-01-01T18:00:00", -36522.75},
        {"1899-12-30T06:00:00", 0.25},
        {"1899-12-31T06:00:00", 1.25},
    };
    for (const auto& c : cases) {
        // 1800-01-01 is day -36522, so 18:00 gives -36522 - 0.75 = -36522.75. From day 0 on the
        // time is added, so 1899-12-30T06:00 is 0.25.
        EXPECT_EQ(IsoToDateTime(c.text), c.value) << c.text;
        EXPECT_EQ(DateTimeToIsoText(c.value), c.text) << c.value;
    }
}

TEST(DateTime, RandomTextsSurviveBothWays)
{
    // A fixed seed draws the same 4000 texts on every run, so a failing text repeats.
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> year(1, 9999), month(1, 12), day(1, 28), hour(0, 23), minute(0, 59),
        ms(0, 999);
    for (int i = 0; i < 4000; ++i) {
        // Half the dates before 1899-12-30.
        const int y = i % 2 ? year(random) : 1 + year(random) % 1899;
        char text[32];
        // Days stop at 28 so every month is valid. minute() is drawn twice, for minutes and for
        // seconds, each 0 to 59.
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", y, month(random), day(random),
                      hour(random), minute(random), minute(random), ms(random));
        const TDateTime value = IsoToDateTime(text);
        // ASSERT stops at the first text that fails rather than reporting thousands.
        ASSERT_EQ(DateTimeToIsoText(value, true, 'T', true), text);
        // Reading the written text back must give the same double exactly, with no tolerance.
        ASSERT_EQ(IsoToDateTime(DateTimeToIsoText(value, true, 'T', true).c_str()), value) << text;
    }
}

TEST(DateTime, FieldsOutOfRangeAreWrittenSafely)
{
    // Negative fields are written as zeros, long ones keep their low digits.
    char buf[40];
    // WriteIsoDate returns the count of characters written, which sizes the string. Fields of -1
    // are written as zeros.
    EXPECT_EQ(std::string(buf, WriteIsoDate(buf, true, -1, -1, -1)), "0000-00-00");
    // 12345 keeps its low four digits, 2345, and 123 keeps 23. The smallest int is negative and
    // gives 00.
    EXPECT_EQ(std::string(buf, WriteIsoDate(buf, false, 12345, 123, -2147483647 - 1)), "23452300");
    // Hour -5 gives 00. Minute 60 stays 60 because it fits two digits. 2147483647 seconds keep 47,
    // and -1 ms gives 000. The 'T' leads the text.
    EXPECT_EQ(std::string(buf, WriteIsoTime(buf, true, -5, 60, 2147483647, -1, 'T', true)), "T00:60:47.000");
    // A separator of 0 writes no leading character, and 12345 ms keeps 345.
    EXPECT_EQ(std::string(buf, WriteIsoTime(buf, false, 7, 8, 9, 12345, 0, true)), "070809.345");
}

TEST(DateTime, UnixMilliseconds)
{
    const struct {
        int64_t ms;
        const char* text;
    } cases[] = {
        {0, "1970-01-01T00:00:00.000"},
        {-1, "1969-12-31T23:59:59.999"},
        {-2209226400000LL, "1899-12-29T06:00:00.000"},
        {-5364748800000LL, "1799-12-31T00:00:00.000"},
        {981173106007LL, "2001-02-03T04:05:06.007"},
    };
    for (const auto& c : cases) {
        // -2209226400000 ms is 25569.75 days before 1970-01-01, which is day 25569. That lands
        // 0.75 day before day 0, at 1899-12-29 06:00, which the count-back form stores as -1.25.
        EXPECT_EQ(DateTimeToIsoText(UnixMSToDateTime(c.ms), true, 'T', true), c.text) << c.ms;
        EXPECT_EQ(UnixMSToDateTime(c.ms), IsoToDateTime(c.text)) << c.text;
    }
}

TEST(DateTime, FileShort)
{
    // 61 s past noon is 12:01:01. The stamp is a two-digit year, then month, day, hour, minute and
    // second.
    EXPECT_EQ(DateTimeToFileShort(45000 + kNoon + 61 * 1000 * kMs), "230315120101");
    EXPECT_EQ(DateTimeToFileShort(DateToDayNumber(1999, 7, 4)), "000704000000");
    // Zero or any negative value gives "0" instead of a stamp.
    EXPECT_EQ(DateTimeToFileShort(0), "0");
    EXPECT_EQ(DateTimeToFileShort(-3), "0");
}

TEST(DateTime, TimeLog)
{
    bool noTime = false;
    const TTimeLog date = IsoToTimeLog("2023-03-15", 0, &noTime);
    // Only a date was read, so noTime is set.
    EXPECT_TRUE(noTime);
    // Fields from the low bits: seconds, minutes, hours, day-1, month-1, year.
    EXPECT_EQ(date, (TTimeLog(2023) << 26) | (TTimeLog(2) << 22) | (TTimeLog(14) << 17));
    const TTimeLog full = IsoToTimeLog("2023-03-15T12:34:56", 0, &noTime);
    EXPECT_FALSE(noTime);
    // The time occupies the low 17 bits: hours from bit 12, minutes from bit 6, seconds from bit
    // 0. Subtracting the date-only value leaves just those.
    EXPECT_EQ(full - date, (12 << 12) | (34 << 6) | 56);
    EXPECT_NE(IsoToTimeLog("2023-02-31"), 0); // the month's length is not checked
    // Day 32 is out of range for every month and gives 0.
    EXPECT_EQ(IsoToTimeLog("2023-02-32"), 0);

    const struct {
        TTimeLog value;
        const char* text;
    } cases[] = {{0, ""}, {date, "2023-03-15"}, {full, "2023-03-15T12:34:56"},
                 {IsoToTimeLog("T01:02:03"), "T01:02:03"}};
    for (const auto& c : cases) {
        char buf[32];
        // TimeLogToIsoBuffer returns the length written. 0 gives the empty text, and a time with
        // no date starts with T.
        EXPECT_EQ(std::string(buf, TimeLogToIsoBuffer(c.value, buf)), c.text);
    }
}

TEST(DateTime, LogStamps)
{
    const TSystemTime t{2023, 3, 0, 5, 7, 8, 9, 999};
    std::string log = ">";
    // The stamp is appended after the ">" already in the string.
    AppendLogTimestamp(t, log);
    EXPECT_EQ(log, ">20230305 07080962");
    char buf[32] = {};
    // 21 characters are written, the trailing space included: 2+1+3+1+4+1+8+1.
    EXPECT_EQ(WriteCommonLogDate(t, buf), 21);
    EXPECT_STREQ(buf, "05/Mar/2023:07:08:09 ");
}

TEST(DateTime, Clocks)
{
    const struct {
        int64_t fileTime;
        int64_t ms;
    } fileTimes[] = {
        {116444736000000000LL + 15000, 1},
        {116444736000000000LL - 1, 0},
        {116444736000000000LL - 10000, -1},
        {0, -11644473600000LL},
        {INT64_MIN, -933981677285477LL},
        {INT64_MAX, 910692730085477LL},
    };
    // 10000 file-time units make a millisecond. 15000 units past the first constant gives 1, one
    // unit before gives 0 and 10000 before gives -1, so conversion truncates toward zero. The
    // INT64 extremes convert without overflow.
    for (const auto& f : fileTimes)
        EXPECT_EQ(FileTimeToUnixMS(f.fileTime), f.ms) << f.fileTime;
    const int64_t now = UnixMSTimeUTC();
    // Against the live clock only lower bounds can be checked.
    EXPECT_GT(now, 1600000000000LL);
    TSystemTime utc;
    CachedSystemTime(false, utc);
    EXPECT_GE(utc.Year, 2020);
    // A file that cannot be found gives 0.
    EXPECT_EQ(FileAgeToDateTime("/nonexistent/file"), 0);

    const std::string path = testing::TempDir() + "/age.txt";
    std::ofstream(path) << "x";
    const TDateTime age = FileAgeToDateTime(path);
    std::remove(path.c_str());
    // Local time of a fresh file: within a day of the UTC clock's date.
    EXPECT_NEAR(age, 25569 + double(now) / 86400000, 1.0);
}
