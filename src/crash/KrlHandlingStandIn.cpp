// The handling sequence until the bug report takes over: a short note on
// standard error, then continue when allowed, else close.

#include "crash/KrlHandlingTypes.h"

#include <cstdio>
#include <mutex>

namespace krl {

namespace {

std::mutex SequenceLock;
THandlingSequence& Sequence()
{
    static THandlingSequence sequence;
    return sequence;
}

TEndAction DefaultSequence(TKXExceptionFacts& facts)
{
    std::fprintf(stderr, "Krellix: %s: %s (thread $%x, address $%llx)\n",
                 WideStrToUtf8(facts.className).c_str(), WideStrToUtf8(facts.message).c_str(),
                 unsigned(facts.threadId), static_cast<unsigned long long>(facts.address));
    return facts.continueAllowed ? TEndAction::eaContinue : TEndAction::eaClose;
}

} // namespace

void SetHandlingSequence(THandlingSequence sequence)
{
    std::lock_guard lock(SequenceLock);
    Sequence() = std::move(sequence);
}

TEndAction RunHandlingSequence(TKXExceptionFacts& facts)
{
    THandlingSequence sequence;
    {
        std::lock_guard lock(SequenceLock);
        sequence = Sequence();
    }
    return sequence ? sequence(facts) : DefaultSequence(facts);
}

} // namespace krl
