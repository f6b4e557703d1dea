#include "utility/LibraryStartup.h"

#include "utility/CodePages.h"

#include <cpuid.h>

#include <mutex>

namespace qul {

TCpuFeatures CpuFeatures;

namespace {

#if defined(__x86_64__) || defined(__i386__)
uint64_t ReadXcr0()
{
    uint32_t lo = 0;
    uint32_t hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return uint64_t(hi) << 32 | lo;
}

__attribute__((target("rdrnd"))) bool RdrandRepeats()
{
    unsigned a = 0;
    unsigned b = 0;
    if (!__builtin_ia32_rdrand32_step(&a) || !__builtin_ia32_rdrand32_step(&b))
        return true;
    return a == b;
}

__attribute__((target("sse4.2"))) uint32_t Crc32cStepHardware(uint32_t crc, uint32_t value)
{
    return __builtin_ia32_crc32si(crc, value);
}
#endif

} // namespace

void InitCpuDependentFunctions()
{
    TCpuFeatures f;
#if defined(__x86_64__) || defined(__i386__)
    unsigned a, b, c, d;
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        f.Words[0] = d;
        f.Words[1] = c;
    }
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) {
        f.Words[2] = b;
        f.Words[3] = c;
        f.Words[4] = d;
    }
    if (!(f.Has(CpuFeature::OSXSAVE) && (ReadXcr0() & 6) == 6)) {
        f.Clear(CpuFeature::FMA);
        f.Clear(CpuFeature::AVX);
        f.Clear(CpuFeature::AVX2);
    }
    if (f.Has(CpuFeature::RDRAND) && RdrandRepeats())
        f.Clear(CpuFeature::RDRAND);
    if (f.Has(CpuFeature::SSE42) && Crc32cStepHardware(0, 1) != 0xDD45AAB8u)
        f.Clear(CpuFeature::SSE42);
#endif
    CpuFeatures = f;
}

void TShutdownList::Run()
{
    if (fDone)
        return;
    fDone = true;
    fObjects.ClearFromLast();
    for (auto it = fVariables.rbegin(); it != fVariables.rend(); ++it)
        (*it)();
    fVariables.clear();
}

TShutdownList& ShutdownList()
{
    static TShutdownList list;
    return list;
}

namespace {
std::once_flag gStarted;
std::once_flag gFinished;
} // namespace

void InitializeQulLibrary()
{
    std::call_once(gStarted, [] {
        InitCpuDependentFunctions();
        ShutdownList();
        // The three shared engines exist from the start.
        DefaultAnsiConverter();
        WinAnsiConverter();
        UTF8Converter();
    });
}

void FinalizeQulLibrary()
{
    std::call_once(gFinished, [] { ShutdownList().Run(); });
}

} // namespace qul
