#pragma once
// Steps of building and completing the sections of one report.

#include "crash/KrlReport.h"

namespace krl {

using Pairs = std::vector<std::pair<WideString, WideString>>;
inline const WideString Placeholder = u">> will be calculated soon";

// End of the readable memory run that holds the address (in process pid, 0:
// this one); 0 when unknown.
std::uintptr_t RegionEnd(std::uintptr_t address, int pid = 0);
// Register lines "rax = 00000000004a1f20": rax .. rbp, then r8 .. r15 and eflags.
WideString GetCpuRegisters(const TContextRecord& context);
// Lines of 16 bytes from the stack pointer up to the end of its memory run.
WideString GetStackDump(std::uintptr_t stackPointer, std::uintptr_t end, int maxLines, int pid = 0);

// Builds the sections and runs the completion steps of one report.
class TReportBuilder {
public:
    explicit TReportBuilder(TIKXException& report) : r(report) {}

    void CollectThreadSections(Pairs& pairs);
    void GetThreadStack(Pairs& pairs, TThreadId tid, const TInnerException& e,
                        const TContextRecord* context, const AnsiString* preparedStack,
                        int level, bool exceptThread);
    TTraceResult GetThreadReport(int index);
    void SetSectionContent(const WideString& title, const WideString& text);
    bool Aborted() const { return r.fAbortCompleteThread.load(); }
    void Complete();
    // Registers, stack dump, disassembly; then the plugin sections. False once aborted.
    bool CompleteDetails();
    bool CompletePlugins();

private:
    void DisassembleDeepestInner(int index, const TTraceResult& trace);
    // The disassembly of a traced function; empty without a function entry.
    WideString CleartextDisAsm(std::uintptr_t functionEntry, std::uintptr_t address);

    TIKXException& r;
    std::uintptr_t fFunctionEntry = 0, fFunctionAddr = 0;
    std::vector<WideString> fMinDebugInfos; // "module|identity" of modules with minimal debug information
};

} // namespace krl
