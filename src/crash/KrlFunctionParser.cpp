/*
 * Maps the machine code of one function by walking its instructions from the entry point. Each
 * walk fills one TCodeArea until a return, an unconditional jump or the start of another area.
 * Every local target, case-table entry or exception handler it finds is queued as an area whose
 * end is still 0. Run walks queued areas until none are left, then retries unresolved targets and,
 * while an unresolved jump remains, the first gap. Calls and jumps that leave the function go to
 * FarCalls; a finished map gives the span, the copy buffer length and whether the entry can be
 * intercepted.
 */
#include "crash/KrlFunctionParser.h"

#include <algorithm>

namespace krl {

namespace {

// A gap that starts this many bytes or more after the first code byte is not tried.
constexpr TAddress GapWalkReach = 1024;

class TParser {
public:
    TParser(const TCodeMemory& mem, const TParseOptions& options, TFunctionInfo& info)
        : fMem(mem), fOpt(options), fInfo(info)
    {
    }
    void Run(TAddress entry);

private:
    bool Walk(std::size_t index);
    void AddArea(TAddress start, TAddress calledFrom);
    void AddDataBlock(TAddress start, TAddress length, bool caseBlock);
    void HandleTarget(const TInstructionInfo& ins);
    bool HandleSpecialTarget(const TInstructionInfo& ins, TAddress target);
    void CompanionFrame(const TInstructionInfo& ins);
    bool RevisitUnknownTargets();
    bool WalkGap();
    TAddress Limit(TAddress begin) const;
    bool InBounds(TAddress a) const { return fOpt.BoundEnd == 0 || (a >= fOpt.BoundBegin && a < fOpt.BoundEnd); }
    bool Read32(TAddress at, std::uint32_t& v) const { return fMem.Read(at, &v, 4); }
    void ComputeSpan();
    void ComputeInterceptable();
    int AreaOf(TAddress start) const;

    const TCodeMemory& fMem;
    const TParseOptions& fOpt;
    TFunctionInfo& fInfo;
    // Index of the area Walk is filling; AddArea moves it when it splits that area.
    std::size_t fCurrent = 0;
    // Register values tracked along the walk; each area keeps those it was entered with.
    TTrackedRegisters fRegs{};
    // A target inside this range may be a local area rather than a far call.
    TAddress fLow = 0, fHigh = 0;
    TAddress fErrorAddr = 0;
};

// Entries on which the two states disagree become 0; matching entries are kept.
void MergeRegisters(TTrackedRegisters& into, const TTrackedRegisters& other)
{
    for (std::size_t r = 0; r < into.size(); ++r)
        if (into[r] != other[r])
            into[r] = 0;
}

// True when x lies strictly between a and b, in either order.
bool Between(TAddress x, TAddress a, TAddress b) { return (x > a && x < b) || (x < a && x > b); }

// A walk from begin may run up to the next area starting above it, else to BoundEnd, else to the
// top of the address space.
TAddress TParser::Limit(TAddress begin) const
{
    TAddress limit = fOpt.BoundEnd ? fOpt.BoundEnd : ~TAddress(0);
    for (const TCodeArea& a : fInfo.CodeAreas)
        if (a.AreaBegin > begin && a.AreaBegin < limit)
            limit = a.AreaBegin;
    return limit;
}

int TParser::AreaOf(TAddress start) const
{
    for (std::size_t i = 0; i < fInfo.CodeAreas.size(); ++i)
        if (fInfo.CodeAreas[i].AreaBegin == start)
            return int(i);
    return -1;
}

void TParser::AddArea(TAddress start, TAddress calledFrom)
{
    auto& areas = fInfo.CodeAreas;
    // A known start keeps one area. Its caller is replaced when there was none or the new one lies
    // between the old caller and the start (start 0x100, old 0x180, new 0x140). Registers that
    // differ between the paths become 0.
    if (const int same = AreaOf(start); same >= 0) {
        TCodeArea& a = areas[std::size_t(same)];
        if (a.CalledFrom == 0 || (calledFrom != 0 && Between(calledFrom, a.CalledFrom, start)))
            a.CalledFrom = calledFrom;
        MergeRegisters(a.Registers, fRegs);
        return;
    }
    for (std::size_t i = 0; i < areas.size(); ++i) {
        TCodeArea& a = areas[i];
        // A start inside a walked code area splits it: the tail keeps the old end and so counts as
        // walked, and the head ends at start - 1. Data blocks are never split.
        if (a.AreaEnd == 0 || a.CaseBlock || a.OnExceptBlock || !(a.AreaBegin < start && start <= a.AreaEnd))
            continue;
        TCodeArea split;
        split.AreaBegin = start;
        split.AreaEnd = a.AreaEnd;
        split.CalledFrom = calledFrom;
        split.Registers = fRegs;
        MergeRegisters(split.Registers, a.Registers);
        a.AreaEnd = start - 1;
        areas.push_back(split);
        // Walk goes on writing the end of fCurrent, which now lies in the tail.
        if (i == fCurrent)
            fCurrent = areas.size() - 1;
        return;
    }
    // Otherwise a new area with end 0, which Run walks later.
    TCodeArea fresh;
    fresh.AreaBegin = start;
    fresh.CalledFrom = calledFrom;
    fresh.Registers = fRegs;
    areas.push_back(fresh);
}

void TParser::AddDataBlock(TAddress start, TAddress length, bool caseBlock)
{
    TCodeArea block;
    block.AreaBegin = start;
    // 12 bytes at 0x200 end at 0x20B; the nonzero end keeps the block from being walked.
    block.AreaEnd = start + length - 1;
    block.CaseBlock = caseBlock;
    block.OnExceptBlock = !caseBlock;
    fInfo.CodeAreas.push_back(block);
}

void TParser::CompanionFrame(const TInstructionInfo& ins)
{
    // Rescans the current area up to the call and keeps, as the descriptor address, the immediate
    // of the last instruction with opcode B8 and a four-byte immediate.
    TAddress pos = fInfo.CodeAreas[fCurrent].AreaBegin, descriptor = 0;
    while (pos < ins.InstrAddr) {
        TInstructionInfo i;
        TDecoderState s;
        DecodeInstructionTracked(fMem, pos, nullptr, i, fOpt.Mode, &s);
        if (!i.IsValid)
            return;
        if (s.Opcode == 0xB8 && s.ImmSize == 4)
            descriptor = s.ImmUnsigned;
        pos = i.NextAddr;
    }
    std::uint16_t kind = 0;
    std::uint32_t v = 0;
    if (!descriptor || !fMem.Read(descriptor + 10, &kind, 2))
        return;
    // The 16-bit kind at descriptor + 10 says where handlers are: kind 0 at +12, kinds 1 and 2 at
    // +16, kind 3 in a table whose address is at +12, read from +8 in 20-byte steps until a zero
    // entry.
    if (kind == 0 && Read32(descriptor + 12, v))
        AddArea(v, 0);
    else if ((kind == 1 || kind == 2) && Read32(descriptor + 16, v))
        AddArea(v, 0);
    else if (kind == 3 && Read32(descriptor + 12, v))
        for (TAddress at = TAddress(v) + 8; Read32(at, v) && v != 0; at += 20)
            AddArea(v, 0);
}

bool TParser::HandleSpecialTarget(const TInstructionInfo& ins, TAddress t)
{
    if (t == 0)
        return false;
    if (t == fOpt.HandleAnyException) {
        // The code after the call is reached, so it becomes its own area.
        AddArea(ins.NextAddr, 0);
        return true;
    }
    if (t == fOpt.HandleFinally) {
        AddArea(ins.NextAddr, 0);
        TInstructionInfo next;
        DecodeInstruction(fMem, ins.NextAddr, next, fOpt.Mode);
        std::uint8_t push = 0;
        std::uint32_t handler = 0;
        const TAddress j = next.Target;
        // Applies when the instruction after the call jumps back between the entry and the call.
        // If the five bytes before that jump target are opcode 68 with a 32-bit immediate above
        // the entry, that immediate is taken as a handler.
        if (next.IsValid && next.Jump && j > fInfo.EntryPoint && j < ins.InstrAddr && fMem.Read(j - 5, &push, 1)
            && push == 0x68 && Read32(j - 4, handler) && handler > fInfo.EntryPoint)
            AddArea(handler, 0);
        return true;
    }
    if (t == fOpt.HandleOnException) {
        std::uint32_t count = 0;
        // A 32-bit count below 256 follows the call, then count 8-byte entries whose second dword
        // is a handler; count 2 gives a 20-byte data block and handlers read at +8 and +16.
        if (Read32(ins.NextAddr, count) && count < 256) {
            AddDataBlock(ins.NextAddr, TAddress(count) * 8 + 4, false);
            for (std::uint32_t k = 0; k < count; ++k) {
                std::uint32_t handler = 0;
                if (Read32(ins.NextAddr + 4 + TAddress(k) * 8 + 4, handler))
                    AddArea(handler, 0);
            }
        }
        return true;
    }
    if (t == fOpt.HandleAutoException)
        return true;
    // The companion routine adds areas but is not special, so its call is otherwise handled like
    // any other.
    if (t == fOpt.CompanionFrameRoutine)
        CompanionFrame(ins);
    return false;
}

void TParser::HandleTarget(const TInstructionInfo& ins)
{
    if (!ins.Call && !ins.Jump)
        return;
    auto& unknown = fInfo.UnknownTargets;
    // Neither a direct nor an indirect target could be worked out; RevisitUnknownTargets tries
    // again later.
    if (ins.PTarget == 0 && ins.PPTarget == 0) {
        unknown.push_back({ins.Call, ins.InstrAddr, ins.NextAddr});
        return;
    }
    TAddress t = ins.Target;
    const bool special = HandleSpecialTarget(ins, t);
    const bool outside = t < fLow || t > fHigh || !InBounds(t);
    // The target becomes a far call when it leaves the bounds, or when it is four bytes or wider
    // and belongs to a call, leaves fLow..fHigh or is special. Other branches become local areas.
    if ((ins.TargetBytes > 3 && (ins.Call || outside || special)) || !InBounds(t)) {
        std::uint8_t first = 0;
        // A far target that is an unnamed jump thunk to a named address is replaced by that
        // address.
        if (fMem.Read(t, &first, 1) && (first == 0xE9 || first == 0xEB || first == 0xFF)) {
            TInstructionInfo thunk;
            DecodeInstruction(fMem, t, thunk, fOpt.Mode);
            if (thunk.IsValid && thunk.Jump && (thunk.PTarget || thunk.PPTarget) && fMem.NameAt(t).empty()
                && !fMem.NameAt(thunk.Target).empty())
                t = thunk.Target;
        }
        // One entry per return address, so a revisited instruction is not recorded twice; each
        // indirect target adds 4 bytes to the copy buffer.
        const bool known = std::any_of(fInfo.FarCalls.begin(), fInfo.FarCalls.end(),
                                       [&](const TFarCall& f) { return f.CodeAddr2 == ins.NextAddr; });
        if (!known) {
            fInfo.FarCalls.push_back({ins.Call, ins.InstrAddr, ins.NextAddr, t, ins.RelTarget, ins.PTarget,
                                      ins.PPTarget});
            if (ins.PPTarget)
                fInfo.Copy.BufferLen += 4;
        }
    } else {
        AddArea(t, ins.InstrAddr);
    }
    // Drops this instruction's unknown-target entry, if any, by moving the last entry into its
    // slot.
    for (std::size_t k = 0; k < unknown.size(); ++k)
        if (unknown[k].CodeAddr1 == ins.InstrAddr) {
            unknown[k] = unknown.back();
            unknown.pop_back();
            break;
        }
}

bool IsRet(std::uint16_t op) { return op == 0xC2 || op == 0xC3 || op == 0xCA || op == 0xCB || op == 0xCF; }

bool TParser::Walk(std::size_t index)
{
    fCurrent = index;
    TAddress pos = fInfo.CodeAreas[index].AreaBegin;
    fRegs = fInfo.CodeAreas[index].Registers;
    TAddress pushedHandler = 0;
    // caseStage is 0 before a sequence, 1 after the compare and 2 after the conditional jump.
    int caseReg = -1, caseCount = 0, caseStage = 0;
    for (;;) {
        const TAddress limit = Limit(fInfo.CodeAreas[fCurrent].AreaBegin);
        TInstructionInfo ins;
        TDecoderState s;
        DecodeInstructionTracked(fMem, pos, &fRegs, ins, fOpt.Mode, &s);
        // An invalid instruction, or one running past the next area's start, makes the whole parse
        // invalid; fErrorAddr keeps the address after it.
        if (!ins.IsValid || ins.NextAddr > limit) {
            fErrorAddr = ins.NextAddr;
            return false;
        }
        fInfo.CodeAreas[fCurrent].AreaEnd = ins.NextAddr - 1;
        const std::uint16_t op = s.Opcode;
        if (IsRet(op))
            return true;
        // Exception frame: push handler; push dword ptr fs:[...]
        const TAddress length = ins.NextAddr - ins.InstrAddr;
        // The register form needs a base register whose tracked value is 0, and the absolute form
        // a displacement of 0.
        if (pushedHandler && op == 0xFF && s.Segment == segFS
            && ((ins.ModRmByte >= 0x30 && ins.ModRmByte <= 0x37 && length == 3 && s.Base != NoRegister
                 && fRegs[std::size_t(s.Base)] == 0)
                || (ins.ModRmByte == 0x35 && length == 7 && s.DispUnsigned == 0))) {
            AddArea(pushedHandler, 0);
        }
        pushedHandler = 0;
        std::uint8_t following = 0;
        // A 5-byte opcode 68 followed by the fs prefix byte 64 marks its immediate as a handler
        // candidate for the next instruction.
        if (op == 0x68 && length == 5 && fMem.Read(ins.NextAddr, &following, 1) && following == 0x64)
            pushedHandler = TAddress(std::uint32_t(s.ImmUnsigned));
        // Case jump: cmp reg, imm8; ja/jae; jmp [reg*4 + table] with the table right behind.
        if (caseStage == 2 && op == 0xFF && ins.ModRmByte == 0x24 && s.Index == caseReg && s.Scale == 4
            && s.Base == NoRegister && TAddress(std::uint32_t(s.DispUnsigned)) == ins.NextAddr && caseCount > 0) {
            // Each table entry becomes an area called from the jump, and the table a case block: a
            // compare with 5 followed by ja gives 6 entries and a 24-byte block.
            for (int k = 0; k < caseCount; ++k) {
                std::uint32_t entry = 0;
                if (Read32(ins.NextAddr + TAddress(k) * 4, entry))
                    AddArea(entry, ins.InstrAddr);
            }
            AddDataBlock(ins.NextAddr, TAddress(caseCount) * 4, true);
            return true;
        }
        // Strictly-greater jumps let the compared value itself through, so the table has one more
        // entry; the above-or-equal forms do not.
        if (caseStage == 1 && (op == 0x77 || op == 0x7F || op == 0x0F87 || op == 0x0F8F)) {
            ++caseCount;
            caseStage = 2;
        } else if (caseStage == 1 && (op == 0x73 || op == 0x7D || op == 0x0F83 || op == 0x0F8D)) {
            caseStage = 2;
        } else if (op == 0x83 && ins.ModRmByte >= 0xF8) {
            caseReg = s.Rm;
            caseCount = int(std::uint8_t(s.ImmUnsigned));
            caseStage = 1;
        } else {
            caseStage = 0;
        }
        HandleTarget(ins);
        // Calls to Halt0 or CxxThrowException do not come back, so the area ends.
        if (ins.Call && ins.Target != 0
            && (ins.Target == fOpt.Halt0 || ins.Target == fOpt.CxxThrowException))
            return true;
        // A relative jump to the next instruction decodes as none: the code goes on.
        const bool toNext = (op == 0xE9 || op == 0xEB) && !ins.Jump;
        // Jumps E9, EA and EB, and FF with reg field 4 or 5, end the area; HandleTarget has
        // already queued their targets.
        if ((op == 0xE9 || op == 0xEA || op == 0xEB || (op == 0xFF && ((s.Reg & 7) == 4 || (s.Reg & 7) == 5)))
            && !toNext)
            return true;
        pos = ins.NextAddr;
        if (fOpt.BoundEnd && pos >= fOpt.BoundEnd)
            return true;
        // Changed registers, or reaching the next area's start, end this area. The rest goes on as
        // an area entered with the current registers, or merges into the area already there.
        if (fRegs != fInfo.CodeAreas[fCurrent].Registers || pos >= Limit(fInfo.CodeAreas[fCurrent].AreaBegin)) {
            AddArea(pos, 0);
            return true;
        }
    }
}

bool TParser::RevisitUnknownTargets()
{
    auto& unknown = fInfo.UnknownTargets;
    // Walked from the back, so an entry HandleTarget moves into a freed slot has already been
    // seen.
    for (std::size_t k = unknown.size(); k-- > 0;) {
        const TUnknownTarget u = unknown[k];
        for (std::size_t i = 0; i < fInfo.CodeAreas.size(); ++i) {
            const TCodeArea& a = fInfo.CodeAreas[i];
            if (a.AreaEnd == 0 || a.CaseBlock || a.OnExceptBlock || u.CodeAddr1 < a.AreaBegin
                || u.CodeAddr1 > a.AreaEnd)
                continue;
            // Decodes the instruction again with the registers recorded for the containing area's
            // entry.
            fRegs = a.Registers;
            fCurrent = i;
            TInstructionInfo ins;
            DecodeInstructionTracked(fMem, u.CodeAddr1, &fRegs, ins, fOpt.Mode);
            if (!ins.IsValid || (ins.PTarget == 0 && ins.PPTarget == 0))
                break;
            const std::size_t before = fInfo.CodeAreas.size();
            HandleTarget(ins);
            // Returns at once when new areas appeared, so Run walks them before the next retry; a
            // target that only became a far call is recorded, and the search goes on.
            if (fInfo.CodeAreas.size() > before)
                return true;
            break;
        }
    }
    return false;
}

void TParser::ComputeSpan()
{
    // Includes data blocks, and the length is 0 with no areas; areas 0x100-0x11F and 0x140-0x14F
    // give begin 0x100 and length 80.
    TAddress begin = ~TAddress(0), end = 0;
    for (const TCodeArea& a : fInfo.CodeAreas) {
        begin = std::min(begin, a.AreaBegin);
        end = std::max(end, a.AreaEnd);
    }
    fInfo.CodeBegin = begin;
    fInfo.CodeLen = end >= begin ? int(end - begin + 1) : 0;
}

// Tries the first gap of the code; false when the analysis is complete.
bool TParser::WalkGap()
{
    ComputeSpan();
    const TAddress spanEnd = fInfo.CodeBegin + TAddress(fInfo.CodeLen);
    TAddress pos = fInfo.CodeBegin;
    // Skips areas that follow each other without a hole: 0x100-0x10F and 0x110-0x11F put the gap
    // at 0x120.
    for (int at; (at = AreaOf(pos)) >= 0;)
        pos = fInfo.CodeAreas[std::size_t(at)].AreaEnd + 1;
    if (pos >= spanEnd || pos - fInfo.CodeBegin >= GapWalkReach)
        return false;
    // A failed walk restores this snapshot, and the analysis ends there.
    const TFunctionInfo saved = fInfo;
    // Nothing is known of the registers at a gap.
    fRegs = TTrackedRegisters{};
    AddArea(pos, 0);
    for (;;) {
        std::size_t next = fInfo.CodeAreas.size();
        for (std::size_t i = 0; i < fInfo.CodeAreas.size() && next == fInfo.CodeAreas.size(); ++i)
            if (fInfo.CodeAreas[i].AreaEnd == 0)
                next = i;
        if (next == fInfo.CodeAreas.size())
            return true;
        if (!Walk(next)) {
            fInfo = saved;
            return false;
        }
    }
}

void TParser::ComputeInterceptable()
{
    const auto order = [&] {
        bool complete = true;
        return AreasInAddressOrder(fInfo, complete);
    }();
    // Adds up the plain code areas that follow each other from the entry, stopping at the first
    // hole, data block or area that has a caller.
    TAddress sum = 0, expect = fInfo.EntryPoint;
    for (std::size_t idx : order) {
        const TCodeArea& a = fInfo.CodeAreas[idx];
        if (a.AreaBegin < expect)
            continue;
        if (a.AreaBegin != expect || a.CaseBlock || a.OnExceptBlock || a.CalledFrom != 0)
            break;
        sum += a.AreaEnd - a.AreaBegin + 1;
        expect = a.AreaEnd + 1;
    }
    // More than 5 contiguous bytes are needed.
    if (sum <= 5)
        return;
    fInfo.Interceptable = true;
    // A call or jump within the first 6 bytes rules out interception when its target is known,
    // shorter than 4 bytes and cannot be widened.
    for (TAddress pos = fInfo.EntryPoint; pos < fInfo.EntryPoint + 6;) {
        TInstructionInfo ins;
        DecodeInstruction(fMem, pos, ins, fOpt.Mode);
        if (!ins.IsValid)
            break;
        if ((ins.Call || ins.Jump) && (ins.PTarget || ins.PPTarget) && !ins.Widenable && ins.TargetBytes < 4)
            fInfo.Interceptable = false;
        pos = ins.NextAddr;
    }
}

void TParser::Run(TAddress entry)
{
    fInfo = TFunctionInfo();
    std::uint8_t probe;
    // An entry of 0, or one that cannot be read, fails with the parameter error and no areas.
    if (entry == 0 || !fMem.Read(entry, &probe, 1)) {
        fInfo.LastErrorAddr = entry;
        fInfo.LastErrorNo = InvalidParameterError;
        fInfo.LastErrorStr = "The parameter is incorrect.";
        return;
    }
    if (fOpt.BoundEnd) {
        fLow = fOpt.BoundBegin;
        fHigh = fOpt.BoundEnd - 1;
    } else if (!fMem.ModuleRange(entry, fLow, fHigh)) {
        fLow = fHigh = entry;
    }
    fInfo.EntryPoint = entry;
    fInfo.Copy.IsValid = true;
    fInfo.CodeAreas.reserve(8);
    fRegs = TTrackedRegisters{};
    AddArea(entry, 0);
    bool valid = true;
    for (;;) {
        // The pending area with the lowest index is walked next.
        std::size_t next = fInfo.CodeAreas.size();
        for (std::size_t i = 0; i < fInfo.CodeAreas.size() && next == fInfo.CodeAreas.size(); ++i)
            if (fInfo.CodeAreas[i].AreaEnd == 0)
                next = i;
        if (next == fInfo.CodeAreas.size()) {
            if (RevisitUnknownTargets())
                continue;
            const bool unknownJump = std::any_of(fInfo.UnknownTargets.begin(), fInfo.UnknownTargets.end(),
                                                 [](const TUnknownTarget& u) { return !u.Call; });
            // A gap is tried only while an unresolved jump remains.
            if (!unknownJump || !WalkGap())
                break;
            continue;
        }
        if (!Walk(next)) {
            valid = false;
            break;
        }
    }
    fInfo.CodeAreas.shrink_to_fit();
    if (!valid) {
        fInfo.IsValid = false;
        fInfo.LastErrorAddr = fErrorAddr;
        fInfo.LastErrorNo = InvalidCodeError;
        fInfo.LastErrorStr = "Invalid code!";
        return;
    }
    fInfo.IsValid = true;
    ComputeSpan();
    // The copy buffer holds the code span plus 4 bytes, on top of 4 for each indirect far call.
    fInfo.Copy.BufferLen += fInfo.CodeLen + 4;
    ComputeInterceptable();
}

} // namespace

void ParseFunction(const TCodeMemory& mem, TAddress entry, const TParseOptions& options, TFunctionInfo& info)
{
    // info is reset first, so nothing from an earlier parse remains.
    TParser(mem, options, info).Run(entry);
}

std::vector<std::size_t> AreasInAddressOrder(const TFunctionInfo& info, bool& complete)
{
    std::vector<std::size_t> order;
    complete = true;
    TAddress from = 0;
    bool first = true;
    // Repeatedly takes the lowest-starting area at or after the end of the last one taken. An
    // overlapping area can never be taken, which sets complete to false: after 0x100-0x10F, an
    // area at 0x108 is left out.
    while (order.size() < info.CodeAreas.size()) {
        std::size_t best = info.CodeAreas.size();
        for (std::size_t i = 0; i < info.CodeAreas.size(); ++i) {
            const TAddress b = info.CodeAreas[i].AreaBegin;
            if ((first || b >= from) && (best == info.CodeAreas.size() || b < info.CodeAreas[best].AreaBegin))
                best = i;
        }
        if (best == info.CodeAreas.size()) {
            complete = false;
            break;
        }
        order.push_back(best);
        from = info.CodeAreas[best].AreaEnd + 1;
        first = false;
    }
    return order;
}

} // namespace krl
