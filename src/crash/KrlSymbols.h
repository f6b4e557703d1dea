#pragma once
// Readable forms of symbol names: the library's unmangler for "@Unit@Class@Routine$args"
// names, and C++ names through the C++ runtime's demangler.

#include "crash/KrlStrings.h"

namespace krl {

// "@Unit@TClass@Routine$qqrv" becomes "TClass.Routine" with unitName "Unit";
// false (name kept apart from "::" becoming ".") without a leading "@".
bool ReadableSymbolA(AnsiString& name, AnsiString& unitName);
bool ReadableSymbolW(WideString& name, WideString& unitName);

// A C++ name from its mangled form; the name itself when it is not one.
AnsiString DemangleSymbol(const AnsiString& name);

} // namespace krl
