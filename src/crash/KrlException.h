#pragma once
// The library's own root exception class and its descendants. An inner
// exception is carried the standard way (std::nested_exception), so any
// exception can wrap another one.

#include "crash/KrlStrings.h"

#include <exception>
#include <string>
#include <utility>

namespace krl {

// The exception's text, kept together with its UTF-8 form: what() always
// gives the text as it is now.
class TExceptionMessage {
public:
    TExceptionMessage() = default;
    TExceptionMessage(WideString text) : fText(std::move(text)), fUtf8(WideStrToUtf8(fText)) {}
    TExceptionMessage& operator=(WideString text)
    {
        std::string utf8 = WideStrToUtf8(text);
        fText = std::move(text);
        fUtf8 = std::move(utf8);
        return *this;
    }
    TExceptionMessage& operator+=(const WideString& more) { return *this = fText + more; }
    operator const WideString&() const noexcept { return fText; }
    const WideString& Text() const noexcept { return fText; }
    const char* Utf8() const noexcept { return fUtf8.c_str(); }
    friend bool operator==(const TExceptionMessage& a, const WideString& b) { return a.fText == b; }

private:
    WideString fText;
    std::string fUtf8;
};

class KrlException : public std::exception {
public:
    explicit KrlException(WideString message);
    ~KrlException() override;
    KrlException(const KrlException&) = default;
    KrlException& operator=(const KrlException&) = default;

    const char* what() const noexcept override { return Message.Utf8(); }

    TExceptionMessage Message;
    int HelpContext = 0;
    void* StackInfo = nullptr; // owned by the hooks that attach it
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
