#pragma once
// The stack tracer: turns the frames of one thread into the call-stack text of
// a bug report, one line per call from the exception location down to the
// thread's start. Frames come from the unwinder (libgcc's at throw time, the
// crash helper's remote walk after a signal); the candidates are linked into
// caller/callee chains, repeated areas of recursion are kept once, and debug
// information names module, unit, function and line.

#include "crash/KrlCodeMemory.h"
#include "crash/KrlHandlingTypes.h"
#include "crash/KrlMapFile.h"
#include "crash/KrlStrings.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace krl {

struct TStackItem {
    TAddress Addr = 0;
    std::uint32_t relAddr = 0;
    WideString ModuleName;
    WideString UnitName;
    int Line = 0;
    int relLine = 0;
    WideString FunctionName;
};
using TStackTrace = std::vector<TStackItem>;

// One module of the traced process.
struct TStackModule {
    TAddress low = 0, high = 0; // mapped range, high exclusive
    WideString name;            // file name without folder
    std::shared_ptr<const TMapFile> mapFile; // null without debug information
    std::string path = {};      // the file, empty when unknown
    TAddress bias = 0;          // load bias: address in the process - address in the file
    // Its ELF function symbols, read when a frame without debug information asks.
    std::shared_ptr<const std::vector<TFunctionSymbol>> symbols = {};
};

// The module list of a trace: filled on demand by Locate.
class TStackModules {
public:
    virtual ~TStackModules() = default;
    // Index of the module holding addr, -1 when none.
    int ModuleOf(TAddress addr);
    const TStackModule& At(int index) const { return fList[std::size_t(index)]; }
    int Add(TStackModule module);
    // The function symbol of the module's symbol tables that covers addr, its
    // Start as an address of the process; false when none does.
    bool SymbolAt(int index, TAddress addr, TFunctionSymbol& symbol);

protected:
    virtual bool Locate(TAddress addr, TStackModule& module);

private:
    std::vector<TStackModule> fList;
};

// Modules of this process.
class TOwnProcessModules : public TStackModules {
protected:
    bool Locate(TAddress addr, TStackModule& module) override;
};

// Modules of another process, from its /proc/<pid>/maps.
class TRemoteProcessModules : public TStackModules {
public:
    explicit TRemoteProcessModules(int pid);

protected:
    bool Locate(TAddress addr, TStackModule& module) override;

private:
    int fPid;
};

struct TTraceInput {
    bool hideUglyItems = false;
    bool relativeAddrs = false;
    bool relativeLines = false;
    TStackTrace* callstack = nullptr;
    TAddress exceptAddr = 0;  // the exception's (or the thread's current) instruction
    bool exceptThread = false;
    TAddress creatorAddr = 0; // the call that created the thread; becomes the oldest line
    bool noTopItem = false;
    // An abnormal termination: the frames of the ending routines (abort,
    // std::terminate) and everything above them are left out.
    bool vyrTermination = false;
    const std::atomic<bool>* abortFlag = nullptr;
    std::function<void(int)> progress;              // 0..1000
    std::vector<WideString>* minDebugInfos = nullptr;
};

struct TTraceOutput {
    TAddress firstAddr = 0;
    TAddress firstFuncEntry = 0;
    TAddress firstFuncAddr = 0;
    std::uint32_t topCrc = 0;
    std::uint32_t chainCrc = 0;
    bool hasLines = false;
};

// frames: return addresses, innermost first; the exception address (or the
// first frame when it lies at or just after it) becomes the top line.
WideString TraceStack(const std::vector<TAddress>& frames, TStackModules& modules,
                      const TTraceInput& input, TTraceOutput* output = nullptr);

// The call stack of a thread of the exception's process: its own frames for
// the raising thread (exceptAddr and exceptThread taken from the facts), those
// of threadStacks for another; the creator's call site of a registered thread
// of this process is added.
WideString ExceptionCallStack(const TKXExceptionFacts& facts, TThreadId thread,
                              TTraceInput input, TTraceOutput* output = nullptr);

// One line for a single address of this process.
WideString FormatStackLine(TAddress address, bool relativeAddrs, bool relativeLines);
WideString StackInternalErrorText(const WideString& stepName, bool relativeAddrs,
                                  bool relativeLines);

// A part split off from its function ("f.cold"): its lines have no distance
// from a first line.
bool IsSplitOffPart(const WideString& name);

// For tests: the named step raises (empty: none).
void SetTraceStepFault(const char* stepName);

} // namespace krl
