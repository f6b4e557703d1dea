/*
 * Holds one module's debug model as three lists: unit address ranges (segments), named addresses
 * (publics) and source-line entries. Readers fill them through AddSegment, AddPublic and
 * AddLineEntry, which can add FBaseOfCode or FBaseOfData and drop data items when FCodeOnly is
 * set, and then order and compact them. Every lookup runs the same probe search over a sorted
 * list. Before any lookup, segments must be in SegmentBefore order (code first, then ascending
 * start), and publics and lines must be in ascending address order. A public or line entry answers
 * for addresses from its own up to the next entry's, and AddPublic and FindLine also consult the
 * segment list.
 */
#include "crash/KrlMapFile.h"

#include "crash/KrlMapFileInternal.h"
#include "crash/KrlSymbols.h"

#include <algorithm>

namespace krl {

namespace {

// Compares the tail of text with suffix, ignoring ASCII case; a text shorter than the suffix never
// matches.
bool EndsWithNoCase(const std::string& text, const char* suffix)
{
    const std::string s(suffix);
    return text.size() >= s.size() && EqualsNoCaseAscii(text.substr(text.size() - s.size()), s);
}

// Strips one source extension (.dpr, .pas or .inc, in any case) and then a trailing ".o" or ".O".
// The extension test runs first, so "Main.pas.o" becomes "Main.pas", not "Main".
void CleanUnitName(std::string& name)
{
    if (name.size() >= 4 && name[name.size() - 4] == '.'
        && (EndsWithNoCase(name, ".dpr") || EndsWithNoCase(name, ".pas") || EndsWithNoCase(name, ".inc")))
        name.resize(name.size() - 4);
    if (name.size() > 2 && name[name.size() - 2] == '.' && (name.back() == 'o' || name.back() == 'O'))
        name.resize(name.size() - 2);
}

// Strict weak order used by OrderSegments: code before data, then ascending start, and for equal
// starts the longer segment first. AddSegment's sorted insert and SegmentIndexOf's probe test
// follow this same order.
bool SegmentBefore(const TMfSegment& a, const TMfSegment& b)
{
    if (a.Code != b.Code)
        return a.Code;
    if (a.StartAddress != b.StartAddress)
        return a.StartAddress < b.StartAddress;
    return a.Length > b.Length;
}

// The probe search over n sorted entries; test(i) < 0: go left, 0: found, > 0: go right.
template <class Test>
int ProbeSearch(int n, Test test)
{
    if (n < 1)
        return -1;
    // Starts in the middle with a step of about half that distance. Each miss moves i by the step,
    // clamped to 0..n-1, and the step then halves, rounding up. Trace for n = 4 with the hit at 1:
    // test 2 says left, so i = 0 and step = 1; test 0 says right, so i = 1; test 1 returns 1.
    int i = n / 2;
    int step = (i + 2) / 2;
    bool last = false;
    while (step > 0) {
        const int verdict = test(i);
        if (verdict == 0)
            return i;
        i = verdict < 0 ? std::max(i - step, 0) : std::min(i + step, n - 1);
        // Once the step is 1, two tests are made at that step and the search then stops with -1.
        if (last)
            break;
        if (step == 1)
            last = true;
        else
            step = (step + 1) / 2;
    }
    return -1;
}

} // namespace

// Lengths must match, and then each byte pair is compared through LowerAscii.
bool EqualsNoCaseAscii(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

// The prefix comes first and the text second, so StartsWithNoCaseAscii("forms", "Forms.TForm") is
// true.
bool StartsWithNoCaseAscii(const std::string& prefix, const std::string& text)
{
    return text.size() >= prefix.size() && EqualsNoCaseAscii(text.substr(0, prefix.size()), prefix);
}

// Keeps what follows the last '\' or '/', so both kinds of path lose their folder; a name without
// either comes back whole.
std::string WithoutFolder(const std::string& name)
{
    const auto pos = name.find_last_of("\\/");
    return pos == std::string::npos ? name : name.substr(pos + 1);
}

// A model filled by readers is valid from the start; its bases stay 0, so the addresses it is
// given remain relative.
TMapFile::TMapFile() { FValid = true; }

// Appends a unit range or merges it into the last one. With merge, a range of the same unit (exact
// case) that starts inside the last-added segment of its kind, or at most 2 bytes past its end,
// extends that segment instead: last 0x1000+0x10 and new 0x1012+0x8 give length 0x1A. sortedInsert
// is honoured and FSLastAdded updated only with merge; otherwise the segment is simply appended.
void TMapFile::AddSegment(bool code, bool addBase, TAddress start, std::uint32_t length,
                          std::string unit_, bool merge, bool sortedInsert)
{
    if (FCodeOnly && !code)
        return;
    // Unit names are cleaned before the merge test, so "Forms.pas" and "Forms" count as the same
    // unit.
    CleanUnitName(unit_);
    if (addBase)
        start += code ? FBaseOfCode : FBaseOfData;
    std::size_t index = FSItems.size();
    if (merge) {
        const int k = FSLastAdded[code ? 1 : 0];
        if (k >= 0 && static_cast<std::size_t>(k) < FSItems.size()) {
            TMfSegment& s = FSItems[static_cast<std::size_t>(k)];
            if (s.Unit_ == unit_ && start >= s.StartAddress
                && start <= s.StartAddress + s.Length + 2) {
                s.Length = static_cast<std::uint32_t>(start + length - s.StartAddress);
                return;
            }
        }
        if (sortedInsert) {
            // Walks back past every entry the new segment sorts before, under the same order as
            // SegmentBefore, so a list that is already sorted stays sorted without a full
            // OrderSegments.
            while (index > 0) {
                const TMfSegment& b = FSItems[index - 1];
                const bool after = (!b.Code && code)
                    || (b.Code == code && start < b.StartAddress)
                    || (b.Code == code && start == b.StartAddress && b.Length < length);
                if (!after)
                    break;
                --index;
            }
        }
        // FSLastAdded remembers the new segment's index so that the next AddSegment or TD32 public
        // of this kind can grow it.
        FSLastAdded[code ? 1 : 0] = static_cast<int>(index);
    }
    TMfSegment s;
    s.IsValid = true;
    s.Code = code;
    s.StartAddress = start;
    s.Length = length;
    s.Unit_ = std::move(unit_);
    FSItems.insert(FSItems.begin() + static_cast<std::ptrdiff_t>(index), std::move(s));
}

void TMapFile::AddPublic(bool code, std::string name, bool fromTd32, TAddress address)
{
    if (FCodeOnly && !code)
        return;
    // A name that starts with "@$x", has '$' at index 4 and is longer than five characters is not
    // stored.
    if (name.size() > 5 && name.compare(0, 3, "@$x") == 0 && name[4] == '$')
        return;
    // A mangled name ("@Unit@TClass@Routine$args") gives its readable form and its
    // unit; other names (C++ names from DWARF) keep their text.
    std::string unit;
    if (!name.empty() && name[0] == '@')
        ReadableSymbolA(name, unit);
    // A leading "@@" left after demangling is removed.
    if (name.compare(0, 2, "@@") == 0)
        name.erase(0, 2);
    // Unlike AddSegment, this always adds the base, so readers pass relative addresses here.
    address += code ? FBaseOfCode : FBaseOfData;
    // SegmentIndexOf's probe search needs the segments in SegmentBefore order at this point for
    // the unit rules below to take effect.
    const int si = SegmentIndexOf(code, address);
    if (si >= 0) {
        const std::string& su = FSItems[static_cast<std::size_t>(si)].Unit_;
        // Splits a unit prefix off a name that gave no unit: segment unit "Forms" and name
        // "Forms.TForm.Show" give unit "Forms" and name "TForm.Show".
        if (unit.empty() && !su.empty() && su.size() < name.size()
            && StartsWithNoCaseAscii(su, name) && name[su.size()] == '.') {
            unit = su;
            name.erase(0, su.size() + 1);
        }
        // A public named exactly like its segment's unit (case-sensitive) becomes
        // "initialization".
        if (name == su)
            name = "initialization";
        // A unit that differs from the segment's is folded into the name, and the segment's unit
        // is taken instead. With unit "Vcl.Forms" in segment "Vcl", name "X" becomes "Vcl.Forms.X"
        // and then "Forms.X".
        if (!unit.empty() && !EqualsNoCaseAscii(unit, su)) {
            name = unit + "." + name;
            unit = su;
            if (name.size() > su.size() + 1 && StartsWithNoCaseAscii(su + ".", name))
                name.erase(0, su.size() + 1);
        }
    }
    TMfPublic p;
    p.IsValid = true;
    p.Code = code;
    p.Name = name;
    p.Address = address;
    FPItems.push_back(std::move(p));
    // Only TD32 publics go on to shape segments; all others are stored and done.
    if (!fromTd32)
        return;
    // A TD32 public beyond the end of the last-added segment of its kind stretches that segment to
    // reach it, clipped at the start of the next segment of the same kind. Segment 0x1000+0x20 and
    // public 0x1080 give length 0x80, or 0x50 when the next segment starts at 0x1050.
    const int k = FSLastAdded[code ? 1 : 0];
    bool startsHere = false;
    if (k >= 0 && static_cast<std::size_t>(k) < FSItems.size()) {
        TMfSegment& s = FSItems[static_cast<std::size_t>(k)];
        if (s.StartAddress == address) {
            startsHere = true;
        } else if (s.StartAddress + s.Length < address) {
            s.Length = static_cast<std::uint32_t>(address - s.StartAddress);
            const std::size_t n = static_cast<std::size_t>(k) + 1;
            if (n < FSItems.size() && FSItems[n].Code == s.Code
                && FSItems[n].StartAddress < s.StartAddress + s.Length)
                s.Length = static_cast<std::uint32_t>(FSItems[n].StartAddress - s.StartAddress);
        }
    }
    // A public that no segment held at the lookup above, and that does not start the last segment,
    // opens a one-byte segment of its unit. This is skipped when the last segment already has that
    // unit (ignoring case). The address already includes its base, hence addBase false.
    if (si < 0 && !startsHere) {
        const bool sameUnit = k >= 0 && static_cast<std::size_t>(k) < FSItems.size()
            && EqualsNoCaseAscii(FSItems[static_cast<std::size_t>(k)].Unit_, unit);
        if (!sameUnit)
            AddSegment(code, false, address, 1, unit, true, true);
    }
}

void TMapFile::AddLineEntry(int line, TAddress address, bool ascendingOnly)
{
    // With ascendingOnly, an entry whose address is not above the last one kept is dropped, so for
    // duplicate addresses the first line wins.
    if (ascendingOnly && !FLItems.empty() && address <= FLItems.back().Address)
        return;
    FLItems.push_back({line, address});
}

void TMapFile::OrderSegments(int l, int r)
{
    // r is inclusive; ranges outside the list or with fewer than two items are ignored. std::sort
    // is not stable, so fully equal segments may swap places.
    if (l < 0 || r >= SegmentCount() || l >= r)
        return;
    std::sort(FSItems.begin() + l, FSItems.begin() + r + 1, SegmentBefore);
}

void TMapFile::OrderPublics(int l, int r)
{
    if (l < 0 || r >= PublicCount() || l >= r)
        return;
    // Stable, so publics at one address keep the order they were added in. PublicIndexOf can then
    // land only on the last of them, because each earlier one's successor is not above the
    // address.
    std::stable_sort(FPItems.begin() + l, FPItems.begin() + r + 1,
                     [](const TMfPublic& a, const TMfPublic& b) { return a.Address < b.Address; });
}

void TMapFile::OrderLines(int l, int r)
{
    if (l < 0 || r >= LineCount() || l >= r)
        return;
    // Stable for the same reason, and FindLine likewise resolves to the last entry at an address.
    std::stable_sort(FLItems.begin() + l, FLItems.begin() + r + 1,
                     [](const TMfLine& a, const TMfLine& b) { return a.Address < b.Address; });
}

void TMapFile::OrderAllSegments() { OrderSegments(0, SegmentCount() - 1); }
void TMapFile::OrderAllPublics() { OrderPublics(0, PublicCount() - 1); }

// Makes a single pass in which i is the last kept segment and j the next candidate. It subtracts
// a's start from b's, so it relies on each kind's segments being in ascending order, as
// OrderAllSegments leaves them.
void TMapFile::CompactSegments(bool clipOnlyOverlaps)
{
    if (FSItems.empty())
        return;
    std::size_t i = 0;
    for (std::size_t j = 1; j < FSItems.size(); ++j) {
        TMfSegment& a = FSItems[i];
        const TMfSegment& b = FSItems[j];
        bool survives = false;
        // An empty kept segment, or one that starts where the next does, is overwritten by the
        // next.
        if (a.Length == 0 || a.StartAddress == b.StartAddress) {
            a = b;
        } else if (a.Code != b.Code) {
            survives = true;
        } else if (clipOnlyOverlaps && a.StartAddress + a.Length < b.StartAddress) {
            survives = true;
        } else {
            a.Length = static_cast<std::uint32_t>(b.StartAddress - a.StartAddress);
            // Segments of the same unit (ignoring case) merge: 0x1000+0x10 and 0x1010+0x8 become
            // 0x1000+0x18, and the second is dropped. Adjacent segments reach this branch even
            // with clipOnlyOverlaps, since their end equals the next start.
            if (EqualsNoCaseAscii(a.Unit_, b.Unit_))
                a.Length += b.Length;
            else
                survives = true;
        }
        if (survives) {
            ++i;
            if (i != j)
                FSItems[i] = FSItems[j];
        }
    }
    FSItems.resize(i + 1);
}

int TMapFile::SegmentIndexOf(bool code, TAddress address) const
{
    // Lookups on an invalid model report nothing.
    if (!FValid)
        return -1;
    return ProbeSearch(SegmentCount(), [&](int i) {
        const TMfSegment& s = FSItems[static_cast<std::size_t>(i)];
        // Mirrors SegmentBefore: a wanted code address goes left past data segments, and a wanted
        // data address goes right past code ones. The segment end is exclusive here.
        if ((code && !s.Code) || (s.Code == code && address < s.StartAddress))
            return -1;
        if (s.Code == code && address < s.StartAddress + s.Length)
            return 0;
        return 1;
    });
}

TMfSegment TMapFile::FindSegment(bool code, TAddress address) const
{
    const int i = SegmentIndexOf(code, address);
    // A miss gives a default segment, with IsValid false and an empty unit.
    return i < 0 ? TMfSegment{} : FSItems[static_cast<std::size_t>(i)];
}

TMfSegment TMapFile::FindSegment(int index) const
{
    return index < 0 || index >= SegmentCount() ? TMfSegment{} : FSItems[static_cast<std::size_t>(index)];
}

int TMapFile::PublicIndexOf(TAddress address) const
{
    if (!FValid)
        return -1;
    const int n = PublicCount();
    // A public owns addresses from its own up to the next public's; the last one owns up to
    // FTopOfCode, or every higher address when FTopOfCode is 0. Code and data publics share one
    // list, so FPItems must be sorted by address, as OrderAllPublics leaves it.
    return ProbeSearch(n, [&](int i) {
        const TMfPublic& p = FPItems[static_cast<std::size_t>(i)];
        if (p.Address > address)
            return -1;
        const bool owns = i + 1 < n ? FPItems[static_cast<std::size_t>(i) + 1].Address > address
                                    : (FTopOfCode == 0 || address < FTopOfCode);
        return owns ? 0 : 1;
    });
}

TMfPublic TMapFile::FindPublic(TAddress address) const
{
    const int i = PublicIndexOf(address);
    return i < 0 ? TMfPublic{} : FPItems[static_cast<std::size_t>(i)];
}

TMfPublic TMapFile::FindPublic(int index) const
{
    return index < 0 || index >= PublicCount() ? TMfPublic{} : FPItems[static_cast<std::size_t>(index)];
}

TAddress TMapFile::FindPublic(bool code, const std::string& unit_, const std::string& name,
                              bool caseSensitive) const
{
    // 0 is the not-found answer. Each segment of the unit is searched with its end address
    // included, and a hit in a later matching segment overwrites an earlier one.
    TAddress answer = 0;
    for (const TMfSegment& s : FSItems) {
        if (s.Code != code || !EqualsNoCaseAscii(s.Unit_, unit_))
            continue;
        for (const TMfPublic& p : FPItems) {
            if (p.Code != code || p.Address < s.StartAddress || p.Address > s.StartAddress + s.Length)
                continue;
            if (caseSensitive ? p.Name == name : EqualsNoCaseAscii(p.Name, name)) {
                answer = p.Address;
                break;
            }
        }
    }
    // A unit given without an extension is retried as .cpp, .h and .c in turn; those names contain
    // a dot, so the retry goes no deeper.
    if (answer == 0 && unit_.find('.') == std::string::npos) {
        for (const char* ext : {".cpp", ".h", ".c"}) {
            answer = FindPublic(code, unit_ + ext, name, caseSensitive);
            if (answer != 0)
                break;
        }
    }
    return answer;
}

int TMapFile::FindLine(TAddress address) const
{
    // The next-address output is discarded.
    TAddress next = 0;
    return FindLine(address, next);
}

int TMapFile::FindLine(TAddress address, TAddress& next) const
{
    // With no line entries, the result is -1 when the holding segment says it has line numbers and
    // 0 otherwise; next is left untouched in this case.
    if (FLItems.empty()) {
        const int si = SegmentIndexOf(true, address);
        return si >= 0 && FSItems[static_cast<std::size_t>(si)].LineNumbers ? -1 : 0;
    }
    // This is the default next when the hit is the last entry or nothing is found.
    next = address + 1;
    if (!FValid)
        return 0;
    const int n = LineCount();
    const int i = ProbeSearch(n, [&](int k) {
        const TMfLine& e = FLItems[static_cast<std::size_t>(k)];
        if (e.Address > address)
            return -1;
        const bool owns = k + 1 < n ? FLItems[static_cast<std::size_t>(k) + 1].Address > address
                                    : (FTopOfCode == 0 || address < FTopOfCode);
        return owns ? 0 : 1;
    });
    if (i < 0)
        return 0;
    const TMfLine& e = FLItems[static_cast<std::size_t>(i)];
    // A line entry from an earlier code segment is not used: its address must lie inside the
    // segment holding address (end inclusive), else the result is 0.
    const int si = SegmentIndexOf(true, address);
    if (si < 0)
        return 0;
    const TMfSegment& s = FSItems[static_cast<std::size_t>(si)];
    if (e.Address < s.StartAddress || e.Address > s.StartAddress + s.Length)
        return 0;
    // next becomes the start of the following line entry, so the returned line holds up to that
    // address.
    if (i + 1 < n)
        next = FLItems[static_cast<std::size_t>(i) + 1].Address;
    return e.Line;
}

TAddress TMapFile::FindAddress(const std::string& segment, const std::string& public_) const
{
    // Unlike FindPublic(code, ...), this searches segments and publics of both kinds, treats the
    // segment end as exclusive and returns the first match found; it returns 0 when there is none.
    for (const TMfSegment& s : FSItems) {
        if (!EqualsNoCaseAscii(s.Unit_, segment))
            continue;
        for (const TMfPublic& p : FPItems)
            if (p.Address >= s.StartAddress && p.Address < s.StartAddress + s.Length
                && EqualsNoCaseAscii(p.Name, public_))
                return p.Address;
    }
    return 0;
}

} // namespace krl
