/*
 * Tests the report header's text helpers and how reports take in registered plugins as header
 * fields or as sections of their own. The helpers are pure functions, fed here with texts laid out
 * like the system's processor and memory-map listings, so their results don't depend on the
 * machine. The report tests build each report through NewReport, which turns off thread listing
 * and register output so only the header and the named plugins matter. The plugin fixture empties
 * the plugin registry before and after each test so no registration reaches another test.
 */
#include "crash/KrlExceptInfo.h"
#include "crash/KrlPlugins.h"
#include "crash/KrlReportDisAsm.h"
#include "crash/KrlStartup.h"
#include "crash/KrlReport.h"
#include "crash/KrlReportHeader.h"
#include "crash/KrlSettings.h"

#include <gtest/gtest.h>

using namespace krl;

namespace {

// Builds a report on the current thread whose message equals its class, with `plugins` as the
// '|'-separated list of plugin names the report asks for.
IKXException NewReport(const WideString& plugins)
{
    TExceptionFacts facts;
    facts.className = u"ETest";
    facts.message = u"ETest";
    facts.crashedThreadId = CurrentThreadId();
    IKXException report = TIKXException::NewExceptionReport(0, facts);
    report->SetPropStr("Plugins", plugins);
    report->SetPropBool("ListThreads", false);
    report->SetShowCpuRegisters(false);
    return report;
}

class KrlPluginsTest : public ::testing::Test {
protected:
    void SetUp() override { ClearReportPlugins(); }
    void TearDown() override { ClearReportPlugins(); }
};

} // namespace

TEST(KrlReportHeader, UpTimeTexts)
{
    // Each pair is seconds and expected text: at most two units, from the largest one present,
    // singular for 1, each followed by a space; 90061 = 86400 + 3600 + 61 stops at "1 day 1 hour
    // ", and zero or negative gives an empty text.
    const std::pair<std::int64_t, const char16_t*> cases[] = {
        {90061, u"1 day 1 hour "}, {59, u"59 seconds "}, {0, u""}, {-5, u""},
        {3600 * 5 + 60, u"5 hours 1 minute "}, {86400 * 3 + 7200, u"3 days 2 hours "},
        {86400 * 2, u"2 days "}, {61, u"1 minute 1 second "}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(UpTimeText(seconds), text) << seconds;
}

TEST(KrlReportHeader, ProcessorAndAddressSpaceFromSystemTexts)
{
    // Two processor entries whose model name has runs of spaces that the name collapses to single
    // spaces; the second entry has no vendor line yet still counts.
    const std::string cpuInfo =
        "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R)  Core(TM)   i7-8700 CPU @ 3.20GHz\n\n"
        "processor\t: 1\nmodel name\t: Intel(R)  Core(TM)   i7-8700 CPU @ 3.20GHz\n";
    EXPECT_EQ(CpuNameOfInfo(cpuInfo), u"Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
    EXPECT_EQ(CpuCountOfInfo(cpuInfo), 2);
    // A text with no model-name line gives an empty name.
    EXPECT_EQ(CpuNameOfInfo("processor : 0\n"), u"");

    const std::string maps =
        "00400000-00452000 r-xp 00000000 08:02 173521 /usr/bin/prog\n"
        "00651000-00652000 rw-p 00051000 08:02 173521 /usr/bin/prog\n"
        "00652000-00673000 rw-p 00000000 00:00 0 [heap]\n"
        "10000000-10004000 rw-p 00000000 00:00 0\n"
        "10004000-10005000 ---p 00000000 00:00 0\n"
        "7ffd0000-7ffd2000 rw-p 00000000 00:00 0 [stack]\n"
        "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0 [vsyscall]\n";
    // Allocated sums only the heap (0x21000), the unnamed rw mapping (0x4000) and the stack
    // (0x2000); the program's file mappings, the ---p page and the vsyscall page are left out.
    std::uint64_t allocated = 0, largest = 0;
    ScanAddressSpaceText(maps, allocated, largest);
    EXPECT_EQ(allocated, 0x21000u + 0x4000u + 0x2000u);
    // Largest is the gap from the end of the ---p page up to the stack; the far larger span above
    // the stack up to the vsyscall page is not taken as free.
    EXPECT_EQ(largest, 0x7ffd0000u - 0x10005000u);
}

TEST(KrlReportHeader, ConsecutiveExceptionNumbersAndAddedFieldsAfterTheHash)
{
    IKXException a = NewReport(u"");
    IKXException b = NewReport(u"");
    IKXFields ha = a->GetBugReportHeader();
    IKXFields hb = b->GetBugReportHeader();
    // Reads the "exception number" field's text as an integer.
    const auto number = [](TIKXFields& h) { return std::stoll(WideStrToUtf8(h.GetContent(u"exception number"))); };
    EXPECT_EQ(number(*hb), number(*ha) + 1);
    EXPECT_EQ(ha->FindItem(u"exception message"), -1) << "a message equal to the class is left out";
    ha->Add(u"added", u"by a handler");
    // A field added after the header is built lands right after "callstack crc".
    EXPECT_EQ(ha->FindItem(u"added"), ha->FindItem(u"callstack crc") + 1);
}

// The program hands over its version: the reports and the %appversion% of the
// texts carry it (its file name says none, as Linux programs' names do not).
TEST(KrlReportHeader, VersionIsTheOneTheProgramHandedOver)
{
    SetProgramVersionVar(u"5.30.0.13");
    IKXFields header = NewReport(u"")->GetBugReportHeader();
    EXPECT_EQ(header->GetContent(u"version"), u"5.30.0.13");
    // The version field sits right after the executable's date and time.
    EXPECT_EQ(header->FindItem(u"version"), header->FindItem(u"exec. date/time") + 1);
    WideString text = u"Calidrex %appversion%";
    // Replaces %appversion% in `text` in place with the version handed over.
    ExpandReportVariables(0, text, u"", u"", u"", u"");
    EXPECT_EQ(text, u"Calidrex 5.30.0.13");
    SetProgramVersionVar(u"");
    // An empty version drops the field altogether instead of showing it empty.
    EXPECT_EQ(NewReport(u"")->GetBugReportHeader()->FindItem(u"version"), -1);
}

TEST_F(KrlPluginsTest, FirstOfTheNameIsUsedAndUnregisteredByExactName)
{
    // Two plugins under one name; lookup from the report's list ignores case ("INFO"), skips
    // unknown names ("nothing") and takes the first one registered.
    RegisterReportPlugin(u"Info", u"", [] { return WideString(u"first"); }, false);
    RegisterReportPlugin(u"Info", u"", [] { return WideString(u"second"); }, false);
    IKXFields header = NewReport(u"INFO|nothing")->GetBugReportHeader();
    EXPECT_EQ(header->GetContent(u"Info"), u"first");
    EXPECT_EQ(header->GetItem(header->FindItem(u"Info")), u"Info") << "the registered spelling";
    EXPECT_EQ(header->FindItem(u"Info") + 1, header->FindItem(u"callstack crc"));
    // Unregistering needs the exact spelling: "info" removes nothing, so the first plugin still
    // answers.
    UnregisterReportPlugin(u"info");
    EXPECT_EQ(NewReport(u"Info")->GetBugReportHeader()->GetContent(u"Info"), u"first");
    // Removing "Info" takes out only the first of the two, so the second now answers.
    UnregisterReportPlugin(u"Info");
    EXPECT_EQ(NewReport(u"Info")->GetBugReportHeader()->GetContent(u"Info"), u"second");
}

TEST_F(KrlPluginsTest, SectionPluginsAndFailingPlugins)
{
    TReportPlugin failing;
    failing.name = u"broken";
    // A section plugin that throws a std::exception when asked for its text.
    failing.procNewW = [](const IKXException&) -> WideString { throw std::runtime_error("no data"); };
    failing.ownSection = true;
    RegisterReportPlugin(failing);
    TReportPlugin withReport;
    withReport.name = u"class";
    // procNewA hands back narrow UTF-8 text and is given the report itself.
    withReport.procNewA = [](const IKXException& r) { return WideStrToUtf8(r->GetExceptClass()); };
    withReport.ownSection = true;
    RegisterReportPlugin(withReport);
    IKXException report = NewReport(u"class|broken");
    const WideString text = report->GetBugReport(true, InfiniteWait);
    // Sections follow the order of the Plugins list, each after a blank line and titled "name:";
    // the throwing plugin gets the internal-error line as its body.
    EXPECT_NE(text.find(u"\r\n\r\nclass:\r\nETest\r\n\r\nbroken:\r\n>> internal error in plugin"), WideString::npos)
        << WideStrToUtf8(text);
}

// A plugin may raise anything, not only a std::exception: it loses its header
// field or gets the internal-error text as its section, and the report goes on.
TEST_F(KrlPluginsTest, PluginRaisingAnyTypeLosesOnlyItsOwnPart)
{
    struct NoStdException {};
    RegisterReportPlugin(u"oddfield", u"", []() -> WideString { throw 42; }, false);
    RegisterReportPlugin(u"goodfield", u"", [] { return WideString(u"fine"); }, false);
    RegisterReportPlugin(u"oddsection", u"", []() -> WideString { throw NoStdException(); }, true);
    RegisterReportPlugin(u"goodsection", u"", [] { return WideString(u"lines"); }, true);
    IKXException report = NewReport(u"oddfield|goodfield|oddsection|goodsection");
    const WideString text = report->GetBugReport(true, InfiniteWait);
    // None of the throws keeps the report from completing.
    EXPECT_TRUE(report->IsComplete());
    IKXFields header = report->GetBugReportHeader();
    EXPECT_EQ(header->FindItem(u"oddfield"), -1);
    EXPECT_EQ(header->GetContent(u"goodfield"), u"fine");
    EXPECT_NE(text.find(u"\r\n\r\noddsection:\r\n>> internal error in plugin\r\n\r\ngoodsection:\r\nlines"),
              WideString::npos)
        << WideStrToUtf8(text);
}

// The start-up's services give a report the library's plugins and the disassembler.
TEST_F(KrlPluginsTest, StartUpServicesGiveTheLibraryPluginsAndTheDisassembler)
{
    // Saved so the test can put the services back after InstallReportServices replaces them.
    const TReportServices before = ReportServices();
    InstallReportServices();
    for (const char16_t* name : {u"hardware", u"processes", u"modules"})
        EXPECT_TRUE(FindReportPlugin(name)) << WideStrToUtf8(name);
    ASSERT_TRUE(ReportServices().disassemble);
    // The disassembler is pointed at the code of ReportDisassembly itself, so it has real
    // instructions to show.
    const auto entry = reinterpret_cast<std::uintptr_t>(&ReportDisassembly);
    EXPECT_FALSE(ReportServices().disassemble(entry, entry, 0, false, 0).empty());
    const WideString text = NewReport(u"modules")->GetBugReport(true, InfiniteWait);
    const size_t at = text.find(u"\r\n\r\nmodules:\r\n");
    ASSERT_NE(at, WideString::npos);
    // The modules section names the test's own executable.
    EXPECT_NE(text.find(u"test_crash", at), WideString::npos);
    // Removing the services also unregisters the library's plugins, as the last check shows.
    RemoveReportServices();
    ReportServices() = before;
    EXPECT_FALSE(FindReportPlugin(u"modules"));
}
