// The header of a bug report: who, where and when, gathered field by field.
#include "crash/KrlReportHeader.h"

#include "crash/KrlOsInfo.h"
#include "crash/KrlPlugins.h"
#include "crash/KrlReport.h"
#include "crash/KrlTools.h"
#include "platform/ScopeGuards.h"

#include <QtGlobal>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace krl {
namespace {

std::atomic<std::int64_t> ExceptionCounter{0};

using Pairs = std::vector<std::pair<WideString, WideString>>;

WideString Pad2(int v) { return IntToDecPadW(v, 2, u'0'); }

WideString DateTimeText(const std::tm& t, int ms)
{
    return IntToDecPadW(t.tm_year + 1900, 4, u'0') + u'-' + Pad2(t.tm_mon + 1) + u'-' +
           Pad2(t.tm_mday) + u", " + Pad2(t.tm_hour) + u':' + Pad2(t.tm_min) + u':' +
           Pad2(t.tm_sec) + u", " + IntToDecW(ms) + u"ms";
}

WideString UserNameText()
{
    const passwd* pw = getpwuid(geteuid());
    WideString name = pw && pw->pw_name ? Utf8ToWideStr(pw->pw_name) : WideString();
    if (IsUserAdmin())
        name += u"  <admin>";
    return name;
}

WideString CompiledWithText()
{
#if defined(__clang__)
    return AnsiToWide("Clang " __clang_version__);
#elif defined(__GNUC__)
    return AnsiToWide("GNU C++ " __VERSION__);
#else
    return u"C++";
#endif
}

// One field step: a failure costs only this field.
template <class F>
void Gather(Pairs& pairs, const char16_t* name, F&& value)
{
    try {
        pairs.emplace_back(name, value());
    } catch (...) {
        qWarning("Bug-report header: field %s left out: %s", WideStrToUtf8(name).c_str(),
                 CaughtExceptionText().c_str());
    }
}

void GatherModuleFile(Pairs& pairs, TIKXException& report)
{
    // The running program's file, also when it was replaced on disk since it started.
    const AnsiString path = WideStrToUtf8(GetModuleFilePath(0));
    struct stat st {};
    if (path.empty() || stat("/proc/self/exe", &st) != 0)
        return;
    std::tm t{};
    const std::time_t mtime = st.st_mtime;
    localtime_r(&mtime, &t);
    pairs.emplace_back(u"exec. date/time", IntToDecPadW(t.tm_year + 1900, 4, u'0') + u'-' +
                                               Pad2(t.tm_mon + 1) + u'-' + Pad2(t.tm_mday) + u' ' +
                                               Pad2(t.tm_hour) + u':' + Pad2(t.tm_min));
    const WideString version = report.VersionVar();
    const WideString fileVersion = version.empty() ? GetFileVersionText(GetModuleFilePath(0)) : version;
    if (!fileVersion.empty())
        pairs.emplace_back(u"version", fileVersion);
}

void GatherPlugins(Pairs& pairs, TIKXException& report, const IKXException& self)
{
    const WideString list = report.GetPropStr("Plugins");
    const int n = CountPartsW(list, '|');
    for (int i = 1; i <= n; ++i) {
        const auto plugin = FindReportPlugin(NthPartW(list, i, '|'));
        if (!plugin || plugin->ownSection)
            continue;
        try {
            pairs.emplace_back(plugin->name, CallReportPlugin(*plugin, self));
        } catch (...) {
            qWarning("Bug-report header: plugin %s failed: %s", WideStrToUtf8(plugin->name).c_str(),
                     CaughtExceptionText().c_str());
        }
    }
}

WideString OneLineMessage(WideString text)
{
    for (char16_t& ch : text)
        if (ch == u'\r' || ch == u'\n')
            ch = u' ';
    WideString out;
    for (const char16_t ch : text)
        if (!(ch == u' ' && !out.empty() && out.back() == u' '))
            out += ch;
    return out;
}

Pairs GatherHeader(TIKXException& report, const IKXException& self)
{
    Pairs p;
    Gather(p, u"date/time", [&] { return DateTimeText(report.Time(), report.TimeMs()); });
    Gather(p, u"computer name", QueryComputerName);
    Gather(p, u"wts client name", TerminalClientName);
    Gather(p, u"user name", UserNameText);
    Gather(p, u"operating system", OsText);
    Gather(p, u"system language", SystemLanguageText);
    Gather(p, u"system up time", SystemUpTimeText);
    // After a fatal signal the report is made in the crash helper: the process
    // facts are the crashed process's.
    const int pid = report.Facts().processId == int(getpid()) ? 0 : report.Facts().processId;
    Gather(p, u"program up time", [pid] { return ProgramUpTimeText(pid); });
    try {
        const WideString cpu = CpuNameText();
        const int count = CpuCount();
        if (!cpu.empty()) {
            if (count == 1)
                p.emplace_back(u"processor", cpu);
            else
                p.emplace_back(u"processors", IntToDecW(count) + u"x " + cpu);
        }
    } catch (...) {
        qWarning("Bug-report header: processor left out: %s", CaughtExceptionText().c_str());
    }
    Gather(p, u"physical memory", PhysicalMemoryText);
    Gather(p, u"free disk space", FreeDiskSpaceText);
    Gather(p, u"display mode", DisplayModeText);
    Gather(p, u"process id",
           [pid] { return UIntToHexPadW(std::uint32_t(pid != 0 ? pid : getpid()), 1, u'0'); });
    Gather(p, u"allocated memory", [pid] { return AllocatedMemoryText(pid); });
    Gather(p, u"largest free block", [pid] { return LargestFreeBlockText(pid); });
    if (ReportCommandLine.load())
        if (const WideString line = CommandLineText(pid); !line.empty())
            p.emplace_back(u"command line", line);
    Gather(p, u"executable", [] { return FileNameOfPath(GetModuleFilePath(0)); });
    GatherModuleFile(p, report);
    Gather(p, u"compiled with", CompiledWithText);
    Gather(p, u"Krellix version", [] { return AnsiToWide(LibraryVersionText); });
    GatherPlugins(p, report, self);
    p.emplace_back(u"callstack crc", u"will be calculated soon");
    p.emplace_back(u"exception number", Int64ToDecW(++ExceptionCounter));
    if (report.GetExceptType() == etFrozen) {
        p.emplace_back(u"exception message", report.GetFrozenMsg());
    } else {
        const WideString cls = report.GetExceptClass();
        const WideString message = report.GetExceptMessage();
        p.emplace_back(u"exception class", cls);
        // The message carries a full stop of its own, so "EAbort" matches "EAbort.".
        if (message != cls && message != EndSentence(cls))
            p.emplace_back(u"exception message", OneLineMessage(EndSentence(message)));
    }
    return p;
}

} // namespace

std::int64_t ExceptionCounterValue() { return ExceptionCounter.load(); }
void SetExceptionCounter(std::int64_t value) { ExceptionCounter.store(value); }

IKXFields TIKXException::GetBugReportHeader()
{
    IKXFields header;
    {
        std::lock_guard lock(fListsMade);
        if (!fBugReportHeader) {
            fBugReportHeader = CreateFieldList();
            fBugReportHeader->SetExcParent(this);
        }
        header = fBugReportHeader;
    }
    if (!fCreateBugReport.load() || header->GetItemCount() != 0)
        return header;
    std::lock_guard build(fBuildLock);
    if (header->GetItemCount() != 0)
        return header;
    header->AcceptData();
    const Pairs pairs = GatherHeader(*this, Self());
    {
        TLockedWhile locked(*header);
        try {
            for (const auto& [name, value] : pairs)
                header->SetContent(name, value);
            // New fields go right after "callstack crc", wherever empty values left it.
            const int crc = header->FindItem(u"callstack crc");
            header->SetAddIndex(crc >= 0 ? crc + 1 : 0);
        } catch (const std::exception& e) {
            qWarning("Bug-report header: setting the fields failed: %s", e.what());
        }
    }
    return header;
}

} // namespace krl
