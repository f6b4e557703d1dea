/*
 * Tests for the text listings of loaded modules, processes, priority classes and hardware. Each
 * listing is converted from UTF-16 to UTF-8 and split at CRLF by Lines, then checked line by line
 * with regular expressions for column layout, order and counts. The module tests compare against
 * /proc/self/maps through LowestMapping, and against a listing read from outside the process by
 * its pid. The process tests fork a child whose path holds line breaks. The hardware tests sort a
 * fixed device list and read a fake sysfs tree. Tests that make temporary folders name them by the
 * pid and remove them before checking results.
 */
#include "crash/KrlListHardware.h"
#include "crash/KrlListModules.h"
#include "crash/KrlListProcesses.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace krl;
namespace fs = std::filesystem;

namespace {

// Splits only at CRLF, so a lone \n or \r stays inside a line. The result always has at least one
// element: empty text gives one empty string, and text ending in CRLF gives a trailing empty line.
// For example, "a\r\nb" gives {"a", "b"}.
std::vector<std::string> Lines(const std::u16string& text)
{
    const std::string utf8 = WideStrToUtf8(text);
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t k; (k = utf8.find("\r\n", from)) != std::string::npos; from = k + 2)
        lines.push_back(utf8.substr(from, k - from));
    lines.push_back(utf8.substr(from));
    return lines;
}

// The lowest address the kernel maps for a file.
std::uintptr_t LowestMapping(const std::string& path)
{
    // Keeps /proc/self/maps lines whose path column ends with path, and parses the hex start
    // address before the '-'. A file with no mapping returns the all-ones start value.
    std::ifstream maps("/proc/self/maps");
    std::uintptr_t low = ~std::uintptr_t(0);
    for (std::string line; std::getline(maps, line);)
        if (line.size() > path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0)
            low = std::min<std::uintptr_t>(low, std::stoull(line.substr(0, line.find('-')), nullptr, 16));
    return low;
}

} // namespace

TEST(SystemLists, ModulesOncePerModuleInColumns)
{
    const std::vector<std::string> lines = Lines(ModuleListText());
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    const std::string exeName = exe.filename().string();
    // Address (16 digits), name, version and folder columns; the folder begins
    // with "/" where there is one (the kernel's own vdso has none).
    const std::regex layout("([0-9a-f]{16}) (\\S+) +(\\S* +)?(/.*)?");
    // Names start at column 17, after 16 hex digits and a space, so the widest name sets the
    // column. For example, "libc.so.6" ending at offset 26 gives a width of 9.
    size_t nameWidth = 0;
    for (const std::string& line : lines)
        nameWidth = std::max(nameWidth, line.find(' ', 17) - 17);
    // The folder column is read from the first line only, so that line must hold a folder.
    const size_t folderColumn = lines.front().find('/');
    ASSERT_NE(folderColumn, std::string::npos);
    int exeLines = 0, libcLines = 0;
    std::uintptr_t previous = 0;
    for (const std::string& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, layout)) << line;
        const std::uintptr_t base = std::stoull(m[1], nullptr, 16);
        EXPECT_GT(base, previous) << "address order";
        previous = base;
        // Every line has a space right after the padded name column, so all names are padded to
        // the widest one.
        EXPECT_EQ(line[17 + nameWidth], ' ') << line;
        // The version, when there is one, starts right after the name column.
        const std::string version = line.substr(18 + nameWidth, folderColumn - 18 - nameWidth);
        EXPECT_TRUE(std::regex_match(version, std::regex("\\S* +"))) << line;
        // A line either ends where the folder column begins (no folder) or has its first '/'
        // exactly there.
        EXPECT_TRUE(line.size() == folderColumn || line.find('/') == folderColumn) << line;
        if (m[2] == exeName) {
            ++exeLines;
            EXPECT_EQ(m.str(4), exe.parent_path().string());
            // The executable's module base must be the lowest address mapped from its file.
            EXPECT_EQ(base, LowestMapping(exe.string()));
        }
        if (m[2] == "libc.so.6")
            ++libcLines;
    }
    // Exactly one line each for the executable and libc proves one line per module rather than one
    // per mapping.
    EXPECT_EQ(exeLines, 1);
    EXPECT_EQ(libcLines, 1);
    EXPECT_FALSE(lines.front().empty());
    EXPECT_FALSE(lines.back().empty());
}

// Read from outside (as after a crash), the modules are the code the loader
// has loaded: a data file mapped for reading, even an ELF file, is none.
TEST(SystemLists, ModulesOfAProcessAreItsLoadedCode)
{
    const fs::path folder = fs::temp_directory_path() / ("krl-maps-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path data = folder / "cache.bin", elfCopy = folder / "copy.so";
    // The data file is 8192 bytes, so the 4096-byte mapping from offset 0 lies wholly inside it.
    std::ofstream(data, std::ios::binary) << std::string(8192, 'x');
    // The copy is a real ELF file, but it is only mapped for reading, not loaded by the loader.
    fs::copy_file("/proc/self/exe", elfCopy);
    std::vector<std::pair<void*, size_t>> maps;
    for (const fs::path& file : {data, elfCopy}) {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        void* at = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, fd, 0);
        close(fd);
        ASSERT_NE(at, MAP_FAILED);
        maps.emplace_back(at, 4096);
    }
    // Module by base address (the loader names some by their links, /proc by the files).
    const auto modules = [](const std::u16string& text) {
        std::map<std::string, std::string> byBase;
        for (const std::string& line : Lines(text))
            if (line.size() > 17)
                byBase[line.substr(0, 16)] = line.substr(17, line.find(' ', 17) - 17);
        return byBase;
    };
    // Both listings are taken while the two extra mappings still exist, so the outside reader sees
    // them in /proc.
    const std::map<std::string, std::string> outside = modules(ModuleListText(int(getpid())));
    std::map<std::string, std::string> loaded = modules(ModuleListText());
    for (const auto& [at, size] : maps)
        munmap(at, size);
    fs::remove_all(folder);
    std::set<std::string> outsideBases, loadedBases, outsideNames;
    for (const auto& [base, name] : outside) {
        outsideBases.insert(base);
        outsideNames.insert(name);
    }
    for (const auto& [base, name] : loaded)
        if (name != "linux-vdso.so.1") // the kernel's, no file
            loadedBases.insert(base);
    // Equal base sets show the extra read-only mappings added no modules, apart from the vdso that
    // only the in-process list holds.
    EXPECT_EQ(outsideBases, loadedBases);
    EXPECT_EQ(outsideNames.count("cache.bin"), 0u);
    EXPECT_EQ(outsideNames.count("copy.so"), 0u);
}

TEST(SystemLists, ProcessesHoldOurOwnPid)
{
    const std::vector<std::string> lines = Lines(ProcessListText());
    char pidHex[16];
    // The pid is written in lowercase hex without padding, and the pattern allows leading zeros
    // because ids are padded to a common width.
    std::snprintf(pidHex, sizeof pidHex, "%x", unsigned(getpid()));
    const std::string exeName = fs::read_symlink("/proc/self/exe").filename().string();
    const std::regex ours("0*" + std::string(pidHex) + " " + exeName + " .*");
    int found = 0;
    for (const std::string& line : lines)
        found += std::regex_match(line, ours);
    EXPECT_EQ(found, 1);
    // Every id column has the same width.
    const size_t idWidth = lines.front().find(' ');
    for (const std::string& line : lines)
        EXPECT_EQ(line.find(' '), idWidth) << line;
}

// A program file whose name and folder hold line breaks still gives one line.
TEST(SystemLists, ProcessNameWithLineBreaksStaysOneLine)
{
    // The folder name holds a \n, and the program name below holds a \r and a \n.
    const fs::path folder = fs::temp_directory_path() / ("krlproc-" + std::to_string(getpid())) / "line\nbreak";
    fs::create_directories(folder);
    const fs::path program = folder / "sl\reep\nx";
    fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
    const pid_t child = fork();
    if (child == 0) {
        // argv[0] is "sleep", but the listing must name the copied file itself; exit code 127
        // marks a failed exec.
        execl(program.c_str(), "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    // Until the child runs the copied program.
    const std::string exe = "/proc/" + std::to_string(child) + "/exe";
    // Polls up to 200 times at 10 ms, about 2 s, until the child's exe link names the copy, so the
    // listing sees it after exec.
    for (int i = 0; i < 200 && !(fs::is_symlink(exe) && fs::read_symlink(exe) == program); ++i)
        usleep(10000);
    const std::vector<std::string> lines = Lines(ProcessListText());
    // The child is killed and reaped before any check, so a failing assertion leaves no process
    // running.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    fs::remove_all(folder.parent_path());
    char pidHex[16];
    std::snprintf(pidHex, sizeof pidHex, "%x", unsigned(child));
    // The control characters are expected as '?', both in the name and in the folder.
    const std::regex theChild("0*" + std::string(pidHex) + " sl\\?eep\\?x .*/line\\?break");
    int found = 0;
    for (const std::string& line : lines) {
        found += std::regex_match(line, theChild);
        // Every line starts with a hex id, a space and a non-space character, so no broken name
        // spills onto a line of its own.
        EXPECT_TRUE(std::regex_match(line, std::regex("[0-9a-f]+ \\S.*"))) << line;
    }
    EXPECT_EQ(found, 1);
}

TEST(SystemLists, PriorityClasses)
{
    // The command name "a) b" itself holds ") ", so the parser must not count fields from the
    // first ')'.
    const std::string head = "123 (a) b) S 1 123 123 0 -1 4194560 0 0 0 0 0 0 0 0 20 ";
    // Fields 20 to 40 (exit signal 17, processor 0, real-time priority 0), then the policy.
    const std::string tail = " 1 0 100 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 17 0 0 ";
    const struct {
        const char* nice;
        const char* policy;
        const char16_t* text;
    } cases[] = {{"0", "0", u"normal"},       {"19", "0", u"idle"},     {"5", "0", u"below normal"},
                 {"-5", "0", u"above normal"}, {"-20", "0", u"high"},   {"0", "1", u"realtime"},
                 {"0", "2", u"realtime"},       {"10", "3", u"idle"}};
    // Each case joins a nice value and a policy into a full stat line. Policies 1 and 2 give
    // realtime whatever the nice value, and policy 3 gives idle even at nice 10.
    for (const auto& c : cases)
        EXPECT_EQ(PriorityClassText(PriorityClassOfStat(head + c.nice + tail + c.policy + " 0 0")), c.text)
            << c.nice << " " << c.policy;
    // A stat line with too few fields gives -1, which maps to empty text; an unknown class prints
    // as '$' and hex.
    EXPECT_EQ(PriorityClassOfStat("1 (x) S 1"), -1);
    EXPECT_EQ(PriorityClassText(-1), u"");
    EXPECT_EQ(PriorityClassText(0x1234), u"$1234");
}

TEST(SystemLists, HardwareTreeSortsClassesAndDevices)
{
    // The input is unsorted. Classes and devices sort without regard to case ("audio" before
    // "Bridge", "ETH A" before "eth b"). The two "eth b" entries are both kept, the one without a
    // driver first.
    const std::vector<THardwareDevice> devices = {
        {u"Network controller", u"eth b", u"e1000e 3.2"},
        {u"Bridge", u"Host bridge", {}},
        {u"audio", u"Wlan", u"iwlwifi"},
        {u"Network controller", u"ETH A", u"e1000e"},
        {u"Network controller", u"eth b", {}},
    };
    const std::u16string expected =
        u"+ audio\r\n"
        u"  - Wlan (driver iwlwifi)\r\n"
        u"+ Bridge\r\n"
        u"  - Host bridge\r\n"
        u"+ Network controller\r\n"
        u"  - ETH A (driver e1000e)\r\n"
        u"  - eth b\r\n"
        u"  - eth b (driver e1000e 3.2)";
    EXPECT_EQ(HardwareTreeText(devices), expected);
    // An empty list gives empty text; the joined lines carry no trailing CRLF.
    EXPECT_EQ(HardwareTreeText({}), u"");
}

TEST(SystemLists, HardwareFromASysfsTree)
{
    // Builds a minimal sysfs-like tree with one PCI and one USB device under a pid-named temp
    // root.
    const fs::path root = fs::temp_directory_path() / ("krl-sys-" + std::to_string(getpid()));
    const fs::path pci = root / "bus/pci/devices/0000:00:03.0";
    const fs::path usb = root / "bus/usb/devices/1-1";
    fs::create_directories(pci);
    fs::create_directories(usb / "1-1:1.0");
    fs::create_directories(root / "bus/pci/drivers/e1000");
    fs::create_directories(root / "bus/usb/drivers/usbhid");
    fs::create_directories(root / "module/e1000");
    std::ofstream(pci / "class") << "0x020000\n";
    std::ofstream(pci / "vendor") << "0x8086\n";
    std::ofstream(pci / "device") << "0x100e\n";
    // The driver name is the target folder's name, and its version is read from
    // module/<driver>/version.
    fs::create_directory_symlink(root / "bus/pci/drivers/e1000", pci / "driver");
    std::ofstream(root / "module/e1000/version") << "7.3.21-k8-NAPI\n";
    std::ofstream(usb / "idVendor") << "046d\n";
    std::ofstream(usb / "idProduct") << "c077\n";
    std::ofstream(usb / "bDeviceClass") << "00\n";
    std::ofstream(usb / "manufacturer") << "Logitech\n";
    std::ofstream(usb / "product") << "USB Optical Mouse\n";
    // For USB, the class and driver come from the interface subfolder, and the name comes from the
    // device's manufacturer and product files.
    std::ofstream(usb / "1-1:1.0/bInterfaceClass") << "03\n";
    fs::create_directory_symlink(root / "bus/usb/drivers/usbhid", usb / "1-1:1.0/driver");
    const std::u16string text = HardwareTreeText(CollectDevicesSys(root.string()));
    fs::remove_all(root);
    EXPECT_EQ(text, u"+ Network controller\r\n"
                    u"  - PCI 8086:100e at 0000:00:03.0 (driver e1000 7.3.21-k8-NAPI)\r\n"
                    u"+ USB human interface device\r\n"
                    u"  - Logitech USB Optical Mouse (driver usbhid)");
}

TEST(SystemLists, HardwareOfThisMachine)
{
    if (!fs::exists("/sys/bus/pci/devices") || fs::is_empty("/sys/bus/pci/devices"))
        GTEST_SKIP() << "no /sys/bus/pci on this machine";
    std::string bound;
    // Keeps the last driver-bound PCI device's driver name; the live listing must mention it after
    // "(driver ".
    for (const auto& d : fs::directory_iterator("/sys/bus/pci/devices"))
        if (fs::is_symlink(d.path() / "driver"))
            bound = fs::read_symlink(d.path() / "driver").filename().string();
    if (bound.empty())
        GTEST_SKIP() << "no PCI device has a driver here";
    const std::string text = WideStrToUtf8(HardwareListText());
    EXPECT_EQ(text.rfind("+ ", 0), 0u);
    EXPECT_NE(text.find("(driver " + bound), std::string::npos) << text;
}
