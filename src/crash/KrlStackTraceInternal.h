#pragma once
// The tracer's working model: stack items, the links between callers and
// callees, and the steps that choose one chain through them.

#include "crash/KrlInlineSource.h"
#include "crash/KrlStackTrace.h"

#include <map>
#include <memory>

#include <string>

namespace krl::trace {

// Quality of a chain: reaching the target first, then every link through a
// known function, then the bonus sum. Compared as a tuple so that long chains
// never carry bonuses into the flags.
struct TQuality {
    bool valid = false;   // evaluated (a link's quality, or a chain that has one)
    bool reaches = false;
    bool known = false;
    unsigned __int128 bonus = 0;
};
bool operator<(const TQuality& a, const TQuality& b);

struct TStackLink {
    int Link = -1; // linked item, -1 for a hypothesis without a partner
    TAddress CodeAddr = 0;
    bool HasTarget = false;
    TAddress Target = 0;
    int Func = -1; // function-cache index
    TQuality Quality;
};

struct TStackLinks {
    std::vector<TStackLink> Links;
    int Best = -1;
};

enum { UpLinks = 0, DownLinks = 1 };

struct TFinalOutput {
    TAddress Addr = 0;
    WideString ModuleName, UnitName;
    int Line = 0;
    WideString PublicName;
    TAddress PublicAddr = 0;
    int PublicLine = 0;
    // The program's own code inlined here from a library's function: its
    // unit, line (distance from its first line as Line is) and function.
    WideString InlinedUnit, InlinedName;
    int InlinedLine = 0, InlinedPublicLine = 0;
};

struct TInternalStackItem {
    TAddress AfterInstr = 0;
    bool DontKill = false;
    bool TopItem = false;
    int Module = -1;
    TStackLinks Links[2];
    bool Invalid = false;
    TFinalOutput FinalOutput;
};

struct TCachedFunction {
    int module = -1;
    WideString name;
    TAddress entry = 0;
    bool approved = false;
    bool invalid = false;
};

struct TTraceState {
    TStackModules* modules = nullptr;
    const TTraceInput* input = nullptr;
    std::vector<TInternalStackItem> items;
    std::vector<TCachedFunction> functions;
    std::map<int, std::unique_ptr<TInlineSourceReader>> inlineReaders; // per module, opened when asked
    bool Aborted() const;
    // Line of addr in its module's debug information, 0 when none.
    int LineOf(int module, TAddress addr) const;
};

void AppendLink(TInternalStackItem& item, int dir, int link, int func, TAddress target,
                TAddress codeAddr, bool hasTarget);
void DiscardItem(TTraceState& s, int i);
void RemoveRepeatedAreas(TTraceState& s, bool kill);
TQuality ChainQuality(TTraceState& s, bool approvedPath, int from, int to);
void FollowBest(TTraceState& s, int from, int to);
void ChooseChain(TTraceState& s, int a, int b);
void RealizeOptimalLinkChains(TTraceState& s);

void FillFinalOutput(TTraceState& s, TTraceOutput* output);
WideString ComposeResult(TTraceState& s, TTraceOutput* output);

} // namespace krl::trace
