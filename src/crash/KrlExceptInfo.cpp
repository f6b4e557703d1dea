/*
 * Reads C++ exception objects through the Itanium ABI's type_info classes. It finds the class that
 * was thrown, unwrapping the wrapper made by std::throw_with_nested, and demangles its name. It
 * walks single- and multiple-inheritance bases to test a class name or list the bases, and it gets
 * a message by rethrowing the object. Name tests accept either the full qualified name or the part
 * after the last "::", and count any std::exception as "Exception". ExpandReportVariables then
 * puts the class, message, module names and versions, time stamp, machine and folder paths into
 * settings texts, case-insensitively and in a fixed order.
 */
#include "crash/KrlExceptInfo.h"

#include "crash/KrlException.h"
#include "crash/KrlOsInfo.h"
#include "crash/KrlSettings.h"
#include "crash/KrlTools.h"

#include <cxxabi.h>
#include <sys/time.h>

#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <typeinfo>

namespace krl {

namespace {

// Compares the whole qualified name or only the part after its last "::". For example,
// "app::io::TReadError" matches "TReadError" and "app::io::TReadError", but not "io::TReadError".
bool NameMatches(const AnsiString& className, const AnsiString& name)
{
    if (className == name)
        return true;
    const auto pos = className.rfind("::");
    return pos != AnsiString::npos && className.compare(pos + 2, AnsiString::npos, name) == 0;
}

// Depth-first walk up the bases. A __si_class_type_info has exactly one base and a
// __vmi_class_type_info lists several. A plain __class_type_info has no bases and ends the branch.
// Depth 64 bounds the recursion.
bool SearchBases(const std::type_info& type, const AnsiString& name, int depth)
{
    if (depth > 64)
        return false;
    if (NameMatches(DemangledClassName(type), name))
        return true;
    if (const auto* si = dynamic_cast<const abi::__si_class_type_info*>(&type))
        return SearchBases(*si->__base_type, name, depth + 1);
    if (const auto* vmi = dynamic_cast<const abi::__vmi_class_type_info*>(&type)) {
        for (unsigned i = 0; i < vmi->__base_count; ++i)
            if (SearchBases(*vmi->__base_info[i].__base_type, name, depth + 1))
                return true;
    }
    return false;
}

// Zero-padded two-digit field for the date and time parts, e.g. 7 gives "07".
WideString TwoDigits(int value) { return IntToDecPadW(value, 2, u'0'); }

// The version is looked up only when the placeholder occurs. It falls back from the settings'
// VersionVar to the file version of the module's file, and then to "?".
void ReplaceVersion(WideString& text, const WideString& placeholder, KrlModule module)
{
    if (FindTextW(placeholder, text, 1, int(text.size())) == 0)
        return;
    WideString version;
    if (const auto settings = SettingsOfModule(module))
        version = settings->VersionVar();
    if (version.empty())
        version = GetFileVersionText(GetModuleFilePath(module));
    if (version.empty())
        version = u"?";
    ReplaceAllNoCaseW(text, placeholder, version);
}

// The folder path is resolved only when the text contains the placeholder.
void ReplaceFolder(WideString& text, const WideString& placeholder, int csidl)
{
    if (FindTextW(placeholder, text, 1, int(text.size())) != 0)
        ReplaceAllNoCaseW(text, placeholder, SpecialFolderPath(csidl, false));
}

} // namespace

namespace {

// std::throw_with_nested throws a class of the standard library that derives
// from the program's exception and from std::nested_exception; the exception's
// class is the program's one.
const std::type_info* ThrownClass(const std::type_info* type)
{
    // Only a class with exactly two bases can be the wrapper: the program's class first and
    // std::nested_exception second.
    const auto* vmi = dynamic_cast<const abi::__vmi_class_type_info*>(type);
    if (!vmi || vmi->__base_count != 2)
        return type;
    const abi::__base_class_type_info* bases = vmi->__base_info; // __base_count entries
    // rfind at position 0 only tests whether the demangled name starts with "std::". A program's
    // own class that derives from std::nested_exception is therefore kept as the thrown class.
    if (*bases[1].__base_type != typeid(std::nested_exception) ||
        DemangledClassName(*type).rfind("std::", 0) != 0)
        return type;
    return bases[0].__base_type;
}

} // namespace

const std::type_info* ExceptTypeInfo(const std::exception_ptr& object)
{
    // __cxa_exception_type is the libstdc++ accessor for the held object's type_info; an empty
    // pointer gives null.
    return object ? ThrownClass(object.__cxa_exception_type()) : nullptr;
}

AnsiString DemangledClassName(const std::type_info& type)
{
    // Thrown non-class values, such as an int or a pointer, give an empty name, which callers show
    // as "Unknown".
    if (!dynamic_cast<const abi::__class_type_info*>(&type))
        return {};
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    // __cxa_demangle returns a malloc'd buffer, hence the free deleter. If demangling fails, the
    // mangled name is returned unchanged.
    return status == 0 && name ? AnsiString(name.get()) : AnsiString(type.name());
}

bool ClassInheritsFromName(const std::type_info& type, const AnsiString& name)
{
    if (!dynamic_cast<const abi::__class_type_info*>(&type))
        return false;
    // Asking for "Exception" also matches any class derived from std::exception. The inner call
    // asks for "std::exception", so it cannot recurse again.
    if (name == "Exception" && ClassInheritsFromName(type, "std::exception"))
        return true;
    return SearchBases(type, name, 0);
}

bool InheritsFromName(const std::exception_ptr& object, const AnsiString& name)
{
    const auto* type = ExceptTypeInfo(object);
    return type && ClassInheritsFromName(*type, name);
}

namespace {

// Appends each base and then that base's own bases, so for C : B with B : std::exception the list
// is "B", "std::exception". A base reached along two paths appears twice.
void CollectBases(const std::type_info& type, std::vector<WideString>& names, int depth)
{
    if (depth > 64)
        return;
    const auto add = [&](const std::type_info& base) {
        names.push_back(Utf8ToWideStr(DemangledClassName(base)));
        CollectBases(base, names, depth + 1);
    };
    if (const auto* si = dynamic_cast<const abi::__si_class_type_info*>(&type))
        add(*si->__base_type);
    else if (const auto* vmi = dynamic_cast<const abi::__vmi_class_type_info*>(&type))
        for (unsigned i = 0; i < vmi->__base_count; ++i)
            add(*vmi->__base_info[i].__base_type);
}

} // namespace

std::vector<WideString> BaseClassNames(const std::type_info& type)
{
    std::vector<WideString> names;
    if (dynamic_cast<const abi::__class_type_info*>(&type))
        CollectBases(type, names, 0);
    return names;
}

// The same rules as ClassInheritsFromName, applied to names stored in a report. An empty name
// never matches. "Exception" matches when a base is exactly "std::exception".
bool ClassNamesInclude(const WideString& className, const std::vector<WideString>& bases, const WideString& name)
{
    if (name.empty())
        return false;
    const AnsiString wanted = WideStrToUtf8(name);
    if (NameMatches(WideStrToUtf8(className), wanted))
        return true;
    for (const WideString& base : bases) {
        const AnsiString b = WideStrToUtf8(base);
        if (NameMatches(b, wanted) || (wanted == "Exception" && b == "std::exception"))
            return true;
    }
    return false;
}

WideString ExceptClassName(const std::exception_ptr& object)
{
    const auto* type = ExceptTypeInfo(object);
    const AnsiString name = type ? DemangledClassName(*type) : AnsiString();
    return name.empty() ? WideString(u"Unknown") : Utf8ToWideStr(name);
}

WideString CleanExceptMessage(const WideString& text)
{
    WideString r;
    r.reserve(text.size());
    // Drops control characters such as tab or NUL while keeping line breaks, then trims.
    for (char16_t ch : text)
        if (ch >= 32 || ch == u'\n' || ch == u'\r')
            r += ch;
    TrimInPlaceW(r);
    return r;
}

const char* WhatText(const std::exception& e) noexcept
{
    // A user override of what() may return null; an empty string keeps the UTF-8 conversion valid.
    const char* text = e.what();
    return text ? text : "";
}

WideString ExceptObjectMessage(const std::exception_ptr& object)
{
    WideString message;
    // An empty pointer is never rethrown. It falls through to "Unknown".
    if (const auto* type = ExceptTypeInfo(object)) {
        try {
            // Rethrowing reaches the object by its type. KrlException is tried first, so its
            // Message takes precedence over what().
            std::rethrow_exception(object);
        } catch (const KrlException& e) {
            message = e.Message;
        } catch (const std::exception& e) {
            message = Utf8ToWideStr(WhatText(e));
        } catch (...) {
            message = Utf8ToWideStr(DemangledClassName(*type));
        }
    }
    message = CleanExceptMessage(message);
    return message.empty() ? WideString(u"Unknown") : message;
}

WideString EndSentence(const WideString& text)
{
    std::size_t end = text.size();
    // Strips any run of trailing "." and "!" and appends one ".". For example, "Failed!!" becomes
    // "Failed.", "Done" becomes "Done.", and "" becomes ".".
    while (end > 0 && (text[end - 1] == u'.' || text[end - 1] == u'!'))
        --end;
    return text.substr(0, end) + u".";
}

// Each replacement runs over the whole text, so values inserted by earlier steps are still scanned
// by later placeholders.
void ExpandReportVariables(KrlModule module, WideString& text, const WideString& exceptClass,
                           const WideString& exceptMsg, const WideString& bugReport,
                           const WideString& errorDetails)
{
    // Module 0 is the executable.
    ReplaceAllNoCaseW(text, u"%appname%", FileNameOfPath(GetModuleFilePath(0)));
    ReplaceAllNoCaseW(text, u"%modname%", FileNameOfPath(GetModuleFilePath(module)));
    ReplaceVersion(text, u"%appversion%", 0);
    ReplaceVersion(text, u"%modversion%", module);
    ReplaceAllNoCaseW(text, u"%exceptClass%", exceptClass);
    ReplaceAllNoCaseW(text, u"%exceptMsg%", exceptMsg.empty() ? WideString(u"Unknown") : exceptMsg);
    ReplaceAllNoCaseW(text, u"%bugReport%", bugReport);
    ReplaceAllNoCaseW(text, u"%LF%", u"\r\n");

    // gettimeofday supplies microseconds for the millisecond part, and localtime_r converts
    // without shared static state.
    timeval now{};
    gettimeofday(&now, nullptr);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    // tm_year counts from 1900 and tm_mon from 0, so tm_mon 0 becomes "01".
    const WideString date = IntToDecPadW(local.tm_year + 1900, 4, u'0') + u"-" +
                            TwoDigits(local.tm_mon + 1) + u"-" + TwoDigits(local.tm_mday);
    // Milliseconds are not padded: 5123 µs gives "5ms".
    const WideString time = TwoDigits(local.tm_hour) + u":" + TwoDigits(local.tm_min) + u":" +
                            TwoDigits(local.tm_sec) + u", " +
                            IntToDecW(std::int32_t(now.tv_usec / 1000)) + u"ms";
    ReplaceAllNoCaseW(text, u"%date%", date);
    ReplaceAllNoCaseW(text, u"%time%", time);
    ReplaceAllNoCaseW(text, u"%datetime%", date + u", " + time);
    ReplaceAllNoCaseW(text, u"%computerName%", QueryComputerName());
    ReplaceAllNoCaseW(text, u"%os%", Utf8ToWideStr(GetOsInfo().description));
    ReplaceAllNoCaseW(text, u"%errorDetails%", errorDetails);
    ReplaceAllNoCaseW(text, u"%desktop%", SpecialFolderPath(CSIDL_DESKTOPDIRECTORY, false));
    ReplaceFolder(text, u"%userappdata%", CSIDL_APPDATA);
    ReplaceFolder(text, u"%commonappdata%", CSIDL_COMMON_APPDATA);
    ReplaceFolder(text, u"%localappdata%", CSIDL_LOCAL_APPDATA);
}

} // namespace krl
