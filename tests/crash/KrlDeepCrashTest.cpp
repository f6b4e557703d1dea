// Whole call stacks of real crashes deep inside a slot of Qt's event loop: the
// saved report is read and every frame of the program is checked against the
// program's debug information, read here on its own.

#include <gtest/gtest.h>

#include <dwarf.h>
#include <elfutils/libdw.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace krl_deep_crash_test {

namespace fs = std::filesystem;

std::string BaseName(const char* path)
{
    const std::string p = path ? path : "";
    return p.substr(p.rfind('/') + 1);
}

// The function of the program that holds an address, looked up in the
// program's debug information as addr2line does: its name, and the lines of it
// in each of its files (from its declaration, the line-table rows of its code
// and the calls inlined into it).
struct TLineSpan {
    int low = INT_MAX, high = 0;
};
struct TFunctionAt {
    std::string name; // as written in the source ("Deep", "operator()")
    std::map<std::string, TLineSpan> files;
};

struct TRow {
    Dwarf_Addr address;
    const char* file; // as long as the debug information is open
    int line;
};

class TDebugInfo {
public:
    // addresses: file addresses of the program to look up.
    TDebugInfo(const std::string& path, const std::set<Dwarf_Addr>& addresses) : fAddresses(addresses)
    {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        Dwarf* dwarf = fd >= 0 ? dwarf_begin(fd, DWARF_C_READ) : nullptr;
        Dwarf_Off offset = 0, next = 0;
        std::size_t headerSize = 0;
        while (dwarf && dwarf_nextcu(dwarf, offset, &next, &headerSize, nullptr, nullptr, nullptr) == 0) {
            Dwarf_Die cu;
            if (dwarf_offdie(dwarf, offset + headerSize, &cu) != nullptr)
                ReadUnit(&cu);
            offset = next;
        }
        if (dwarf)
            dwarf_end(dwarf);
        if (fd >= 0)
            close(fd);
    }
    const TFunctionAt* At(Dwarf_Addr address) const
    {
        const auto it = fFunctions.find(address);
        return it == fFunctions.end() ? nullptr : &it->second;
    }

private:
    void ReadUnit(Dwarf_Die* cu)
    {
        fUnit = cu;
        fRowsRead = false;
        fFiles = nullptr;
        std::size_t fileCount = 0;
        if (dwarf_getsrcfiles(cu, &fFiles, &fileCount) != 0)
            fFiles = nullptr;
        Walk(cu, 0);
    }

    void ReadRows()
    {
        fRowsRead = true;
        fRows.clear();
        Dwarf_Lines* lines = nullptr;
        std::size_t count = 0;
        if (dwarf_getsrclines(fUnit, &lines, &count) == 0)
            for (std::size_t i = 0; i < count; ++i) {
                Dwarf_Line* l = dwarf_onesrcline(lines, i);
                Dwarf_Addr a = 0;
                int n = 0;
                if (l && dwarf_lineaddr(l, &a) == 0 && dwarf_lineno(l, &n) == 0 && n > 0)
                    fRows.push_back({a, dwarf_linesrc(l, nullptr, nullptr), n});
            }
        std::sort(fRows.begin(), fRows.end(), [](const TRow& a, const TRow& b) { return a.address < b.address; });
    }

    std::string File(Dwarf_Die* die, int attribute)
    {
        Dwarf_Attribute attr;
        Dwarf_Word index = 0;
        if (!fFiles || !dwarf_attr_integrate(die, attribute, &attr) || dwarf_formudata(&attr, &index) != 0)
            return {};
        return BaseName(dwarf_filesrc(fFiles, index, nullptr, nullptr));
    }

    static int Number(Dwarf_Die* die, int attribute)
    {
        Dwarf_Attribute attr;
        Dwarf_Word value = 0;
        return dwarf_attr_integrate(die, attribute, &attr) && dwarf_formudata(&attr, &value) == 0 ? int(value) : 0;
    }

    static void Note(TFunctionAt& f, const std::string& file, int line)
    {
        if (file.empty() || line <= 0)
            return;
        TLineSpan& s = f.files[file];
        s.low = std::min(s.low, line);
        s.high = std::max(s.high, line);
    }

    void NoteInlinedCalls(Dwarf_Die* scope, TFunctionAt& f)
    {
        Dwarf_Die child;
        if (dwarf_child(scope, &child) != 0)
            return;
        do {
            const int tag = dwarf_tag(&child);
            if (tag == DW_TAG_inlined_subroutine)
                Note(f, File(&child, DW_AT_call_file), Number(&child, DW_AT_call_line));
            if (tag == DW_TAG_inlined_subroutine || tag == DW_TAG_lexical_block)
                NoteInlinedCalls(&child, f);
        } while (dwarf_siblingof(&child, &child) == 0);
    }

    void NoteFunction(Dwarf_Die* die)
    {
        std::vector<std::pair<Dwarf_Addr, Dwarf_Addr>> ranges;
        std::vector<Dwarf_Addr> held;
        Dwarf_Addr base = 0, start = 0, end = 0;
        for (std::ptrdiff_t at = 0; (at = dwarf_ranges(die, at, &base, &start, &end)) > 0;) {
            ranges.emplace_back(start, end);
            for (auto a = fAddresses.lower_bound(start); a != fAddresses.end() && *a < end; ++a)
                held.push_back(*a);
        }
        if (held.empty())
            return;
        if (!fRowsRead)
            ReadRows();
        TFunctionAt f;
        Dwarf_Attribute attr;
        const char* name = dwarf_attr_integrate(die, DW_AT_name, &attr) ? dwarf_formstring(&attr) : nullptr;
        f.name = name ? name : "";
        Note(f, File(die, DW_AT_decl_file), Number(die, DW_AT_decl_line));
        for (const auto& [low, high] : ranges) {
            auto row = std::lower_bound(fRows.begin(), fRows.end(), low,
                                        [](const TRow& r, Dwarf_Addr a) { return r.address < a; });
            for (; row != fRows.end() && row->address < high; ++row)
                Note(f, BaseName(row->file), row->line);
        }
        NoteInlinedCalls(die, f);
        for (const Dwarf_Addr a : held)
            fFunctions[a] = f;
    }

    void Walk(Dwarf_Die* parent, int depth)
    {
        Dwarf_Die child;
        if (depth > 32 || dwarf_child(parent, &child) != 0)
            return;
        do {
            const int tag = dwarf_tag(&child);
            if (tag == DW_TAG_subprogram)
                NoteFunction(&child);
            if (tag == DW_TAG_namespace) // definitions with code stand at unit or namespace level
                Walk(&child, depth + 1);
        } while (dwarf_siblingof(&child, &child) == 0);
    }

    const std::set<Dwarf_Addr>& fAddresses;
    Dwarf_Die* fUnit = nullptr;
    bool fRowsRead = false;
    Dwarf_Files* fFiles = nullptr;
    std::vector<TRow> fRows;
    std::map<Dwarf_Addr, TFunctionAt> fFunctions;
};

// The sections of a saved report: title, then its lines.
std::vector<std::pair<std::string, std::vector<std::string>>> Sections(const std::string& text)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> sections;
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        std::string l = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        lines.push_back(l);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    bool header = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) {
            header = false;
            if (i + 1 < lines.size() && !lines[i + 1].empty())
                sections.push_back({lines[++i], {}});
        } else if (!header && !sections.empty()) {
            sections.back().second.push_back(lines[i]);
        }
    }
    return sections;
}

const std::vector<std::string>* Section(const std::vector<std::pair<std::string, std::vector<std::string>>>& all,
                                        const std::string& prefix)
{
    for (const auto& [title, lines] : all)
        if (title.rfind(prefix, 0) == 0)
            return &lines;
    return nullptr;
}

std::string Joined(const std::vector<std::string>* lines)
{
    std::string text;
    for (const auto& l : lines ? *lines : std::vector<std::string>{})
        text += l + "\n";
    return text;
}

// A frame of a module with unit and line: address, distance, module, unit,
// line, distance from the function's first line, function.
struct TFrame {
    Dwarf_Addr address = 0;
    std::string module, unit, function;
    int line = 0;
};

bool ParseFrame(const std::string& text, TFrame& frame)
{
    static const std::regex withLine(R"(^([0-9a-f]+) \+[0-9a-f]+ (\S+) +(\S+) +(\d+) +(?:\+\d+ )?(.+)$)");
    std::smatch m;
    if (!std::regex_match(text, m, withLine))
        return false;
    frame.address = std::stoull(m[1], nullptr, 16);
    frame.module = m[2];
    frame.unit = m[3];
    frame.line = std::stoi(m[4]);
    frame.function = m[5];
    return true;
}

// The load address of the module in the report's module list; 0 when absent.
Dwarf_Addr ModuleBase(const std::vector<std::string>* modules, const std::string& module)
{
    const std::regex line("^([0-9a-f]+) +" + module + " ");
    std::smatch m;
    for (const auto& l : modules ? *modules : std::vector<std::string>{})
        if (std::regex_search(l, m, line))
            return std::stoull(m[1], nullptr, 16);
    return 0;
}

// Every frame of the program that names a unit and a line names a line of that
// file inside the function that holds the frame's address, which is the
// function it names.
void ExpectLinesInTheirFunctions(const std::vector<std::string>& frames, const std::string& module,
                                 Dwarf_Addr base, const TDebugInfo& debugInfo)
{
    int checked = 0;
    for (const std::string& text : frames) {
        TFrame f;
        if (!ParseFrame(text, f) || f.module != module)
            continue;
        const TFunctionAt* function = debugInfo.At(f.address - base);
        ASSERT_NE(function, nullptr) << "no function holds " << text;
        // The name in the source, without template arguments (which the two
        // write differently), is part of the frame's. A line of the program's
        // code inlined there names the inlined function, its line is one of the
        // holding function's code.
        const std::string inlined = " (inlined)";
        const std::string name = function->name.substr(0, function->name.find('<'));
        if (f.function.size() < inlined.size() || f.function.compare(f.function.size() - inlined.size(),
                                                                     inlined.size(), inlined) != 0) {
            EXPECT_NE(f.function.find(name), std::string::npos) << function->name << ": " << text;
        }
        const auto file = function->files.find(f.unit);
        ASSERT_NE(file, function->files.end()) << function->name << " has no code in " << f.unit << ": " << text;
        EXPECT_GE(f.line, file->second.low) << text;
        EXPECT_LE(f.line, file->second.high) << text;
        ++checked;
    }
    EXPECT_GT(checked, 1) << "too few frames of " << module;
}

struct TDeepRun {
    std::string mode;
    fs::path bug;
    pid_t pid = -1;
};

TEST(KrlDeepCrash, ReportOfACrashDeepInAQtSlotHasWholeMatchingStacks)
{
    char folder[] = "/tmp/krl-deep-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::vector<TDeepRun> runs{{"throw", {}, -1}, {"segv", {}, -1}};
    for (TDeepRun& run : runs) { // both at once: each takes seconds under the sanitizers
        const fs::path out = fs::path(folder) / run.mode;
        run.bug = out.string() + ".bug";
        run.pid = fork();
        if (run.pid == 0) {
            if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
                _exit(126);
            execl(KRL_QT_CRASH_TARGET, KRL_QT_CRASH_TARGET, run.mode.c_str(), out.c_str(), nullptr);
            _exit(127);
        }
    }
    const std::string module = BaseName(KRL_QT_CRASH_TARGET);
    std::vector<std::string> texts;
    std::vector<Dwarf_Addr> bases;
    std::set<Dwarf_Addr> addresses; // of the program file
    for (const TDeepRun& run : runs) {
        int status = 0;
        waitpid(run.pid, &status, 0);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, run.mode == "segv" ? 1 : 0) << run.mode;
        std::ifstream in(run.bug, std::ios::binary);
        texts.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bases.push_back(ModuleBase(Section(Sections(texts.back()), "modules:"), module)); // a PIE: linked at 0
        std::istringstream lines(texts.back());
        TFrame f;
        for (std::string l; std::getline(lines, l);)
            if (ParseFrame(l.substr(0, l.find('\r')), f) && f.module == module)
                addresses.insert(f.address - bases.back());
    }
    const TDebugInfo debugInfo(KRL_QT_CRASH_TARGET, addresses);
    for (std::size_t k = 0; k < runs.size(); ++k) {
        SCOPED_TRACE(runs[k].mode);
        const std::string& text = texts[k];
        ASSERT_FALSE(text.empty()) << "no report saved";
        EXPECT_EQ(text.find("will be calculated soon"), std::string::npos);
        const auto sections = Sections(text);
        const auto* main = Section(sections, "main thread (");
        const auto* worker = Section(sections, "qt worker (");
        ASSERT_TRUE(main && worker) << text;
        const std::string mainText = Joined(main);
        // No negative distance from a function's first line.
        EXPECT_EQ(mainText.find("+-"), std::string::npos) << mainText;
        EXPECT_EQ(Joined(worker).find("+-"), std::string::npos) << Joined(worker);
        // The recursion shows once, the event loop below it with Qt's and the C
        // library's own frames, down to the program's start.
        EXPECT_NE(mainText.find("Deep(int)"), std::string::npos) << mainText;
        EXPECT_LE(std::count(mainText.begin(), mainText.end(), '\n'), 40) << mainText;
        for (const char* frame : {R"( libQt6Core\S* .* QCoreApplication\.exec\(\)\n)",
                                  R"( libQt6Core\S* .* QEventLoop\.exec\(.*\)\n)", R"( main\n)",
                                  R"( libc\.so\.6 .* __libc_start_main\n)"})
            EXPECT_TRUE(std::regex_search(mainText, std::regex(frame))) << frame << " missing:\n" << mainText;
        EXPECT_TRUE(std::regex_search(main->back(), std::regex(" _start$"))) << mainText;
        std::vector<std::string> workerFrames;
        for (const auto& l : *worker) {
            if (l.rfind(">>", 0) == 0)
                break; // the creator's call site follows
            workerFrames.push_back(l);
        }
        ASSERT_FALSE(workerFrames.empty());
        EXPECT_TRUE(std::regex_search(workerFrames.back(), std::regex(" (start_thread|clone3)$"))) << Joined(worker);
        ASSERT_NE(bases[k], 0u) << "the program is not in the module list";
        ExpectLinesInTheirFunctions(*main, module, bases[k], debugInfo);
        ExpectLinesInTheirFunctions(workerFrames, module, bases[k], debugInfo);
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
}

} // namespace krl_deep_crash_test
