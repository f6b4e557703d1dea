// Whole call stacks of real crashes deep inside a slot of Qt's event loop: the
// saved report is read and every frame of the program is checked against the
// program's debug information, read here on its own.

#include <gtest/gtest.h>

#include <cxxabi.h>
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

// "a::b(int)" as the report writes it: "a.b(int)".
std::string Dotted(std::string name)
{
    for (std::size_t at = name.find("::"); at != std::string::npos; at = name.find("::", at))
        name.replace(at, 2, ".");
    return name;
}

// The lines of one function in one of its files: from its declaration, the
// line-table rows of its code and the calls inlined into it.
struct TLineSpan {
    int low = INT_MAX, high = 0;
};
using TFunctionLines = std::map<std::string, std::map<std::string, TLineSpan>>; // name -> file -> span

struct TRow {
    Dwarf_Addr address;
    const char* file; // as long as the debug information is open
    int line;
};

// The functions of a program with the given names (as the report writes them).
class TDebugInfo {
public:
    TDebugInfo(const std::string& path, const std::set<std::string>& names) : fNames(names)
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
    const TFunctionLines& Functions() const { return fFunctions; }

private:
    void ReadUnit(Dwarf_Die* cu)
    {
        fRows.clear();
        fFiles = nullptr;
        std::size_t fileCount = 0;
        if (dwarf_getsrcfiles(cu, &fFiles, &fileCount) != 0)
            fFiles = nullptr;
        Dwarf_Lines* lines = nullptr;
        std::size_t count = 0;
        if (dwarf_getsrclines(cu, &lines, &count) == 0)
            for (std::size_t i = 0; i < count; ++i) {
                Dwarf_Line* l = dwarf_onesrcline(lines, i);
                Dwarf_Addr a = 0;
                int n = 0;
                if (l && dwarf_lineaddr(l, &a) == 0 && dwarf_lineno(l, &n) == 0 && n > 0)
                    fRows.push_back({a, dwarf_linesrc(l, nullptr, nullptr), n});
            }
        std::sort(fRows.begin(), fRows.end(), [](const TRow& a, const TRow& b) { return a.address < b.address; });
        Walk(cu, 0);
    }

    std::string File(Dwarf_Die* die, int attribute)
    {
        Dwarf_Attribute attr;
        Dwarf_Word index = 0;
        if (!fFiles || !dwarf_attr_integrate(die, attribute, &attr) || dwarf_formudata(&attr, &index) != 0)
            return {};
        return BaseName(dwarf_filesrc(fFiles, index, nullptr, nullptr));
    }

    static std::string Name(Dwarf_Die* die)
    {
        Dwarf_Attribute attr;
        for (int code : {DW_AT_linkage_name, DW_AT_MIPS_linkage_name})
            if (dwarf_attr_integrate(die, code, &attr))
                if (const char* mangled = dwarf_formstring(&attr)) {
                    int status = 0;
                    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
                    const std::string name = status == 0 && plain ? plain : mangled;
                    std::free(plain);
                    return Dotted(name);
                }
        const char* name = dwarf_attr_integrate(die, DW_AT_name, &attr) ? dwarf_formstring(&attr) : nullptr;
        return name ? name : "";
    }

    static int Number(Dwarf_Die* die, int attribute)
    {
        Dwarf_Attribute attr;
        Dwarf_Word value = 0;
        return dwarf_attr_integrate(die, attribute, &attr) && dwarf_formudata(&attr, &value) == 0 ? int(value) : 0;
    }

    void Note(std::map<std::string, TLineSpan>& files, const std::string& file, int line)
    {
        if (file.empty() || line <= 0)
            return;
        TLineSpan& s = files[file];
        s.low = std::min(s.low, line);
        s.high = std::max(s.high, line);
    }

    void NoteInlinedCalls(Dwarf_Die* scope, std::map<std::string, TLineSpan>& files)
    {
        Dwarf_Die child;
        if (dwarf_child(scope, &child) != 0)
            return;
        do {
            const int tag = dwarf_tag(&child);
            if (tag == DW_TAG_inlined_subroutine)
                Note(files, File(&child, DW_AT_call_file), Number(&child, DW_AT_call_line));
            if (tag == DW_TAG_inlined_subroutine || tag == DW_TAG_lexical_block)
                NoteInlinedCalls(&child, files);
        } while (dwarf_siblingof(&child, &child) == 0);
    }

    void NoteFunction(Dwarf_Die* die)
    {
        const std::string name = Name(die);
        if (fNames.count(name) == 0)
            return;
        std::map<std::string, TLineSpan>& files = fFunctions[name];
        Note(files, File(die, DW_AT_decl_file), Number(die, DW_AT_decl_line));
        Dwarf_Addr base = 0, start = 0, end = 0;
        for (std::ptrdiff_t at = 0; (at = dwarf_ranges(die, at, &base, &start, &end)) > 0;) {
            auto row = std::lower_bound(fRows.begin(), fRows.end(), start,
                                        [](const TRow& r, Dwarf_Addr a) { return r.address < a; });
            for (; row != fRows.end() && row->address < end; ++row)
                Note(files, BaseName(row->file), row->line);
        }
        NoteInlinedCalls(die, files);
    }

    void Walk(Dwarf_Die* parent, int depth)
    {
        Dwarf_Die child;
        if (depth > 32 || dwarf_child(parent, &child) != 0)
            return;
        do {
            const int tag = dwarf_tag(&child);
            Dwarf_Addr low = 0;
            if (tag == DW_TAG_subprogram && (dwarf_lowpc(&child, &low) == 0 || dwarf_hasattr(&child, DW_AT_ranges)))
                NoteFunction(&child);
            if (tag == DW_TAG_namespace) // definitions with code stand at unit or namespace level
                Walk(&child, depth + 1);
        } while (dwarf_siblingof(&child, &child) == 0);
    }

    const std::set<std::string>& fNames;
    Dwarf_Files* fFiles = nullptr;
    std::vector<TRow> fRows;
    TFunctionLines fFunctions;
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
    std::string module, unit, function;
    int line = 0;
};

bool ParseFrame(const std::string& text, TFrame& frame)
{
    static const std::regex withLine(R"(^[0-9a-f]+ \+[0-9a-f]+ (\S+) +(\S+) +(\d+) +(?:\+\d+ )?(.+)$)");
    std::smatch m;
    if (!std::regex_match(text, m, withLine))
        return false;
    frame.module = m[1];
    frame.unit = m[2];
    frame.line = std::stoi(m[3]);
    frame.function = m[4];
    for (const char* part : {" [clone .cold]", ".cold"}) // a split-off part names its function
        if (const auto at = frame.function.find(part); at != std::string::npos)
            frame.function.erase(at);
    return true;
}

// Every frame of the program that names a unit and a line names a line of that
// file inside the function it names.
void ExpectLinesInTheirFunctions(const std::vector<std::string>& frames, const std::string& module,
                                 const TFunctionLines& functions)
{
    int checked = 0;
    for (const std::string& text : frames) {
        TFrame f;
        if (!ParseFrame(text, f) || f.module != module)
            continue;
        const std::string& frame = text;
        const std::string& unit = f.unit;
        const std::string& name = f.function;
        const int line = f.line;
        const auto function = functions.find(name);
        ASSERT_NE(function, functions.end()) << "no such function: " << frame;
        const auto file = function->second.find(unit);
        ASSERT_NE(file, function->second.end()) << name << " has no code in " << unit << ": " << frame;
        EXPECT_GE(line, file->second.low) << frame;
        EXPECT_LE(line, file->second.high) << frame;
        ++checked;
    }
    EXPECT_GT(checked, 3) << "too few frames of " << module;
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
    std::set<std::string> names;
    for (const TDeepRun& run : runs) {
        int status = 0;
        waitpid(run.pid, &status, 0);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, run.mode == "segv" ? 1 : 0) << run.mode;
        std::ifstream in(run.bug, std::ios::binary);
        texts.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::istringstream lines(texts.back());
        TFrame f;
        for (std::string l; std::getline(lines, l);)
            if (ParseFrame(l.substr(0, l.find('\r')), f) && f.module == module)
                names.insert(f.function);
    }
    const TDebugInfo debugInfo(KRL_QT_CRASH_TARGET, names);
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
        ExpectLinesInTheirFunctions(*main, module, debugInfo.Functions());
        ExpectLinesInTheirFunctions(workerFrames, module, debugInfo.Functions());
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
}

} // namespace krl_deep_crash_test
