// The sections of a bug report, their completion and the report text.
#include "crash/KrlReportBuilder.h"
#include "crash/KrlStackTraceText.h"

#include "crash/KrlExceptState.h"
#include "crash/KrlMemCheck.h"
#include "crash/KrlMemory.h"
#include "crash/KrlPlugins.h"
#include "crash/KrlReport.h"
#include "crash/KrlTools.h"
#include "crash/KrlTraceProcess.h"
#include "crash/KrlWindows.h"
#include "crash/KrlZip.h"
#include "platform/ScopeGuards.h"

#include <QtGlobal>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace krl {
namespace {

const WideString StackPlaceholder = u">> stack will be calculated soon";
const WideString LineBreak = u"\r\n";


WideString StackLine(std::uintptr_t address, TIKXException& report)
{
    const auto& format = ReportServices().formatStackLine;
    return format ? format(address, report.GetShowRelativeAddrs(), report.GetShowRelativeLines())
                  : DefaultFormatStackLine(address);
}

struct ThreadState {
    bool suspended = false;
    int priority = 0;
};

// State and scheduling of one thread of the process (0: this one); false when it is gone.
bool ReadThreadState(int pid, TThreadId tid, ThreadState& state)
{
    const std::string process = pid != 0 ? std::to_string(pid) : std::string("self");
    std::ifstream in("/proc/" + process + "/task/" + std::to_string(tid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat))
        return false;
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(stat.substr(close + 2));
    std::string field, stateChar;
    fields >> stateChar;
    // Fields 4 .. 19: nice is the 19th.
    for (int i = 4; i <= 19 && fields >> field; ++i) {
    }
    state.suspended = tid != CurrentThreadId() && (stateChar == "T" || stateChar == "t");
    state.priority = field.empty() ? 0 : -std::atoi(field.c_str());
    return true;
}

// End of the readable memory run that holds the address; 0 when unknown.
} // namespace

std::uintptr_t RegionEnd(std::uintptr_t address, int pid)
{
    if (pid != 0 && pid != int(getpid())) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
        std::stringstream maps;
        maps << in.rdbuf();
        std::uintptr_t end = 0;
        for (const TTryRead& r : ParseReadableRegions(maps.str()))
            if (address >= r.areaBegin && address < r.areaEnd && r.flags == trReadable)
                end = r.areaEnd;
        return end;
    }
    TDATryRead* regions = SnapshotReadableRegions();
    std::uintptr_t end = 0;
    if (regions)
        for (const TTryRead& r : *regions)
            if (address >= r.areaBegin && address < r.areaEnd && r.flags == trReadable)
                end = r.areaEnd;
    FreeReadableRegions(regions);
    return end;
}

void TReportBuilder::GetThreadStack(Pairs& pairs, TThreadId tid, const TInnerException& e,
                                    const TContextRecord* context,
                                    const AnsiString* preparedStack, int level, bool exceptThread)
{
    std::uintptr_t creatorAddr = 0;
    TThreadId creatorTid = 0;
    // The library's own threads are left out, but in a report made on behalf
    // of another process, which wants to see them all.
    WideString title = DescribeThread(tid, exceptThread || TracingProcess.load(), &creatorAddr, &creatorTid);
    if (title.empty())
        return;
    if (level > 0)
        title += u", inner exception level " + IntToDecW(level);
    title += u':';
    try {
        WideString content = level > 0 ? u">> " + e.ExceptClass + u", " + e.ExceptMessage + LineBreak : WideString();
        content += u">> stack not accessible";
        if (exceptThread)
            content += u", exception location: " + LineBreak + StackLine(e.ExceptAddr, r);
        ThreadState state;
        if (!ReadThreadState(r.fFacts.processId == int(getpid()) ? 0 : r.fFacts.processId, tid, state)) {
            pairs.emplace_back(title, content);
            return;
        }
        if (state.suspended)
            title += u" <suspended>";
        if (state.priority != 0)
            title += u" <priority:" + IntToDecW(state.priority) + u'>';
        TThreadStack entry;
        entry.tid = tid;
        entry.threadName = title;
        entry.exceptAddr = exceptThread ? e.ExceptAddr : 0;
        entry.exceptThread = exceptThread;
        entry.extException = e.ExtException;
        if (exceptThread && context) {
            entry.stackBottom = context->rsp;
            entry.ebp = context->rbp;
            entry.stackTop = RegionEnd(context->rsp, r.fFacts.processId);
        } else if (exceptThread) {
            entry.stackBottom = r.fFacts.currentEsp;
            entry.ebp = r.fFacts.currentEbp;
        }
        entry.creatorAddr = creatorAddr;
        entry.creatorTid = creatorTid;
        entry.vyrTermination = e.VyrTermination;
        if (preparedStack)
            entry.preparedStack = *preparedStack;
        else // another process's thread: the frames read from outside
            for (const auto& [id, frames] : r.fFacts.threadStacks)
                if (id == tid)
                    entry.preparedStack = frames;
        entry.innerExceptNo = level;
        entry.innerExceptClass = e.ExceptClass;
        entry.innerExceptMessage = e.ExceptMessage;
        {
            std::lock_guard lock(r.fListsMade);
            r.fThreadStacks.push_back(entry);
        }
        content = exceptThread ? StackLine(e.ExceptAddr, r) + LineBreak : WideString();
        pairs.emplace_back(title, content + StackPlaceholder);
    } catch (...) {
        qWarning("Bug report: thread section %s: %s", WideStrToUtf8(title).c_str(), CaughtExceptionText().c_str());
        pairs.emplace_back(title, StackInternalErrorText("GetThreadStack"));
    }
}

void TReportBuilder::CollectThreadSections(Pairs& pairs)
{
    TDACardinal ids;
    const TExceptionFacts& f = r.fFacts;
    const bool otherProcess = f.processId != 0 && f.processId != int(getpid());
    if (r.GetListThreads()) {
        if (otherProcess)
            ids.assign(f.threads.begin(), f.threads.end());
        else
            ListOwnThreadIds(ids);
    }
    const TThreadId mainTid = otherProcess ? TThreadId(f.processId) : MainThreadId();
    const bool frozen = f.type == etFrozen;
    if (frozen) {
        GetThreadStack(pairs, mainTid, {}, nullptr, nullptr, 0, false);
    } else {
        TInnerException outer{f.className, f.message, f.exceptAddr, f.context, f.extException,
                              f.vyrTermination, {}};
        GetThreadStack(pairs, f.crashedThreadId, outer, f.context ? &*f.context : nullptr,
                       &f.preparedStack, 0, true);
        for (size_t i = 0; i < f.inner.size(); ++i) {
            // An inner exception is traced from the frames of its own throw.
            const TInnerException& inner = f.inner[i];
            const AnsiString frames = PackFrames(
                !inner.Frames.empty() || inner.ExceptAddr == 0 ? inner.Frames
                                                               : std::vector<std::uintptr_t>{inner.ExceptAddr});
            GetThreadStack(pairs, f.crashedThreadId, inner, f.context ? &*f.context : nullptr, &frames,
                           int(i + 1), true);
        }
        if (mainTid != f.crashedThreadId)
            GetThreadStack(pairs, mainTid, {}, nullptr, nullptr, 0, false);
    }
    for (const std::uint32_t id : ids) {
        if ((id == f.crashedThreadId && !frozen) || id == mainTid)
            continue;
        GetThreadStack(pairs, id, {}, nullptr, nullptr, 0, false);
    }
}

IKXFields TIKXException::GetBugReportSections()
{
    IKXFields sections;
    {
        std::lock_guard lock(fListsMade);
        if (!fBugReportSections) {
            fBugReportSections = CreateFieldList();
            fBugReportSections->SetExcParent(this);
        }
        sections = fBugReportSections;
    }
    if (!fCreateBugReport.load() || sections->GetItemCount() != 0)
        return sections;
    std::unique_lock build(fBuildLock);
    if (sections->GetItemCount() != 0)
        return sections;
    sections->AcceptData();
    Pairs pairs;
    {
        std::lock_guard lock(fListsMade);
        fThreadStacks.clear();
    }
    TReportBuilder builder(*this);
    builder.CollectThreadSections(pairs);
    const WideString list = GetPropStr("Plugins");
    for (int i = 1, n = CountPartsW(list, '|'); i <= n; ++i)
        if (const auto plugin = FindReportPlugin(NthPartW(list, i, '|')); plugin && plugin->ownSection)
            pairs.emplace_back(plugin->name, Placeholder);
    if (GetShowCpuRegisters() && fFacts.context)
        pairs.emplace_back(u"cpu registers", Placeholder);
    if (GetShowStackDump() && fFacts.context)
        pairs.emplace_back(u"stack dump", Placeholder);
    if (GetShowDisAsm() && ReportServices().disassemble)
        pairs.emplace_back(u"disassembling", Placeholder);
    {
        TLockedWhile locked(*sections);
        try {
            for (const auto& [title, content] : pairs)
                sections->SetContent(title, content);
        } catch (const std::exception& e) {
            qWarning("Bug report: setting the sections failed: %s", e.what());
        }
    }
    build.unlock();
    if (!fDontCompleteYet.load())
        StartCompletion();
    return sections;
}

void TIKXException::StartCompletion()
{
    const bool ownThread = fMultiThreadedComplete.load() ||
                           (ReportServices().onHandlingThread && ReportServices().onHandlingThread());
    {
        std::unique_lock lock(fCompleteLock);
        if (fCompletionRunning)
            return;
        if (ownThread) {
            if (fCompleteTh.joinable()) {
                lock.unlock();
                fCompleteTh.join();
                lock.lock();
            }
            fCompletionRunning = true;
            // The thread holds a reference, so the report stays alive while it works.
            fCompleteTh = std::thread([self = Self()]() mutable {
                CompleteBugReport(self);
                self.reset();
            });
            fCompleteTid = fCompleteTh.get_id();
            return;
        }
    }
    CompleteBugReport(Self());
}

bool TIKXException::WaitForCompletion(std::uint32_t timeoutMs)
{
    std::unique_lock lock(fCompleteLock);
    const auto done = [&] { return !fCompletionRunning || fComplete.load(); };
    if (timeoutMs == InfiniteWait) {
        fCompleteCv.wait(lock, done);
        return true;
    }
    return fCompleteCv.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
}

void TIKXException::CompleteBugReport(const IKXException& report)
{
    TIKXException& r = *report;
    {
        std::unique_lock lock(r.fCompleteLock);
        // Called directly while a completion runs elsewhere: that one does the work.
        if (r.fCompletionRunning && std::this_thread::get_id() != r.fCompleteTid) {
            r.fCompleteCv.wait(lock, [&] { return !r.fCompletionRunning; });
            return;
        }
        r.fCompletionRunning = true;
    }
    ExcludeFromLeakCheck(&ThreadExceptState());
    try {
        TReportBuilder(r).Complete();
    } catch (...) {
        qWarning("Bug report: completion failed: %s", CaughtExceptionText().c_str());
    }
    {
        std::lock_guard lock(r.fCompleteLock);
        r.fCompletionRunning = false;
    }
    r.fCompleteCv.notify_all();
    if (!r.fAbortCompleteThread.load() && r.GetPhase() == epPostProcessing && r.fComplete.load()) {
        r.fPhase.store(epCompleteReport);
        if (ReportServices().runHandlers)
            ReportServices().runHandlers(eaNone, report);
    }
}

WideString TIKXException::GetBugReport(bool mustBeComplete, std::uint32_t timeoutMs)
{
    std::int64_t number;
    {
        std::lock_guard lock(fSection);
        number = fCorrectBugReportNo;
        // Without a report to build, the text is whatever SetBugReport stored.
        if (!fCreateBugReport.load())
            return fBugReport;
        if (!fBugReport.empty() && !(mustBeComplete && !fComplete.load()))
            return fBugReport;
    }
    GetBugReportHeader();
    GetBugReportSections();
    if (!fComplete.load() && mustBeComplete) {
        if (fDontCompleteYet.load()) {
            CompleteBugReport(Self());
        } else {
            std::unique_lock lock(fCompleteLock);
            const bool running = fCompletionRunning;
            lock.unlock();
            const std::shared_ptr<TKrlWindows> host = running && GetShowPleaseWaitBox() ? Windows() : nullptr;
            if (host) {
                // The please-wait box stays alive, without a time limit, until the report is complete.
                const int alert = host->CreateProgress(GetPleaseWaitTitle(), true);
                host->AddProgressArea(alert, GetPleaseWaitText(), 1);
                host->ShowProgress(alert);
                while (!WaitForCompletion(50))
                    host->ProcessMessages();
                host->CloseProgress(alert);
                host->ProcessMessages();
            } else if (running) {
                WaitForCompletion(timeoutMs);
            }
        }
    }
    const WideString text = AssembleText();
    std::lock_guard lock(fSection);
    if (fCorrectBugReportNo == number)
        fBugReport = text;
    return text;
}

void TIKXException::SetTraceProgress(std::function<void(int)> progress)
{
    std::lock_guard lock(fProgressLock);
    fTraceProgress = std::move(progress);
}

std::function<void(int)> TIKXException::TraceProgress()
{
    // The window may close while a trace runs: each step asks again.
    return [self = weak_from_this()](int position) {
        const auto report = std::dynamic_pointer_cast<TIKXException>(self.lock());
        if (!report)
            return;
        std::function<void(int)> show;
        {
            std::lock_guard lock(report->fProgressLock);
            show = report->fTraceProgress;
        }
        if (show)
            show(position);
    };
}

WideString TIKXException::AssembleText()
{
    IKXFields header, sections;
    {
        std::lock_guard lock(fListsMade);
        header = fBugReportHeader;
        sections = fBugReportSections;
    }
    if (!header || !sections)
        return {};
    return FormatReportText(*header, *sections, KeepEmptyReportLines.load());
}

namespace {

WideString HeaderValueLine(const WideString& content)
{
    WideString out;
    for (size_t i = 0; i < content.size(); ++i) {
        char16_t ch = content[i];
        if (ch == u'\r' || ch == u'\n') {
            if (ch == u'\r' && i + 1 < content.size() && content[i + 1] == u'\n')
                ++i;
            ch = u' ';
        }
        if (ch == u' ' && !out.empty() && out.back() == u' ')
            continue;
        out += ch;
    }
    return out;
}

WideString RightTrimmed(WideString line)
{
    while (!line.empty() && line.back() <= 32)
        line.pop_back();
    return line;
}

} // namespace

WideString FormatReportText(TIKXFields& header, TIKXFields& sections, bool keepEmptyLines)
{
    WideString text;
    {
        TLockedWhile headerLocked(header);
        const int count = header.GetItemCount();
        size_t width = 0;
        for (int i = 0; i < count; ++i)
            width = std::max(width, header.GetItem(i).size());
        for (int i = 0; i < count; ++i) {
            const WideString name = header.GetItem(i);
            if (i > 0)
                text += LineBreak;
            text += PadToWidthW(name, -int(width + 1), u' ') + u": " +
                    HeaderValueLine(header.GetContent(name));
        }
    }
    TLockedWhile sectionsLocked(sections);
    for (int i = 0, n = sections.GetItemCount(); i < n; ++i) {
        const WideString title = sections.GetItem(i);
        const WideString content = sections.GetContent(title);
        text += LineBreak + LineBreak + title + (title.find(u':') == WideString::npos ? u":" : u"");
        size_t start = 0;
        while (true) {
            const size_t brk = content.find_first_of(u"\r\n", start);
            const WideString line = RightTrimmed(content.substr(start, brk - start));
            text += LineBreak + (line.empty() && !keepEmptyLines ? WideString(u".") : line);
            if (brk == WideString::npos)
                break;
            start = brk + (content[brk] == u'\r' && brk + 1 < content.size() &&
                                   content[brk + 1] == u'\n'
                               ? 2
                               : 1);
        }
    }
    return text;
}

} // namespace krl
