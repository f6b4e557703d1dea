#include "crash/KrlException.h"

namespace krl {

TExceptionDestroyProc ExceptionDestroyProc = nullptr;

KrlException::KrlException(WideString message)
    : Message(std::move(message)), fWhat(WideStrToUtf8(Message))
{
}

KrlException::~KrlException()
{
    if (ExceptionDestroyProc)
        ExceptionDestroyProc(this);
}

} // namespace krl
