/*
 * Turns a caught signal into an exception class name and a message, using the signal number, its
 * code, the faulting addresses, the stack pointer and the text of the process memory map.
 * SignalClassName and SignalExceptionText make the same first test: a signal sent from outside the
 * kernel's fault reporting names its sender. The exception to that is a SIGABRT the program raised
 * itself. Otherwise the number and code choose the text. A SIGSEGV near the stack pointer reads as
 * a stack overflow, and other access faults are located by finding their address in the maps text.
 */
#include "crash/KrlCrashHelper.h"
#include "crash/KrlMapFileInternal.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <string.h>
#include <vector>

namespace krl {

namespace {

// One line of the memory map: the half-open range [begin, end), the permission letters and the
// mapped path.
struct TMapping {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    std::string perms;
    std::string path;
};

// Walks the maps text line by line and fills found from the first line whose range holds address.
// It returns false when no line does. Lines that don't yield at least begin, end and permissions
// are skipped.
bool FindMapping(std::string_view maps, std::uintptr_t address, TMapping& found)
{
    while (!maps.empty()) {
        const auto eol = maps.find('\n');
        const std::string line(maps.substr(0, eol));
        maps = eol == std::string_view::npos ? std::string_view() : maps.substr(eol + 1);
        unsigned long long begin = 0, end = 0;
        char perms[8] = {};
        int pathAt = 0;
        // %n is not counted in the result and is stored only when the offset, device and inode
        // fields were all read, so pathAt stays 0 for shorter lines.
        if (std::sscanf(line.c_str(), "%llx-%llx %7s %*s %*s %*s %n", &begin, &end, perms,
                        &pathAt) < 3)
            continue;
        // The end of a range is exclusive, so an address equal to end belongs to the next mapping.
        if (address < begin || address >= end)
            continue;
        found.begin = std::uintptr_t(begin);
        found.end = std::uintptr_t(end);
        found.perms = perms;
        // The module's name, also when its file was replaced since it was loaded.
        const std::vector<TMapsLine> parsed = ParseMapsText(line);
        // No path when the line stops before the inode field. Otherwise the parsed map entry names
        // the file, and the raw rest of the line is the fallback when parsing yields nothing.
        found.path = pathAt <= 0 ? std::string() : parsed.empty() ? line.substr(std::size_t(pathAt))
                                                                   : MappedFileName(parsed.front());
        return true;
    }
    return false;
}

// The code is printed in upper-case hex without leading zeros, e.g. 0x80000003 gives "External
// exception 80000003".
WideString ExternalException(std::uint32_t code)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", code);
    return u"External exception " + AnsiToWide(hex);
}

// Only the first occurrence is replaced, and the text is left as it is when the placeholder is
// absent. Filling a template therefore has to follow its placeholders from left to right.
void ReplaceFirst(WideString& text, const WideString& placeholder, const WideString& value)
{
    const auto pos = text.find(placeholder);
    if (pos != WideString::npos)
        text.replace(pos, placeholder.size(), value);
}

// Anything but a readable, file-backed mapping falls back to the plain message: an address in no
// mapping, a mapping whose permissions start with "---", or a path that isn't absolute, such as
// "[heap]" or an anonymous region.
WideString AccessViolationText(std::uintptr_t address, std::uintptr_t faultAddress,
                               bool writeAccess, std::string_view maps)
{
    TMapping m;
    if (!FindMapping(maps, address, m) || m.perms.rfind("---", 0) == 0 || m.path.empty() ||
        m.path[0] != '/')
        return u"Access Violation";
    WideString text = u"Access violation at address %p in module '%s'. %s of address %p";
    // The module name takes the first %s and the address the first %p, so the later Write/Read and
    // fault address land in the remaining ones.
    ReplaceFirst(text, u"%s", FileNameOfPath(Utf8ToWideStr(m.path)));
    ReplaceFirst(text, u"%p", HexAddress(address));
    ReplaceFirst(text, u"%s", writeAccess ? u"Write" : u"Read");
    ReplaceFirst(text, u"%p", HexAddress(faultAddress));
    return text;
}

// True for faults from 64 KiB below the stack pointer up to 256 bytes above it. With sp
// 0x70000000, the fault 0x6FFF8000 gives 0x70008000 >= sp and counts as near.
bool NearStackPointer(std::uintptr_t faultAddress, std::uintptr_t stackPointer)
{
    return stackPointer != 0 && faultAddress + 0x10000 >= stackPointer &&
           faultAddress <= stackPointer + 0x100;
}

} // namespace

// E.g. 0x401000 gives "$401000", in lower case.
WideString HexAddress(std::uintptr_t address)
{
    char hex[24];
    std::snprintf(hex, sizeof hex, "$%llx", static_cast<unsigned long long>(address));
    return AnsiToWide(hex);
}

// Faults reported by the kernel carry positive codes; a code of zero or below means a process sent
// the signal.
bool SignalWasSent(int signalCode) { return signalCode <= 0; } // SI_USER, SI_QUEUE, SI_TKILL, ...

namespace {

// abort() sends its process a SIGABRT: that stays the program's own termination.
bool SentByOther(int signalNumber, int signalCode, const TSignalSender& sender)
{
    return SignalWasSent(signalCode) && !(signalNumber == SIGABRT && sender.itself);
}

// sigabbrev_np gives the name without its prefix (SEGV gives "SIGSEGV"). For a number it doesn't
// know, the text falls back to e.g. "signal 77".
WideString SignalName(int signalNumber)
{
    if (const char* abbreviation = sigabbrev_np(signalNumber))
        return u"SIG" + AnsiToWide(abbreviation);
    return u"signal " + AnsiToWide(std::to_string(signalNumber));
}

WideString SentSignalText(int signalNumber, const TSignalSender& sender)
{
    const WideString signal = SignalName(signalNumber);
    if (sender.itself)
        return u"Signal " + signal + u" raised by the program itself";
    // E.g. "Signal SIGTERM sent by process 1234 (name) of user 1000"; the parenthesized name is
    // left out when it is empty.
    WideString text = u"Signal " + signal + u" sent by process " + AnsiToWide(std::to_string(sender.pid));
    if (!sender.name.empty())
        text += u" (" + sender.name + u")";
    return text + u" of user " + AnsiToWide(std::to_string(sender.uid));
}

} // namespace

// Checks in the same order as SignalExceptionText, so the class name and the message agree on
// whether the signal was sent or was a fault.
WideString SignalClassName(int signalNumber, int signalCode, const TSignalSender& sender)
{
    if (SentByOther(signalNumber, signalCode, sender))
        return u"EExternalException";
    switch (signalNumber) {
    case SIGSEGV:
    case SIGBUS:
        return u"EAccessViolation";
    case SIGFPE:
        switch (signalCode) {
        case FPE_INTDIV: return u"EDivByZero";
        case FPE_INTOVF: return u"EIntOverflow";
        case FPE_FLTDIV: return u"EZeroDivide";
        case FPE_FLTOVF: return u"EOverflow";
        case FPE_FLTUND: return u"EUnderflow";
        default: return u"EInvalidOp";
        }
    case SIGILL:
        return signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG ? u"EPrivilege"
                                                                    : u"EExternalException";
    case SIGABRT:
        return u"VyrTermination";
    default:
        return u"EExternalException";
    }
}

WideString SignalExceptionText(int signalNumber, int signalCode, std::uintptr_t address,
                               std::uintptr_t faultAddress, bool writeAccess,
                               std::uintptr_t stackPointer, std::string_view mapsText,
                               const TSignalSender& sender)
{
    if (SentByOther(signalNumber, signalCode, sender))
        return SentSignalText(signalNumber, sender);
    switch (signalNumber) {
    case SIGSEGV:
    case SIGBUS:
        // Only SIGSEGV is tested against the stack pointer; a SIGBUS always goes to the access
        // violation text.
        if (signalNumber == SIGSEGV && NearStackPointer(faultAddress, stackPointer))
            return u"Stack overflow";
        return AccessViolationText(address, faultAddress, writeAccess, mapsText);
    case SIGFPE:
        switch (signalCode) {
        case FPE_INTDIV: return u"Division by zero";
        case FPE_INTOVF: return u"Integer overflow";
        case FPE_FLTDIV: return u"Floating point division by zero";
        case FPE_FLTOVF: return u"Floating point overflow";
        case FPE_FLTUND: return u"Floating point underflow";
        case FPE_FLTSUB: return u"Range check error";
        default: return u"Invalid floating point operation";
        }
    case SIGILL:
        if (signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG)
            return u"Privileged instruction";
        return ExternalException(0xC000001D);
    case SIGABRT:
        return u"Abnormal program termination";
    case SIGTRAP:
        return ExternalException(0x80000003);
    default:
        // Other signals are folded into one code range; signal number 15, for instance, gives
        // "External exception E000000F".
        return ExternalException(0xE0000000u | std::uint32_t(signalNumber));
    }
}

} // namespace krl
