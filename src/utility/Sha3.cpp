/*
 * Computes SHA-3 and SHAKE digests with a sponge over a state of 25 64-bit lanes. Init takes rate
 * and capacity from kParams and resets the context. Absorb and Update gather input in DataQueue
 * and XOR each full block of Rate bits into State before permuting. Whole blocks that arrive while
 * the queue is empty go straight into State. The first Squeeze or Final pads, absorbs the last
 * block and copies the first Rate bits of State into DataQueue; output is read from there,
 * permuting again whenever it runs out. Once squeezing starts, Absorb throws, and Final without
 * noInit zeroes the whole context, so the next use needs Init.
 */
#include "utility/Sha3.h"

#include <bit>
#include <cstring>
#include <string>

namespace qul {

namespace {

constexpr std::uint64_t kRoundConstants[24] = {
    0x0000000000000001ull, 0x0000000000008082ull, 0x800000000000808Aull, 0x8000000080008000ull,
    0x000000000000808Bull, 0x0000000080000001ull, 0x8000000080008081ull, 0x8000000000008009ull,
    0x000000000000008Aull, 0x0000000000000088ull, 0x0000000080008009ull, 0x000000008000000Aull,
    0x000000008000808Bull, 0x800000000000008Bull, 0x8000000000008089ull, 0x8000000000008003ull,
    0x8000000000008002ull, 0x8000000000000080ull, 0x000000000000800Aull, 0x800000008000000Aull,
    0x8000000080008081ull, 0x8000000000008080ull, 0x0000000080000001ull, 0x8000000080008008ull};

// Rotation of lane (x, y) at index x + 5y.
constexpr int kRho[25] = {0,  1,  62, 28, 27, 36, 44, 6,  55, 20, 3,  10, 43,
                          25, 39, 41, 45, 15, 21, 8,  18, 2,  61, 56, 14};

// Rate plus capacity is 1600 bits. outBits is the size Final squeezes when asked for 0. The low
// domainBits bits of domain are appended, lowest first, before the padding.
struct AlgoParams {
    int rate, capacity, outBits;
    unsigned domain;
    int domainBits;
};

constexpr AlgoParams kParams[6] = {
    {1152, 448, 224, 0x02, 2}, {1088, 512, 256, 0x02, 2}, {832, 768, 384, 0x02, 2},
    {576, 1024, 512, 0x02, 2}, {1344, 256, 256, 0x0F, 4}, {1088, 512, 512, 0x0F, 4}};

} // namespace

void KeccakPermutation(std::uint64_t a[25])
{
    for (const std::uint64_t rc : kRoundConstants) {
        std::uint64_t c[5], b[25];
        // Theta step: each column's parity, then each lane XORed with the parities of its
        // neighbouring columns.
        for (int x = 0; x < 5; ++x)
            c[x] = a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20];
        for (int x = 0; x < 5; ++x) {
            const std::uint64_t d = c[(x + 4) % 5] ^ std::rotl(c[(x + 1) % 5], 1);
            for (int y = 0; y < 25; y += 5)
                a[x + y] ^= d;
        }
        // rho and pi: lane (x, y) moves to (y, 2x + 3y).
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 5; ++y)
                b[y + 5 * ((2 * x + 3 * y) % 5)] = std::rotl(a[x + 5 * y], kRho[x + 5 * y]);
        // Chi step within each row of five lanes, reading from b so that every lane still sees the
        // values from before this step.
        for (int y = 0; y < 25; y += 5)
            for (int x = 0; x < 5; ++x)
                a[x + y] = b[x + y] ^ (~b[(x + 1) % 5 + y] & b[(x + 2) % 5 + y]);
        // Iota step: only lane 0 takes the round constant.
        a[0] ^= rc;
    }
}

void TSHA3Context::InitSponge(int rate, int capacity)
{
    if (rate + capacity != 1600 || rate <= 0 || rate >= 1600 || rate % 64 != 0)
        throw EQulCrypto("Unexpected TSHA3Context.Init(" + std::to_string(rate) + ","
                         + std::to_string(capacity) + ")");
    *this = TSHA3Context{};
    Rate = rate;
    Capacity = capacity;
}

void TSHA3Context::CheckReady(const char* where) const
{
    // Rate 0 after a wiping Final; anything else out of range is not a context of Init.
    const bool ready = Rate > 0 && Rate < 1600 && Rate % 64 == 0 && Capacity == 1600 - Rate
        && static_cast<unsigned>(Algo) < 6 && BitsInQueue >= 0 && BitsInQueue < Rate
        && BitsAvailableForSqueezing >= 0 && BitsAvailableForSqueezing <= Rate
        && BitsAvailableForSqueezing % 8 == 0;
    if (!ready)
        throw EQulCrypto(std::string("TSHA3Context.") + where + ": not initialized");
}

void TSHA3Context::Init(TSHA3Algo algo)
{
    const auto index = static_cast<unsigned>(algo);
    if (index >= 6)
        throw EQulCrypto("Unexpected TSHA3Context.Init(" + std::to_string(index) + ")");
    InitSponge(kParams[index].rate, kParams[index].capacity);
    // Set after InitSponge, because InitSponge resets every field, Algo included.
    Algo = algo;
}

void TSHA3Context::AbsorbQueue()
{
    for (int n = 0; n < Rate / 64; ++n) {
        std::uint64_t lane;
        std::memcpy(&lane, DataQueue + 8 * n, 8);
        State[n] ^= lane;
    }
    KeccakPermutation(State);
    BitsInQueue = 0;
}

void TSHA3Context::Absorb(const void* data, std::size_t bitLen)
{
    CheckReady("Absorb");
    // A queue that is not byte-aligned means an earlier call ended in a partial byte, so no more
    // input may follow.
    if (BitsInQueue % 8 != 0)
        throw EQulCrypto("TSHA3Context.Absorb: only last may contain partial");
    if (Squeezing)
        throw EQulCrypto("TSHA3Context.Absorb: too late for additional input");
    const auto* p = static_cast<const std::uint8_t*>(data);
    const auto rate = static_cast<std::size_t>(Rate);
    std::size_t i = 0;
    while (i < bitLen) {
        // Example: 300 bytes into SHA3-256 (Rate 1088) is 2400 bits; two blocks (2176 bits) are
        // absorbed here and the remaining 224 bits are queued as 28 bytes.
        if (BitsInQueue == 0 && bitLen - i >= rate) {
            for (; bitLen - i >= rate; i += rate) {
                for (std::size_t n = 0; n < rate / 64; ++n) {
                    std::uint64_t lane;
                    std::memcpy(&lane, p + i / 8 + 8 * n, 8);
                    State[n] ^= lane;
                }
                KeccakPermutation(State);
            }
            continue;
        }
        std::size_t part = bitLen - i;
        if (part > rate - static_cast<std::size_t>(BitsInQueue))
            part = rate - static_cast<std::size_t>(BitsInQueue);
        // The trailing bits of a final partial byte are held back, masked to their low bits, and
        // stored after the whole bytes and any block they complete.
        const std::size_t partialByte = part % 8;
        part -= partialByte;
        std::memcpy(DataQueue + BitsInQueue / 8, p + i / 8, part / 8);
        BitsInQueue += static_cast<int>(part);
        i += part;
        if (BitsInQueue == Rate)
            AbsorbQueue();
        if (partialByte > 0) {
            const unsigned mask = (1u << partialByte) - 1;
            DataQueue[BitsInQueue / 8] = static_cast<std::uint8_t>(p[i / 8] & mask);
            BitsInQueue += static_cast<int>(partialByte);
            i += partialByte;
        }
    }
}

void TSHA3Context::Update(const void* data, std::ptrdiff_t len)
{
    if (len > 0)
        Absorb(data, static_cast<std::size_t>(len) * 8);
}

void TSHA3Context::AppendBits(unsigned value, int count)
{
    for (int k = 0; k < count; ++k) {
        const int pos = BitsInQueue;
        // Starting a new byte clears it, since the queue may still hold bytes of an earlier block.
        if (pos % 8 == 0)
            DataQueue[pos / 8] = 0;
        if ((value >> k) & 1)
            DataQueue[pos / 8] |= static_cast<std::uint8_t>(1u << (pos % 8));
        if (++BitsInQueue == Rate)
            AbsorbQueue();
    }
}

void TSHA3Context::PadAndSwitchToSqueezing()
{
    const AlgoParams& params = kParams[static_cast<unsigned>(Algo)];
    AppendBits(params.domain, params.domainBits);
    // pad10*1: a 1 bit here, zeros, a 1 bit at the end of the block.
    const int used = (BitsInQueue + 7) / 8;
    std::memset(DataQueue + used, 0, static_cast<std::size_t>(Rate / 8 - used));
    AppendBits(1, 1);
    // The first pad bit completed the block, so the closing bit goes at the end of a fresh, zeroed
    // block.
    if (BitsInQueue == 0)
        std::memset(DataQueue, 0, static_cast<std::size_t>(Rate / 8));
    DataQueue[(Rate - 1) / 8] |= static_cast<std::uint8_t>(1u << ((Rate - 1) % 8));
    AbsorbQueue();
    std::memcpy(DataQueue, State, static_cast<std::size_t>(Rate / 8));
    BitsAvailableForSqueezing = Rate;
    Squeezing = true;
}

void TSHA3Context::Squeeze(void* out, int outBits)
{
    // Output is whole bytes only. It is checked before CheckReady and before padding, so a bad
    // size leaves the context unchanged.
    if (outBits % 8 != 0 || outBits < 0)
        throw EQulCrypto("TSHA3Context.Squeeze(" + std::to_string(outBits) + "?)");
    CheckReady("Squeeze");
    if (!Squeezing)
        PadAndSwitchToSqueezing();
    auto* o = static_cast<std::uint8_t*>(out);
    int done = 0;
    while (done < outBits) {
        if (BitsAvailableForSqueezing == 0) {
            KeccakPermutation(State);
            std::memcpy(DataQueue, State, static_cast<std::size_t>(Rate / 8));
            BitsAvailableForSqueezing = Rate;
        }
        int part = outBits - done;
        if (part > BitsAvailableForSqueezing)
            part = BitsAvailableForSqueezing;
        // Output continues from where the last read of this block stopped. Example: SHAKE128
        // (168-byte blocks) giving 200 bytes takes 168, permutes, then takes 32.
        std::memcpy(o + done / 8, DataQueue + (Rate - BitsAvailableForSqueezing) / 8,
                    static_cast<std::size_t>(part / 8));
        BitsAvailableForSqueezing -= part;
        done += part;
    }
}

void TSHA3Context::Final(void* out, int outBits, bool noInit)
{
    CheckReady("Final");
    if (outBits == 0)
        outBits = kParams[static_cast<unsigned>(Algo)].outBits;
    Squeeze(out, outBits);
    if (!noInit) {
        // The volatile writes zero every byte of the context, Rate included, so CheckReady then
        // refuses it until Init.
        volatile std::uint8_t* wipe = reinterpret_cast<std::uint8_t*>(this);
        for (std::size_t n = 0; n < sizeof *this; ++n)
            wipe[n] = 0;
    }
}

void TSHA3Context::Full(TSHA3Algo algo, const void* data, std::size_t len, void* out, int outBits)
{
    TSHA3Context ctx;
    ctx.Init(algo);
    if (len > 0)
        ctx.Absorb(data, len * 8);
    ctx.Final(out, outBits);
}

} // namespace qul
