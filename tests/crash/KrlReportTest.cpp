/*
 * Tests a whole exception report: the laid-out text of header and sections, stack dumps, frozen
 * reports, settings kept per report, change callbacks and the completion that runs on another
 * thread. Each test stubs ReportServices (stack tracing, stack-line formatting, disassembly,
 * handlers, sending) so its results are fixed, and the fixture empties those services and the
 * plugin registry around every test while attaching the thread registry. Sleeper parks threads
 * that stay alive for the test, TTraceGate holds every stack trace back until released, ZlibUpdate
 * rebuilds the expected callstack CRC and SectionsOf splits a report text into titled sections.
 */
#include "crash/KrlPlugins.h"
#include "crash/KrlReport.h"
#include "crash/KrlReportBuilder.h"
#include "crash/KrlWindows.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <pwd.h>
#include <regex>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace krl;

namespace {

// UTF-8 form of a report text, for comparisons and gtest messages.
std::string U8(const WideString& s) { return WideStrToUtf8(s); }

// Writes an id as lowercase hex after a '$', as the report shows thread and process ids: 0x1a2b
// gives "$1a2b".
WideString HexId(std::uint32_t id)
{
    // Room for '$', eight hex digits and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "$%x", id);
    return AnsiToWide(text);
}

// A thread that waits until the test ends.
class Sleeper {
public:
    // The constructor spins until the thread has stored its id, so Tid() is never 0 once
    // construction returns.
    Sleeper()
        : fThread([this] {
              fTid.store(CurrentThreadId());
              std::unique_lock lock(fLock);
              // The predicate keeps a spurious wake-up from ending the thread early.
              fCv.wait(lock, [this] { return fStop; });
          })
    {
        while (fTid.load() == 0)
            std::this_thread::yield();
    }
    // fStop is set under the lock before the notify so the waiting thread cannot miss it, and the
    // join finishes before the members it uses are destroyed.
    ~Sleeper()
    {
        {
            std::lock_guard lock(fLock);
            fStop = true;
        }
        fCv.notify_all();
        fThread.join();
    }
    TThreadId Tid() const { return fTid.load(); }

private:
    std::mutex fLock;
    std::condition_variable fCv;
    bool fStop = false;
    std::atomic<TThreadId> fTid{0};
    // Declared last so the thread starts only after the mutex, condition and flags it uses exist.
    std::thread fThread;
};

// Every stack trace waits until Open, then gives `text`.
class TTraceGate {
public:
    // The installed trace keeps `this`, so the gate must outlive every trace call; once Open runs,
    // every waiting and later trace returns `text` at once.
    explicit TTraceGate(WideString text)
    {
        ReportServices().traceStack = [this, text](const TTraceRequest&) {
            std::unique_lock l(fLock);
            fCv.wait(l, [this] { return fOpen; });
            TTraceResult t;
            t.text = text;
            return t;
        };
    }
    void Open()
    {
        {
            std::lock_guard l(fLock);
            fOpen = true;
        }
        fCv.notify_all();
    }

private:
    std::mutex fLock;
    std::condition_variable fCv;
    bool fOpen = false;
};

// Shared by the report tests; each one starts with no services and no plugins.
class KrlReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The thread registry is attached before and detached after each test, and services and
        // plugins are emptied both ways so no stub or plugin outlives its test.
        AttachThreadRegistry();
        ClearReportPlugins();
        ReportServices() = {};
    }
    void TearDown() override
    {
        ReportServices() = {};
        ClearReportPlugins();
        DetachThreadRegistry();
    }

    // Builds a report on the current thread with a message holding a line break and a '!', whose
    // shown forms the tests check, and fixed register values that the registers section must
    // print.
    static IKXException NewReport(TExceptType type = etNormal)
    {
        TExceptionFacts facts;
        facts.type = type;
        facts.className = u"std::runtime_error";
        facts.message = u"disk\r\nfull!";
        facts.exceptAddr = 0x401000;
        facts.crashedThreadId = CurrentThreadId();
        TContextRecord c;
        c.rax = 1, c.rbx = 2, c.rcx = 3, c.rdx = 4, c.rsi = 5, c.rdi = 6;
        c.rip = 0x401000, c.rsp = 0x7ffc0010, c.rbp = 0x7ffc0040, c.eflags = 0x246;
        facts.context = c;
        IKXException report = TIKXException::NewExceptionReport(0, facts);
        report->SetPropStr("Plugins", u"");
        return report;
    }
};

// Folds the four bytes of `value`, lowest first, into a running CRC, as the callstack CRC is
// expected to combine thread CRCs.
std::uint32_t ZlibUpdate(std::uint32_t crc, std::uint32_t value)
{
    const std::uint8_t bytes[4] = {std::uint8_t(value), std::uint8_t(value >> 8),
                                   std::uint8_t(value >> 16), std::uint8_t(value >> 24)};
    // Without the inversions zlib applies at both ends.
    return ~std::uint32_t(crc32(~crc, bytes, 4));
}

struct Section {
    std::string title;
    std::string body;
};

// Splits a report text at each blank line; the header before the first one is skipped, each
// block's first line is its title and the rest its body (empty when the block is one line). This
// works because the report writes blank lines inside a section as ".".
std::vector<Section> SectionsOf(const std::string& text)
{
    std::vector<Section> sections;
    size_t at = text.find("\r\n\r\n");
    while (at != std::string::npos) {
        const size_t next = text.find("\r\n\r\n", at + 4);
        const std::string block = text.substr(at + 4, next == std::string::npos ? std::string::npos : next - at - 4);
        const size_t eol = block.find("\r\n");
        sections.push_back({block.substr(0, eol), eol == std::string::npos ? "" : block.substr(eol + 2)});
        at = next;
    }
    return sections;
}

} // namespace

TEST_F(KrlReport, FullReportHasTheHeaderThreadsAndPluginSectionsInLayout)
{
    // Two parked threads; only the first gets a name and a creator, so the second is titled
    // "thread $id".
    Sleeper first, second;
    // Names the first thread "worker" and gives the main thread as its creator, which adds the
    // "created by" line to its section.
    StoreThreadInfo(first.Tid(), -1, u"worker", u"", 0x1234, MainThreadId());
    // Spaces around and inside the value are expected to come out trimmed and collapsed to "plug
    // value".
    RegisterReportPlugin(u"fieldplug", u"", [] { return WideString(u"  plug   value "); }, false);
    RegisterReportPlugin(u"secplug", u"", [] { return WideString(u"line 1\r\n\r\n   \r\n  line 4   "); }, true);
    // Formats a stack line as "at" plus eight hex digits; before completion the crashed thread
    // shows one such line for the exception address.
    ReportServices().formatStackLine = [](std::uintptr_t a, bool, bool) {
        char text[32];
        std::snprintf(text, sizeof text, "at %08llx", static_cast<unsigned long long>(a));
        return AnsiToWide(text);
    };
    const TThreadId main = CurrentThreadId();
    // The crashed thread gets fixed frames and CRCs; every other thread gets its own id in its
    // text and as its chain CRC, and only the two sleepers report lines, so only their ids reach
    // the third CRC.
    ReportServices().traceStack = [&](const TTraceRequest& q) {
        TTraceResult t;
        if (q.exceptThread) {
            t.text = u"frame A\r\nframe B";
            t.topCrc = 0x11111111, t.chainCrc = 0x22222222, t.hasLines = true;
        } else {
            t.text = u"idle " + HexId(q.tid) + u"\r\ncreation site";
            t.chainCrc = q.tid;
            t.hasLines = q.tid == first.Tid() || q.tid == second.Tid();
        }
        return t;
    };
    IKXException report = NewReport();
    // Mixed case and an unknown name; only the two registered plugins appear.
    report->SetPropStr("Plugins", u"SECPLUG|fieldplug|nosuch");
    report->SetShowStackDump(false);
    // Keeps the report incomplete, so the first text shows the placeholders; asking with
    // completion later still finishes it.
    report->SetDontCompleteYet(true);

    const std::string early = U8(report->GetBugReport(false, InfiniteWait));
    EXPECT_NE(early.find("callstack crc"), std::string::npos);
    EXPECT_NE(early.find("will be calculated soon"), std::string::npos);
    // The threads run at the test's own priority (niced when the tests run niced).
    const std::string priority = getpriority(PRIO_PROCESS, 0) == 0 ? std::string()
                                     : " <priority:" + std::to_string(-getpriority(PRIO_PROCESS, 0)) + ">";
    // Before completion the crashed thread's section holds the exception-address line and the
    // placeholder; at nice 10 its title would end with " <priority:-10>".
    EXPECT_NE(early.find("main thread (" + U8(HexId(main)) + "):" + priority + "\r\nat 00401000\r\n>> stack will be calculated soon"),
              std::string::npos)
        << early;

    const std::string text = U8(report->GetBugReport(true, InfiniteWait));
    EXPECT_EQ(text.find("will be calculated soon"), std::string::npos) << text;
    EXPECT_TRUE(report->IsComplete());

    // Header: names in order, values masked, with the values this system gives.
    const std::string header = text.substr(0, text.find("\r\n\r\n"));
    // Splits each header line at its first ": " into name and value; every colon must be in the
    // same column, the names padded with spaces.
    std::vector<std::pair<std::string, std::string>> fields;
    size_t width = 0;
    for (size_t at = 0; at < header.size();) {
        size_t eol = header.find("\r\n", at);
        if (eol == std::string::npos)
            eol = header.size();
        const std::string line = header.substr(at, eol - at);
        const size_t colon = line.find(": ");
        ASSERT_NE(colon, std::string::npos) << line;
        if (width == 0)
            width = colon;
        EXPECT_EQ(colon, width) << "colons line up: " << line;
        std::string name = line.substr(0, colon);
        name.erase(name.find_last_not_of(' ') + 1);
        fields.emplace_back(name, line.substr(colon + 2));
        at = eol + 2;
    }
    // Some fields may be missing here, but those present must come in this order; the scan below
    // only moves forward.
    const std::vector<std::string> order = {
        "date/time", "computer name", "wts client name", "user name", "operating system",
        "system language", "system up time", "program up time", "processor", "processors",
        "physical memory", "free disk space", "display mode", "process id", "allocated memory",
        "largest free block", "command line", "executable", "exec. date/time", "version",
        "compiled with", "Krellix version", "fieldplug", "callstack crc", "exception number",
        "exception class", "exception message"};
    size_t pos = 0;
    std::map<std::string, std::string> value;
    for (const auto& [name, v] : fields) {
        while (pos < order.size() && order[pos] != name)
            ++pos;
        ASSERT_LT(pos, order.size()) << "unexpected or misplaced field " << name;
        value[name] = v;
    }
    // The colon column is the longest name plus one space: "largest free block" has 18 characters,
    // so the colons sit at 19.
    EXPECT_EQ(width, std::string("largest free block").size() + 1);
    // Fields every run on this system must give.
    for (const char* required : {"date/time", "computer name", "user name", "operating system",
                                 "system language", "physical memory", "free disk space",
                                 "process id", "allocated memory", "largest free block",
                                 "executable", "compiled with", "Krellix version"})
        EXPECT_TRUE(value.count(required)) << required;
    EXPECT_TRUE(std::regex_match(value["date/time"], std::regex(R"(\d{4}-\d\d-\d\d, \d\d:\d\d:\d\d, \d{1,3}ms)")));
    const passwd* pw = getpwuid(geteuid());
    // Running as root adds " <admin>" to the name.
    EXPECT_EQ(value["user name"], std::string(pw->pw_name) + (geteuid() == 0 ? " <admin>" : ""));
    EXPECT_EQ(value["process id"], U8(HexId(std::uint32_t(getpid()))));
    EXPECT_TRUE(std::regex_match(value["physical memory"], std::regex(R"(\d+/\d+ MB \(free/total\))")));
    EXPECT_TRUE(std::regex_match(value["free disk space"], std::regex(R"(\(/\) \d.*)")));
    EXPECT_EQ(value["executable"], "test_crash");
    EXPECT_EQ(value["Krellix version"], "5.1.3");
    EXPECT_EQ(value["fieldplug"], "plug value");
    EXPECT_EQ(value["exception class"], "std::runtime_error");
    // In the header the line break becomes a space and the '!' a '.'.
    EXPECT_EQ(value["exception message"], "disk full.");
    // Takes PRETTY_NAME from the system's release file; substr drops the 13 characters
    // `PRETTY_NAME="` and the closing quote.
    std::ifstream osRelease("/etc/os-release");
    std::string line, pretty;
    while (std::getline(osRelease, line))
        if (line.rfind("PRETTY_NAME=", 0) == 0)
            pretty = line.substr(13, line.size() - 14);
    EXPECT_EQ(value["operating system"].rfind(pretty, 0), 0u) << value["operating system"];
    // The third CRC starts from the crashed thread's chain CRC and folds in the chain CRCs (here
    // the ids) of the threads with lines, lower id first.
    const std::uint32_t crc2 =
        ZlibUpdate(ZlibUpdate(0x22222222, std::min(first.Tid(), second.Tid())), std::max(first.Tid(), second.Tid()));
    char crc[64];
    // Expected as top CRC, chain CRC and the combined CRC, each after '$'.
    std::snprintf(crc, sizeof crc, "$11111111, $22222222, $%08x", crc2);
    EXPECT_EQ(value["callstack crc"], crc);

    // Sections: the crashed thread first, every thread of the process, then the plugin, then registers.
    const std::vector<Section> sections = SectionsOf(text);
    std::map<std::string, std::string> body;
    std::vector<std::string> titles;
    for (const Section& s : sections) {
        body[s.title] = s.body;
        titles.push_back(s.title);
    }
    // The main thread is titled "main thread ($id)", a named thread "name ($id)", an unnamed one
    // "thread $id", each followed by ':' and the priority note.
    const std::string mainName = "main thread (" + U8(HexId(main)) + ")";
    const std::string mainTitle = mainName + ":" + priority;
    const std::string firstTitle = "worker (" + U8(HexId(first.Tid())) + "):" + priority;
    const std::string secondTitle = "thread " + U8(HexId(second.Tid())) + ":" + priority;
    // At least the main thread, the two sleepers, the plugin section and the registers.
    ASSERT_GE(titles.size(), 5u);
    EXPECT_EQ(titles[0], mainTitle);
    EXPECT_EQ(titles[titles.size() - 2], "secplug:");
    EXPECT_EQ(titles.back(), "cpu registers:");
    EXPECT_EQ(body[mainTitle], "frame A\r\nframe B");
    // The creator line goes between the traced text's two lines.
    EXPECT_EQ(body[firstTitle], "idle " + U8(HexId(first.Tid())) + "\r\n>> created by " + mainName + " at:\r\ncreation site");
    EXPECT_EQ(body[secondTitle], "idle " + U8(HexId(second.Tid())) + "\r\ncreation site");
    EXPECT_EQ(body["secplug:"], "line 1\r\n.\r\n.\r\n  line 4");
    // Sixteen hex digits per register, the ones never set as zeros, eflags last.
    EXPECT_EQ(body["cpu registers:"],
              "rax = 0000000000000001\r\nrbx = 0000000000000002\r\nrcx = 0000000000000003\r\n"
              "rdx = 0000000000000004\r\nrsi = 0000000000000005\r\nrdi = 0000000000000006\r\n"
              "rip = 0000000000401000\r\nrsp = 000000007ffc0010\r\nrbp = 000000007ffc0040\r\n"
              "r8  = 0000000000000000\r\nr9  = 0000000000000000\r\nr10 = 0000000000000000\r\n"
              "r11 = 0000000000000000\r\nr12 = 0000000000000000\r\nr13 = 0000000000000000\r\n"
              "r14 = 0000000000000000\r\nr15 = 0000000000000000\r\neflags = 0000000000000246");
    // The text ends with the last register digits, not with a line break.
    EXPECT_EQ(text.substr(text.size() - 2), "46") << "no line break at the end";
}

TEST_F(KrlReport, EmptyLinesKeptWhenAskedAndTitlesWithColons)
{
    IKXFields header = CreateFieldList(), sections = CreateFieldList();
    header->AcceptData();
    sections->AcceptData();
    header->Add(u"a", u"one\r\ntwo  \n three");
    header->Add(u"long name", u"x");
    sections->Add(u"has: colon", u"x\r\n \r\ny\r\n");
    sections->Add(u"plain", u"z");
    // Multi-line header values become one line with single spaces; a title that already holds a
    // colon gets none added; the trailing line break of a section is dropped and its
    // whitespace-only line shows as "." unless empty lines are to be kept.
    EXPECT_EQ(FormatReportText(*header, *sections, false),
              u"a         : one two three\r\nlong name : x\r\n\r\nhas: colon\r\nx\r\n.\r\ny\r\n\r\nplain:\r\nz");
    EXPECT_EQ(FormatReportText(*header, *sections, true),
              u"a         : one two three\r\nlong name : x\r\n\r\nhas: colon\r\nx\r\n\r\ny\r\n\r\nplain:\r\nz");
}

TEST_F(KrlReport, StackDumpStopsAtTheEndOfTheStack)
{
    // Aligned to 16, so base is the start of a 16-byte row.
    alignas(16) std::uint8_t stack[24];
    for (int i = 0; i < 24; ++i)
        stack[i] = std::uint8_t(0x41 + i);
    // A zero byte, shown as '.' in the text column.
    stack[0] = 0x00;
    const auto base = reinterpret_cast<std::uintptr_t>(stack);
    // 24 bytes with a limit of 20 rows: one full row of 16 and a short row of 8 where the stack
    // ends.
    const std::string dump = U8(GetStackDump(base, base + 24, 20));
    char a0[32], a1[32];
    std::snprintf(a0, sizeof a0, "%016llx", static_cast<unsigned long long>(base));
    std::snprintf(a1, sizeof a1, "%016llx", static_cast<unsigned long long>(base + 16));
    // The short row is padded with 28 spaces so its text lines up: 23 hex characters plus 28 equal
    // a full row's 49 plus its two spaces.
    EXPECT_EQ(dump, std::string(a0) +
                        "  00 42 43 44 45 46 47 48 - 49 4a 4b 4c 4d 4e 4f 50  .BCDEFGHIJKLMNOP\r\n" +
                        a1 + "  51 52 53 54 55 56 57 58" + std::string(28, ' ') + "QRSTUVWX");
    // A limit of one row gives a single line.
    EXPECT_EQ(U8(GetStackDump(base, base + 24, 1)).find("\r\n"), std::string::npos);
}

TEST_F(KrlReport, CanContinueIsCappedAndOutOfRangeQueriesGiveNothing)
{
    IKXException report = NewReport();
    report->SetCanContinue(false);
    EXPECT_FALSE(report->GetCanContinue());
    // Indexes past the threads, or negative, answer 0 or an empty text instead of failing.
    EXPECT_EQ(report->GetCallstackCrc(3), 0u);
    EXPECT_EQ(report->GetCallstackCrc(-1), 0u);
    EXPECT_EQ(report->GetThreadId(5), 0u);
    EXPECT_TRUE(report->GetCallstack(-1).empty());
}

TEST_F(KrlReport, FrozenReportUsesTheFrozenTexts)
{
    IKXException report = NewReport(etFrozen);
    // A freeze gets the class "EFrozen" and its frozen text as message.
    EXPECT_EQ(report->GetExceptClass(), u"EFrozen");
    EXPECT_EQ(report->GetExceptMessage(), report->GetFrozenMsg());
    IKXFields header = report->GetBugReportHeader();
    // The header leaves the class out for a freeze and shows the frozen default text as message.
    EXPECT_EQ(header->FindItem(u"exception class"), -1);
    EXPECT_EQ(header->GetContent(u"exception message"), u"The application seems to be frozen.");
}

TEST_F(KrlReport, FrozenTextTakesTheReportsOwnValues)
{
    const WideString text = u"%exceptClass%|%exceptMsg%|%errorDetails%|%bugReport%";
    IKXException frozen = NewReport(etFrozen);
    // %exceptMsg% of a freeze expands to "Unknown".
    frozen->SetFrozenMsg(text);
    // A freeze has no message of its own; before the sections exist the details wait.
    EXPECT_EQ(frozen->GetFrozenMsg(), u"EFrozen|Unknown|%errorDetails%|%bugReport%");
    IKXException normal = NewReport();
    normal->SetFrozenMsg(text);
    // Building the sections and filling "error details" lets %errorDetails% expand; %bugReport%
    // still stays, and the message keeps its line break with '!' shown as '.'.
    IKXFields sections = normal->GetBugReportSections();
    sections->SetContent(u"error details", u"Saving twice.");
    EXPECT_EQ(normal->GetFrozenMsg(), u"std::runtime_error|disk\r\nfull.|Saving twice.|%bugReport%");
    // The freeze's own message is its expanded text, stable on every ask.
    frozen->SetFrozenMsg(u"%exceptMsg% seems frozen");
    EXPECT_EQ(frozen->GetExceptMessage(), u"Unknown seems frozen");
    // Asking again gives the same text.
    EXPECT_EQ(frozen->GetExceptMessage(), frozen->GetFrozenMsg());
}

TEST_F(KrlReport, SettingsWrittenThroughTheReportStayWithIt)
{
    IKXException report = NewReport();
    IKXModuleSettings module = SettingsOfModule(0);
    // The module's settings may be absent; then only the report side is checked.
    const WideString before = module ? module->GetMailSubject() : WideString();
    report->SetMailSubject(u"only this one");
    EXPECT_EQ(report->GetMailSubject(), u"only this one");
    if (module) {
        EXPECT_EQ(module->GetMailSubject(), before);
    }
    IKXException other = NewReport();
    // A new report starts from the default subject, not the one set on the other report.
    EXPECT_EQ(other->GetMailSubject(), u"bug report");
}

TEST_F(KrlReport, ChangeProtocolAndCallbacks)
{
    // Static so the capture-less lambda can count without capturing.
    static int calls;
    calls = 0;
    const TBugReportCallback callback = [](bool, const WideString&, const IKXException&) { ++calls; };
    IKXException report = NewReport();
    report->SetDontCompleteYet(true);
    report->GetBugReport(false, InfiniteWait);
    // Registering after the text exists calls the callback once at once; registering the same
    // callback again as critical does not call it again.
    report->RegisterBugReportCallback(callback, false);
    EXPECT_EQ(calls, 1);
    report->RegisterBugReportCallback(callback, true);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(report->CriticalBugReportCallbackExists());

    IKXFields header = report->GetBugReportHeader();
    const std::int64_t number = report->ReportNumber();
    calls = 0;
    // Changes between BeginUpdate and EndUpdate are held and sent as one call, raising the report
    // number by one.
    report->BeginUpdate();
    header->SetContent(u"extra one", u"1");
    header->SetContent(u"extra two", u"2");
    EXPECT_EQ(calls, 0);
    report->EndUpdate();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(report->ReportNumber(), number + 1);
    // Fields added later land right after "callstack crc", in the order added.
    const int crc = header->FindItem(u"callstack crc");
    EXPECT_EQ(header->GetItem(crc + 1), u"extra one");
    EXPECT_EQ(header->GetItem(crc + 2), u"extra two");

    // Once unregistered, changes call nothing and no critical callback remains.
    report->UnregisterBugReportCallback(callback);
    EXPECT_FALSE(report->CriticalBugReportCallbackExists());
    header->SetContent(u"extra three", u"3");
    EXPECT_EQ(calls, 1);
}

namespace {

// A callback whose object the callback before it unregisters and frees.
struct TReportWatcher {
    int calls = 0;
    // Plain function called with the watcher object it was registered with.
    static void On(void* object, bool, const WideString&, const IKXException&)
    {
        ++static_cast<TReportWatcher*>(object)->calls;
    }
};
TReportWatcher* gWatcher = nullptr;
bool gKillWatcher = false;
// When armed, removes the watcher by the same function and object pair it was registered with and
// frees it, during a round of callbacks.
void WatcherKiller(bool, const WideString&, const IKXException& report)
{
    if (!gKillWatcher || !gWatcher)
        return;
    report->UnregisterBugReportCallback(TBugReportCallbackOO{&TReportWatcher::On, gWatcher});
    delete gWatcher;
    gWatcher = nullptr;
}

} // namespace

// A change calls the callbacks registered when it began, except one that an
// earlier callback has unregistered meanwhile.
TEST_F(KrlReport, ACallbackUnregisteredByAnEarlierOneIsNotCalled)
{
    IKXException report = NewReport();
    report->SetDontCompleteYet(true);
    gWatcher = new TReportWatcher;
    gKillWatcher = false;
    // The watcher is registered before the killer.
    report->RegisterBugReportCallback(TBugReportCallbackOO{&TReportWatcher::On, gWatcher}, false);
    report->RegisterBugReportCallback(WatcherKiller, false);
    IKXFields header = report->GetBugReportHeader();
    const int before = gWatcher->calls;
    header->SetContent(u"extra one", u"1");
    ASSERT_NE(gWatcher, nullptr);
    EXPECT_GT(gWatcher->calls, before) << "called on a change";
    gKillWatcher = true;
    // The killer frees the watcher during this change; the report must not call it again
    // afterwards.
    header->SetContent(u"extra two", u"2");
    EXPECT_EQ(gWatcher, nullptr);
    report->UnregisterBugReportCallback(WatcherKiller);
}

TEST_F(KrlReport, FirstAutoSaveAnswersTrueOnce)
{
    IKXException report = NewReport();
    std::atomic<int> yes{0};
    std::vector<std::thread> threads;
    // Eight threads ask a hundred times each; across all 800 asks exactly one gets true.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 100; ++k)
                yes += report->FirstAutoSave() ? 1 : 0;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(yes.load(), 1);
}

TEST_F(KrlReport, HandledSendDoesNothingFurther)
{
    std::vector<TExceptAction> fired;
    bool sent = false;
    // A handler answering true for the send action marks it handled, so the report's own sending
    // is skipped.
    ReportServices().runHandlers = [&](TExceptAction a, const IKXException&) {
        fired.push_back(a);
        return a == eaSendBugReport;
    };
    ReportServices().sendBugReport = [&](const WideString&, const IKXException&) { return sent = true; };
    IKXException report = NewReport();
    report->SendBugReport();
    EXPECT_FALSE(sent);
    EXPECT_EQ(fired, std::vector<TExceptAction>{eaSendBugReport});
}

TEST_F(KrlReport, WaitForCompletionHonoursTheTimeout)
{
    // Holds every stack trace, so the completion cannot finish on its own.
    TTraceGate gate(u"traced");
    IKXException report = NewReport();
    report->SetPropBool("ListThreads", false);
    report->SetMultiThreadedComplete(true);
    const auto start = std::chrono::steady_clock::now();
    // Gives up after about 200 ms with the placeholders still in; the five-second bound only
    // catches a wait that ignored the time-out.
    const WideString text = report->GetBugReport(true, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_NE(text.find(u"will be calculated soon"), WideString::npos);
    gate.Open();
    // With the gate open and no time limit the completion finishes.
    EXPECT_EQ(report->GetBugReport(true, InfiniteWait).find(u"will be calculated soon"), WideString::npos);
}

TEST_F(KrlReport, LastReleaseOnTheCompletionThreadDoesNotWaitForItself)
{
    TTraceGate gate(u"");
    std::weak_ptr<TIKXException> weak;
    {
        // The report starts its completion on another thread and is then released here.
        IKXException report = NewReport();
        report->SetPropBool("ListThreads", false);
        report->SetMultiThreadedComplete(true);
        report->GetBugReportSections();
        weak = report;
    }
    // The running completion still holds a reference, so the report is not yet gone.
    EXPECT_FALSE(weak.expired()) << "the completion holds the report";
    // The completion then drops the last reference on its own thread, which must not wait for
    // itself.
    gate.Open();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!weak.expired() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(weak.expired());
    // Drops the trace that points at the gate before the gate goes away, then lets the completion
    // thread end.
    ReportServices() = {};
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST_F(KrlReport, FailingDetailStepLeavesItsInternalErrorAndTheReportCompletes)
{
    ReportServices().traceStack = [](const TTraceRequest&) {
        TTraceResult t;
        t.text = u"frame A";
        // Gives the trace a function address, so the disassembly step has code to work on.
        t.functionEntry = 0x401000, t.functionAddr = 0x401008;
        return t;
    };
    // A step may raise anything, not only a std::exception.
    const std::pair<const char*, std::function<void()>> throwers[] = {
        {"std::exception", [] { throw std::runtime_error("bad code bytes"); }},
        {"other type", [] { throw 7; }},
    };
    for (const auto& [name, raise] : throwers) {
        SCOPED_TRACE(name);
        // The init-capture copies the structured binding's function into the lambda.
        ReportServices().disassemble = [raise = raise](std::uintptr_t, std::uintptr_t, int, bool, int) -> WideString {
            raise();
            return {};
        };
        IKXException report = NewReport();
        report->SetPropBool("ListThreads", false);
        report->SetShowDisAsm(true);
        report->SetShowCpuRegisters(true);
        const std::string text = U8(report->GetBugReport(true, InfiniteWait));
        EXPECT_TRUE(report->IsComplete());
        EXPECT_EQ(text.find("will be calculated soon"), std::string::npos) << text;
        std::map<std::string, std::string> body;
        for (const Section& s : SectionsOf(text))
            body[s.title] = s.body;
        // The failing step leaves the internal-error line as its section's body.
        EXPECT_EQ(body["disassembling:"], ">> internal error in GetCleartextDisAsm");
        EXPECT_EQ(body["cpu registers:"].rfind("rax = 0000000000000001", 0), 0u) << "the other steps still ran";
    }
}

TEST_F(KrlReport, ThreadsLeftOutAtCompletionKeepNoPlaceholder)
{
    Sleeper crashed;
    ReportServices().traceStack = [](const TTraceRequest& q) {
        TTraceResult t;
        t.text = u"traced " + HexId(q.tid);
        return t;
    };
    TExceptionFacts facts;
    facts.className = u"std::logic_error";
    facts.message = u"bad";
    facts.exceptAddr = 0x401000;
    // The crashed thread is a sleeper, so the main thread is listed only as another thread.
    facts.crashedThreadId = crashed.Tid();
    IKXException report = TIKXException::NewExceptionReport(0, facts);
    report->SetPropStr("Plugins", u"");
    report->SetPropBool("ListThreads", true);
    report->SetDontCompleteYet(true);
    const std::string mainTitle = "main thread (" + U8(HexId(MainThreadId())) + "):";
    const std::string early = U8(report->GetBugReport(false, InfiniteWait));
    // With thread listing on, the main thread's section is there before completion.
    EXPECT_NE(early.find(mainTitle), std::string::npos) << early;

    // Listing is turned off before completion, so the main thread's placeholder goes away entirely
    // while the crashed thread is still traced.
    report->SetPropBool("ListThreads", false);
    const std::string text = U8(report->GetBugReport(true, InfiniteWait));
    EXPECT_TRUE(report->IsComplete());
    EXPECT_EQ(text.find("will be calculated soon"), std::string::npos) << text;
    EXPECT_EQ(text.find(mainTitle), std::string::npos) << text;
    EXPECT_NE(text.find("traced " + U8(HexId(crashed.Tid()))), std::string::npos) << text;
}

namespace {

// A windows host that notes the progress alerts and the waits between their steps.
class TPleaseWaitNotingHost final : public TKrlWindows {
public:
    void PresentException(const IKXException&) override {}
    void ShowDetails(const IKXException&) override {}
    void CloseBox(const IKXException&) override {}
    TNVModalResult RunAssistant(const WideString&, const IKXException&) override { return nvmCancel; }
    int CreateProgress(const WideString& title, bool) override
    {
        titles.push_back(title);
        // Handles count from 1, so the first alert is 1.
        return int(titles.size());
    }
    void AddProgressArea(int, const WideString& text, std::int64_t) override { areas.push_back(text); }
    void SetProgress(int, int, int) override {}
    void CloseProgress(int alert) override { closed.push_back(alert); }
    void ProcessMessages() override { ++processed; }
    void MessageBox(const WideString&, const WideString&) override {}
    WideString ChooseSaveFile(const WideString&, const WideString&) override { return {}; }
    bool PrintReport(const WideString&, const WideString&) override { return false; }
    void CopyToClipboard(const WideString&) override {}
    bool OpenUrl(const WideString&) override { return false; }
    TScreenShot CaptureScreen(bool) override { return nullptr; }

    std::vector<WideString> titles, areas;
    std::vector<int> closed;
    std::atomic<int> processed{0};
};

} // namespace

TEST_F(KrlReport, WaitingForTheCompletionKeepsThePleaseWaitBoxUp)
{
    // Runs once with the please-wait box and once without.
    for (const bool box : {true, false}) {
        SCOPED_TRACE(box ? "please-wait box on" : "please-wait box off");
        TTraceGate gate(u"traced");
        const auto host = std::make_shared<TPleaseWaitNotingHost>();
        SetWindows(host);
        IKXException report = NewReport();
        report->SetPropBool("ListThreads", false);
        report->SetShowPleaseWaitBox(box);
        report->SetPleaseWaitTitle(u"Hold on");
        report->SetPleaseWaitText(u"Tracing the stacks");
        report->SetMultiThreadedComplete(true);
        report->GetBugReportSections();
        // Opens the gate after 400 ms, well past the 100 ms time-out.
        std::thread releaser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            gate.Open();
        });
        // With the box the wait has no time limit; without it the time-out holds.
        const WideString text = report->GetBugReport(true, 100);
        releaser.join();
        SetWindows(nullptr);
        if (box) {
            EXPECT_EQ(text.find(u"will be calculated soon"), WideString::npos);
            // The box showed once with its title and text and was closed once.
            EXPECT_EQ(host->titles, std::vector<WideString>{u"Hold on"});
            EXPECT_EQ(host->areas, std::vector<WideString>{u"Tracing the stacks"});
            EXPECT_EQ(host->closed, std::vector<int>{1});
            EXPECT_GE(host->processed.load(), 2) << "the box draws itself between the waiting steps";
        } else {
            EXPECT_NE(text.find(u"will be calculated soon"), WideString::npos);
            EXPECT_TRUE(host->titles.empty());
            EXPECT_EQ(host->processed.load(), 0);
        }
        // Lets the completion finish before the gate and the report go away at the end of the
        // pass.
        report->GetBugReport(true, InfiniteWait);
    }
}
