// Commented disassembly text of an analysed function.

#include "crash/KrlDisAsmText.h"
#include "crash/KrlFunctionParser.h"

#include <algorithm>
#include <cstdio>

namespace krl {

// One hook set shared by the whole process, created on first use. The TCodeMemory methods below
// read it on every call, so a hook installed or cleared later affects every listing made after
// that.
TDisassemblyHooks& DisassemblyHooks()
{
    static TDisassemblyHooks hooks;
    return hooks;
}

// Returns an empty string when no name hook is installed. NameOf calls this only after the
// memory's own NameAt came back empty.
std::string TCodeMemory::HookName(TAddress addr) const
{
    return DisassemblyHooks().Name ? DisassemblyHooks().Name(addr) : std::string();
}

bool TCodeMemory::HasLineHook() const { return bool(DisassemblyHooks().Line); }

// Returns 0 when no line hook is installed. DisassembleFunction treats 0 for the last code byte as
// "no line known" and falls back to the exception address.
int TCodeMemory::HookLine(TAddress addr) const
{
    return DisassemblyHooks().Line ? DisassemblyHooks().Line(addr) : 0;
}

namespace {

const char kSeparator[] = "; ---------------------------------------------------------";

enum class TLineKind { Instruction, Label, Other };

// One output row. Address drives line numbering and where separators go. Kind marks labels, which
// are never numbered, and instructions, after which blank rows may go.
struct TLine {
    TAddress Address = 0;
    std::string Text; // full line
    TLineKind Kind = TLineKind::Other;
};

// Gives zero-padded lower-case hex, e.g. HexDigits(0x401A, 8) gives "0000401a"; width 0 pads
// nothing. The 24-byte buffer holds all 16 digits of a 64-bit value.
std::string HexDigits(TAddress v, int width)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "%0*llx", width, static_cast<unsigned long long>(v));
    return buf;
}

std::string PlainHex(TAddress v) { return HexDigits(v, 0); }

void PadTo(std::string& s, std::size_t width)
{
    if (s.size() < width)
        s.append(width - s.size(), ' ');
}

// Turns the parsed areas of fInfo into Lines, one row each. Compose runs before Lines or
// ExceptLine are read. ExceptLine stays -1 unless some row covers the exception address.
class TComposer {
public:
    TComposer(const TCodeMemory& mem, const TFunctionInfo& info, const TParseOptions& opt, bool formatted)
        : fMem(mem), fInfo(info), fOpt(opt), fFormatted(formatted),
          fWidth(opt.Mode == TCpuMode::x86_64 ? 16 : 8)
    {
    }
    bool Compose(TAddress exceptAddr);
    std::vector<TLine> Lines;
    int ExceptLine = -1;

private:
    // Every row starts with the padded address. A space follows it only for non-empty text that is
    // not an instruction row, e.g. Add(0x401000, "loc_401000:") gives "00401000 loc_401000:".
    void Add(TAddress addr, const std::string& text, TLineKind kind = TLineKind::Other)
    {
        TLine l;
        l.Address = addr;
        l.Text = HexDigits(addr, fWidth) + (text.empty() || kind == TLineKind::Instruction ? "" : " ") + text;
        l.Kind = kind;
        Lines.push_back(std::move(l));
    }
    // Adds a blank row only right after an instruction, so a label after a separator block or a
    // table gets no second blank row.
    void EmptyBeforeLabel()
    {
        if (!Lines.empty() && Lines.back().Kind == TLineKind::Instruction)
            Add(Lines.back().Address, {});
    }
    void SeparatorBlock(TAddress addr)
    {
        Add(addr, {});
        Add(addr, kSeparator);
        Add(addr, {});
        fInstructionSinceSeparator = false;
    }
    std::string Header() const;
    std::string NameOf(TAddress target) const;
    std::string Comment(const TDecoderState& s, const TInstructionInfo& ins) const;
    std::string TextComment(TAddress at) const;
    void CaseBlock(const TCodeArea& a);
    void OnExceptBlock(const TCodeArea& a);
    void CodeArea(const TCodeArea& a, bool lastArea, TAddress exceptAddr);
    std::string InstructionLine(const TDecoderState& s, const TInstructionInfo& ins) const;
    // Only plain code areas count, so a relative jump into a case or on-except table keeps its
    // numeric operand rather than a loc_ label.
    bool IsAreaStart(TAddress a) const
    {
        return std::any_of(fInfo.CodeAreas.begin(), fInfo.CodeAreas.end(),
                           [&](const TCodeArea& c) { return c.AreaBegin == a && !c.CaseBlock && !c.OnExceptBlock; });
    }

    const TCodeMemory& fMem;
    const TFunctionInfo& fInfo;
    const TParseOptions& fOpt;
    bool fFormatted;
    int fWidth;
    bool fInstructionSinceSeparator = false;
};

std::string TComposer::NameOf(TAddress target) const
{
    std::string name = fMem.NameAt(target);
    if (name.empty())
        name = fMem.HookName(target);
    return name;
}

// An unnamed entry point 0x401000 gives "sub_401000"; a named one gives "public " plus its name.
std::string TComposer::Header() const
{
    const std::string name = NameOf(fInfo.EntryPoint);
    return name.empty() ? "sub_" + PlainHex(fInfo.EntryPoint) : "public " + name;
}

// A text the address points to, judged by its characters; "" when it does not look like one.
std::string TComposer::TextComment(TAddress at) const
{
    // Collects up to 100 bytes, stopping at a 0, 10 or 12 byte or at the first unreadable byte.
    // Any other byte below 32 rejects the text at once.
    std::string text;
    for (int i = 0; i < 100; ++i) {
        std::uint8_t c;
        if (!fMem.Read(at + TAddress(i), &c, 1) || c == 0 || c == 10 || c == 12)
            break;
        if (c < 32)
            return {};
        text.push_back(char(c));
    }
    // Each character is counted in one of four classes: letters, digits and space; the four listed
    // punctuation marks; other characters from '!' to ']'; and everything else, including bytes of
    // 128 and up.
    int letters = 0, punctuation = 0, symbols = 0, others = 0;
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')
            ++letters;
        else if (c == ',' || c == '.' || c == ':' || c == '\\')
            ++punctuation;
        else if (c >= '!' && c <= ']')
            ++symbols;
        else
            ++others;
    }
    const int sum = letters + punctuation / 2;
    // A text needs more than three characters, punctuation under 40% of letters, and few symbols
    // and others against the weighted sum. For "Hello, world": 11 letters, 1 punctuation, sum 11;
    // 5 < 22, 0 < 11, 0 < 11, so it is quoted.
    if (text.size() > 3 && punctuation * 5 < letters * 2 && symbols * 8 < sum && others * 10 < sum + symbols / 4)
        return "'" + text + "'";
    return {};
}

// Picks at most one comment. A named call or jump target comes first. Otherwise it takes an
// address from a 32-bit displacement or immediate and shows its name or, failing that, quoted
// text.
std::string TComposer::Comment(const TDecoderState& s, const TInstructionInfo& ins) const
{
    // Appends the module file name only when the name has no '(' yet, so a name is not tagged
    // twice.
    auto withModule = [&](TAddress target, std::string name) {
        const std::string module = fMem.ModuleFileName(target);
        if (!module.empty() && name.find('(') == std::string::npos)
            name += " (" + module + ")";
        return name;
    };
    if ((ins.Call || ins.Jump) && ins.Target != 0) {
        const std::string name = NameOf(ins.Target);
        if (!name.empty())
            return withModule(ins.Target, name);
    }
    TAddress value = 0;
    bool followOnce = false;
    // A RIP-relative displacement is resolved from the next instruction's address. A plain one is
    // sign-extended in 64-bit mode and taken unsigned in 32-bit mode. A 4-byte immediate counts
    // only when bit 0x1000 of the flag word is clear.
    if (s.DispSize == 4 && s.RipRelative)
        value = ins.NextAddr + TAddress(s.DispValue);
    else if (s.DispSize == 4)
        value = s.Mode == TCpuMode::x86_64 ? TAddress(s.DispValue) : s.DispUnsigned;
    else if (s.ImmSize == 4 && !(s.Flags & 0x1000)) {
        value = s.ImmUnsigned;
        followOnce = !s.HasModRm && (s.Flags & 0x100);
    }
    TAddress low = 0, high = 0;
    // The value must lie in a module and at least 100 bytes below its upper bound. With high
    // 0x401FFF, 0x401FA0 + 100 = 0x402004 exceeds it, so no comment is given.
    if (value == 0 || !fMem.ModuleRange(value, low, high) || value + 100 > high)
        return {};
    // Applies to an immediate without ModRM whose flag word has bit 0x100. The pointer-sized word
    // stored at value replaces it if it points elsewhere in the same module, judged by the same
    // lower bound.
    if (followOnce) {
        TAddress pointed = 0;
        TAddress l2 = 0, h2 = 0;
        if (fMem.Read(value, &pointed, s.Mode == TCpuMode::x86_64 ? 8 : 4) && pointed != value
            && fMem.ModuleRange(pointed, l2, h2) && l2 == low)
            value = pointed;
    }
    const std::string name = NameOf(value);
    if (!name.empty())
        return withModule(value, name);
    return TextComment(value);
}

// Column layout: address, three spaces, prefixes and mnemonic. Operands start at column base + 8,
// after at least one space, and the comment is padded to base + 29. In 32-bit mode base is 11, so
// operands start at 19 and "  ; " at 40.
std::string TComposer::InstructionLine(const TDecoderState& s, const TInstructionInfo& ins) const
{
    const std::size_t base = std::size_t(fWidth) + 3;
    std::string line = HexDigits(ins.InstrAddr, fWidth) + "   " + PrefixText(s) + MnemonicText(s);
    const std::vector<std::string> ops = OperandTexts(s, ins.NextAddr);
    auto padMnemonic = [&](std::string& l) {
        PadTo(l, base + 8);
        if (l.back() != ' ')
            l += ' ';
    };
    // A relative call or jump to a plain area start shows that area's label instead of operand
    // texts. The line is first cut at the first space from column base on.
    if (ins.RelTarget && IsAreaStart(ins.Target)) {
        const std::size_t blank = line.find(' ', base);
        line = line.substr(0, blank);
        padMnemonic(line);
        line += ins.Target == fInfo.EntryPoint ? Header() : "loc_" + PlainHex(ins.Target);
    } else if (!ops.empty()) {
        padMnemonic(line);
        for (std::size_t i = 0; i < ops.size(); ++i)
            line += (i ? ", " : "") + ops[i];
    }
    const std::string comment = Comment(s, ins);
    if (!comment.empty()) {
        PadTo(line, base + 29);
        line += "  ; " + comment;
    }
    return line;
}

// In formatted output the table is set off by a blank row, plus a separator if instructions came
// since the last one. Each 4-byte entry then becomes a dd row.
void TComposer::CaseBlock(const TCodeArea& a)
{
    if (fFormatted) {
        EmptyBeforeLabel();
        if (fInstructionSinceSeparator) {
            const TAddress last = Lines.empty() ? a.AreaBegin : Lines.back().Address;
            Add(last, kSeparator);
            Add(last, {});
            fInstructionSinceSeparator = false;
        }
    }
    // AreaEnd is the inclusive last byte: AreaBegin 0x1000 and AreaEnd 0x100B give rows at 0x1000,
    // 0x1004 and 0x1008. The read result is not checked, so an unreadable entry shows as loc_0.
    for (TAddress at = a.AreaBegin; at + 3 <= a.AreaEnd; at += 4) {
        std::uint32_t entry = 0;
        fMem.Read(at, &entry, 4);
        std::string text = "  dd loc_" + PlainHex(entry);
        if (at == a.AreaBegin) {
            PadTo(text, 31);
            text += "  ; case jump table";
        }
        Add(at, text);
    }
    if (fFormatted)
        SeparatorBlock(a.AreaEnd + 1);
}

// Lists 8-byte pairs of class and handler, starting 4 bytes after AreaBegin. A zero class becomes
// an else row.
void TComposer::OnExceptBlock(const TCodeArea& a)
{
    struct TEntry {
        std::uint32_t Class, Handler;
        std::string Name;
    };
    std::vector<TEntry> entries;
    std::size_t w = 1;
    for (TAddress at = a.AreaBegin + 4; at + 7 <= a.AreaEnd; at += 8) {
        TEntry e{};
        fMem.Read(at, &e.Class, 4);
        fMem.Read(at + 4, &e.Handler, 4);
        if (e.Class) {
            // The class name: a short string whose address sits 44 bytes before the class.
            std::uint32_t namePtr = 0;
            std::uint8_t len = 0;
            e.Name = "EUnknown";
            // The name is length-prefixed: one length byte, then the characters. A failed read
            // leaves "EUnknown", and length 0 gives an empty name.
            if (fMem.Read(e.Class - 44, &namePtr, 4) && fMem.Read(namePtr, &len, 1)) {
                std::string n(len, ' ');
                if (len == 0 || fMem.Read(namePtr + 1, n.data(), len))
                    e.Name = n;
            }
            w = std::max(w, e.Name.size());
        }
        entries.push_back(e);
    }
    TAddress at = a.AreaBegin + 4;
    for (TEntry& e : entries) {
        std::string text;
        if (e.Class) {
            PadTo(e.Name, w);
            text = "  on " + e.Name + " do loc_" + PlainHex(e.Handler);
        } else {
            // The w + 2 padding puts "loc_" in the same column as on the on rows. "  on " + w + "
            // do " and "  else" + (w + 2) + " " are both w + 9 characters.
            text = "  else" + std::string(w + 2, ' ') + " loc_" + PlainHex(e.Handler);
        }
        Add(at, text);
        at += 8;
    }
    if (fFormatted)
        SeparatorBlock(a.AreaEnd + 1);
}

// A label row always precedes the entry area. In formatted output, any area with a nonzero
// CalledFrom also gets one.
void TComposer::CodeArea(const TCodeArea& a, bool lastArea, TAddress exceptAddr)
{
    if (a.AreaBegin == fInfo.EntryPoint || (fFormatted && a.CalledFrom != 0)) {
        EmptyBeforeLabel();
        std::string text;
        if (a.AreaBegin == fInfo.EntryPoint) {
            text = Header() + ":";
            PadTo(text, 31);
            text += "  ; function entry point";
        } else {
            text = "loc_" + PlainHex(a.AreaBegin) + ":";
        }
        Add(a.AreaBegin, text, TLineKind::Label);
    }
    // AreaEnd is inclusive. The walk advances by each instruction's length, so the last
    // instruction may run past AreaEnd.
    for (TAddress pos = a.AreaBegin; pos <= a.AreaEnd;) {
        TInstructionInfo ins;
        TDecoderState s;
        DecodeInstructionTracked(fMem, pos, nullptr, ins, fOpt.Mode, &s);
        // Each undecodable byte becomes one "db $xx" row, and decoding resumes at the next byte. A
        // TargetUnreadable refusal still has a known length, so it is listed as an instruction.
        if (!ins.IsValid && s.Rule != TInvalidRule::TargetUnreadable) {
            std::uint8_t b = 0;
            fMem.Read(pos, &b, 1);
            char buf[8];
            std::snprintf(buf, sizeof buf, "$%02x", b);
            if (pos == exceptAddr)
                ExceptLine = int(Lines.size());
            Add(pos, std::string("   db ") + buf, TLineKind::Instruction);
            Lines.back().Text = HexDigits(pos, fWidth) + "   db " + buf;
            ++pos;
            continue;
        }
        // The address may lie inside the instruction: a return address minus
        // one marks the call it returns from.
        if (exceptAddr >= ins.InstrAddr && exceptAddr < ins.NextAddr)
            ExceptLine = int(Lines.size());
        TLine l;
        l.Address = pos;
        l.Text = InstructionLine(s, ins);
        l.Kind = TLineKind::Instruction;
        Lines.push_back(std::move(l));
        fInstructionSinceSeparator = true;
        const std::uint16_t op = s.Opcode;
        // Opcodes 0xC2/0xC3 (ret), 0xCA/0xCB (retf) and 0xCF (iret) are the return forms.
        const bool ret = op == 0xC2 || op == 0xC3 || op == 0xCA || op == 0xCB || op == 0xCF;
        const bool last = lastArea && ins.NextAddr > a.AreaEnd;
        // In formatted output every call, jump and return is followed by a blank row. Only
        // returns, and unconditional jumps not aimed at one of the three handler addresses, also
        // get a separator.
        if (fFormatted && !last && (ins.Call || ins.Jump || ret)) {
            Add(pos, {});
            const bool unconditional = op == 0xE9 || op == 0xEA || op == 0xEB || (op == 0xFF && ins.Jump);
            const bool handler = ins.Target != 0
                && (ins.Target == fOpt.HandleAnyException || ins.Target == fOpt.HandleOnException
                    || ins.Target == fOpt.HandleFinally);
            if (ret || (unconditional && !handler)) {
                Add(pos, kSeparator);
                Add(pos, {});
                fInstructionSinceSeparator = false;
            }
        }
        pos = ins.NextAddr;
    }
}

// Returns false when AreasInAddressOrder cannot order every area. Otherwise each area goes to the
// routine for its kind, and only the final one is told it is last.
bool TComposer::Compose(TAddress exceptAddr)
{
    bool complete = true;
    const std::vector<std::size_t> order = AreasInAddressOrder(fInfo, complete);
    if (!complete)
        return false;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const TCodeArea& a = fInfo.CodeAreas[order[k]];
        if (a.CaseBlock)
            CaseBlock(a);
        else if (a.OnExceptBlock)
            OnExceptBlock(a);
        else
            CodeArea(a, k + 1 == order.size(), exceptAddr);
    }
    return true;
}

// Counts decimal digits, e.g. 1234 gives 4; 0 and negative values give 1.
int Digits(int v)
{
    int d = 1;
    while (v >= 10) {
        v /= 10;
        ++d;
    }
    return d;
}

// Inserts the zero-padded number at index addrWidth + 1, where a '>' may sit. A number equal to
// the previous one becomes blanks of the same width, so the columns stay aligned.
void AddLineNumbers(const TCodeMemory& mem, std::vector<std::string>& texts, const std::vector<TLine*>& lines,
                    int width, int addrWidth)
{
    const auto hook = [&mem](TAddress a) { return mem.HookLine(a); };
    int previous = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Label rows and the "[...]" row (null source) get no number and leave previous unchanged.
        if (!lines[i] || lines[i]->Kind == TLineKind::Label)
            continue;
        const int number = hook(lines[i]->Address);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%0*d", width, number);
        std::string& t = texts[i];
        const std::size_t cut = std::size_t(addrWidth) + 1;
        // Rows too short to insert into, such as blank rows holding only the address, get the
        // number appended, and only when it changed.
        if (t.size() >= cut + 1)
            t.insert(cut, number != previous ? std::string(buf) + " " : std::string(std::size_t(width) + 1, ' '));
        else if (number != previous)
            t += std::string(" ") + buf;
        previous = number;
    }
}

} // namespace

// Returns empty when ParseFunction marks info invalid, and an error text when areas cannot be
// ordered. Otherwise returns CRLF-joined rows, windowed around the exception and numbered when a
// line hook exists.
std::string DisassembleFunction(const TCodeMemory& mem, TAddress entry, TAddress exceptAddr, TFunctionInfo& info,
                                bool formatted, int limit, const TParseOptions& options)
{
    ParseFunction(mem, entry, options, info);
    if (!info.IsValid)
        return {};
    TComposer composer(mem, info, options, formatted);
    if (!composer.Compose(exceptAddr))
        return "Internal error in ParseFunction while composing the disassembling string...  :-(";
    const int addrWidth = options.Mode == TCpuMode::x86_64 ? 16 : 8;
    if (composer.ExceptLine >= 0)
        composer.Lines[std::size_t(composer.ExceptLine)].Text[std::size_t(addrWidth) + 1] = '>';

    // Lines to write, with the limit around the exception line.
    std::vector<std::string> texts;
    std::vector<TLine*> sources;
    const int count = int(composer.Lines.size());
    int first = 0, end = count;
    bool cutAtStart = false, cutAtEnd = false;
    if (limit > 0 && composer.ExceptLine >= 0) {
        const int k = composer.ExceptLine;
        // The start is cut only when more than 120% of limit rows reach the exception. For limit
        // 20 and row 30: 31 > 24, so the output begins at row 10. For row 22: 23 ≤ 24, so the
        // start is kept.
        if (k + 1 > limit * 12 / 10) {
            cutAtStart = true;
            first = k - limit;
        }
        if (count > k + 1 + limit) {
            cutAtEnd = true;
            end = k + 1 + limit;
        }
    }
    if (cutAtStart) {
        texts.push_back("[...]");
        sources.push_back(nullptr);
    }
    for (int i = first; i < end; ++i) {
        texts.push_back(composer.Lines[std::size_t(i)].Text);
        sources.push_back(&composer.Lines[std::size_t(i)]);
    }
    // The number column width comes from the line of the last code byte. If that is 0, ten times
    // the exception's line adds one spare digit. A non-positive result skips numbering.
    if (mem.HasLineHook()) {
        const TAddress lastByte = info.CodeBegin + TAddress(info.CodeLen) - 1;
        int top = mem.HookLine(lastByte);
        if (top == 0)
            top = 10 * mem.HookLine(exceptAddr);
        if (top > 0)
            AddLineNumbers(mem, texts, sources, Digits(top), addrWidth);
    }
    // Rows are joined by CRLF. A cut end appends "[...]"; otherwise the trailing CRLF is removed.
    std::string result;
    for (const std::string& t : texts)
        result += t + "\r\n";
    if (cutAtEnd)
        result += "[...]";
    else if (!result.empty())
        result.resize(result.size() - 2);
    return result;
}

} // namespace krl
