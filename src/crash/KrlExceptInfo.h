#pragma once
// What the library reads of an exception object: its class name (demangled,
// with its bases for name tests), its message, and the %placeholders% of
// settings texts.

#include "crash/KrlSettingsStore.h"
#include "crash/KrlStrings.h"

#include <exception>
#include <typeinfo>
#include <vector>

namespace krl {

// The class of the thrown object (the program's own class for one that
// std::throw_with_nested wrapped); null for an empty pointer.
const std::type_info* ExceptTypeInfo(const std::exception_ptr& object);
// The demangled name of a class type; empty for a type that is no class.
AnsiString DemangledClassName(const std::type_info& type);
// True when the class or one of its bases is called `name`, with or without
// its namespaces. Every std::exception counts as an "Exception".
bool ClassInheritsFromName(const std::type_info& type, const AnsiString& name);
bool InheritsFromName(const std::exception_ptr& object, const AnsiString& name);
// The names of every class the class descends from (itself not included);
// "std::exception" among them makes it an "Exception" as well.
std::vector<WideString> BaseClassNames(const std::type_info& type);
// The same test on names kept in a report: the class or one of its bases is
// called `name`, with or without namespaces.
bool ClassNamesInclude(const WideString& className, const std::vector<WideString>& bases, const WideString& name);

// The class name, or "Unknown" when the object is missing or no class.
WideString ExceptClassName(const std::exception_ptr& object);
// what() (or the Message of the library's own class) for an exception, the class
// name for another object, cleaned; "Unknown" when nothing is left.
WideString ExceptObjectMessage(const std::exception_ptr& object);
// what() of an exception, empty for one that gives no text at all.
const char* WhatText(const std::exception& e) noexcept;
// Removes characters 0-31 except CR and LF and trims blanks.
WideString CleanExceptMessage(const WideString& text);

// Trailing "." and "!" replaced by one ".".
WideString EndSentence(const WideString& text);

// Replaces the placeholders in their fixed order (module 0: the executable).
void ExpandReportVariables(KrlModule module, WideString& text, const WideString& exceptClass,
                           const WideString& exceptMsg, const WideString& bugReport,
                           const WideString& errorDetails);

} // namespace krl
