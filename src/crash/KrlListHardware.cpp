/*
 * Lists the PCI and USB devices of a sysfs tree and prints them grouped by class.
 * CollectDevicesSys reads PCI slots first, then USB devices, each into a flat THardwareDevice with
 * class, name and bound driver. It reads single-line attribute files, where a missing file simply
 * reads as empty. HardwareTreeText then inserts each record into a vector of classes kept in
 * case-ignoring order, each with its own sorted device list, and writes that tree as CR LF
 * separated lines.
 */
#include "crash/KrlListHardware.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <limits.h>
#include <unistd.h>

namespace krl {

namespace {

// One class of the printed tree, with its devices in case-ignoring name order.
struct TDeviceClass {
    WideString name;
    std::vector<THardwareDevice> devices;
};

// Base classes of the PCI class code.
const std::array<const char16_t*, 0x14> PciClassNames = {
    u"Unclassified device", u"Mass storage controller", u"Network controller",
    u"Display controller", u"Multimedia controller", u"Memory controller", u"Bridge",
    u"Communication controller", u"Generic system peripheral", u"Input device controller",
    u"Docking station", u"Processor", u"Serial bus controller", u"Wireless controller",
    u"Intelligent controller", u"Satellite communications controller", u"Encryption controller",
    u"Signal processing controller", u"Processing accelerators", u"Non-Essential Instrumentation"};

// First line of a file with trailing CR and blanks removed; a file that cannot be opened gives an
// empty string.
std::string ReadLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

// Entry names are sorted so the output is stable. Names starting with '.' (including "." and "..")
// are skipped, and a folder that cannot be opened gives none.
std::vector<std::string> ListFolder(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (const dirent* e = readdir(dir))
            if (e->d_name[0] != '.')
                names.emplace_back(e->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Last path part of a symbolic link's target, e.g. "../../bus/pci/drivers/xyz" gives "xyz"; empty
// when the link cannot be read.
std::string LinkName(const std::string& path)
{
    char target[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0)
        return {};
    const std::string text(target, std::size_t(n));
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// The driver bound to a device folder with its module's version, when it has one.
WideString DriverText(const std::string& sysRoot, const std::string& device)
{
    const std::string driver = LinkName(device + "/driver");
    if (driver.empty())
        return {};
    const std::string version = ReadLine(sysRoot + "/module/" + driver + "/version");
    return Utf8ToWideStr(version.empty() ? driver : driver + " " + version);
}

// Strips a leading "0x", so "0x1234" gives "1234".
std::string HexField(const std::string& path)
{
    std::string text = ReadLine(path);
    if (text.rfind("0x", 0) == 0)
        text.erase(0, 2);
    return text;
}

void CollectPci(const std::string& sysRoot, std::vector<THardwareDevice>& devices)
{
    const std::string bus = sysRoot + "/bus/pci/devices/";
    for (const std::string& slot : ListFolder(bus)) {
        const std::string dir = bus + slot;
        const unsigned long code = std::strtoul(ReadLine(dir + "/class").c_str(), nullptr, 16);
        // Bits 16..23 of the class code are the base class: "0x020000" gives 2, "Network
        // controller". Bases past the table print the raw code instead.
        const unsigned base = unsigned(code >> 16) & 0xFF;
        THardwareDevice d;
        d.className = base < PciClassNames.size() ? WideString(PciClassNames[base])
                                                  : u"PCI class " + Utf8ToWideStr(HexField(dir + "/class"));
        d.name = Utf8ToWideStr("PCI " + HexField(dir + "/vendor") + ":" + HexField(dir + "/device") +
                               " at " + slot);
        d.driver = DriverText(sysRoot, dir);
        devices.push_back(std::move(d));
    }
}

WideString UsbClassName(unsigned code)
{
    switch (code) {
    case 0x01: return u"USB audio";
    case 0x02: return u"USB communication";
    case 0x03: return u"USB human interface device";
    case 0x06: return u"USB imaging";
    case 0x07: return u"USB printer";
    case 0x08: return u"USB mass storage";
    case 0x09: return u"USB hub";
    case 0x0A: return u"USB communication data";
    case 0x0B: return u"USB smart card";
    case 0x0E: return u"USB video";
    case 0xE0: return u"USB wireless controller";
    default: return u"USB device";
    }
}

void CollectUsb(const std::string& sysRoot, std::vector<THardwareDevice>& devices)
{
    const std::string bus = sysRoot + "/bus/usb/devices/";
    for (const std::string& name : ListFolder(bus)) {
        const std::string dir = bus + name;
        const std::string vendor = ReadLine(dir + "/idVendor");
        if (vendor.empty())
            continue; // an interface, not a device
        // A device of class 0 declares its class per interface, so the first interface folder
        // "<name>:1.0" supplies it; that folder's driver is also preferred below.
        const std::string firstInterface = dir + "/" + name + ":1.0";
        unsigned code = unsigned(std::strtoul(ReadLine(dir + "/bDeviceClass").c_str(), nullptr, 16));
        if (code == 0)
            code = unsigned(std::strtoul(ReadLine(firstInterface + "/bInterfaceClass").c_str(), nullptr, 16));
        std::string title = ReadLine(dir + "/manufacturer");
        const std::string product = ReadLine(dir + "/product");
        // A blank joins manufacturer and product only when both exist; with neither, the name
        // falls back to "USB vendor:product".
        title += title.empty() || product.empty() ? product : " " + product;
        THardwareDevice d;
        d.className = UsbClassName(code);
        d.name = Utf8ToWideStr(title.empty() ? "USB " + vendor + ":" + ReadLine(dir + "/idProduct") : title);
        d.driver = DriverText(sysRoot, firstInterface);
        if (d.driver.empty())
            d.driver = DriverText(sysRoot, dir);
        devices.push_back(std::move(d));
    }
}

void AddDeviceToTree(std::vector<TDeviceClass>& tree, const THardwareDevice& device)
{
    // Finds the first class not below the new one, ignoring case, and inserts a new class there
    // unless that class's name matches exactly, which keeps the vector sorted.
    auto cls = std::find_if(tree.begin(), tree.end(), [&](const TDeviceClass& c) {
        return CompareNoCaseW(c.name, device.className) >= 0;
    });
    if (cls == tree.end() || cls->name != device.className)
        cls = tree.insert(cls, TDeviceClass{device.className, {}});
    auto& list = cls->devices;
    // Inserting before the first device not below the new one keeps the list sorted and puts a
    // later device of an equal name before the earlier ones.
    const auto at = std::find_if(list.begin(), list.end(), [&](const THardwareDevice& d) {
        return CompareNoCaseW(d.name, device.name) >= 0;
    });
    list.insert(at, device);
}

} // namespace

std::vector<THardwareDevice> CollectDevicesSys(const std::string& sysRoot)
{
    std::vector<THardwareDevice> devices;
    CollectPci(sysRoot, devices);
    CollectUsb(sysRoot, devices);
    return devices;
}

WideString HardwareTreeText(const std::vector<THardwareDevice>& devices)
{
    std::vector<TDeviceClass> tree;
    for (const THardwareDevice& d : devices)
        AddDeviceToTree(tree, d);
    WideString text;
    for (const TDeviceClass& c : tree) {
        text += u"\r\n+ " + c.name;
        for (const THardwareDevice& d : c.devices) {
            text += u"\r\n  - " + d.name;
            if (!d.driver.empty())
                text += u" (driver " + d.driver + u")";
        }
    }
    // Each line starts with CR LF; dropping the first two characters removes the leading one, and
    // an empty device list gives empty text.
    return text.empty() ? text : text.substr(2);
}

WideString HardwareListText() { return HardwareTreeText(CollectDevicesSys("/sys")); }

} // namespace krl
