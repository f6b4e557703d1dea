#pragma once
// The library's own root exception class and its descendants. An inner
// exception is carried the standard way (std::nested_exception), so any
// exception can wrap another one.

#include "crash/KrlStrings.h"

#include <exception>
#include <string>

namespace krl {

class KrlException : public std::exception {
public:
    explicit KrlException(WideString message);
    ~KrlException() override;
    KrlException(const KrlException&) = default;
    KrlException& operator=(const KrlException&) = default;

    const char* what() const noexcept override { return fWhat.c_str(); }

    WideString Message;
    int HelpContext = 0;
    void* StackInfo = nullptr; // owned by the hooks that attach it

private:
    std::string fWhat; // UTF-8 form of Message at construction
};

// Called with every KrlException being destroyed; null by default.
using TExceptionDestroyProc = void (*)(KrlException*);
extern TExceptionDestroyProc ExceptionDestroyProc;

// An exception the program raises to end an operation silently: never reported.
class EAbort : public KrlException {
public:
    using KrlException::KrlException;
};

// Faults of the operating system that no other class fits.
class EExternal : public KrlException {
public:
    using KrlException::KrlException;
};
class EExternalException : public EExternal {
public:
    using EExternal::EExternal;
};

// The program ended abnormally (terminate without an exception, abort).
class VyrTermination : public KrlException {
public:
    using KrlException::KrlException;
};

} // namespace krl
