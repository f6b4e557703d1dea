// The disassembly tool on a program (this test program) and on a file of bytes.

#include "crash/KrlFunctionParser.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Runs the disassembly tool, whose path comes from KRL_DISASM_TOOL, on this test program and on a
// raw byte file, and checks its output. RunTool sends stderr into the pipe with 2>&1, so error
// messages land in the returned text. It stores the wait status from pclose, or -1 when the pipe
// could not be opened. The first test names a function in the running executable, found through
// /proc/self/exe. The second expects an exact listing of eight bytes loaded at 0x401000.
std::string RunTool(const std::string& arguments, int& status)
{
    const std::string command = std::string(KRL_DISASM_TOOL) + " " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    if (!pipe) {
        status = -1;
        return output;
    }
    std::array<char, 4096> buffer;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        output.append(buffer.data(), n);
    status = ::pclose(pipe);
    return output;
}

TEST(DisAsmTool, FunctionOfAProgram)
{
    // krltest::ProbeCaller is defined in KrlLiveDisAsmTest.cpp.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    int status = 0;
    const std::string out = RunTool("--info " + self + " krltest::ProbeCaller", status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("public krltest::ProbeCaller(int):"), std::string::npos) << out;
    EXPECT_NE(out.find("; krltest::ProbeCallee(int)"), std::string::npos) << out;
    // The unknown name makes the output begin with "no function" and the exit status nonzero.
    EXPECT_EQ(RunTool(self + " no::SuchFunction", status).find("no function"), 0u);
    EXPECT_NE(status, 0);
}

TEST(DisAsmTool, BytesOfAFileAsTheReportShowsThem)
{
    // push ebp; mov ebp, esp; mov eax, [ebp+8]; pop ebp; ret
    const std::string bytes("\x55\x8B\xEC\x8B\x45\x08\x5D\xC3", 8);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("krl_tool_" + std::to_string(::getpid()) + ".bin");
    std::ofstream(file, std::ios::binary) << bytes;
    int status = 0;
    // --except marks the instruction at 0x401003 with >.
    const std::string out = RunTool("--except 0x401003 --bytes " + file.string(), status);
    std::filesystem::remove(file);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out, "00401000 sub_401000:                      ; function entry point\r\n"
                   "00401000   push    ebp\r\n"
                   "00401001   mov     ebp, esp\r\n"
                   "00401003 > mov     eax, [ebp+8]\r\n"
                   "00401006   pop     ebp\r\n"
                   "00401007   ret\n");
}

} // namespace
