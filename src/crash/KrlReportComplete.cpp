// The completion of a bug report: traces, registers, stack dump, plugins and
// the call-stack hashes replace the placeholders one section at a time.
#include "crash/KrlReportBuilder.h"

#include "crash/KrlMemory.h"
#include "crash/KrlPlugins.h"
#include "crash/KrlTools.h"
#include "crash/KrlZip.h"

#include <QtGlobal>

#include <cstdio>
#include <exception>
#include <vector>

#include <sys/uio.h>
#include <unistd.h>

namespace krl {
namespace {

const WideString Crlf = u"\r\n";

WideString Hex(std::uint64_t v, int digits)
{
    char text[32];
    std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(v));
    return AnsiToWide(text);
}

} // namespace

WideString GetCpuRegisters(const TContextRecord& c)
{
    const std::pair<const char16_t*, std::uint64_t> regs[] = {
        {u"rax", c.rax}, {u"rbx", c.rbx}, {u"rcx", c.rcx}, {u"rdx", c.rdx}, {u"rsi", c.rsi},
        {u"rdi", c.rdi}, {u"rip", c.rip}, {u"rsp", c.rsp}, {u"rbp", c.rbp}, {u"r8", c.r8},
        {u"r9", c.r9}, {u"r10", c.r10}, {u"r11", c.r11}, {u"r12", c.r12}, {u"r13", c.r13},
        {u"r14", c.r14}, {u"r15", c.r15}, {u"eflags", c.eflags}};
    WideString text;
    for (const auto& [name, value] : regs)
        text += (text.empty() ? u"" : Crlf) + WideString(name) + (name[2] ? u"" : u" ") + u" = " + Hex(value, 16);
    return text;
}

// Memory of the process (0: this one).
static bool ReadStackBytes(int pid, std::uintptr_t at, void* dest, std::size_t count)
{
    if (pid == 0 || pid == int(getpid()))
        return TryReadMemory(at, dest, count);
    iovec local{dest, count};
    iovec remote{reinterpret_cast<void*>(at), count};
    return process_vm_readv(pid, &local, 1, &remote, 1, 0) == ssize_t(count);
}

WideString GetStackDump(std::uintptr_t start, std::uintptr_t end, int maxLines, int pid)
{
    WideString text;
    for (int line = 0; line < maxLines; ++line) {
        const std::uintptr_t at = start + std::uintptr_t(line) * 16;
        if (at >= end || at < start)
            break;
        std::uint8_t bytes[16] = {};
        const size_t valid = std::min<std::uintptr_t>(16, end - at);
        if (!ReadStackBytes(pid, at, bytes, valid))
            break;
        WideString hex, chars;
        for (size_t i = 0; i < 16; ++i) {
            if (i == 8)
                hex += i < valid ? u"- " : u"  ";
            hex += i < valid ? Hex(bytes[i], 2) + u' ' : WideString(u"   ");
            if (i < valid)
                chars += bytes[i] >= 0x20 && bytes[i] <= 0x7E ? char16_t(bytes[i]) : u'.';
        }
        text += (line ? Crlf : WideString()) + Hex(at, 16) + u"  " + hex + u' ' + chars;
    }
    return text;
}

void TReportBuilder::SetSectionContent(const WideString& title, const WideString& text)
{
    if (Aborted())
        return;
    IKXFields sections = r.GetBugReportSections();
    r.BeginUpdate();
    sections->SetContent(title, text);
    r.EndUpdate();
}

TTraceResult TReportBuilder::GetThreadReport(int index)
{
    TThreadStack entry;
    {
        std::lock_guard lock(r.fListsMade);
        entry = r.fThreadStacks[size_t(index)];
    }
    TTraceResult result;
    try {
        TTraceRequest request;
        request.tid = entry.tid;
        request.exceptAddr = entry.exceptAddr;
        request.exceptThread = entry.exceptThread;
        request.extException = entry.extException;
        request.stackBottom = entry.stackBottom;
        request.stackTop = entry.stackTop;
        request.framePointer = entry.ebp;
        request.creatorAddr = entry.creatorAddr;
        request.vyrTermination = entry.vyrTermination;
        request.processId = r.fFacts.processId;
        request.preparedStack = &entry.preparedStack;
        request.abort = &r.fAbortCompleteThread;
        request.relativeAddrs = r.GetShowRelativeAddrs();
        request.relativeLines = r.GetShowRelativeLines();
        request.hideUglyItems = r.GetHideUglyItems();
        request.progress = r.TraceProgress();
        request.minDebugInfos = &fMinDebugInfos;
        const auto& trace = ReportServices().traceStack;
        result = trace ? trace(request) : DefaultTraceStack(request);
        if (entry.innerExceptNo > 0)
            result.text = u">> " + entry.innerExceptClass + u", " + entry.innerExceptMessage + Crlf +
                          result.text;
        if (entry.creatorAddr && !Aborted() && !result.text.empty() && result.text[0] != u'>') {
            const size_t lastCr = result.text.rfind(u'\r');
            if (lastCr != WideString::npos)
                result.text.insert(lastCr, Crlf + u">> created by " +
                                               DescribeThread(entry.creatorTid, true) + u" at:");
        }
        std::lock_guard lock(r.fListsMade);
        if (size_t(index) < r.fThreadStacks.size())
            r.fThreadStacks[size_t(index)].callstack = result.callstack;
    } catch (...) {
        qWarning("Bug report: tracing a thread failed: %s", CaughtExceptionText().c_str());
        result = {};
        result.text = StackInternalErrorText("GetThreadReport");
    }
    return result;
}

namespace {
// One slow step: its failure stands in its section as the step's internal-error text.
template <class F>
WideString ReportStep(const char* stepName, F&& step)
{
    try {
        return step();
    } catch (...) {
        qWarning("Bug report: %s failed: %s", stepName, CaughtExceptionText().c_str());
        return StackInternalErrorText(stepName);
    }
}
} // namespace

WideString TReportBuilder::CleartextDisAsm(std::uintptr_t functionEntry, std::uintptr_t address)
{
    const auto& disassemble = ReportServices().disassemble;
    return ReportStep("GetCleartextDisAsm", [&] {
        return functionEntry ? disassemble(functionEntry, address, r.fFacts.processId, r.GetFormatDisassembly(),
                                           r.GetLimitDisassembly())
                             : WideString();
    });
}

bool TReportBuilder::CompleteDetails()
{
    const TExceptionFacts& f = r.fFacts;
    const bool outer = OuterExceptionDetailsOnly.load() || f.inner.empty();
    const std::optional<TContextRecord>& context = outer ? f.context : f.inner.back().Context;
    if (Aborted())
        return false;
    if (r.GetShowCpuRegisters() && f.context)
        SetSectionContent(u"cpu registers", ReportStep("GetCpuRegisters", [&] {
                              return context ? GetCpuRegisters(*context) : WideString();
                          }));
    if (Aborted())
        return false;
    if (r.GetShowStackDump() && f.context)
        SetSectionContent(u"stack dump", ReportStep("GetStackDump", [&] {
                              if (!context)
                                  return WideString();
                              const std::uintptr_t end = RegionEnd(context->rsp, f.processId);
                              return GetStackDump(context->rsp, end ? end : ~std::uintptr_t(0),
                                                  StackDumpLines.load(), f.processId);
                          }));
    if (outer && r.GetShowDisAsm() && ReportServices().disassemble && !Aborted())
        SetSectionContent(u"disassembling", CleartextDisAsm(fFunctionEntry, fFunctionAddr));
    return !Aborted();
}

// With inner exceptions the disassembly is that of the deepest one's function.
void TReportBuilder::DisassembleDeepestInner(int index, const TTraceResult& trace)
{
    const TExceptionFacts& f = r.fFacts;
    int level = 0;
    {
        std::lock_guard lock(r.fListsMade);
        level = r.fThreadStacks[size_t(index)].innerExceptNo;
    }
    if (level == 0 || level != int(f.inner.size()) || OuterExceptionDetailsOnly.load() || !r.GetShowDisAsm() ||
        !ReportServices().disassemble || Aborted())
        return;
    SetSectionContent(u"disassembling", CleartextDisAsm(trace.functionEntry, trace.functionAddr));
}

bool TReportBuilder::CompletePlugins()
{
    const WideString list = r.GetPropStr("Plugins");
    for (int i = 1, n = CountPartsW(list, '|'); i <= n; ++i) {
        if (Aborted())
            return false;
        const auto plugin = FindReportPlugin(NthPartW(list, i, '|'));
        if (!plugin || !plugin->ownSection)
            continue;
        WideString text;
        try {
            text = CallReportPlugin(*plugin, r.Self());
        } catch (...) {
            qWarning("Bug report: plugin %s failed: %s", WideStrToUtf8(plugin->name).c_str(),
                     CaughtExceptionText().c_str());
            text = StackInternalErrorText("plugin");
        }
        SetSectionContent(plugin->name, text);
    }
    return !Aborted();
}

void TReportBuilder::Complete()
{
    if (!r.GetListThreads()) {
        // Only the crashed thread is traced; the sections of the others go, so
        // that none keeps its placeholder.
        std::vector<WideString> untraced;
        {
            std::lock_guard lock(r.fListsMade);
            auto& stacks = r.fThreadStacks;
            size_t keep = 0;
            while (keep < stacks.size() && stacks[keep].tid == r.fFacts.crashedThreadId)
                ++keep;
            for (size_t i = keep; i < stacks.size(); ++i)
                untraced.push_back(stacks[i].threadName);
            stacks.resize(keep);
        }
        for (const WideString& title : untraced)
            SetSectionContent(title, WideString());
    }
    const auto entryCount = [&] {
        std::lock_guard lock(r.fListsMade);
        return int(r.fThreadStacks.size());
    };
    const auto entryTitle = [&](int i) {
        std::lock_guard lock(r.fListsMade);
        return r.fThreadStacks[size_t(i)].threadName;
    };
    if (Aborted())
        return;
    if (entryCount() > 0) {
        const TTraceResult t = GetThreadReport(0);
        r.fCallstackCrc[0].store(t.topCrc);
        r.fCallstackCrc[1].store(t.chainCrc);
        r.fCallstackCrc[2].store(t.chainCrc);
        if (t.firstAddr)
            r.fExceptAddr.store(t.firstAddr);
        fFunctionEntry = t.functionEntry;
        fFunctionAddr = t.functionAddr;
        SetSectionContent(entryTitle(0), t.text);
    }
    if (!CompleteDetails() || !CompletePlugins())
        return;
    for (int i = 1; i < entryCount(); ++i) {
        if (Aborted())
            return;
        const TTraceResult t = GetThreadReport(i);
        if (t.hasLines) {
            const std::uint32_t chain = t.chainCrc;
            const std::uint8_t bytes[4] = {std::uint8_t(chain), std::uint8_t(chain >> 8),
                                           std::uint8_t(chain >> 16), std::uint8_t(chain >> 24)};
            r.fCallstackCrc[2].store(Crc32Update(r.fCallstackCrc[2].load(), bytes, 4));
        }
        SetSectionContent(entryTitle(i), t.text);
        DisassembleDeepestInner(i, t);
    }
    if (Aborted())
        return;
    IKXFields header = r.GetBugReportHeader();
    r.BeginUpdate();
    const auto crc = [&](int i) { return u'$' + Hex(r.fCallstackCrc[size_t(i)].load(), 8); };
    header->SetContent(u"callstack crc", crc(0) + u", " + crc(1) + u", " + crc(2));
    for (const WideString& identity : fMinDebugInfos) {
        const std::size_t bar = identity.find(u'|');
        if (bar != WideString::npos)
            header->SetContent(identity.substr(0, bar) + u".krl", identity.substr(bar + 1));
    }
    r.fComplete.store(true);
    // A report whose callbacks see it complete must not miss the last change.
    r.SetModified();
    r.EndUpdate();
}

} // namespace krl
