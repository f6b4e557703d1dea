// The call-stack text: columns padded to their widest entry, the callstack
// array and the hashes that identify a crash independently of load addresses.

#include "crash/KrlStackTraceInternal.h"
#include "crash/KrlZip.h"

#include <algorithm>
#include <string>

namespace krl::trace {

namespace {

// Lowercase hex with at least one digit, left-padded with zeros to width: Hex(0x1a, 4) is "001a",
// and 0 gives "0".
WideString Hex(TAddress value, int width)
{
    WideString text;
    do {
        text.insert(text.begin(), u"0123456789abcdef"[value & 15]);
        value >>= 4;
    } while (value != 0);
    if (int(text.size()) < width)
        text.insert(0, std::size_t(width) - text.size(), u'0');
    return text;
}

// Number of digits without padding, e.g. 2 for 0x1a.
int HexDigits(TAddress value) { return int(Hex(value, 0).size()); }
int DecDigits(int value) { return int(std::to_string(value).size()); }
WideString Dec(int value) { return Utf8ToWideStr(std::to_string(value)); }

WideString PadRight(WideString text, int width)
{
    if (int(text.size()) < width)
        text.append(std::size_t(width) - text.size(), u' ');
    return text;
}

WideString PadLeft(WideString text, int width)
{
    if (int(text.size()) < width)
        text.insert(0, std::size_t(width) - text.size(), u' ');
    return text;
}

// Names are lowered first so that a change in case keeps the hash. Each UTF-16 unit goes in as two
// bytes, low byte first.
std::uint32_t UpdateWithText(std::uint32_t crc, const WideString& text)
{
    const WideString lower = ToLowerW(text);
    // UTF-16 little-endian bytes.
    std::string bytes;
    for (char16_t c : lower) {
        bytes.push_back(char(c & 0xff));
        bytes.push_back(char(c >> 8));
    }
    return Crc32Update(crc, bytes.data(), bytes.size());
}

// moduleBase: the start of the item's module, null when no module holds it.
std::uint32_t ItemHash(const TFinalOutput& o, const TAddress* moduleBase)
{
    // A named frame hashes its offset into the function, then the module, the unit when present
    // and the function name. None of these depend on where the module was loaded.
    if (o.PublicAddr == 0 || o.ModuleName.empty() || o.PublicName.empty()) {
        // Unnamed: the place in its module, which stays where the module moves.
        if (!moduleBase || o.ModuleName.empty() || o.Addr < *moduleBase)
            return std::uint32_t(o.Addr);
        // The offset into the module, mixed with the module name.
        return UpdateWithText(std::uint32_t(o.Addr - *moduleBase), o.ModuleName);
    }
    // The offset into the function: Addr 0x401234 in a function starting at 0x401200 starts the
    // hash from 0x34.
    std::uint32_t h = std::uint32_t(o.Addr - o.PublicAddr);
    h = UpdateWithText(h, o.ModuleName);
    if (!o.UnitName.empty())
        h = UpdateWithText(h, o.UnitName);
    return UpdateWithText(h, o.PublicName);
}

// Item count and column widths, each width counting one separating space. relAddr stays 0, hiding
// its column, unless relative addresses are asked for.
struct TColumns {
    int count = 0;
    int relAddr = 0, module = 0, unit = 0, line = 0, last = 0;
};

WideString LineText(const TFinalOutput& o, const TColumns& w, bool relativeLines)
{
    WideString t = Hex(o.Addr, 8) + u" ";
    if (w.relAddr > 0) {
        const TAddress rel = o.PublicAddr != 0 && o.Addr > o.PublicAddr ? o.Addr - o.PublicAddr : 0;
        // w.relAddr counts the '+' and the trailing space, hence the width minus 2.
        t += u"+" + Hex(rel, w.relAddr - 2) + u" ";
    }
    t += PadRight(o.ModuleName, w.module) + PadRight(o.UnitName, w.unit);
    t += o.PublicLine > 0 ? PadLeft(Dec(o.PublicLine), w.line - 1) + u" "
                          : WideString(std::size_t(w.line), u' ');
    if (o.PublicLine > 0 || o.Line > 0) {
        // With relative lines and a function line, the second number is written as "+n".
        const WideString n = (relativeLines && o.PublicLine > 0 ? u"+" : u"") + Dec(o.Line);
        t += PadLeft(n, w.last - 1) + u" ";
    } else {
        t += WideString(std::size_t(w.last), u' ');
    }
    return t + o.PublicName;
}

// The line of the program's own code inlined at a frame, in the frame's columns.
TFinalOutput InlinedOwnLine(const TFinalOutput& o)
{
    // Keeps the frame's address and module, and takes the inlined unit, lines and name.
    TFinalOutput inlined = o;
    inlined.UnitName = o.InlinedUnit;
    inlined.Line = o.InlinedLine;
    inlined.PublicLine = o.InlinedPublicLine;
    inlined.PublicName = o.InlinedName + u" (inlined)";
    return inlined;
}

// Widths only grow. Items with neither kind of line leave the line columns as they are.
void WidenColumns(TColumns& w, const TFinalOutput& o, bool relativeAddrs, bool relativeLines)
{
    if (relativeAddrs && o.PublicAddr != 0 && o.Addr > o.PublicAddr)
        w.relAddr = std::max(w.relAddr, HexDigits(o.Addr - o.PublicAddr) + 2);
    w.module = std::max(w.module, int(o.ModuleName.size()) + 1);
    w.unit = std::max(w.unit, int(o.UnitName.size()) + 1);
    if (o.PublicLine > 0)
        w.line = std::max(w.line, DecDigits(o.PublicLine) + 1);
    if (o.PublicLine > 0 || o.Line > 0)
        w.last = std::max(w.last, DecDigits(o.Line) + (relativeLines && o.PublicLine > 0 ? 2 : 1));
}

} // namespace

// Makes two passes from the top item down. The first counts the shown items and sizes the columns;
// the second writes one line each and fills the callstack array and the hashes. An item is shown
// when it is valid and is either a top item, the first item when there is a creator address, or
// one with a function name and, if hideUglyItems is set, a line.
WideString ComposeResult(TTraceState& s, TTraceOutput* output)
{
    const TTraceInput& in = *s.input;
    const int last = int(s.items.size()) - 1;
    const auto shown = [&](int i) {
        const auto& item = s.items[std::size_t(i)];
        if (item.Invalid)
            return false;
        if (item.TopItem || (i == 0 && in.creatorAddr != 0))
            return true;
        const auto& o = item.FinalOutput;
        return !o.PublicName.empty() && (o.Line > 0 || !in.hideUglyItems);
    };
    TColumns w;
    bool funcSet = false;
    for (int i = last; i >= 0; --i) {
        if (s.Aborted())
            break;
        if (!shown(i))
            continue;
        const auto& o = s.items[std::size_t(i)].FinalOutput;
        ++w.count;
        WidenColumns(w, o, in.relativeAddrs, in.relativeLines);
        if (!o.InlinedUnit.empty())
            WidenColumns(w, InlinedOwnLine(o), in.relativeAddrs, in.relativeLines);
        // The first pass takes the topmost item with both a function entry and a line. The second
        // pass falls back to the first written item with just an entry.
        if (!funcSet && o.PublicAddr != 0 && o.PublicLine > 0 && output) {
            output->firstFuncEntry = o.PublicAddr;
            output->firstFuncAddr = o.Addr;
            funcSet = true;
        }
    }
    // Sized for every shown item, then trimmed to the ones written, since repeats are skipped.
    if (in.callstack)
        in.callstack->resize(std::size_t(w.count));
    WideString text;
    std::size_t written = 0;
    TAddress previous = 0;
    for (int i = last; i >= 0; --i) {
        if (s.Aborted())
            return text;
        if (!shown(i))
            continue;
        const auto& item = s.items[std::size_t(i)];
        const auto& o = item.FinalOutput;
        const bool forNameOnly = !item.TopItem && !(i == 0 && in.creatorAddr != 0);
        // An ordinary item at the same address as the line before it is dropped as a repeat.
        if (forNameOnly && written > 0 && o.Addr == previous && !text.empty())
            continue;
        if (in.callstack) {
            TStackItem& e = (*in.callstack)[written];
            e.Addr = o.Addr;
            e.relAddr = o.PublicAddr != 0 && o.Addr > o.PublicAddr
                ? std::uint32_t(o.Addr - o.PublicAddr) : 0;
            e.ModuleName = o.ModuleName;
            e.UnitName = o.UnitName;
            e.Line = o.PublicLine;
            e.relLine = o.PublicLine > 0 || o.Line > 0 ? o.Line : 0;
            e.FunctionName = o.PublicName;
        }
        if (written > 0)
            text += u"\r\n";
        // The program's own line inside the frame goes first, as a call of its own.
        if (!o.InlinedUnit.empty())
            text += LineText(InlinedOwnLine(o), w, in.relativeLines) + u"\r\n";
        text += LineText(o, w, in.relativeLines);
        if (output) {
            // The module base for the hash; an item without a module passes null, so ItemHash uses
            // the raw address.
            const TAddress base = item.Module >= 0 ? s.modules->At(item.Module).low : 0;
            const std::uint32_t h = ItemHash(o, item.Module >= 0 ? &base : nullptr);
            if (written == 0) {
                // The first line's hash alone is topCrc. Each further hash is fed into chainCrc as
                // 4 bytes, low byte first.
                output->topCrc = output->chainCrc = h;
                output->hasLines = o.Line > 0;
            } else {
                const std::uint8_t b[4] = {std::uint8_t(h), std::uint8_t(h >> 8),
                                           std::uint8_t(h >> 16), std::uint8_t(h >> 24)};
                output->chainCrc = Crc32Update(output->chainCrc, b, 4);
                output->hasLines = output->hasLines || o.Line > 0;
            }
            if (!funcSet && o.PublicAddr != 0) {
                output->firstFuncEntry = o.PublicAddr;
                output->firstFuncAddr = o.Addr;
                funcSet = true;
            }
        }
        previous = o.Addr;
        ++written;
    }
    if (in.callstack)
        in.callstack->resize(written);
    return text;
}

} // namespace krl::trace
