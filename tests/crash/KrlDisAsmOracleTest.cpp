// The decoder's instruction lengths against objdump (binutils) on generated
// instructions: each candidate is followed by a filler that objdump cannot run
// across (0x66 ... 0x66 0x90: every tail of it is one instruction), so objdump
// starts a new instruction at every candidate.

#include "crash/KrlDisAsm.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace krl;

namespace {

// Compares the decoder's instruction lengths with objdump's on random byte strings. RunOracle
// decodes each string from RandomInstruction and appends either its decoded bytes or all 15 bytes
// to one blob, each followed by the filler. It runs RunObjdump once over the blob and looks up
// objdump's line at each candidate's offset. Lines that objdump refuses are skipped. A length
// difference, or an offset where objdump starts no instruction, is a mismatch and fails the test;
// candidates the decoder refuses but objdump decodes only go into the report, grouped by rule and
// opcode.
constexpr int kFillerLength = 15;

struct TCandidate {
    std::size_t Offset = 0;
    std::vector<std::uint8_t> Bytes; // as placed (our length when we accept)
    // True when the decoder produced a length to compare: either the instruction is valid, or it
    // was refused only because a target could not be read.
    bool Accepted = false;
    TInvalidRule Rule = TInvalidRule::None;
};

struct TObjdumpLine {
    int Length = 0;
    std::string Text;
};

// Always returns exactly 15 bytes. First come at most three legacy prefixes, each further one with
// a 30% chance, then in 64-bit mode a REX byte 0x40..0x4F with a 40% chance, then a 0x0F escape
// with a 45% chance. Random bytes fill the rest, and at most five fixed bytes come before them.
std::vector<std::uint8_t> RandomInstruction(std::mt19937& rng, TCpuMode mode)
{
    static const std::uint8_t prefixes[] = {0x66, 0x67, 0xF2, 0xF3, 0xF0, 0x2E, 0x3E, 0x26, 0x36, 0x64, 0x65};
    std::vector<std::uint8_t> b;
    std::uniform_int_distribution<int> byte(0, 255), pct(0, 99), pick(0, int(std::size(prefixes)) - 1);
    while (b.size() < 3 && pct(rng) < 30)
        b.push_back(prefixes[pick(rng)]);
    if (mode == TCpuMode::x86_64 && pct(rng) < 40)
        b.push_back(std::uint8_t(0x40 + byte(rng) % 16));
    if (pct(rng) < 45)
        b.push_back(0x0F);
    while (b.size() < 15)
        b.push_back(std::uint8_t(byte(rng)));
    return b;
}

// objdump prints prefixes that do not belong to an instruction as an instruction of their own.
bool IsLonePrefix(const std::string& text)
{
    static const char* names[] = {"lock", "rep", "repz", "repnz", "repe", "repne", "data16", "data32", "addr16",
                                  "addr32", "cs", "ds", "es", "ss", "fs", "gs", "bnd", "notrack", "xacquire",
                                  "xrelease", "fwait"};
    std::istringstream in(text);
    std::string word;
    // Every word must be a prefix name or begin with rex. Text with no words returns true, so a
    // line without a text part is treated like a lone prefix and skipped.
    while (in >> word) {
        bool prefix = word.rfind("rex", 0) == 0;
        for (const char* n : names)
            prefix = prefix || word == n;
        if (!prefix)
            return false;
    }
    return true;
}

// objdump's decoding, by offset.
std::map<std::size_t, TObjdumpLine> RunObjdump(const std::vector<std::uint8_t>& blob, const char* machine,
                                                const char* options)
{
    std::map<std::size_t, TObjdumpLine> lines;
    const std::filesystem::path file = std::filesystem::temp_directory_path()
        / ("krl_oracle_" + std::to_string(::getpid()) + "_" + machine + ".bin");
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(blob.data()), std::streamsize(blob.size()));
    }
    // -b binary reads raw bytes from offset 0, -z keeps runs of zero bytes from being skipped, and
    // --insn-width=16 keeps all bytes of an instruction on one line, so each line's hex column
    // gives the whole length.
    const std::string command = std::string("objdump -D -z --insn-width=16 -b binary -m ") + machine + options + " "
        + file.string() + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    // Without output the map stays empty, and every candidate is later reported as a mismatch.
    if (!pipe)
        return lines;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        const std::string line(buffer);
        const std::size_t colon = line.find(":\t");
        if (colon == std::string::npos)
            continue;
        char* end = nullptr;
        // Only lines whose text before the colon and tab is one whole hex number are instruction
        // lines; headers and labels fail this check.
        const std::size_t offset = std::strtoull(line.c_str(), &end, 16);
        if (end != line.c_str() + colon)
            continue;
        const std::size_t tab = line.find('\t', colon + 2);
        // The hex column runs from after the colon and tab to the next tab, or to the end of the
        // line when there is none. A column of "66 90 " gives Length 2.
        const std::size_t hexLength = tab == std::string::npos ? std::string::npos : tab - colon - 2;
        const std::string hex = line.substr(colon + 2, hexLength);
        TObjdumpLine l;
        std::istringstream in(hex);
        std::string h;
        while (in >> h)
            ++l.Length;
        if (tab != std::string::npos) {
            l.Text = line.substr(tab + 1);
            while (!l.Text.empty() && (l.Text.back() == '\n' || l.Text.back() == ' '))
                l.Text.pop_back();
        }
        lines[offset] = l;
    }
    ::pclose(pipe);
    std::filesystem::remove(file);
    return lines;
}

std::string Hex(const std::vector<std::uint8_t>& bytes, std::size_t count)
{
    std::string s;
    char buf[4];
    for (std::size_t i = 0; i < count && i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02x ", bytes[i]);
        s += buf;
    }
    return s;
}

// Compared counts candidates accepted by both sides. Mismatches holds one line per length
// difference or missing instruction start.
struct TOracleResult {
    int Compared = 0;
    std::vector<std::string> Mismatches;
    // Refused by us, accepted by objdump: rule and first opcode bytes -> count and one example.
    std::map<std::string, std::pair<int, std::string>> RefusedByUs;
};

std::string OpcodeKey(const TCandidate& c, const TInstructionInfo& info)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, info.OpcodeWord >= 0x0F00 ? "0f %02x" : "%02x", info.OpcodeWord & 0xFF);
    return buf;
}

TOracleResult RunOracle(TCpuMode mode, int count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<TCandidate> candidates;
    std::vector<std::uint8_t> blob;
    for (int i = 0; i < count; ++i) {
        TCandidate c;
        const std::vector<std::uint8_t> bytes = RandomInstruction(rng, mode);
        TBufferCodeMemory mem(0x1000, bytes);
        TInstructionInfo info;
        TDecoderState state;
        DecodeInstructionTracked(mem, 0x1000, nullptr, info, mode, &state);
        if (info.OpcodeWord == 0x9B)
            continue; // objdump joins fwait to what follows (the filler)
        c.Accepted = info.IsValid || state.Rule == TInvalidRule::TargetUnreadable;
        c.Rule = state.Rule;
        c.Bytes = bytes;
        // Accepted candidates keep only their decoded bytes, so the filler starts right after them
        // and objdump's length can match only if both agree. Refused candidates keep all 15 random
        // bytes.
        if (c.Accepted)
            c.Bytes.resize(std::size_t(info.NextAddr - info.InstrAddr));
        // Offset is taken before the insert, so it is the candidate's first byte in the blob and
        // the key used to look up objdump's lines.
        c.Offset = blob.size();
        blob.insert(blob.end(), c.Bytes.begin(), c.Bytes.end());
        blob.insert(blob.end(), kFillerLength - 1, 0x66);
        blob.push_back(0x90);
        candidates.push_back(std::move(c));
    }
    // 64-bit: Intel's reading (near branches keep 32-bit displacements under 0x66).
    const auto lines = mode == TCpuMode::x86_64 ? RunObjdump(blob, "i386:x86-64", " -M intel64")
                                                : RunObjdump(blob, "i386", "");
    TOracleResult r;
    for (const TCandidate& c : candidates) {
        auto it = lines.find(c.Offset);
        if (it == lines.end()) {
            r.Mismatches.push_back("objdump did not start an instruction at " + Hex(c.Bytes, 15));
            continue;
        }
        const TObjdumpLine& o = it->second;
        // A (bad) text or a lone prefix means objdump itself refuses the bytes; such candidates
        // are neither compared nor counted.
        const bool objdumpAccepts = o.Text.find("(bad)") == std::string::npos && !IsLonePrefix(o.Text);
        if (!objdumpAccepts)
            continue;
        if (!c.Accepted) {
            // The first decode's info went out of scope, so the bytes are decoded again to get
            // OpcodeWord for the key.
            TBufferCodeMemory mem(0x1000, c.Bytes);
            TInstructionInfo info;
            DecodeInstruction(mem, 0x1000, info, mode);
            const std::string key = std::string(InvalidRuleText(c.Rule)) + ": " + OpcodeKey(c, info);
            auto& entry = r.RefusedByUs[key];
            // Only the first refusal under a key keeps an example: objdump's bytes up to its
            // length, followed by its text.
            if (entry.first++ == 0)
                entry.second = Hex(c.Bytes, std::size_t(o.Length)) + "  " + o.Text;
            continue;
        }
        ++r.Compared;
        if (o.Length != int(c.Bytes.size()))
            r.Mismatches.push_back(Hex(c.Bytes, 15) + " ours " + std::to_string(c.Bytes.size()) + ", objdump "
                                   + std::to_string(o.Length) + ": " + o.Text);
    }
    return r;
}

bool HaveObjdump() { return std::system("objdump --version >/dev/null 2>&1") == 0; }

void Report(const TOracleResult& r, const char* title)
{
    std::cout << title << ": " << r.Compared << " instructions compared, " << r.Mismatches.size()
              << " length mismatches\n";
    for (std::size_t i = 0; i < r.Mismatches.size() && i < 40; ++i)
        std::cout << "  mismatch: " << r.Mismatches[i] << "\n";
    std::cout << "Refused by the decoder, accepted by objdump (rule: opcode, count, example):\n";
    for (const auto& [key, entry] : r.RefusedByUs)
        std::cout << "  " << key << "  x" << entry.first << "  " << entry.second << "\n";
}

struct TOracleCase {
    TCpuMode Mode;
    const char* Title;
};

void PrintTo(const TOracleCase& c, std::ostream* os) { *os << c.Title; }

class DisAsmOracle : public ::testing::TestWithParam<TOracleCase> {};

TEST_P(DisAsmOracle, LengthsAgreeWithObjdump)
{
    if (!HaveObjdump())
        GTEST_SKIP() << "objdump (Debian package binutils) is not installed";
    const TOracleResult r = RunOracle(GetParam().Mode, 150000, 20261212);
    Report(r, GetParam().Title);
    // Refusals on either side and skipped fwait candidates lower Compared. The floor of 100000 out
    // of 150000 catches a run where objdump's output was largely not parsed.
    EXPECT_GE(r.Compared, 100000);
    EXPECT_TRUE(r.Mismatches.empty());
}

// Test names come from the generator, because gtest names allow only letters, digits and
// underscores and the titles contain a hyphen.
INSTANTIATE_TEST_SUITE_P(Modes, DisAsmOracle,
                         ::testing::Values(TOracleCase{TCpuMode::x86_32, "32-bit"},
                                           TOracleCase{TCpuMode::x86_64, "64-bit"}),
                         [](const auto& info) { return info.param.Mode == TCpuMode::x86_32 ? "Bits32" : "Bits64"; });

} // namespace
