/*
 * Builds the process list by scanning /proc for numeric entries. For each id it reads the stat
 * line for session and scheduling class, and the exe link for name and folder, or comm when the
 * link cannot be read. Items are sorted by id and printed in columns whose widths come from a
 * first pass over all items. A session column appears only when some session is nonzero.
 */
#include "crash/KrlListProcesses.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <utility>
#include <vector>

namespace krl {

namespace {

// priority holds a pc... class, or -1 when the stat line could not be read.
struct TProcessItem {
    WideString name;
    WideString folder;
    std::uint32_t pid = 0;
    std::uint32_t session = 0;
    std::int32_t priority = -1;
};

std::string ReadSmallFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Fields after the command name of a stat line (the name may hold blanks and ")").
std::vector<std::string_view> StatFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    // Splitting starts after the last ')', so a command name holding blanks or ')' cannot shift
    // fields: for "7 (a) b) S 1 7 7" the fields are "S", "1", "7", "7", so fields[0] is field 3.
    const size_t close = line.rfind(')');
    if (close == std::string_view::npos)
        return fields;
    line.remove_prefix(close + 1);
    while (!line.empty()) {
        while (!line.empty() && line[0] == ' ')
            line.remove_prefix(1);
        const size_t blank = line.find(' ');
        if (!line.empty())
            fields.push_back(line.substr(0, blank));
        line = blank == std::string_view::npos ? std::string_view() : line.substr(blank);
    }
    return fields;
}

// Non-numeric or empty text gives 0.
long Number(std::string_view field)
{
    return std::strtol(std::string(field).c_str(), nullptr, 10);
}

// A file or command name as one line of the list: control characters (a name may
// hold line breaks) become "?".
WideString OneLineName(WideString text)
{
    for (char16_t& c : text)
        if (c < u' ' || c == 0x7F)
            c = u'?';
    return text;
}

void AddProcessItem(std::vector<TProcessItem>& items, std::uint32_t pid)
{
    const std::string dir = "/proc/" + std::to_string(pid);
    TProcessItem item;
    item.pid = pid;
    const std::string stat = ReadSmallFile(dir + "/stat");
    const std::vector<std::string_view> fields = StatFields(stat);
    if (fields.size() > 3)
        item.session = std::uint32_t(Number(fields[3])); // field 6 of the line
    item.priority = PriorityClassOfStat(stat);
    char path[4096];
    const ssize_t n = readlink((dir + "/exe").c_str(), path, sizeof path - 1);
    if (n > 0) {
        const WideString full = Utf8ToWideStr(std::string_view(path, std::size_t(n)));
        // The name is the part after the last '/' and the folder the part before it, or "/" for a
        // file in the root.
        const size_t slash = full.rfind(u'/');
        item.name = slash == WideString::npos ? full : full.substr(slash + 1);
        if (slash != WideString::npos)
            item.folder = slash == 0 ? WideString(u"/") : full.substr(0, slash);
    } else {
        // No image to read (another user's process, a kernel thread): the command name.
        std::string comm = ReadSmallFile(dir + "/comm");
        while (!comm.empty() && comm.back() == '\n')
            comm.pop_back();
        item.name = Utf8ToWideStr(comm);
    }
    if (item.name.empty())
        return; // ended meanwhile
    item.name = OneLineName(std::move(item.name));
    item.folder = OneLineName(std::move(item.folder));
    items.push_back(std::move(item));
}

WideString PadRight(const WideString& text, size_t width)
{
    return text.size() >= width ? text : text + WideString(width - text.size(), u' ');
}

// UIntToHexPadW's text has a marker character before the digits; substr(1) keeps only the hex
// digits.
WideString HexDigits(std::uint32_t value) { return UIntToHexPadW(value, 1, u'0').substr(1); }

} // namespace

WideString PriorityClassText(std::int32_t priorityClass)
{
    // Normal is 0x20, so 0 means no class, as -1 does; values not listed print in hex.
    switch (priorityClass) {
    case 0:
    case -1: return {};
    case pcNormal: return u"normal";
    case pcIdle: return u"idle";
    case pcHigh: return u"high";
    case pcRealtime: return u"realtime";
    case pcBelowNormal: return u"below normal";
    case pcAboveNormal: return u"above normal";
    default: return UIntToHexPadW(std::uint32_t(priorityClass), 1, u'0');
    }
}

std::int32_t PriorityClassOfStat(std::string_view statLine)
{
    const std::vector<std::string_view> fields = StatFields(statLine);
    // Fields 19 (nice) and 41 (policy) of the line; the list starts at field 3.
    if (fields.size() < 17)
        return -1;
    // Policies 1 and 2 are real-time and outrank nice; a line too short for field 41 is judged by
    // nice alone.
    if (fields.size() > 38) {
        const long policy = Number(fields[38]);
        if (policy == 1 || policy == 2) // SCHED_FIFO, SCHED_RR
            return pcRealtime;
    }
    // Nice -20..-10 gives high, -9..-1 above normal, 0 normal, 1..9 below normal, and 10 and up
    // idle; e.g. nice 5 is below normal.
    const long nice = Number(fields[16]);
    if (nice <= -10)
        return pcHigh;
    if (nice < 0)
        return pcAboveNormal;
    if (nice == 0)
        return pcNormal;
    return nice < 10 ? pcBelowNormal : pcIdle;
}

WideString ProcessListText()
{
    std::vector<TProcessItem> items;
    items.reserve(64);
    if (DIR* proc = opendir("/proc")) {
        while (const dirent* e = readdir(proc)) {
            char* end = nullptr;
            // Only names made wholly of decimal digits and nonzero count as processes; "self" or
            // "12abc" fail the end check.
            const unsigned long pid = std::strtoul(e->d_name, &end, 10);
            if (end != e->d_name && *end == '\0' && pid > 0)
                AddProcessItem(items, std::uint32_t(pid));
        }
        closedir(proc);
    }
    std::sort(items.begin(), items.end(),
              [](const TProcessItem& a, const TProcessItem& b) { return a.pid < b.pid; });
    size_t pidW = 0, nameW = 0, sessW = 0, prioW = 0;
    for (const TProcessItem& p : items) {
        // The width is the widest hex id plus one for the blank. Ids are zero-padded to the
        // widest, so with widest "1000", pid 0x10 prints "0010".
        pidW = std::max(pidW, HexDigits(p.pid).size() + 1);
        nameW = std::max(nameW, p.name.size());
        if (p.session != 0)
            sessW = std::max(sessW, Int64ToDecW(p.session).size());
        prioW = std::max(prioW, PriorityClassText(p.priority).size());
    }
    WideString text;
    for (const TProcessItem& p : items) {
        WideString id = HexDigits(p.pid);
        if (pidW > 1 && id.size() < pidW - 1)
            id.insert(0, pidW - 1 - id.size(), u'0');
        text += u"\r\n" + id + u" " + PadRight(p.name, nameW + 1);
        // The session column is left out when no process had a nonzero session.
        if (sessW > 0)
            text += PadRight(Int64ToDecW(p.session), sessW + 1);
        text += PadRight(PriorityClassText(p.priority), prioW + 1) + p.folder;
    }
    // Drops the CR LF in front of the first line.
    return text.empty() ? text : text.substr(2);
}

} // namespace krl
