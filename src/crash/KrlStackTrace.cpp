/*
 * Turns one thread's frame addresses into call-stack text. TraceStack holds a global lock and runs
 * a fixed sequence of steps over a shared TTraceState. CollectPossibleStackItems makes one item
 * per frame, oldest first, linked to its function and its neighbours; the later steps discard and
 * chain items, and FillFinalOutput names module, unit, function and line from debug information or
 * ELF symbols. A step that throws is reported as an internal error. TraceCallStack and
 * ExceptionCallStack choose the module list of this process or of another one, then call
 * TraceStack.
 */
#include "crash/KrlStackTrace.h"

#include "crash/KrlExceptState.h"
#include "crash/KrlFunctionParser.h"
#include "crash/KrlInlineSource.h"
#include "crash/KrlMapFileInternal.h"
#include "crash/KrlStackTraceInternal.h"
#include "crash/KrlStackTraceText.h"
#include "crash/KrlSymbols.h"
#include "crash/KrlZip.h"

#include <QtGlobal>

#include <mutex>
#include <unistd.h>
#include <stdexcept>
#include <string>

namespace krl {

namespace {

std::mutex& TraceLock()
{
    static std::mutex lock;
    return lock;
}

std::string& InjectedFault()
{
    // Holds the step name at which run in TraceStack throws; empty means none.
    static std::string step;
    return step;
}

const char16_t* const CrLf = u"\r\n";

// Lower-case hexadecimal, zero-padded to width.
WideString Hex(TAddress value, int width)
{
    WideString text;
    do {
        // The do-while makes zero still yield "0". With width 8, 0x1a becomes "0000001a"; with
        // width 0 it stays "1a".
        text.insert(text.begin(), u"0123456789abcdef"[value & 15]);
        value >>= 4;
    } while (value != 0);
    if (int(text.size()) < width)
        text.insert(0, std::size_t(width) - text.size(), u'0');
    return text;
}

WideString Dec(int value) { return Utf8ToWideStr(std::to_string(value)); }

} // namespace

// Checks every ".cold" occurrence: only dots and digits may follow it, up to the end or a ']'.
// "f.cold.3" passes at its end and "f(int) [clone .cold]" at the ']', while "f.colder" fails at
// the 'e'.
bool IsSplitOffPart(const WideString& name)
{
    // "f.cold", "f.cold.3", "f(int) [clone .cold]"
    for (std::size_t at = name.find(u".cold"); at != WideString::npos; at = name.find(u".cold", at + 1)) {
        std::size_t end = at + 5;
        while (end < name.size() && (name[end] == u'.' || (name[end] >= u'0' && name[end] <= u'9')))
            ++end;
        if (end == name.size() || name[end] == u']')
            return true;
    }
    return false;
}

namespace trace {

namespace {

// Searches by entry address, and a hit is marked approved. An entry of 0 is never added and gives
// -1. The returned index into s.functions is what link Func fields hold.
int CachedFunction(TTraceState& s, TAddress entry, const WideString& name, int module)
{
    for (std::size_t i = 0; i < s.functions.size(); ++i)
        if (s.functions[i].entry == entry) {
            s.functions[i].approved = true;
            return int(i);
        }
    if (entry == 0)
        return -1;
    TCachedFunction f;
    f.module = module;
    f.name = name;
    f.entry = entry;
    f.approved = true; // named by debug information
    s.functions.push_back(f);
    return int(s.functions.size()) - 1;
}

// The function holding lookup, from the module's debug information, else from
// its ELF symbol tables; -1 when unknown.
int FunctionOf(TTraceState& s, int module, TAddress lookup)
{
    if (module < 0)
        return -1;
    // The map-file public counts only when it names code; otherwise the lookup falls through to
    // the ELF symbols.
    if (const auto& mapFile = s.modules->At(module).mapFile) {
        const TMfPublic pub = mapFile->FindPublic(lookup);
        if (pub.IsValid && pub.Code)
            return CachedFunction(s, pub.Address, Utf8ToWideStr(pub.Name), module);
    }
    TFunctionSymbol symbol;
    if (s.modules->SymbolAt(module, lookup, symbol))
        return CachedFunction(s, symbol.Start, Utf8ToWideStr(symbol.Name), module);
    return -1;
}

// An unwound frame: certain, so an anchor. lookup lies inside the call (or is
// the faulting instruction of the top item).
void AddFrameItem(TTraceState& s, TAddress afterInstr, TAddress codeAddr, bool top)
{
    TInternalStackItem item;
    item.AfterInstr = afterInstr;
    item.DontKill = true;
    // The creator item is added while items is still empty, so it never becomes a top item;
    // without a creator, the first item may.
    item.TopItem = top && (!s.items.empty() || s.input->creatorAddr == 0);
    item.Module = s.modules->ModuleOf(codeAddr);
    const int func = FunctionOf(s, item.Module, codeAddr);
    // Every item gets a link with its own function and code address and -1 as the item index. When
    // an older item exists, a second link carries that item's index, and the older item gets an up
    // link to the index this item is about to take, at the code address of its own first down
    // link.
    AppendLink(item, DownLinks, -1, func, 0, codeAddr, false);
    if (!s.items.empty()) {
        const int older = int(s.items.size()) - 1;
        AppendLink(item, DownLinks, older, func, 0, codeAddr, false);
        const auto& own = s.items.back().Links[DownLinks].Links.front();
        AppendLink(s.items.back(), UpLinks, int(s.items.size()), func, 0, own.CodeAddr, false);
    }
    s.items.push_back(std::move(item));
}

void CollectPossibleStackItems(TTraceState& s, const std::vector<TAddress>& frames)
{
    const TTraceInput& in = *s.input;
    s.items.reserve(frames.size() + 2);
    if (in.creatorAddr != 0)
        AddFrameItem(s, in.creatorAddr, in.creatorAddr, true);
    const int n = int(frames.size());
    // Frames come innermost first; walking them backwards makes s.items run oldest first, after
    // the creator item.
    for (int k = n - 1; k >= 0; --k) {
        if (s.Aborted())
            return;
        const TAddress f = frames[std::size_t(k)];
        if (f <= 7)
            continue;
        // Only the innermost frame can be the top item, and only when it equals the exception
        // address or lies one past it. Its code address is then the exception address itself,
        // while other frames use f - 1 so the address lands inside their call instruction.
        const bool top = k == 0 && in.exceptAddr != 0 && !in.noTopItem &&
            (f == in.exceptAddr || f == in.exceptAddr + 1);
        AddFrameItem(s, f, top ? in.exceptAddr : f - 1, top);
        // Collection fills 0..25 of the 1000: with n = 4 and k = 2 it reports 12.
        if (in.progress && k > 0)
            in.progress((n - k) * 25 / n);
    }
    // Adds the exception location when no frame matched it.
    if (!in.noTopItem && in.exceptAddr != 0 && (s.items.empty() || !s.items.back().TopItem))
        AddFrameItem(s, in.exceptAddr, in.exceptAddr, true);
}

void InDeepChecks(TTraceState& s)
{
    // Unwound frames are anchors: each keeps its own call, and a call inside a
    // function known not to be in any chain makes the item go.
    for (std::size_t i = 0; i < s.items.size(); ++i) {
        if (s.Aborted())
            return;
        auto& item = s.items[i];
        for (const auto& l : item.Links[DownLinks].Links)
            if (l.Func >= 0 && s.functions[std::size_t(l.Func)].invalid)
                DiscardItem(s, int(i));
        // Progress runs from 25 to 650, matching the marks that run reports around this step; item
        // 2 of 5 gives 25 + 250 = 275.
        if (s.input->progress && i + 1 < s.items.size())
            s.input->progress(25 + int(i + 1) * 625 / int(s.items.size()));
    }
}

// The program's own line inside library code inlined at the item's address.
void AddInlinedOwnSource(TTraceState& s, int module, bool relativeLines, TFinalOutput& o)
{
    const TStackModule& m = s.modules->At(module);
    // One reader per module, made on first use and kept for the rest of the trace.
    auto& reader = s.inlineReaders[module];
    if (!reader)
        reader = std::make_unique<TInlineSourceReader>(m.path);
    TInlinedSource found;
    if (!reader->OwnSourceAt(o.Addr - m.bias, found))
        return;
    o.InlinedUnit = Utf8ToWideStr(found.file);
    o.InlinedName = Utf8ToWideStr(found.function);
    WideString unused;
    ReadableSymbolW(o.InlinedName, unused);
    o.InlinedLine = found.line;
    if (relativeLines && found.firstLine > 0) {
        o.InlinedPublicLine = found.line;
        o.InlinedLine = found.line - found.firstLine;
    }
}

} // namespace

void FillFinalOutput(TTraceState& s, TTraceOutput* output)
{
    const TTraceInput& in = *s.input;
    bool first = true;
    bool vyrTermination = in.vyrTermination;
    // Walks from the newest item, the exception end, toward the oldest, so first marks the
    // innermost item that is not invalid.
    for (int i = int(s.items.size()) - 1; i >= 0; --i) {
        if (s.Aborted())
            return;
        auto& item = s.items[std::size_t(i)];
        if (item.Invalid)
            continue;
        TFinalOutput& o = item.FinalOutput;
        const TStackLink* named = nullptr;
        const TStackLink* withCode = nullptr;
        // Takes the first down link with an approved function and, separately, the first link with
        // a code address. The address then comes from the named link, else from the link with
        // code, else from the best up link, else from AfterInstr.
        for (const auto& l : item.Links[DownLinks].Links) {
            if (!named && l.Func != -1 && s.functions[std::size_t(l.Func)].approved)
                named = &l;
            if (!withCode && l.CodeAddr != 0)
                withCode = &l;
        }
        const auto& up = item.Links[UpLinks];
        if (named) {
            const auto& f = s.functions[std::size_t(named->Func)];
            o.Addr = named->CodeAddr;
            o.PublicName = f.name;
            o.PublicAddr = f.entry;
            ReadableSymbolW(o.PublicName, o.UnitName);
        } else if (withCode) {
            o.Addr = withCode->CodeAddr;
        } else if (up.Best >= 0) {
            o.Addr = up.Links[std::size_t(up.Best)].CodeAddr;
        } else {
            o.Addr = item.AfterInstr;
        }
        if (item.Module < 0) {
            o.ModuleName = u"???";
        } else {
            const TStackModule& m = s.modules->At(item.Module);
            o.ModuleName = m.name;
            if (const auto& mf = m.mapFile) {
                // The map file supplies the name only when no approved link gave one.
                if (o.PublicName.empty()) {
                    const TMfPublic p = mf->FindPublic(o.Addr);
                    if (p.IsValid) {
                        o.PublicName = Utf8ToWideStr(p.Name);
                        o.PublicAddr = p.Address;
                        WideString unused;
                        ReadableSymbolW(o.PublicName, unused);
                    }
                }
                const std::string unit = mf->FindSegment(true, o.Addr).Unit_;
                o.UnitName = Utf8ToWideStr(unit);
                o.Line = std::max(mf->FindLine(o.Addr), 0);
                // The distance from the function's first line, in the same file;
                // a split-off part of a function has none.
                if (in.relativeLines && o.Line > 0 && o.PublicAddr != 0 && !IsSplitOffPart(o.PublicName)) {
                    const TMfSegment start = mf->FindSegment(true, o.PublicAddr);
                    const int line = start.IsValid && start.Unit_ == unit ? mf->FindLine(o.PublicAddr) : 0;
                    if (line > 0 && line <= o.Line) {
                        o.PublicLine = o.Line;
                        o.Line -= line;
                    }
                }
                if (!o.UnitName.empty() && !m.path.empty())
                    AddInlinedOwnSource(s, item.Module, in.relativeLines, o);
                if (in.minDebugInfos && !mf->MinDebugInfo().empty()) {
                    // Each module's debug identity is collected once as "name|id", compared
                    // without regard to case.
                    const WideString id = m.name + u"|" + Utf8ToWideStr(mf->MinDebugInfo());
                    bool present = false;
                    for (const auto& t : *in.minDebugInfos)
                        present = present || EqualsNoCaseW(t, id);
                    if (!present)
                        in.minDebugInfos->push_back(id);
                }
            }
        }
        if (first && output)
            output->firstAddr = o.Addr;
        first = false;
        // The routines that end the program, and what they called, are no part
        // of the program's own calls.
        if (vyrTermination && (o.PublicName == u"abort" || o.PublicName == u"std.terminate()")) {
            // Happens at most once: this item and every newer item, which were already filled
            // because their index is higher, are marked Invalid and drop out of the text.
            vyrTermination = false;
            for (std::size_t j = std::size_t(i); j < s.items.size(); ++j)
                s.items[j].Invalid = true;
        }
    }
}

} // namespace trace

void SetTraceStepFault(const char* stepName) { InjectedFault() = stepName ? stepName : ""; }

WideString FormatStackLine(TAddress address, bool relativeAddrs, bool relativeLines)
{
    WideString s = Hex(address, 8);
    TDebugInfo info;
    bool ok = false;
    try {
        // A throwing lookup is logged and handled like an address without debug information.
        ok = DebugInfoOfAddress(address, 0, info);
    } catch (const std::exception& e) {
        qWarning("Krellix: debug information of an address failed: %s", e.what());
    }
    if (!ok)
        return s + (relativeAddrs ? u" +0" : u"") + u" ???";
    // Offset from the function start in unpadded hex: 0x401234 in a function at 0x401200 gives
    // "+34".
    if (relativeAddrs)
        s += u" +" + Hex(address - info.PublicAddress, 0);
    s += u" " + Utf8ToWideStr(WithoutFolder(info.ModuleName)) + u" " +
        Utf8ToWideStr(info.UnitName) + u" ";
    if (info.Line > 0)
        s += Dec(info.Line) + u" ";
    if (relativeLines && info.Line > 0 && !IsSplitOffPart(Utf8ToWideStr(info.PublicName))) {
        // The function's first line comes from a hook that may be unset; without it, no distance
        // is written.
        const int functionLine = DisassemblyHooks().Line ? DisassemblyHooks().Line(info.PublicAddress) : 0;
        if (functionLine > 0 && functionLine <= info.Line) // else no sound distance: left out
            s += u"+" + Dec(info.Line - functionLine) + u" ";
    }
    // The function is named as in the call stack ("::" as ".").
    WideString name = Utf8ToWideStr(info.PublicName), unused;
    ReadableSymbolW(name, unused);
    return s + name;
}

WideString StackInternalErrorText(const WideString& stepName, bool relativeAddrs,
                                  bool relativeLines)
{
    WideString text = u">> internal error in " + stepName;
    try {
        // Must run inside a catch block: the exception being handled is looked up in the throw
        // records to find where it was thrown.
        TThrowRecord record;
        if (std::current_exception() &&
            FindThrowRecord(ExceptObjectAddress(std::current_exception()), record))
            text += u":" + WideString(CrLf) +
                FormatStackLine(record.address, relativeAddrs, relativeLines);
    } catch (const std::exception& e) {
        qWarning("Krellix: the location of a tracer fault is unknown: %s", e.what());
    }
    return text;
}

WideString TraceStack(const std::vector<TAddress>& frames, TStackModules& modules,
                      const TTraceInput& input, TTraceOutput* output)
{
    std::lock_guard guard(TraceLock());
    // Both results are reset first, so nothing from an earlier trace survives an abort or a
    // failure.
    if (input.callstack)
        input.callstack->clear();
    if (output)
        *output = TTraceOutput{};
    trace::TTraceState s;
    s.modules = &modules;
    s.input = &input;
    WideString result;
    const char* step = "";
    // progress: the position reached when the step is done, 0 for none.
    const auto run = [&](const char* name, const std::function<void()>& body, int progress = 0) {
        // Each step checks the abort flag before it starts, records its name for the error text,
        // and throws first when it is the injected fault. A false return stops the && chain, and
        // TraceStack then returns empty text.
        if (s.Aborted())
            return false;
        step = name;
        if (InjectedFault() == name)
            throw std::runtime_error(std::string("injected fault in ") + name);
        body();
        if (progress > 0 && input.progress && !s.Aborted())
            input.progress(progress);
        return true;
    };
    try {
        // The progress marks 25, 650 and 1000 are out of 1000; steps without a mark report nothing
        // themselves.
        const bool done = run("CollectPossibleStackItems",
                              [&] { trace::CollectPossibleStackItems(s, frames); }, 25) &&
            run("RemoveRecursiveStackAreas", [&] { trace::RemoveRepeatedAreas(s, true); }) &&
            run("InDeepChecks", [&] { trace::InDeepChecks(s); }, 650) &&
            run("RealizeOptimalLinkChains", [&] { trace::RealizeOptimalLinkChains(s); }, 1000) &&
            run("RemoveRecursiveAreas", [&] { trace::RemoveRepeatedAreas(s, false); }) &&
            run("FillFinalOutput", [&] { trace::FillFinalOutput(s, output); }) &&
            run("ComposeResult", [&] { result = trace::ComposeResult(s, output); });
        if (!done)
            return {};
    } catch (const std::exception& e) {
        // A failing step yields an internal-error text instead of a trace; for the exception
        // thread, the exception location is appended on its own line.
        qWarning("Krellix: the stack trace failed in %s: %s", step, e.what());
        result = StackInternalErrorText(Utf8ToWideStr(step), input.relativeAddrs,
                                        input.relativeLines);
        if (input.exceptThread)
            result += WideString(CrLf) + u">> original exception location: " + CrLf +
                FormatStackLine(input.exceptAddr, input.relativeAddrs, input.relativeLines);
    }
    return result;
}

std::vector<std::uintptr_t> CurrentThreadFrames(int skip)
{
    TStackSnapshot stack;
    SnapshotStack(stack, skip + 1);
    return std::move(stack.items);
}

TCallStackText TraceCallStack(const TCallStackRequest& request)
{
    TTraceInput in;
    in.exceptAddr = request.exceptAddr;
    in.exceptThread = request.exceptThread;
    in.creatorAddr = request.creatorAddr;
    in.relativeAddrs = request.relativeAddrs;
    in.relativeLines = request.relativeLines;
    in.hideUglyItems = request.hideUglyItems;
    in.vyrTermination = request.vyrTermination;
    in.abortFlag = request.abort;
    in.progress = request.progress;
    in.minDebugInfos = request.minDebugInfos;
    TStackTrace items;
    in.callstack = &items;
    TTraceOutput out;
    const std::vector<TAddress> frames(request.frames.begin(), request.frames.end());
    TCallStackText t;
    // A process id of 0, or this process's own id, means local modules; any other id reads the
    // modules of that process.
    if (request.processId == 0 || request.processId == int(getpid())) {
        TOwnProcessModules modules;
        t.text = TraceStack(frames, modules, in, &out);
    } else {
        TRemoteProcessModules modules(request.processId);
        t.text = TraceStack(frames, modules, in, &out);
    }
    std::size_t at = 0;
    // Splits at CRLF: empty text gives no lines, "a\r\nb" gives "a" and "b", and text ending in
    // CRLF gives a final empty line because at then equals the size.
    while (!t.text.empty() && at <= t.text.size()) {
        const auto end = t.text.find(u"\r\n", at);
        t.lines.push_back(t.text.substr(at, end == WideString::npos ? WideString::npos : end - at));
        if (end == WideString::npos)
            break;
        at = end + 2;
    }
    t.topCrc = out.topCrc;
    t.chainCrc = out.chainCrc;
    t.firstAddr = out.firstAddr;
    t.functionEntry = out.firstFuncEntry;
    t.functionAddr = out.firstFuncAddr;
    t.hasLines = out.hasLines;
    t.items = std::move(items);
    return t;
}

WideString ExceptionCallStack(const TKXExceptionFacts& facts, TThreadId thread,
                              TTraceInput input, TTraceOutput* output)
{
    const TStackSnapshot* stack = nullptr;
    // The raising thread uses the facts' own stack and address. Another thread's stack is found in
    // threadStacks, where the last match wins, and its first frame serves as the exception
    // address, or 0 when it has none.
    if (thread == facts.threadId) {
        stack = &facts.stack;
        input.exceptAddr = facts.address;
        input.exceptThread = true;
    } else {
        for (const auto& [id, s] : facts.threadStacks)
            if (id == thread)
                stack = &s;
        input.exceptThread = false;
        input.exceptAddr = stack && !stack->items.empty() ? stack->items[0] : 0;
    }
    std::vector<TAddress> frames;
    if (stack)
        frames.assign(stack->items.begin(), stack->items.end());
    const bool own = facts.processId == 0 || facts.processId == int(getpid());
    // The creator's call site is looked up only for threads of this process other than the main
    // thread, and only when the caller supplied none.
    if (own && input.creatorAddr == 0 && thread != MainThreadId()) {
        std::uintptr_t creator = 0;
        DescribeThread(thread, true, &creator);
        input.creatorAddr = creator;
    }
    if (own) {
        TOwnProcessModules modules;
        return TraceStack(frames, modules, input, output);
    }
    TRemoteProcessModules modules(facts.processId);
    return TraceStack(frames, modules, input, output);
}

} // namespace krl
