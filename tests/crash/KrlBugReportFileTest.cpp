#include "crash/KrlBugReportFile.h"
#include "crash/KrlReport.h"

#include "TestFiles.h"
#include <gtest/gtest.h>

#include <QStandardPaths>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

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
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        BugReportHalfWrittenHook = [] { raise(SIGKILL); };
        Save(Report("$aaaaaaaa, $bbbbbbbb, $cccccccc", "1.0", std::string(100000, 'y')));
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadFileBytes(file), before);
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
