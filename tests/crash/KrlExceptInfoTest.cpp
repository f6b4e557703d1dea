/*
 * Tests the helpers that turn an exception object or a signal into report text. It covers sentence
 * endings, message cleaning, the fallbacks for class name and message, messages changed after
 * construction, base-class matching by name, placeholder expansion in reports, and the texts and
 * class names made from signals. Most tests run a table of cases through one helper and compare
 * UTF-8 forms, so a failure prints readable text.
 */
#include "crash/KrlCrashHelper.h"
#include "crash/KrlException.h"
#include "crash/KrlExceptInfo.h"
#include "crash/KrlTools.h"

#include <gtest/gtest.h>

#include <csignal>
#include <exception>
#include <regex>
#include <stdexcept>
#include <typeinfo>
#include <vector>

namespace krltest {
// Thrown class type that does not derive from std::exception: its demangled name stands in for the
// message as well as the class.
struct PlainRecord {
    int value = 0;
};
// Inherits the constructors of krl::EAbort, so its class chain holds EAbort, krl::KrlException
// and, through std::exception, the alias Exception.
class ProgramAbort : public krl::EAbort {
public:
    using krl::EAbort::EAbort;
};
// An exception of the program that gives no text at all.
struct SilentError : std::exception {
    // A null what() must make ExceptObjectMessage fall back to "Unknown" rather than read the
    // pointer.
    const char* what() const noexcept override { return nullptr; }
};
} // namespace krltest

namespace {

using krl::WideString;

// UTF-8 form for gtest output and for comparing with narrow literals, including the non-ASCII
// messages below.
std::string U8(const WideString& text) { return krl::WideStrToUtf8(text); }

TEST(ExceptInfo, EndSentenceLeavesOneFullStop)
{
    // A trailing run of '.' and '!' collapses to one full stop ("Stop.!.!" becomes "Stop."). A '?'
    // is kept and still gets a '.' after it. An empty text becomes just ".".
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"Access denied!", u"Access denied."},
        {u"Done...", u"Done."},
        {u"Stop.!.!", u"Stop."},
        {u"No end", u"No end."},
        {u"", u"."},
        {u"Why?", u"Why?."},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(krl::EndSentence(in), out) << U8(in);
}

TEST(ExceptInfo, MessageIsCleanedOfControlCharacters)
{
    // Whitespace and control characters are stripped only at both ends: the tab and BEL go, as do
    // the trailing \x01 and space in the next case, while an inner CR LF stays.
    EXPECT_EQ(krl::CleanExceptMessage(u"\tDisk full\a"), u"Disk full");
    EXPECT_EQ(krl::CleanExceptMessage(u"  line one\r\nline two\x01 "), u"line one\r\nline two");
    // ExceptObjectMessage applies the same cleaning to the text of what().
    EXPECT_EQ(krl::ExceptObjectMessage(std::make_exception_ptr(std::runtime_error("\tDisk full\a"))),
              u"Disk full");
}

TEST(ExceptInfo, ClassNameAndMessageFallBacks)
{
    struct TCase {
        std::exception_ptr object;
        const char* className;
        const char* message;
    };
    // A wrapper of the standard library around a nested exception bears the name
    // of the class the program threw.
    const auto nested = [] {
        try {
            try {
                throw std::runtime_error("inner");
            } catch (...) {
                std::throw_with_nested(krl::KrlException(u"outer"));
            }
        } catch (...) {
            return std::current_exception();
        }
        return std::exception_ptr();
    };
    // Null pointers and thrown non-class values such as 42 give "Unknown" for both fields. An
    // empty or null what() keeps the real class name but gives the message "Unknown".
    const TCase cases[] = {
        {nullptr, "Unknown", "Unknown"},
        {nested(), "krl::KrlException", "outer"},
        {std::make_exception_ptr(42), "Unknown", "Unknown"},
        {std::make_exception_ptr(krltest::PlainRecord{}), "krltest::PlainRecord",
         "krltest::PlainRecord"},
        {std::make_exception_ptr(std::runtime_error("")), "std::runtime_error", "Unknown"},
        {std::make_exception_ptr(krltest::SilentError()), "krltest::SilentError", "Unknown"},
        {std::make_exception_ptr(std::out_of_range("index 7")), "std::out_of_range", "index 7"},
        {std::make_exception_ptr(krl::KrlException(u"Größe \u20ac")), "krl::KrlException",
         "Größe \u20ac"},
    };
    for (const auto& c : cases) {
        // Both sides are compared as UTF-8, so the euro sign and umlauts in the last case must
        // survive the wide-to-UTF-8 conversion.
        EXPECT_EQ(U8(krl::ExceptClassName(c.object)), c.className);
        EXPECT_EQ(U8(krl::ExceptObjectMessage(c.object)), c.message);
    }
}

// A message changed after construction is the one what() gives, in the copy
// that a throw makes as well, and the one the report reads.
TEST(ExceptInfo, ChangedMessageIsWhatTheExceptionSays)
{
    // Each case changes Message on a fresh ProgramAbort made with "first"; the "added to" case
    // relies on that start text.
    const struct {
        const char* name;
        void (*change)(krl::KrlException&);
        const char* message;
    } cases[] = {
        {"set", [](krl::KrlException& e) { e.Message = u"Gr\u00f6\u00dfe \u20ac"; }, "Größe \u20ac"},
        {"added to", [](krl::KrlException& e) { e.Message += u", then more"; }, "first, then more"},
        {"emptied", [](krl::KrlException& e) { e.Message = WideString(); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        krltest::ProgramAbort e(u"first");
        c.change(e);
        EXPECT_EQ(U8(e.Message), c.message);
        EXPECT_STREQ(e.what(), c.message);
        // make_exception_ptr throws a copy of e, so the rethrown object checks that the copy
        // carries the changed text too.
        const std::exception_ptr thrown = std::make_exception_ptr(e);
        try {
            std::rethrow_exception(thrown);
        } catch (const std::exception& copy) {
            EXPECT_STREQ(copy.what(), c.message);
        }
        // An emptied message still gives "" from what(), but the report reads "Unknown" in its
        // place.
        EXPECT_EQ(U8(krl::ExceptObjectMessage(thrown)), *c.message ? c.message : "Unknown");
    }
}

// Names match both unqualified ("EAbort", "logic_error") and qualified ("krl::KrlException")
// forms. "Exception" matches any std::exception descendant, and a null pointer matches nothing.
TEST(ExceptInfo, ClassNamesAreComparedWithTheirBases)
{
    const auto abort = std::make_exception_ptr(krltest::ProgramAbort(u"x"));
    EXPECT_TRUE(krl::InheritsFromName(abort, "EAbort"));
    EXPECT_TRUE(krl::InheritsFromName(abort, "krl::KrlException"));
    EXPECT_TRUE(krl::InheritsFromName(abort, "Exception"));
    EXPECT_FALSE(krl::InheritsFromName(abort, "EExternal"));
    const auto logic = std::make_exception_ptr(std::invalid_argument("y"));
    EXPECT_TRUE(krl::InheritsFromName(logic, "Exception"));
    EXPECT_TRUE(krl::InheritsFromName(logic, "logic_error"));
    EXPECT_FALSE(krl::InheritsFromName(logic, "EAbort"));
    EXPECT_FALSE(krl::InheritsFromName(std::make_exception_ptr(krltest::PlainRecord{}), "Exception"));
    EXPECT_FALSE(krl::InheritsFromName(nullptr, "Exception"));
}

TEST(ExceptInfo, PlaceholdersAreExpandedInTheirOrder)
{
    // Expected value of %APPNAME%: the file-name part of the module path for the same module
    // argument 0 that ExpandReportVariables gets.
    const WideString app = krl::FileNameOfPath(krl::GetModuleFilePath(0));
    struct TCase {
        WideString text, exceptClass, exceptMsg, bugReport, details, expected;
    };
    // An empty message expands to "Unknown", and names are matched regardless of case
    // ("%exceptclass%"). A '%' that starts no known placeholder ("100% sure") is left untouched.
    const TCase cases[] = {
        {u"%APPNAME% runs", u"", u"x", u"", u"", app + u" runs"},
        {u"[%exceptMsg%]", u"", u"", u"", u"", u"[Unknown]"},
        // %LF% comes after the message, so a message's own %LF% breaks the line.
        {u"%exceptMsg%", u"", u"a%LF%b", u"", u"", u"a\r\nb"},
        // The class comes before the message: a class text naming the message is expanded,
        {u"%exceptClass%", u"%exceptMsg%", u"m", u"", u"", u"m"},
        // but the bug report comes after it and keeps a message placeholder as it is.
        {u"%bugReport%", u"", u"m", u"see %exceptMsg%", u"", u"see %exceptMsg%"},
        {u"%errorDetails%%exceptclass%", u"C", u"m", u"", u"d", u"dC"},
        {u"100% sure", u"C", u"m", u"", u"", u"100% sure"},
    };
    for (const auto& c : cases) {
        WideString text = c.text;
        krl::ExpandReportVariables(0, text, c.exceptClass, c.exceptMsg, c.bugReport, c.details);
        EXPECT_EQ(text, c.expected) << U8(c.text);
    }
}

TEST(ExceptInfo, DateAndTimePlaceholdersAgree)
{
    WideString text = u"%date%|%time%|%datetime%";
    krl::ExpandReportVariables(0, text, u"", u"", u"", u"");
    const std::string s = U8(text);
    std::smatch m;
    // Date as YYYY-MM-DD and time as HH:MM:SS plus ", N ms"; the third group is whatever
    // %datetime% produced.
    ASSERT_TRUE(std::regex_match(
        s, m, std::regex(R"((\d{4}-\d{2}-\d{2})\|(\d{2}:\d{2}:\d{2}, \d{1,3}ms)\|(.*))")))
        << s;
    // The test requires %datetime% to equal the %date% and %time% texts joined by ", ".
    EXPECT_EQ(m[3].str(), m[1].str() + ", " + m[2].str());
}

TEST(SignalText, FaultsBecomeTheTextsOfTheirExceptions)
{
    // Lines in the format of /proc/<pid>/maps: address range, permissions, offset, device, inode
    // and path. Only the first and last mappings are executable; the third has no path and the
    // second has no permissions.
    const std::string maps =
        "555555554000-555555556000 r-xp 00000000 08:01 42 /opt/calidrex/bin/calidrex\n"
        "555555556000-555555557000 ---p 00000000 08:01 42 /opt/calidrex/bin/calidrex\n"
        "7ffff7a00000-7ffff7a10000 rw-p 00000000 00:00 0 \n"
        "7ffff7dd0000-7ffff7df0000 r-xp 00000000 08:01 77 /usr/lib/x86_64-linux-gnu/libQt6Core.so.6.4.2\n";
    struct TCase {
        int signal;
        int code;
        std::uintptr_t address, fault;
        bool write;
        std::uintptr_t sp;
        const char16_t* text;
        krl::TSignalSender sender = {};
    };
    // Senders as pid, user id, process name and a flag marking the program itself, matching the
    // fields the expected texts print.
    const krl::TSignalSender shell{4321, 1000, u"bash", false}, unnamed{77, 0, u"", false};
    const krl::TSignalSender itself{999, 1000, u"", true};
    // A fault address inside an executable mapping names the last path component as the module.
    // Addresses print as lowercase hex after '$' without padding. Outside any mapping, or inside
    // the anonymous or non-executable one, the text is plain "Access Violation". A fault 8 bytes
    // below the stack pointer is read as a stack overflow.
    const TCase cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0x555555554a10, 0x10, false, 0x7ffc0000,
         u"Access violation at address $555555554a10 in module 'calidrex'. Read of address $10"},
        {SIGSEGV, SEGV_ACCERR, 0x7ffff7dd0100, 0xdeadbeef0, true, 0x7ffc0000,
         u"Access violation at address $7ffff7dd0100 in module 'libQt6Core.so.6.4.2'. Write of address $deadbeef0"},
        {SIGBUS, BUS_ADRERR, 0x555555554a10, 0x20, false, 0x7ffc0000,
         u"Access violation at address $555555554a10 in module 'calidrex'. Read of address $20"},
        {SIGSEGV, SEGV_MAPERR, 0x1234, 0x1234, false, 0x7ffc0000, u"Access Violation"},
        {SIGSEGV, SEGV_ACCERR, 0x7ffff7a00100, 0x0, false, 0x7ffc0000, u"Access Violation"},
        {SIGSEGV, SEGV_ACCERR, 0x555555556010, 0x0, false, 0x7ffc0000, u"Access Violation"},
        {SIGSEGV, SEGV_MAPERR, 0x555555554a10, 0x7ffbfff8, true, 0x7ffc0000, u"Stack overflow"},
        {SIGFPE, FPE_INTDIV, 0x555555554a10, 0, false, 0, u"Division by zero"},
        {SIGFPE, FPE_INTOVF, 0x555555554a10, 0, false, 0, u"Integer overflow"},
        {SIGFPE, FPE_FLTDIV, 0x555555554a10, 0, false, 0, u"Floating point division by zero"},
        {SIGFPE, FPE_FLTOVF, 0x555555554a10, 0, false, 0, u"Floating point overflow"},
        {SIGFPE, FPE_FLTUND, 0x555555554a10, 0, false, 0, u"Floating point underflow"},
        {SIGFPE, FPE_FLTINV, 0x555555554a10, 0, false, 0, u"Invalid floating point operation"},
        {SIGILL, ILL_PRVOPC, 0x555555554a10, 0, false, 0, u"Privileged instruction"},
        {SIGILL, ILL_ILLOPN, 0x555555554a10, 0, false, 0, u"External exception C000001D"},
        {SIGABRT, SI_TKILL, 0x7ffff7dd0100, 0, false, 0, u"Abnormal program termination", itself},
        {SIGTRAP, TRAP_BRKPT, 0x555555554a10, 0, false, 0, u"External exception 80000003"},
        // Sent signals are no faults: the sender instead of an address (whatever
        // the fault address and the stack pointer hold).
        {SIGSEGV, SI_USER, 0x555555554a10, 0x5d8a, false, 0x7ffc0000,
         u"Signal SIGSEGV sent by process 4321 (bash) of user 1000", shell},
        {SIGSEGV, SI_QUEUE, 0x555555554a10, 0x7ffbfff8, false, 0x7ffc0000,
         u"Signal SIGSEGV sent by process 77 of user 0", unnamed},
        {SIGBUS, SI_TKILL, 0x555555554a10, 0, false, 0, u"Signal SIGBUS sent by process 77 of user 0", unnamed},
        {SIGABRT, SI_USER, 0x7ffff7dd0100, 0, false, 0, u"Signal SIGABRT sent by process 4321 (bash) of user 1000",
         shell},
        {SIGSEGV, SI_TKILL, 0x555555554a10, 0, false, 0, u"Signal SIGSEGV raised by the program itself", itself},
        {SIGFPE, SI_USER, 0x555555554a10, 0, false, 0, u"Signal SIGFPE sent by process 77 of user 0", unnamed},
    };
    // SI_USER, SI_QUEUE and SI_TKILL codes give the sender's text instead of a fault text. The
    // process name appears in parentheses only when non-empty. SIGABRT from the program itself
    // stays "Abnormal program termination", while other self-raised signals say "raised by the
    // program itself".
    for (const auto& c : cases)
        EXPECT_EQ(U8(krl::SignalExceptionText(c.signal, c.code, c.address, c.fault, c.write, c.sp,
                                              maps, c.sender)),
                  U8(c.text));
    // A sent signal is an external exception; abort's own SIGABRT stays the
    // program's termination.
    EXPECT_EQ(U8(krl::SignalClassName(SIGSEGV, SI_USER, shell)), "EExternalException");
    // With a fault code the sender is ignored and the class follows the signal.
    EXPECT_EQ(U8(krl::SignalClassName(SIGSEGV, SEGV_MAPERR, shell)), "EAccessViolation");
    EXPECT_EQ(U8(krl::SignalClassName(SIGABRT, SI_TKILL, itself)), "VyrTermination");
    EXPECT_EQ(U8(krl::SignalClassName(SIGABRT, SI_USER, shell)), "EExternalException");
}

} // namespace

namespace {

// Local hierarchy EWallFile → EWallBase → std::runtime_error → std::exception, used to check that
// every ancestor appears in the name list.
struct EWallBase : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct EWallFile final : EWallBase {
    using EWallBase::EWallBase;
};

} // namespace

TEST(KrlExceptInfo, ClassNamesIncludeEveryAncestor)
{
    using namespace krl;
    // BaseClassNames works from type information alone; no object of the type is thrown here.
    const std::vector<WideString> bases = BaseClassNames(typeid(EWallFile));
    struct Case {
        const char16_t* name;
        bool included;
    } cases[] = {{u"EWallFile", true},     {u"EWallBase", true}, {u"runtime_error", true}, {u"std::exception", true},
                 {u"Exception", true},     {u"logic_error", false}, {u"", false}};
    // Expected to match: the own name, the direct base, runtime_error without its namespace,
    // std::exception with it, and the alias Exception. An unrelated standard class and an empty
    // name are expected not to match.
    for (const Case& c : cases)
        EXPECT_EQ(ClassNamesInclude(Utf8ToWideStr(DemangledClassName(typeid(EWallFile))), bases, c.name), c.included)
            << WideStrToUtf8(c.name);
}
