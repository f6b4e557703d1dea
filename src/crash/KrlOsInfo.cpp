/*
 * Builds a description of the running system from the os-release text and uname, and reads version
 * numbers from shared-library file names. GetOsInfo reads both sources once, under a once flag,
 * and passes the raw texts to MakeOsInfo. MakeOsInfo splits the kernel release with LeadingNumber
 * and picks a name with OsReleaseValue. Later calls return a copy of the cached result without
 * reading files again.
 */
#include "crash/KrlOsInfo.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/utsname.h>

namespace krl {

namespace {

// Reads the decimal digits at the front of text, then drops them and at most one following dot;
// returns 0 when no digit leads. Stopping once n reaches 100000000 keeps n*10+9 within 32 bits.
// Example: "6.5.0-14" gives 6, then 5, then 0, and leaves "-14".
std::uint32_t LeadingNumber(std::string_view& text)
{
    std::uint32_t n = 0;
    size_t k = 0;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9' && n < 100000000)
        n = n * 10 + std::uint32_t(text[k++] - '0');
    text.remove_prefix(k);
    if (!text.empty() && text[0] == '.')
        text.remove_prefix(1);
    return n;
}

// A missing or unreadable file gives an empty string, and GetOsInfo then tries the next path.
AnsiString ReadTextFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// The first line that starts with key followed directly by "=" wins, so a longer name that has key
// as a prefix is skipped. Trailing CR and spaces are cut. A leading quote is dropped and its
// matching quote ends the value. Outside single quotes, a backslash keeps only the next character,
// so NAME="A \"B\"" gives A "B". An absent key and an empty value both give an empty string.
AnsiString OsReleaseValue(std::string_view osRelease, std::string_view key)
{
    while (!osRelease.empty()) {
        const size_t eol = osRelease.find('\n');
        std::string_view line = osRelease.substr(0, eol);
        osRelease = eol == std::string_view::npos ? std::string_view() : osRelease.substr(eol + 1);
        if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != '=')
            continue;
        line.remove_prefix(key.size() + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        AnsiString value;
        const char quote = !line.empty() && (line[0] == '"' || line[0] == '\'') ? line[0] : 0;
        for (size_t k = quote ? 1 : 0; k < line.size(); ++k) {
            if (quote && line[k] == quote)
                break;
            if (line[k] == '\\' && quote != '\'' && k + 1 < line.size())
                ++k;
            value += line[k];
        }
        return value;
    }
    return {};
}

// Name falls back from PRETTY_NAME to NAME to sysName. "Example 1" with Linux 6.5.0 x86_64 becomes
// "Example 1 (Linux 6.5.0 x86_64)". x64 is set only for exactly "x86_64".
TOS MakeOsInfo(std::string_view osRelease, std::string_view sysName, std::string_view release,
               std::string_view machine)
{
    TOS os;
    std::string_view numbers = release;
    os.major = LeadingNumber(numbers);
    os.minor = LeadingNumber(numbers);
    os.build = LeadingNumber(numbers);
    os.x64 = machine == "x86_64";
    AnsiString name = OsReleaseValue(osRelease, "PRETTY_NAME");
    if (name.empty())
        name = OsReleaseValue(osRelease, "NAME");
    if (name.empty())
        name = AnsiString(sysName);
    os.description = name;
    if (!sysName.empty() || !release.empty())
        os.description += " (" + AnsiString(sysName) + " " + AnsiString(release) + " " +
                          AnsiString(machine) + ")";
    return os;
}

TOS GetOsInfo()
{
    static TOS cached;
    static std::once_flag once;
    std::call_once(once, [] {
        AnsiString release = ReadTextFile("/etc/os-release");
        if (release.empty())
            release = ReadTextFile("/usr/lib/os-release");
        utsname un{};
        if (uname(&un) != 0)
            un = utsname{};
        cached = MakeOsInfo(release, un.sysname, un.release, un.machine);
    });
    return cached;
}

WideString FileVersionToText(std::uint32_t ms, std::uint32_t ls)
{
    return IntToDecW(std::int32_t(ms >> 16)) + u"." + IntToDecW(std::int32_t(ms & 0xFFFF)) + u"." +
           IntToDecW(std::int32_t(ls >> 16)) + u"." + IntToDecW(std::int32_t(ls & 0xFFFF));
}

// realpath follows symlinks, so a link such as libz.so.1 reports the full version of the file it
// names. Anything but digits and dots after the last ".so." gives an empty result.
WideString GetFileVersionText(const WideString& fileName)
{
    char* real = realpath(WideStrToUtf8(fileName).c_str(), nullptr);
    if (!real)
        return {};
    const WideString name = FileNameOfPath(Utf8ToWideStr(real));
    std::free(real);
    const size_t so = name.rfind(u".so.");
    if (so == WideString::npos)
        return {};
    const WideString version = name.substr(so + 4);
    for (const char16_t c : version)
        if (!(c == u'.' || (c >= u'0' && c <= u'9')))
            return {};
    return version;
}

} // namespace krl
