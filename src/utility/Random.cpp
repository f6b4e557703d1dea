/*
 * Produces random words from the processor's RDRAND while its feature bit stays set, and otherwise
 * from a per-thread L'Ecuyer generator. NextRandom32 and XorRandom32 choose the source on each
 * call. A hardware source that repeats a suspect value clears the shared feature bit for all
 * threads. TLecuyer::Seed mixes the clocks, the thread id, the executable's hash, caller or kernel
 * entropy and hardware values through a CRC block, and Next reseeds itself periodically.
 * SecretRandomBytes reads only from the kernel's getrandom.
 */
#include "utility/Random.h"

#include "utility/Crc.h"
#include "utility/SystemInfo.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <sys/random.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUL_X86 1
#endif

namespace qul {

namespace {

// Bit 30 of ECX from CPUID leaf 1, the processor's RDRAND flag.
constexpr std::uint32_t kRdrandBit = 1u << 30;

// Raw steady-clock ticks, used only as a changing input and never as a time.
std::uint64_t PerformanceCounter()
{
    return static_cast<std::uint64_t>(
        std::chrono::steady_clock::now().time_since_epoch().count());
}

#ifdef QUL_X86
// _rdrand32_step fails when no value is ready, so it is retried up to 10 times. If all tries fail
// it returns 0, which NextRandom32 treats as suspect.
__attribute__((target("rdrnd"))) std::uint32_t Rdrand32()
{
    unsigned v = 0;
    for (int tries = 0; tries < 10; ++tries)
        if (_rdrand32_step(&v))
            return v;
    return 0;
}
#endif

} // namespace

std::uint32_t HardwareRandom32()
{
#ifdef QUL_X86
    // The feature check runs on each call, so this returns 0 on processors without RDRAND.
    if (CpuFeatures.Rdrand())
        return Rdrand32();
#endif
    return 0;
}

THardwareRandomFn HardwareRandom32Proc = HardwareRandom32;

bool HardwareRandomEnabled()
{
    // The read is atomic because DisableHardwareRandom may clear the bit from another thread at
    // the same time.
    const std::uint32_t ecx = std::atomic_ref<std::uint32_t>(CpuFeatures.Leaf1Ecx).load(
        std::memory_order_relaxed);
    return (ecx & kRdrandBit) != 0;
}

// Clears the feature bit; another thread may see it late, which costs one more call.
void DisableHardwareRandom()
{
    std::atomic_ref<std::uint32_t>(CpuFeatures.Leaf1Ecx).fetch_and(~kRdrandBit,
                                                                   std::memory_order_relaxed);
}

void TLecuyer::Seed(const void* entropy, std::size_t entropyLen)
{
    THash128Rec digest{};
    std::uint8_t osBytes[16] = {};
    // Without caller entropy, 16 kernel bytes are used; if getrandom fails, the seed relies on the
    // clocks, thread and hash alone.
    if (!entropy && SecretRandomBytes(osBytes, sizeof osBytes)) {
        entropy = osBytes;
        entropyLen = sizeof osBytes;
    }
    const THash128Rec& exeHash = ExecutableInfo().Hash;
    // Repeats until each component exceeds 1, 7 and 15. The masks in Next clear the low 1, 3 and 4
    // bits of s1, s2 and s3, and each state must be larger than those bits.
    do {
        std::uint8_t block[16];
        const std::uint64_t counter = PerformanceCounter();
        const auto ms = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch()).count());
        const std::uint64_t tid = std::hash<std::thread::id>{}(std::this_thread::get_id());
        const std::uint64_t second = ms ^ tid;
        std::memcpy(block, &counter, 8);
        std::memcpy(block + 8, &second, 8);
        CrcBlockProc(digest, block);
        CrcBlockProc(digest, exeHash.b);
        const auto* e = static_cast<const std::uint8_t*>(entropy);
        // Entropy is folded cyclically into the 16 digest bytes; for example, byte 16 lands on
        // b[0] again.
        for (std::size_t i = 0; i < entropyLen; ++i)
            digest.b[i & 15] ^= e[i];
        s1 ^= digest.c[0];
        s2 ^= digest.c[1];
        s3 ^= digest.c[2];
        if (HardwareRandomEnabled()) {
            s1 ^= HardwareRandom32Proc();
            s2 ^= HardwareRandom32Proc();
            s3 ^= HardwareRandom32Proc();
        }
    } while (s1 <= 1 || s2 <= 7 || s3 <= 15);
    // Restarts the use counter, so the generator reseeds after 65535 more draws.
    seedcount = 1;
    // Adds 0 to 15 warm-up draws, chosen by a digest byte, so two seeds that land close together
    // do not start in step.
    for (int i = digest.b[12] & 15; i > 0; --i)
        Next();
}

std::uint32_t TLecuyer::Next()
{
    // A fresh thread-local generator has seedcount 0, so its first Next seeds it. After a seed
    // sets the count to 1, it reaches 0x10000 after 65535 increments, and the next call reseeds.
    if ((seedcount & 0xFFFF) == 0)
        Seed();
    else
        ++seedcount;
    const std::uint32_t previous3 = s3;
    s1 = ((s1 & 0xFFFFFFFEu) << 12) ^ (((s1 << 13) ^ s1) >> 19);
    s2 = ((s2 & 0xFFFFFFF8u) << 4) ^ (((s2 << 2) ^ s2) >> 25);
    s3 = ((s3 & 0xFFFFFFF0u) << 17) ^ (((s3 << 3) ^ s3) >> 11);
    return s1 ^ s2 ^ previous3;
}

TLecuyer& ThreadRandomGenerator()
{
    // One generator per thread, so no lock is needed; it starts zeroed and seeds itself on first
    // use.
    thread_local TLecuyer generator;
    return generator;
}

std::uint32_t NextRandom32()
{
    if (HardwareRandomEnabled()) {
        const std::uint32_t r = HardwareRandom32Proc();
        // A failing generator tends to return 0 or all ones, so such a value is accepted only when
        // a second draw differs. Two equal draws switch every thread to the software generator,
        // this call included.
        if (r != 0 && r != 0xFFFFFFFFu)
            return r;
        if (HardwareRandom32Proc() != r)
            return r;
        DisableHardwareRandom();
    }
    return ThreadRandomGenerator().Next();
}

void XorRandom32(std::uint32_t* buffer, std::ptrdiff_t count, bool forceSoftware)
{
    // A count of 0 or less leaves the buffer untouched.
    if (count < 1)
        return;
    const std::uint64_t counter = PerformanceCounter();
    // The running word starts from a CRC of both halves of the tick counter, so two calls differ
    // even when the generators repeat.
    std::uint32_t work = Crc32cBy4Proc(static_cast<std::uint32_t>(counter),
                                       static_cast<std::uint32_t>(counter >> 32));
    const bool software = forceSoftware || !HardwareRandomEnabled();
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        // In software mode the word accumulates generator outputs; with hardware, each value is
        // CRC-mixed into it. Every buffer word is XORed with the current running word.
        if (software)
            work ^= ThreadRandomGenerator().Next();
        else
            work = Crc32cBy4Proc(work, HardwareRandom32Proc());
        buffer[i] ^= work;
    }
}

bool SecretRandomBytes(void* buf, std::size_t len)
{
    auto* p = static_cast<std::uint8_t*>(buf);
    // getrandom may return fewer bytes than asked, so the loop advances by what it got and retries
    // on EINTR. Any other error returns false with part of the buffer filled; a length of 0
    // returns true at once.
    while (len > 0) {
        const ssize_t got = getrandom(p, len, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += got;
        len -= static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace qul
