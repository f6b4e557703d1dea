#pragma once
// Report section "hardware": PCI and USB devices with their drivers, grouped by class.

#include "crash/KrlStrings.h"

#include <string>
#include <vector>

namespace krl {

struct THardwareDevice {
    WideString className;
    WideString name;
    WideString driver; // driver name and version, empty when none is bound
};

// The devices below a sysfs root ("/sys"): bus/pci/devices and bus/usb/devices.
std::vector<THardwareDevice> CollectDevicesSys(const std::string& sysRoot);
// "+ class" lines, each followed by its "  - device (driver …)" lines; classes
// and devices sorted ignoring case; lines separated by CR LF.
WideString HardwareTreeText(const std::vector<THardwareDevice>& devices);
WideString HardwareListText();

} // namespace krl
