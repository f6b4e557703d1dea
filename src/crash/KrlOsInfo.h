#pragma once
// The running system for the bug-report header, and file versions.

#include "crash/KrlStrings.h"

#include <cstdint>
#include <string_view>

namespace krl {

// Windows versions; on this system Enum stays osNone.
enum TOsEnum : std::uint8_t {
    osNone, osWin95, osWin95osr2, osWin98, osWin98se, osWinME, osWin9xNew, osWinNtOld, osWinNt4,
    osWin2k, osWinXP, osWin2003, osWinVista, osWin2008, osWin7, osWin2008r2, osWin8, osWin2012,
    osWin81, osWin2012r2, osWin10, osWin2016, osWin2019, osWin11, osWinNtNew
};

struct TOS {
    std::uint32_t major = 0; // kernel release numbers
    std::uint32_t minor = 0;
    std::uint32_t build = 0;
    AnsiString spStr;
    bool win9x = false;
    TOsEnum win9xEnum = osNone;
    bool winNt = false;
    TOsEnum winNtEnum = osNone;
    TOsEnum Enum = osNone;
    bool x64 = false;
    std::uint32_t spNo = 0;
    AnsiString description; // distribution name, kernel and machine
};

// Computed once: PRETTY_NAME of /etc/os-release and uname.
TOS GetOsInfo();
// The same from given texts (os-release content and uname fields).
TOS MakeOsInfo(std::string_view osRelease, std::string_view sysName, std::string_view release,
               std::string_view machine);
// The value of one key of an os-release text, quotes and escapes removed.
AnsiString OsReleaseValue(std::string_view osRelease, std::string_view key);

// Four 16-bit numbers joined by ".".
WideString FileVersionToText(std::uint32_t mostSignificant, std::uint32_t leastSignificant);
// The version a shared library carries in its real file name ("libz.so.1.2.13"
// gives "1.2.13"); empty for other files.
WideString GetFileVersionText(const WideString& fileName);

} // namespace krl
