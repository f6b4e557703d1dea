#include "crash/KrlInlineSource.h"
#include "crash/KrlSymbols.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace krl;

TEST(ReadableSymbol, Cases)
{
    const struct {
        const char* in;
        bool ok;
        const char* name;
        const char* unit;
    } cases[] = {
        {"@Unit@TClass@Method$qqrv", true, "TClass.Method", "Unit"},
        {"@Unit@Proc$qqrv", true, "Proc", "Unit"},
        {"@Routine$qqrv", true, "Routine", ""},
        // A constructor or destructor is named by its class.
        {"@Unit@TClass@$bctr$qqrv", true, "TClass.Create", "Unit"},
        {"@Unit@TClass@$bdtr$qqrv", true, "TClass.Destroy", "Unit"},
        // Without a leading "@" only "::" changes.
        {"Name::Space::Proc", false, "Name.Space.Proc", ""},
        {"plain", false, "plain", ""},
        {"", false, "", ""},
        // Blanks before the argument code go; a name left ending in "." gets "?".
        {"@Unit@TClass@Method  $qqrv", true, "TClass.Method", "Unit"},
        {"@Unit@TClass@ $qqrv", true, "TClass.?", "Unit"},
        // A "%...%@" name keeps the part after its last "%@".
        {"@%TList__1$p7TObject%@Add$qqrx", true, "TList__1.Add$qqrx", ""},
        // Only the unit part and no routine: the unit is not split off.
        {"@U@$qqrv", true, "U.Create", ""},
    };
    for (const auto& c : cases) {
        AnsiString name = c.in;
        AnsiString unit = "stale";
        EXPECT_EQ(ReadableSymbolA(name, unit), c.ok) << c.in;
        EXPECT_EQ(name, c.name) << c.in;
        EXPECT_EQ(unit, c.unit) << c.in;
        WideString wide = AnsiToWide(c.in);
        WideString wideUnit;
        EXPECT_EQ(ReadableSymbolW(wide, wideUnit), c.ok) << c.in;
        EXPECT_EQ(WideToAnsi(wide), c.name) << c.in;
        EXPECT_EQ(WideToAnsi(wideUnit), c.unit) << c.in;
    }
}

TEST(ReadableSymbol, CppNamesThroughTheRuntime)
{
    EXPECT_EQ(DemangleSymbol("_ZN3krl4TestEv"), "krl::Test()");
    EXPECT_EQ(DemangleSymbol("_Z3fooiPKc"), "foo(int, char const*)");
    EXPECT_EQ(DemangleSymbol("main"), "main");
}

// The program's own sources, as the call stack looks for them in code inlined
// into a library's template: its source files, and the files beside them.
TEST(InlineSource, OwnSourcesAreTheProgramsFilesNotTheLibraryHeaders)
{
    const std::vector<std::string> folders = {"/home/dev/calidrex/src/app", "/home/dev/calidrex/tests/crash"};
    const struct {
        const char* path;
        bool own;
    } cases[] = {
        {"/home/dev/calidrex/src/app/CalidrexMain.cpp", true},
        {"/home/dev/calidrex/src/app/MainWindow.h", true},
        {"/home/dev/calidrex/build/../src/app/Probe.h", true},
        {"/home/dev/calidrex/src/core/Probe.cc", true},
        {"/home/dev/calidrex/src/core/Probe.h", false},
        {"/usr/include/c++/12/bits/std_thread.h", false},
        {"/usr/bin/../lib/gcc/x86_64-linux-gnu/12/../../../../include/c++/12/bits/invoke.h", false},
        {"/usr/include/x86_64-linux-gnu/qt6/QtCore/qobjectdefs_impl.h", false},
        {"/usr/include/c++/12/bits/stl_algo.h", false},
        {"/home/dev/calidrex/src.cpp/app/Header.h", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(krl::TInlineSourceReader::IsOwnSource(c.path, folders), c.own) << c.path;
}
