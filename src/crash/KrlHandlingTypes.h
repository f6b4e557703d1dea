#pragma once
// What the handling of one exception knows, and the narrow interface through
// which the bug report takes it over: a handling sequence that receives the
// facts and answers how the program goes on.

#include "crash/KrlExceptState.h"
#include "crash/KrlThreads.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace krl {

// Unscoped: the report code names the values bare (etFrozen).
enum TExceptType : std::uint8_t { etNormal, etFrozen, etHidden };

enum class TExceptSource : std::uint8_t {
    esManual,
    esAntiFreezeCheck,
    esVyrAbnormalProgramTermination,
    esSysUtilsShowException,
    esApplicationShowException,
    esApplicationHandleException,
    esCGI,
    esISAPI,
    esHttpExtension,
    esIntraweb,
    esTThreadSynchronize,
    esRuntimeError,
    esInitializePackage,
    esExceptProc,
    esSystemExceptionHandler,
    esHidden,
    esThreadFrame,
    esTThreadExecute,
    esUnhandledFilter
};

// How the program goes on after the handling sequence.
enum class TEndAction : std::uint8_t { eaContinue, eaRestart, eaClose };

struct TKXExceptionFacts {
    TExceptType type = TExceptType::etNormal;
    TExceptSource source = TExceptSource::esManual;
    bool continueAllowed = true;
    int processId = 0;           // the process the exception happened in
    TThreadId threadId = 0;      // the raising thread
    std::uintptr_t address = 0;  // exception address
    std::uintptr_t stackPointer = 0;
    std::uintptr_t framePointer = 0;
    std::exception_ptr object;   // null after a fatal signal
    const void* relatedObject = nullptr;
    WideString className;
    WideString message;
    TStackSnapshot stack;        // return addresses, innermost first
    std::vector<TInnerException> inner;
    // After a fatal signal (handled in the crash helper):
    int signalNumber = 0;
    int signalCode = 0;
    std::uintptr_t faultAddress = 0;
    std::vector<TThreadId> threads;
    // Frames of the other threads, innermost first (after a fatal signal).
    std::vector<std::pair<TThreadId, TStackSnapshot>> threadStacks;
    std::vector<std::uint8_t> codeBytes; // bytes at the exception address
    std::optional<TContextRecord> context; // the registers at a fatal signal
};

using THandlingSequence = std::function<TEndAction(TKXExceptionFacts&)>;
// The bug report installs its sequence here; by default a short note goes to
// standard error and the program continues when it may, else it closes.
void SetHandlingSequence(THandlingSequence sequence);
TEndAction RunHandlingSequence(TKXExceptionFacts& facts);

} // namespace krl
