#include "crash/KrlStackScan.h"

#include "crash/KrlDisAsm.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace krl {

namespace {

constexpr TAddress NearCallReach = 0x10000; // a call without symbols reaches this far
constexpr std::size_t MaxCandidates = 2048;   // the chain search is quadratic in them
constexpr int FramedLinkBonus = 4;            // a link the frame-pointer chain confirms

bool IsIndirectCallModRm(std::uint8_t modRm) { return (modRm & 0x30) == 0x10; }

// The call instruction that ends exactly at value; false when there is none.
bool CallEndingAt(const TCodeMemory& code, TAddress value, TInstructionInfo& call)
{
    std::uint8_t b[9] = {}; // b[k]: the byte at value - k
    std::uint8_t raw[8];
    if (value < 9 || !code.Read(value - 8, raw, sizeof raw))
        return false;
    for (int k = 1; k <= 8; ++k)
        b[k] = raw[8 - k];
    TAddress starts[12];
    int n = 0;
    if (b[5] == 0xE8)
        starts[n++] = value - 5;
    for (const int len : {2, 3, 4, 6, 7})
        if (b[len] == 0xFF && IsIndirectCallModRm(b[len - 1])) {
            starts[n++] = value - TAddress(len);
            if (len < 8 && (b[len + 1] & 0xF0) == 0x40) // a REX prefix before it
                starts[n++] = value - TAddress(len) - 1;
        }
    for (int i = 0; i < n; ++i) {
        call = {};
        DecodeInstruction(code, starts[i], call, TCpuMode::x86_64);
        if (call.IsValid && call.Call && call.NextAddr == value)
            return true;
    }
    return false;
}

// A jump through memory, maybe after endbr64 and a bnd prefix: a linker stub.
bool IsJumpStub(const TCodeMemory& code, TAddress target)
{
    std::uint8_t head[4];
    if (code.Read(target, head, sizeof head) && head[0] == 0xF3 && head[1] == 0x0F && head[2] == 0x1E &&
        head[3] == 0xFA)
        target += 4;
    TInstructionInfo jump;
    DecodeInstruction(code, target, jump, TCpuMode::x86_64);
    return jump.IsValid && jump.Jump && !jump.RelTarget;
}

// How well a call fits as the caller of the function holding callee: 2 for a
// direct call to that function (or to a linker stub), 1 for a call through a
// register or memory, 0 when it cannot reach it.
int LinkWeight(const TCodeMemory& code, const TInstructionInfo& call, bool calleeKnown,
               TAddress calleeStart, TAddress callee, std::map<TAddress, bool>& stubs)
{
    if (!call.RelTarget)
        return 1;
    const TAddress target = call.Target;
    if (calleeKnown && target == calleeStart)
        return 2;
    auto stub = stubs.find(target);
    if (stub == stubs.end())
        stub = stubs.emplace(target, IsJumpStub(code, target)).first;
    if (stub->second)
        return 2;
    if (calleeKnown)
        return 0;
    return target <= callee && callee - target < NearCallReach ? 1 : 0;
}

struct TCandidate {
    TAddress slot = 0;
    TAddress savedFrame = 0; // the value below the slot: a saved frame pointer in a framed call
    TAddress value = 0;
    TInstructionInfo call;
    bool known = false; // the function holding value - 1 is known
    TAddress start = 0; // its start
};

// The stack values that end a call, in slot order.
std::vector<TCandidate> Candidates(const TCodeMemory& code, const TFunctionRange& functionOf,
                                   TAddress from, TAddress top)
{
    std::vector<TCandidate> list;
    std::vector<std::uint64_t> slots(4096);
    for (TAddress at = from; at + 8 <= top;) {
        const std::size_t count = std::min<std::size_t>(slots.size(), std::size_t((top - at) / 8));
        if (!code.Read(at, slots.data(), count * 8))
            break;
        for (std::size_t i = 0; i < count; ++i) {
            TCandidate c;
            c.slot = at + i * 8;
            c.value = slots[i];
            if (i > 0)
                c.savedFrame = slots[i - 1];
            else if (at > from)
                code.Read(c.slot - 8, &c.savedFrame, sizeof c.savedFrame);
            if (!LooksLikeCallReturn64(code, c.value) || !CallEndingAt(code, c.value, c.call))
                continue;
            TAddress size = 0;
            c.known = functionOf(c.value - 1, c.start, size);
            list.push_back(c);
        }
        at += count * 8;
    }
    return list;
}

} // namespace

bool LooksLikeCallReturn64(const TCodeMemory& code, TAddress value)
{
    std::uint8_t raw[8];
    if (value < 8 || !code.Read(value - 8, raw, sizeof raw))
        return false;
    const auto b = [&raw](int k) { return raw[8 - k]; };
    if (b(5) == 0xE8 || b(7) == 0x9A)
        return true;
    for (const int len : {2, 3, 4, 6, 7})
        if (b(len) == 0xFF && IsIndirectCallModRm(b(len - 1)))
            return true;
    return false;
}

std::vector<TAddress> ScanReturnAddresses(const TCodeMemory& code, const TFunctionRange& functionOf,
                                          TAddress callee, TAddress from, TAddress top,
                                          std::size_t maxFrames)
{
    from = (from + 7) & ~TAddress(7);
    const std::vector<TCandidate> c = Candidates(code, functionOf, from, top);
    const std::size_t n = std::min<std::size_t>(c.size(), MaxCandidates);
    // The chain of the highest weight from each candidate on (older ones later).
    std::map<TAddress, bool> stubs;
    std::vector<int> best(n, 0), next(n, -1);
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = i + 1; j < n; ++j) {
            int w = LinkWeight(code, c[j].call, c[i].known, c[i].start, c[i].value - 1, stubs);
            // The frame-pointer chain leads from one return slot to the other.
            if (w > 0 && c[i].savedFrame + 8 == c[j].slot)
                w += FramedLinkBonus;
            if (w > 0 && w + best[j] > best[i]) {
                best[i] = w + best[j];
                next[i] = int(j);
            }
        }
    TAddress start = 0, size = 0;
    const bool known = functionOf(callee, start, size);
    int first = -1, firstScore = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const int w = LinkWeight(code, c[j].call, known, start, callee, stubs);
        if (w > 0 && w + best[j] > firstScore) {
            firstScore = w + best[j];
            first = int(j);
        }
    }
    std::vector<TAddress> found;
    for (int k = first; k >= 0 && found.size() < maxFrames; k = next[std::size_t(k)])
        found.push_back(c[std::size_t(k)].value);
    return found;
}

} // namespace krl
