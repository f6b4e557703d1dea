/*
 * Stores the text and hands each destroyed exception to the destroy hook, when one is set.
 */
#include "crash/KrlException.h"

namespace krl {

TExceptionDestroyProc ExceptionDestroyProc = nullptr;

KrlException::KrlException(WideString message)
    : Message(std::move(message))
{
}

KrlException::~KrlException()
{
    if (ExceptionDestroyProc)
        ExceptionDestroyProc(this);
}

} // namespace krl
