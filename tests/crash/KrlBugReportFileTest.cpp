#include "crash/KrlBugReportFile.h"
#include "crash/KrlReport.h"
#include "crash/KrlWindows.h"
#include "platform/SaveFile.h"

#include "TestFiles.h"
#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <iterator>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace krl;
namespace fs = std::filesystem;

namespace {

// A report text as the report writes it, by hand.
std::string Report(const std::string& crc, const std::string& version = "1.0",
                   const std::string& padding = "")
{
    return "date/time        : 2024-03-05, 07:08:09, 45ms\r\n"
           "executable       : calidrex\r\n"
           "version          : " + version + "\r\n"
           "callstack crc    : " + crc + "\r\n"
           "exception number : 1\r\n"
           "exception class  : EAccessViolation\r\n\r\n"
           "main thread ($1a2c):\r\n00401000 calidrex main" + padding;
}

const std::string CrcA = "$11111111, $22222222, $33333333";

// A report as the report object writes it, with the user's error details.
std::string ReportWithDetails(const std::string& crc, const std::string& details, bool keepEmptyLines)
{
    IKXFields header = CreateFieldList(), sections = CreateFieldList();
    header->AcceptData();
    sections->AcceptData();
    header->Add(u"date/time", u"2024-03-05, 07:08:09, 45ms");
    header->Add(u"executable", u"calidrex");
    header->Add(u"version", u"1.0");
    header->Add(u"callstack crc", Utf8ToWideStr(crc));
    header->Add(u"exception class", u"EAccessViolation");
    sections->Add(u"error details", Utf8ToWideStr(details));
    sections->Add(u"main thread ($1a2c)", u"00401000 calidrex main");
    return WideStrToUtf8(FormatReportText(*header, *sections, keepEmptyLines));
}

// A file a report is saved into: the reports there before it, whether it is
// appended, and a report saved after it (empty: none).
struct TFileSavedInto {
    const char* name;
    std::vector<std::string> before;
    bool append;
    std::string later;
};

// The files withdrawing and saving again are tried on; the six reports of
// some 19 KB go over the limit of 100,000 bytes once all are in.
std::vector<TFileSavedInto> FilesSavedInto()
{
    const std::string other = Report("$aaaaaaaa, $bbbbbbbb, $cccccccc");
    std::vector<std::string> big;
    for (int n = 0; n < 6; ++n)
        big.push_back(Report("$0000000" + std::to_string(n) + ", $bbbbbbbb, $cccccccc", "1.0",
                             std::string(19000, 'x')));
    // Trimming takes the reports around the one with words.
    std::vector<std::string> withWords = big;
    withWords[1].insert(withWords[1].find("\r\n\r\n"), "\r\ncontact name     : Jan Smit");
    return {
        {"new report", {other}, true, ""},
        {"repeat of an earlier one", {Report(CrcA), other}, true, ""},
        {"alone in the file", {}, true, ""},
        {"written over the file", {other}, false, ""},
        {"reports saved since", {other}, true, Report("$abababab, $cdcdcdcd, $efefefef")},
        {"file over its size limit, the user's words in its second report", withWords, true, ""},
        {"file over its size limit", big, true, ""},
    };
}

// The report with its "count" line after its "callstack crc" line.
std::string Counted(std::string report, int n)
{
    const size_t line = report.find("\r\ncallstack crc") + 2;
    const size_t width = report.find(':', line) - line;
    return report.insert(report.find("\r\n", line), "\r\ncount" + std::string(width - 5, ' ') + ": " + std::to_string(n));
}

class KrlBugReportFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("krl_bugfile_" + std::to_string(getpid()));
        fs::remove_all(folder);
        file = folder / "sub" / "bugreport.txt";
        TExceptionFacts facts;
        settings = TIKXException::NewExceptionReport(0, facts);
        ReportServices() = {};
    }
    void TearDown() override { fs::remove_all(folder); }

    bool Save(const std::string& report)
    {
        return SaveBugReportFile(Utf8ToWideStr(file.string()), Utf8ToWideStr(report), *settings, true);
    }

    // Saves a report in a child process that is killed halfway through the
    // write; the temporary file it left (empty: none).
    fs::path KillASaveHalfWay()
    {
        const std::vector<std::string> before = Beside();
        const pid_t child = fork();
        if (child == 0) {
            BugReportHalfWrittenHook = [] { raise(SIGKILL); };
            Save(Report("$aaaaaaaa, $bbbbbbbb, $cccccccc", "1.0", std::string(100000, 'y')));
            _exit(0);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFSIGNALED(status))
            return {};
        for (const std::string& name : Beside())
            if (std::find(before.begin(), before.end(), name) == before.end())
                return file.parent_path() / name;
        return {};
    }

    // The names in the folder of the file, sorted.
    std::vector<std::string> Beside() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(file.parent_path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder, file;
    IKXException settings;
};

} // namespace

TEST_F(KrlBugReportFile, AppendsReportsOneAfterTheOther)
{
    ASSERT_TRUE(Save(Report(CrcA)));
    ASSERT_TRUE(Save(Report("$aaaaaaaa, $bbbbbbbb, $cccccccc")));
    EXPECT_EQ(ReadFileBytes(file), Report(CrcA) + "\r\n\r\n" + Report("$aaaaaaaa, $bbbbbbbb, $cccccccc") + "\r\n\r\n");
    settings->SetAppendBugReports(false);
    ASSERT_TRUE(Save(Report(CrcA)));
    EXPECT_EQ(ReadFileBytes(file), Report(CrcA) + "\r\n\r\n");
}

TEST_F(KrlBugReportFile, RepeatsAreCountedAndMovedToTheEnd)
{
    const std::string other = Report("$aaaaaaaa, $bbbbbbbb, $cccccccc");
    ASSERT_TRUE(Save(Report(CrcA)));
    ASSERT_TRUE(Save(other));
    ASSERT_TRUE(Save(Report(CrcA)));
    const std::string counted = [](std::string r, int n) {
        const size_t at = r.find("\r\nexception number");
        return r.insert(at, "\r\ncount            : " + std::to_string(n));
    }(Report(CrcA), 2);
    EXPECT_EQ(ReadFileBytes(file), other + "\r\n\r\n" + counted + "\r\n\r\n");
    ASSERT_TRUE(Save(Report(CrcA)));
    std::string three = counted;
    three.replace(three.find("count            : 2"), 20, "count            : 3");
    EXPECT_EQ(ReadFileBytes(file), other + "\r\n\r\n" + three + "\r\n\r\n");
}

// The count of an earlier report is read as a decimal count: one that is no
// count stands for a single report, and a count at the top of the range stays there.
TEST_F(KrlBugReportFile, RepeatCountIsCheckedAndSaturates)
{
    struct Case {
        std::string stored, next;
    };
    const Case cases[] = {
        {"5", "6"},
        {"9223372036854775806", "9223372036854775807"},
        {"9223372036854775807", "9223372036854775807"},
        {"99999999999999999999999", "9223372036854775807"},
        {"0", "2"},
        {"5x", "2"},
        {"abc", "2"},
        {"-5", "2"},
    };
    const auto withCount = [](std::string report, const std::string& count) {
        return report.insert(report.find("\r\nexception number"), "\r\ncount            : " + count);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        fs::remove_all(folder);
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << withCount(Report(CrcA), c.stored) << "\r\n\r\n";
        ASSERT_TRUE(Save(Report(CrcA)));
        EXPECT_EQ(ReadFileBytes(file), withCount(Report(CrcA), c.next) + "\r\n\r\n");
    }
}

// Only a whole "callstack crc" (31 characters, three hashes) marks a repeat;
// one a character short or long is a report of its own.
TEST_F(KrlBugReportFile, RepeatIsKnownOnlyByAWholeCallstackCrc)
{
    for (const std::string& crc : {CrcA.substr(0, 30), CrcA, CrcA + "3"}) {
        SCOPED_TRACE(std::to_string(crc.size()) + " characters");
        fs::remove_all(folder);
        ASSERT_TRUE(Save(Report(crc)));
        ASSERT_TRUE(Save(Report(crc)));
        const std::string text = ReadFileBytes(file);
        if (crc.size() == 31)
            EXPECT_EQ(text.find("date/time", 1), std::string::npos) << text;
        else
            EXPECT_EQ(text, Report(crc) + "\r\n\r\n" + Report(crc) + "\r\n\r\n");
    }
}

// Error details in which the user pasted an old report: its lines never read
// as a report of their own, so repeats of the crash (with the same details)
// still replace the whole report, and files of earlier versions, whose
// details were not indented, are read the same way.
TEST_F(KrlBugReportFile, PastedReportInTheDetailsIsNoReportOfItsOwn)
{
    const std::string crc = "$0ba7e957, $526d5754, $00000000";
    const std::string pasted = "I pasted my old report:\n\ndate/time          : 2020-01-01, 00:00:00, 0ms\n"
                               "callstack crc      : " + crc + "\ntail of my text";
    const std::string other = Report("$aaaaaaaa, $bbbbbbbb, $cccccccc");
    struct Case {
        bool keepEmptyLines;
        bool earlierVersion; // the file as a version without the indent wrote it
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.keepEmptyLines);
        SCOPED_TRACE(c.earlierVersion);
        fs::remove_all(folder);
        const std::string withDetails = ReportWithDetails(crc, pasted, c.keepEmptyLines);
        ASSERT_TRUE(Save(other));
        if (c.earlierVersion) {
            std::ofstream(file, std::ios::binary | std::ios::app) << withDetails << "\r\n\r\n";
        } else {
            ASSERT_TRUE(Save(withDetails));
            std::string indented = withDetails;
            indented.insert(indented.find("\ndate/time          : 2020") + 1, " ");
            EXPECT_EQ(ReadFileBytes(file), other + "\r\n\r\n" + indented + "\r\n\r\n");
        }
        ASSERT_TRUE(Save(withDetails));
        ASSERT_TRUE(Save(withDetails));
        std::string indented = withDetails;
        indented.insert(indented.find("\ndate/time          : 2020") + 1, " ");
        EXPECT_EQ(ReadFileBytes(file), other + "\r\n\r\n" + Counted(indented, 3) + "\r\n\r\n");
    }
}

// A "callstack crc" line typed into the details of one crash's report does not
// make a later, other crash its repeat.
TEST_F(KrlBugReportFile, TypedCrcLineIsNoRepeat)
{
    const std::string typed =
        ReportWithDetails("$aaaaaaaa, $bbbbbbbb, $cccccccc", "callstack crc    : " + CrcA + "\nas before", false);
    ASSERT_TRUE(Save(typed));
    ASSERT_TRUE(Save(Report(CrcA)));
    EXPECT_EQ(ReadFileBytes(file), typed + "\r\n\r\n" + Report(CrcA) + "\r\n\r\n");
}

// The words a user gave a report in the send assistant: contact name and
// e-mail (header fields) and the error details (a section of its own).
struct TUserWords {
    std::string name, email, details;
};

// A report of the crash CrcA as the report object writes it, with the user's words.
std::string ReportWithWords(const TUserWords& w)
{
    IKXFields header = CreateFieldList(), sections = CreateFieldList();
    header->AcceptData();
    sections->AcceptData();
    header->Add(u"date/time", u"2024-03-05, 07:08:09, 45ms");
    header->Add(u"executable", u"calidrex");
    header->Add(u"version", u"1.0");
    header->Add(u"callstack crc", Utf8ToWideStr(CrcA));
    header->Add(u"exception class", u"EAccessViolation");
    if (!w.name.empty())
        header->Add(u"contact name", Utf8ToWideStr(w.name));
    if (!w.email.empty())
        header->Add(u"contact email", Utf8ToWideStr(w.email));
    if (!w.details.empty())
        sections->Add(u"error details", Utf8ToWideStr(w.details));
    sections->Add(u"main thread ($1a2c)", u"00401000 calidrex main");
    return WideStrToUtf8(FormatReportText(*header, *sections, false));
}

// A repeat replaces the report it repeats only when nothing of what the user
// wrote there would be lost: an earlier report whose contact name, e-mail or
// error details the repeat does not carry stays beside it (the repeat alone
// counts), and a later repeat replaces the repeat, never those words.
TEST_F(KrlBugReportFile, RepeatKeepsTheUserWordsOfTheReportItRepeats)
{
    const TUserWords none, jan{"Jan Smit", "jan@example.org", "Saving twice\nthen it failed"};
    struct Case {
        const char* name;
        TUserWords earlier, repeat;
        bool kept; // the earlier report stays beside the repeat
    };
    const Case cases[] = {
        {"all words, a repeat without", jan, none, true},
        {"contact only", {"Jan Smit", "jan@example.org", ""}, none, true},
        {"e-mail only", {"", "jan@example.org", ""}, none, true},
        {"details only", {"", "", "Saving twice"}, none, true},
        {"other details", jan, {"Jan Smit", "jan@example.org", "Printing"}, true},
        {"other name", jan, {"J. Smit", "jan@example.org", jan.details}, true},
        {"the same words", jan, jan, false},
        {"words only in the repeat", none, jan, false},
        {"no words", none, none, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        const std::string other = Report("$aaaaaaaa, $bbbbbbbb, $cccccccc");
        const std::string earlier = ReportWithWords(c.earlier), repeat = ReportWithWords(c.repeat);
        ASSERT_TRUE(Save(earlier));
        ASSERT_TRUE(Save(other));
        ASSERT_TRUE(Save(repeat));
        const std::string kept = c.kept ? earlier + "\r\n\r\n" : std::string();
        EXPECT_EQ(ReadFileBytes(file), kept + other + "\r\n\r\n" + Counted(repeat, 2) + "\r\n\r\n");
        // A third time, without words: the repeat goes, the words stay.
        ASSERT_TRUE(Save(ReportWithWords(none)));
        const std::string third = ReportWithWords(none);
        const bool repeatHasWords = !(c.repeat.name + c.repeat.email + c.repeat.details).empty();
        const std::string repeatKept = repeatHasWords ? Counted(repeat, 2) + "\r\n\r\n" : std::string();
        EXPECT_EQ(ReadFileBytes(file), kept + other + "\r\n\r\n" + repeatKept + Counted(third, 3) + "\r\n\r\n");
    }
}

// A report taken out again leaves the file as it was before the save: a
// repeat gets the earlier report back, the oldest reports a file over its
// size limit lost come back, a file that held nothing else goes, and reports
// saved since stay.
TEST_F(KrlBugReportFile, WithdrawnReportLeavesTheFileAsItWas)
{
    std::vector<TFileSavedInto> cases = FilesSavedInto();
    std::vector<std::string> bigAfterRepeat = cases.back().before;
    bigAfterRepeat[0] = Report(CrcA, "1.0", std::string(19000, 'x'));
    cases.push_back({"repeat of a report trimming took", bigAfterRepeat, true, ""});
    settings->SetBugReportFileSize(100000);
    for (const TFileSavedInto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        settings->SetAppendBugReports(true);
        for (const std::string& r : c.before)
            ASSERT_TRUE(Save(r));
        const std::string was = ReadFileBytes(file);
        settings->SetAppendBugReports(c.append);
        TSavedBugReport saved;
        ASSERT_TRUE(SaveBugReportFile(Utf8ToWideStr(file.string()), Utf8ToWideStr(Report(CrcA)), *settings,
                                      true, &saved));
        ASSERT_NE(ReadFileBytes(file), was);
        if (!c.later.empty())
            ASSERT_TRUE(Save(c.later));
        const std::string now = ReadFileBytes(file);
        EXPECT_TRUE(WithdrawBugReport(saved));
        if (c.later.empty())
            EXPECT_EQ(ReadFileBytes(file), was);
        else
            EXPECT_EQ(ReadFileBytes(file),
                      now.substr(0, now.size() - c.later.size() - 4 - saved.entry.size()) + c.later +
                          "\r\n\r\n");
        EXPECT_EQ(fs::exists(file), !was.empty() || !c.later.empty());
        EXPECT_FALSE(WithdrawBugReport(saved)) << "taken out twice";
    }
}

// A saved report that changed is saved again in its place: the file becomes
// what saving the changed report instead would have made of it (a repeat
// counted once, trimming redone, reports saved since kept), and taking it out
// afterwards still leaves the file as it was.
TEST_F(KrlBugReportFile, ChangedReportIsSavedAgainInThePlaceOfTheSavedOne)
{
    const std::string changed = Report(CrcA, "1.0", "\r\n\r\nerror details:\r\nclicked Save");
    const std::vector<TFileSavedInto> cases = FilesSavedInto();
    settings->SetBugReportFileSize(100000);
    for (const TFileSavedInto& c : cases) {
        SCOPED_TRACE(c.name);
        // What saving the changed report instead makes of the file.
        fs::remove_all(folder);
        settings->SetAppendBugReports(true);
        for (const std::string& r : c.before)
            ASSERT_TRUE(Save(r));
        const std::string was = ReadFileBytes(file);
        if (!c.later.empty())
            ASSERT_TRUE(Save(c.later));
        settings->SetAppendBugReports(c.append);
        ASSERT_TRUE(Save(changed));
        const std::string expected = ReadFileBytes(file);

        fs::remove_all(folder);
        settings->SetAppendBugReports(true);
        for (const std::string& r : c.before)
            ASSERT_TRUE(Save(r));
        settings->SetAppendBugReports(c.append);
        TSavedBugReport saved;
        ASSERT_TRUE(SaveBugReportFile(Utf8ToWideStr(file.string()), Utf8ToWideStr(Report(CrcA)), *settings,
                                      true, &saved));
        if (!c.later.empty()) {
            settings->SetAppendBugReports(true);
            ASSERT_TRUE(Save(c.later));
            settings->SetAppendBugReports(c.append);
        }
        ASSERT_TRUE(ResaveBugReport(saved, Utf8ToWideStr(changed), *settings));
        EXPECT_EQ(ReadFileBytes(file), expected);
        EXPECT_EQ(WideStrToUtf8(settings->GetSavedReport()), changed);
        EXPECT_TRUE(WithdrawBugReport(saved));
        EXPECT_EQ(ReadFileBytes(file), was + (c.later.empty() ? std::string() : c.later + "\r\n\r\n"));
    }
}

TEST_F(KrlBugReportFile, DuplicateDefinitionsAndBuilds)
{
    struct Case {
        TKXDupDef def;
        std::string second;
        std::string version;
        bool duplicate;
    };
    const Case cases[] = {
        {TKXDupDef::ddExceptAddrIdentical, "$11111111, $99999999, $33333333", "1.0", true},
        {TKXDupDef::ddCrashStackIdentical, "$11111111, $99999999, $33333333", "1.0", false},
        {TKXDupDef::ddCrashStackIdentical, "$11111111, $22222222, $99999999", "1.0", true},
        {TKXDupDef::ddAllStacksIdentical, "$11111111, $22222222, $99999999", "1.0", false},
        {TKXDupDef::ddAllStacksIdentical, CrcA, "1.1", false},
        {TKXDupDef::ddAllStacksIdentical, "will be calculated soon", "1.0", false},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder);
        settings->SetDupExceptDef(c.def);
        ASSERT_TRUE(Save(Report(CrcA)));
        ASSERT_TRUE(Save(Report(c.second, c.version)));
        const std::string text = ReadFileBytes(file);
        EXPECT_EQ(text.find("count") != std::string::npos, c.duplicate) << c.second << " " << c.version;
        EXPECT_EQ(text.find(Report(CrcA)) == std::string::npos, c.duplicate) << c.second;
    }
}

TEST_F(KrlBugReportFile, TrimmedBelowThreeQuartersOfTheLimit)
{
    settings->SetBugReportFileSize(100000);
    std::string old;
    int n = 0;
    while (old.size() < 120000) {
        char crc[40];
        std::snprintf(crc, sizeof crc, "$%08x, $22222222, $33333333", n++);
        old += Report(crc, "1.0", std::string(1000, 'x')) + "\r\n\r\n";
    }
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << old;
    const std::string fresh = Report("$ffffffff, $22222222, $33333333");
    ASSERT_TRUE(Save(fresh));
    const std::string text = ReadFileBytes(file);
    const std::string kept = text.substr(0, text.size() - fresh.size() - 4);
    EXPECT_LT(kept.size(), 75000u);
    EXPECT_GT(kept.size(), 75000u - 2000u) << "only the oldest reports go";
    EXPECT_EQ(kept, old.substr(old.size() - kept.size()));
    EXPECT_EQ(kept.rfind("date/time", 0), 0u);
}

TEST_F(KrlBugReportFile, WriteKilledHalfWayLeavesTheOldFile)
{
    ASSERT_TRUE(Save(Report(CrcA)));
    const std::string before = ReadFileBytes(file);
    const fs::path left = KillASaveHalfWay();
    EXPECT_EQ(ReadFileBytes(file), before);
    ASSERT_FALSE(left.empty()) << "no temporary file left by the kill";
    // The next save removes the half-written temporary file, and only that.
    std::ofstream(file.string() + ".backup") << "user's";
    ASSERT_TRUE(Save(Report("$aaaaaaaa, $bbbbbbbb, $cccccccc")));
    EXPECT_EQ(Beside(), (std::vector<std::string>{"bugreport.txt", "bugreport.txt.backup"}));
}

// Files named as a save's temporary file that no killed save left stay,
// whatever they hold (a copy of the reports or of a killed save's file, an
// empty file, a user's text), and so does a file a live save still holds.
TEST_F(KrlBugReportFile, OnlyAKilledSavesOwnFileIsRemoved)
{
    ASSERT_TRUE(Save(Report(CrcA)));
    const std::string reports = ReadFileBytes(file);
    const fs::path left = KillASaveHalfWay();
    ASSERT_FALSE(left.empty());
    const std::string half = ReadFileBytes(left);
    ASSERT_EQ(half.rfind("date/time", 0), 0u);
    const struct {
        const char* Ending;
        std::string Content;
    } lookAlikes[] = {
        {"backup", reports}, {"Copy01", half}, {"aaaaaa", ""}, {"notes1", "user's notes\r\n"},
    };
    for (const auto& l : lookAlikes)
        std::ofstream(file.string() + ".krl-" + l.Ending, std::ios::binary) << l.Content;
    const auto lookAlikesStay = [&](const char* when) {
        for (const auto& l : lookAlikes) {
            const std::string path = file.string() + ".krl-" + l.Ending;
            EXPECT_TRUE(fs::exists(path)) << path << " " << when;
            EXPECT_EQ(ReadFileBytes(path), l.Content) << path << " " << when;
        }
    };

    // The killed save's own file, while something holds its lock, is in use.
    const int held = open(left.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    ASSERT_TRUE(Save(Report("$aaaaaaaa, $bbbbbbbb, $cccccccc")));
    EXPECT_TRUE(fs::exists(left)) << "a held file removed";
    lookAlikesStay("while the file is held");
    close(held);

    ASSERT_TRUE(Save(Report("$dddddddd, $bbbbbbbb, $cccccccc")));
    EXPECT_FALSE(fs::exists(left)) << "the killed save's file stays";
    lookAlikesStay("after the killed save's file went");
    EXPECT_EQ(Beside().size(), 1u + std::size(lookAlikes));
}

TEST_F(KrlBugReportFile, SavedFlagOnlyWhenWritten)
{
    settings->SetBugReportFile(Utf8ToWideStr(file.string()));
    EXPECT_TRUE(SaveBugReportFile(u"", Utf8ToWideStr(Report(CrcA)), *settings, true));
    EXPECT_TRUE(settings->GetMailWasSaved());

    TExceptionFacts facts;
    IKXException other = TIKXException::NewExceptionReport(0, facts);
    fs::create_directories(folder);
    std::ofstream(folder / "plainfile") << "x";
    other->SetBugReportFile(Utf8ToWideStr((folder / "plainfile" / "bugreport.txt").string()));
    EXPECT_FALSE(SaveBugReportFile(u"", Utf8ToWideStr(Report(CrcA)), *other, true));
    EXPECT_FALSE(other->GetMailWasSaved());
    EXPECT_FALSE(SaveBugReportFile(u"", u"", *settings, true));
}

namespace {

// Something other than a regular file where the bug-report file belongs.
enum class TOccupant { Pipe, Folder, Link };

void Occupy(const fs::path& place, TOccupant kind, const fs::path& linkTarget)
{
    fs::create_directories(place.parent_path());
    switch (kind) {
    case TOccupant::Pipe: ASSERT_EQ(mkfifo(place.c_str(), 0600), 0); break;
    case TOccupant::Folder: fs::create_directory(place); break;
    case TOccupant::Link:
        std::ofstream(linkTarget, std::ios::binary) << "not a report\r\n";
        fs::create_symlink(linkTarget, place);
        break;
    }
}

// Saves on a thread; a save that waits on a pipe is released by opening the
// pipe's other end, and counts as hung.
bool SaveWithoutWaiting(const std::function<bool()>& save, const fs::path& place, bool& hung)
{
    auto result = std::async(std::launch::async, save);
    hung = result.wait_for(std::chrono::seconds(20)) == std::future_status::timeout;
    if (hung) {
        const int writer = open(place.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            close(writer);
    }
    return result.get();
}

std::vector<std::string> LeftBeside(const fs::path& place)
{
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(place.parent_path()))
        if (entry.path().filename().string().rfind(place.filename().string() + ".", 0) == 0)
            left.push_back(entry.path().filename().string());
    return left;
}

const std::pair<const char*, TOccupant> Occupants[] = {
    {"named pipe", TOccupant::Pipe}, {"folder", TOccupant::Folder}, {"link", TOccupant::Link}};

} // namespace

// A pipe, a folder or a link where the file belongs is refused at once and left
// as it is, with no temporary file beside it.
TEST_F(KrlBugReportFile, NoRegularFileIsRefusedAtOnceAndLeftAlone)
{
    for (const auto& [name, kind] : Occupants) {
        SCOPED_TRACE(name);
        fs::remove_all(folder);
        const fs::path target = folder / "elsewhere.txt";
        Occupy(file, kind, target);
        settings->SetBugReportFile(Utf8ToWideStr(file.string()));
        bool hung = false;
        const bool saved = SaveWithoutWaiting(
            [&] { return SaveBugReportFile(u"", Utf8ToWideStr(Report(CrcA)), *settings, true); }, file, hung);
        EXPECT_FALSE(hung) << "the save waited";
        EXPECT_FALSE(saved);
        EXPECT_FALSE(settings->GetMailWasSaved());
        EXPECT_EQ(fs::symlink_status(file).type(), kind == TOccupant::Pipe     ? fs::file_type::fifo
                                                   : kind == TOccupant::Folder ? fs::file_type::directory
                                                                               : fs::file_type::symlink);
        if (kind == TOccupant::Link) {
            EXPECT_EQ(ReadFileBytes(target), "not a report\r\n");
        }
        EXPECT_EQ(LeftBeside(file), std::vector<std::string>{});
    }
}

// A file named without a folder that cannot be used in the program's folder:
// the report goes to the user's configuration folder.
TEST_F(KrlBugReportFile, UnusableFileInTheProgramFolderTakesTheFallback)
{
    const std::string name = "krl-fallback-" + std::to_string(getpid()) + ".txt";
    const fs::path place = fs::read_symlink("/proc/self/exe").parent_path() / name;
    const fs::path fallback = fs::path(std::getenv("XDG_CONFIG_HOME")) / "test_crash" / name;
    EXPECT_EQ(WideStrToUtf8(FallbackBugReportFile(Utf8ToWideStr(name))), fallback.string());
    settings->SetBugReportFile(Utf8ToWideStr(name));
    fs::create_directories(folder);
    for (const auto& [what, kind] : Occupants) {
        SCOPED_TRACE(what);
        fs::remove_all(place);
        fs::remove(fallback);
        settings->SetMailWasSaved(false);
        Occupy(place, kind, folder / "elsewhere.txt");
        bool hung = false;
        const bool saved = SaveWithoutWaiting(
            [&] { return SaveBugReportFile(u"", Utf8ToWideStr(Report(CrcA)), *settings, true); }, place, hung);
        EXPECT_FALSE(hung) << "the save waited";
        EXPECT_TRUE(saved);
        EXPECT_TRUE(settings->GetMailWasSaved());
        EXPECT_EQ(ReadFileBytes(fallback), Report(CrcA) + "\r\n\r\n");
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(place)));
        EXPECT_EQ(LeftBeside(place), std::vector<std::string>{});
        fs::remove_all(place);
    }
    fs::remove(fallback);
}

namespace {

// A window host that notes its message boxes (error boxes marked).
class TNotingHost final : public TKrlWindows {
public:
    void PresentException(const IKXException&) override {}
    void ShowDetails(const IKXException&) override {}
    void CloseBox(const IKXException&) override {}
    TNVModalResult RunAssistant(const WideString&, const IKXException&) override { return nvmCancel; }
    int CreateProgress(const WideString&, bool) override { return 1; }
    void AddProgressArea(int, const WideString&, std::int64_t) override {}
    void SetProgress(int, int, int) override {}
    void CloseProgress(int) override {}
    void MessageBox(const WideString&, const WideString& text) override { shown.push_back(WideStrToUtf8(text)); }
    void ErrorBox(const WideString&, const WideString& text) override { shown.push_back("error: " + WideStrToUtf8(text)); }
    WideString ChooseSaveFile(const WideString&, const WideString&) override { return {}; }
    bool PrintReport(const WideString&, const WideString&) override { return false; }
    void CopyToClipboard(const WideString&) override {}
    bool OpenUrl(const WideString&) override { return false; }
    TScreenShot CaptureScreen(bool) override { return nullptr; }
    std::vector<std::string> shown;
};

// Saves are refused this file, as the program refuses its own settings files.
fs::path GuardedFile;
QString GuardedFault(const QString& path)
{
    return SameFileOnDisk(path, QString::fromStdString(GuardedFile.string()))
               ? QStringLiteral("This is one of the program's settings files.")
               : QString();
}

} // namespace

// Whatever keeps a report out of the file meant for it, a refusal too, the
// report goes to the fallback file, and the user is told where: in a box when
// the user chose the file or sees the report, always on standard error.
TEST_F(KrlBugReportFile, RefusedOrUnusableFileSendsTheReportToTheFallbackAndSaysWhere)
{
    const std::string name = "krl-told-" + std::to_string(getpid()) + ".txt";
    const fs::path programPlace = fs::read_symlink("/proc/self/exe").parent_path() / name;
    const fs::path fallback = WideStrToUtf8(FallbackBugReportFile(Utf8ToWideStr(name)));
    fs::create_directories(folder);
    GuardedFile = folder / "settings.ini";
    SetJobFileGuard(GuardedFault);
    const auto host = std::make_shared<TNotingHost>();
    SetWindows(host);
    const struct {
        const char* what;
        bool automatic;
        bool refused; // else a folder in the file's place
        TKXShowSetting show;
        const char* told; // in a box; empty: no box
    } cases[] = {
        {"the user's choice is refused", false, true, TKXShowSetting::ssNothing, "a settings file of the program"},
        {"the user's choice is a folder", false, false, TKXShowSetting::ssNothing, "not a regular file"},
        {"the setting's file is refused, the report shown", true, true, TKXShowSetting::ssFullBox,
         "a settings file of the program"},
        {"the setting's file is a folder, nothing shown", true, false, TKXShowSetting::ssNothing, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path place = c.automatic ? programPlace : folder / "chosen.txt";
        fs::remove_all(place);
        fs::remove(fallback);
        fs::remove(GuardedFile);
        host->shown.clear();
        if (c.refused) {
            std::ofstream(GuardedFile) << "[General]\n";
            fs::create_symlink(GuardedFile, place);
        } else {
            fs::create_directory(place);
        }
        TExceptionFacts facts;
        const IKXException report = TIKXException::NewExceptionReport(0, facts);
        report->SetBugReportFile(Utf8ToWideStr(name));
        report->SetShowSetting(c.show);
        ReportServices().chooseSaveFile = [&](const WideString&, const WideString&) {
            return Utf8ToWideStr(place.string());
        };
        EXPECT_TRUE(SaveBugReportFile(u"", Utf8ToWideStr(Report(CrcA)), *report, c.automatic));
        EXPECT_EQ(ReadFileBytes(fallback), Report(CrcA) + "\r\n\r\n");
        EXPECT_EQ(report->GetMailWasSaved(), c.automatic);
        if (c.refused) {
            EXPECT_EQ(ReadFileBytes(GuardedFile), "[General]\n");
        }
        if (*c.told) {
            EXPECT_EQ(host->shown.size(), 1u);
            const std::string text = host->shown.empty() ? std::string() : host->shown[0];
            EXPECT_NE(text.find(place.string()), std::string::npos) << text;
            EXPECT_NE(text.find(c.told), std::string::npos) << text;
            EXPECT_NE(text.find("It is saved to " + fallback.string()), std::string::npos) << text;
        } else {
            EXPECT_EQ(host->shown, std::vector<std::string>{});
        }
        fs::remove_all(place);
    }
    fs::remove(fallback);
    SetWindows(nullptr);
    SetJobFileGuard(nullptr);
}

// The file beside the program holds the reports of its owner only, and never
// while it is read-only (the mode bits decide, also for the superuser): the
// report goes to the user's fallback file, the file stays as it was, and the
// user is told where the report went and why.
TEST_F(KrlBugReportFile, ReadOnlyOrOthersFileBesideTheProgramIsLeftForTheFallback)
{
    const std::string name = "krl-owner-" + std::to_string(getpid()) + ".txt";
    const fs::path place = fs::read_symlink("/proc/self/exe").parent_path() / name;
    const fs::path fallback = WideStrToUtf8(FallbackBugReportFile(Utf8ToWideStr(name)));
    const auto host = std::make_shared<TNotingHost>();
    SetWindows(host);
    const struct {
        const char* what;
        mode_t mode;
        bool others; // given to another user (only the superuser can)
        const char* told; // empty: saved in the place
    } cases[] = {
        {"the user's read-only file", 0444, false, "The file is read-only."},
        {"the user's file, writable for the owner only", 0644, false, ""},
        {"another user's file, writable for all", 0666, true, "The file belongs to another user."},
        {"another user's read-only file", 0444, true, "The file belongs to another user."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(place);
        fs::remove(fallback);
        host->shown.clear();
        std::ofstream(place, std::ios::binary) << "ro\n";
        ASSERT_EQ(chmod(place.c_str(), c.mode), 0);
        if (c.others && chown(place.c_str(), 65534, 65534) != 0) {
            std::printf("[ skipped ] %s: a file cannot be given to another user here\n", c.what);
            continue;
        }
        TExceptionFacts facts;
        const IKXException report = TIKXException::NewExceptionReport(0, facts);
        report->SetBugReportFile(Utf8ToWideStr(name));
        report->SetShowSetting(TKXShowSetting::ssFullBox);
        EXPECT_TRUE(SaveBugReportFile(u"", Utf8ToWideStr(Report(CrcA)), *report, true));
        struct stat st {};
        ASSERT_EQ(lstat(place.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        if (!*c.told) {
            EXPECT_EQ(ReadFileBytes(place), "ro\n" + Report(CrcA) + "\r\n\r\n");
            EXPECT_FALSE(fs::exists(fallback));
            EXPECT_EQ(host->shown, std::vector<std::string>{});
            continue;
        }
        EXPECT_EQ(ReadFileBytes(place), "ro\n");
        EXPECT_EQ(st.st_uid, c.others ? 65534u : geteuid());
        EXPECT_EQ(ReadFileBytes(fallback), Report(CrcA) + "\r\n\r\n");
        ASSERT_EQ(host->shown.size(), 1u);
        EXPECT_EQ(host->shown[0], "The bug report could not be saved to " + place.string() + ". " + c.told +
                                      " It is saved to " + fallback.string() + " instead.");
    }
    fs::remove(place);
    fs::remove(fallback);
    SetWindows(nullptr);
}

// Whose the place of the file beside the program is: the file's owner's, or,
// while there is no file, its folder's.
TEST_F(KrlBugReportFile, OwnPlaceIsTheFilesOwnersOrWithoutFileTheFoldersOwners)
{
    fs::create_directories(folder / "mine");
    fs::create_directories(folder / "theirs");
    std::ofstream(folder / "mine" / "own.txt") << "x";
    std::ofstream(folder / "mine" / "given.txt") << "x";
    std::ofstream(folder / "theirs" / "own.txt") << "x";
    EXPECT_TRUE(OwnBugReportPlace(Utf8ToWideStr((folder / "mine" / "own.txt").string())));
    EXPECT_TRUE(OwnBugReportPlace(Utf8ToWideStr((folder / "mine" / "new.txt").string())));
    if (chown((folder / "theirs").c_str(), 65534, 65534) != 0 ||
        chown((folder / "mine" / "given.txt").c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "files cannot be given to another user here";
    EXPECT_FALSE(OwnBugReportPlace(Utf8ToWideStr((folder / "mine" / "given.txt").string())));
    EXPECT_FALSE(OwnBugReportPlace(Utf8ToWideStr((folder / "theirs" / "new.txt").string())));
    // A file of one's own in another's folder is one's own.
    EXPECT_TRUE(OwnBugReportPlace(Utf8ToWideStr((folder / "theirs" / "own.txt").string())));
}

namespace {

std::vector<std::string> Warnings;
void NoteWarning(QtMsgType, const QMessageLogContext&, const QString& text)
{
    Warnings.push_back(text.toStdString());
}

// An old report of its own crash (n), padded, with the user's words written
// in by hand: contact fields in the header, error details as a section.
std::string OldReport(int n, std::size_t padding, const TUserWords& w = {})
{
    char crc[40];
    std::snprintf(crc, sizeof crc, "$%08x, $22222222, $33333333", n);
    std::string report = Report(crc, "1.0", std::string(padding, 'x'));
    std::string words;
    if (!w.name.empty())
        words += "\r\ncontact name     : " + w.name;
    if (!w.email.empty())
        words += "\r\ncontact email    : " + w.email;
    if (!w.details.empty())
        words += "\r\n\r\nerror details:\r\n" + w.details;
    return report.insert(report.find("\r\n\r\n"), words);
}

} // namespace

// Trimming a file over its limit keeps the reports that hold the user's words
// (contact name, e-mail, error details): the others go first, oldest first,
// the newest too when need be; only when the words alone are over the limit
// do the oldest of them go, and that is said on standard error. Taking the
// new report out again puts every trimmed report back in its place.
TEST_F(KrlBugReportFile, TrimmingKeepsTheReportsThatHoldTheUserWords)
{
    const TUserWords name{"Anna Jansen", "", ""}, email{"", "anna@example.org", ""},
        details{"", "", "then it crashed (ZQX-1)"};
    struct Case {
        const char* what;
        std::vector<std::string> old;
        std::string fresh;
        std::vector<std::size_t> kept; // of the old reports, these stay
        bool toldWordsWent;
    };
    const std::string repeatOfA = Report(OldReport(1, 0).substr(OldReport(1, 0).find("$"), 31));
    std::vector<std::string> middle, plain, over;
    for (int n = 0; n < 12; ++n) {
        middle.push_back(OldReport(n, 1000, n == 1 ? name : n == 6 ? details : TUserWords{}));
        plain.push_back(OldReport(n, 1000));
    }
    for (int n = 0; n < 6; ++n)
        over.push_back(OldReport(n, 3000, n == 1 || n == 4 ? TUserWords{} : n % 2 ? email : details));
    const Case cases[] = {
        // The oldest report has the words, the second is repeated (cut out), the third goes.
        {"a repeat after a report with words",
         {OldReport(0, 3800, {"Anna Jansen", "anna@example.org", "then it crashed (ZQX-1)"}), OldReport(1, 3800),
          OldReport(2, 3800)},
         repeatOfA,
         {0},
         false},
        {"words in the middle", middle, Report("$ffffffff, $22222222, $33333333"), {1, 6, 9, 10, 11}, false},
        {"no words: the oldest go", plain, Report("$ffffffff, $22222222, $33333333"), {7, 8, 9, 10, 11}, false},
        {"the words alone over the limit", over, Report("$ffffffff, $22222222, $33333333"), {3, 5}, true},
    };
    settings->SetBugReportFileSize(10000);
    settings->SetDupExceptDef(TKXDupDef::ddAllStacksIdentical);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(file.parent_path());
        std::string old;
        for (const std::string& r : c.old)
            old += r + "\r\n\r\n";
        ASSERT_GT(old.size(), 10000u);
        std::ofstream(file, std::ios::binary) << old;
        Warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(NoteWarning);
        TSavedBugReport saved;
        const bool written = SaveBugReportFile(Utf8ToWideStr(file.string()), Utf8ToWideStr(c.fresh), *settings,
                                               true, &saved);
        qInstallMessageHandler(previous);
        ASSERT_TRUE(written);
        std::string expected;
        for (const std::size_t k : c.kept)
            expected += c.old[k] + "\r\n\r\n";
        const bool repeat = c.fresh == repeatOfA;
        EXPECT_EQ(ReadFileBytes(file), expected + (repeat ? Counted(c.fresh, 2) : c.fresh) + "\r\n\r\n");
        EXPECT_LT(expected.size(), 7500u);
        const bool told = std::any_of(Warnings.begin(), Warnings.end(), [&](const std::string& w) {
            return w.find(file.string()) != std::string::npos && w.find("user's words") != std::string::npos;
        });
        EXPECT_EQ(told, c.toldWordsWent);
        EXPECT_TRUE(WithdrawBugReport(saved));
        EXPECT_EQ(ReadFileBytes(file), old);
    }
}

// What the user is told names the real reason for each file: a link is
// called one, a refusal's advice to choose another name is not given when the
// fallback takes the report, and a fallback that fails too says why.
TEST_F(KrlBugReportFile, TheUserIsToldWhyEachFileWasNotUsed)
{
    const std::string name = "krl-why-" + std::to_string(getpid()) + ".txt";
    const fs::path place = fs::read_symlink("/proc/self/exe").parent_path() / name;
    const fs::path fallback = WideStrToUtf8(FallbackBugReportFile(Utf8ToWideStr(name)));
    fs::create_directories(folder);
    const fs::path plain = folder / "plain.txt";
    GuardedFile = folder / "settings.ini";
    SetJobFileGuard(GuardedFault);
    const auto host = std::make_shared<TNotingHost>();
    SetWindows(host);
    enum TPlace { LinkToPlainFile, Refused, Folder };
    const struct {
        const char* what;
        TPlace kind;
        bool fallbackFails; // a folder in its place
        const char* told;
    } cases[] = {
        {"a link", LinkToPlainFile, false, "The name is a link"},
        {"a refused file", Refused, false, "a settings file of the program"},
        {"a folder, the fallback a folder too", Folder, true, "Nor could it be saved to "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(place);
        fs::remove_all(fallback);
        std::ofstream(plain) << "plain\n";
        std::ofstream(GuardedFile) << "[General]\n";
        if (c.kind == Folder)
            fs::create_directory(place);
        else
            fs::create_symlink(c.kind == Refused ? GuardedFile : plain, place);
        if (c.fallbackFails)
            fs::create_directories(fallback);
        host->shown.clear();
        Warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(NoteWarning);
        TExceptionFacts facts;
        const IKXException report = TIKXException::NewExceptionReport(0, facts);
        report->SetBugReportFile(Utf8ToWideStr(name));
        report->SetShowSetting(TKXShowSetting::ssFullBox);
        const bool saved = SaveBugReportFile(u"", Utf8ToWideStr(Report(CrcA)), *report, true);
        qInstallMessageHandler(previous);
        EXPECT_EQ(saved, !c.fallbackFails);
        EXPECT_EQ(ReadFileBytes(plain), "plain\n");
        EXPECT_EQ(ReadFileBytes(GuardedFile), "[General]\n");
        ASSERT_EQ(host->shown.size(), 1u);
        const std::string& text = host->shown[0];
        EXPECT_NE(text.find(c.told), std::string::npos) << text;
        if (c.fallbackFails) {
            const std::size_t at = text.find(fallback.string() + ": ");
            ASSERT_NE(at, std::string::npos) << text;
            EXPECT_NE(text.find("not a regular file", at), std::string::npos) << text;
        }
        for (const std::string& warning : Warnings)
            EXPECT_EQ(warning.find("program's settings files"), std::string::npos)
                << "a refusal's own advice: " << warning;
        fs::remove_all(place);
    }
    fs::remove_all(fallback);
    fs::remove(plain);
    SetWindows(nullptr);
    SetJobFileGuard(nullptr);
}

TEST(KrlReportText, HeaderValueIsSearchedInTheHeaderByWholeName)
{
    const WideString report = Utf8ToWideStr(
        "date/time     : 2024\r\nversion2      : two\r\nversion       :  one \r\n\r\n"
        "section:\r\nexception class : not a header");
    EXPECT_EQ(ReportHeaderValue(report, u"date/time"), u"");
    EXPECT_EQ(ReportHeaderValue(report, u"version"), u"one");
    EXPECT_EQ(ReportHeaderValue(report, u"version2"), u"two");
    EXPECT_EQ(ReportHeaderValue(report, u"exception class"), u"");
    EXPECT_EQ(ReportHeaderValue(report, u"vers"), u"");
    EXPECT_EQ(ReportSectionText(report, u"section"), u"\r\nexception class : not a header");
    EXPECT_EQ(ReportSectionText(report, u"missing"), u"");
}

TEST_F(KrlBugReportFile, InteractiveSaveProposesTheSettingsFolderOrTheDesktop)
{
    const std::string programFolder = fs::read_symlink("/proc/self/exe").parent_path().string();
    const std::string desktop =
        QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString();
    struct Case {
        std::string setting, proposed;
    };
    for (const Case& c : {Case{"bugreport.txt", desktop + "/bugreport.txt"},
                          Case{"reports/bug.txt", programFolder + "/reports/bug.txt"},
                          Case{"/var/tmp/x/bug.txt", "/var/tmp/x/bug.txt"}}) {
        SCOPED_TRACE(c.setting);
        WideString proposed;
        ReportServices().chooseSaveFile = [&](const WideString& name, const WideString&) {
            proposed = name;
            return Utf8ToWideStr(file.string());
        };
        settings->SetBugReportFile(Utf8ToWideStr(c.setting));
        EXPECT_TRUE(SaveBugReportFile(u"", Utf8ToWideStr(Report(CrcA)), *settings, false));
        EXPECT_EQ(WideStrToUtf8(proposed), c.proposed);
        EXPECT_TRUE(fs::exists(file));
        fs::remove(file);
    }
    ReportServices().chooseSaveFile = [](const WideString&, const WideString&) { return WideString(); };
    EXPECT_FALSE(SaveBugReportFile(u"", Utf8ToWideStr(Report(CrcA)), *settings, false)) << "cancelled";
}
