// Speed of the utility library's hashes and codec beside the libraries they
// stand next to: crc32c against zlib's CRC-32, the LZ codec against zlib at
// level 1, MD5 against OpenSSL.

#include "BenchSupport.h"

#include "utility/Crc.h"
#include "utility/LzCodec.h"
#include "utility/Md5.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace {

// 1 MB, or 16 KB for the smoke run.
std::size_t Size() { return BenchSmoke() ? 16 * 1024 : 1024 * 1024; }

// Built once, on the first call, from the fixed seed 7, so every hash benchmark in every run reads
// the same bytes. Each byte is the low 8 bits of one 32-bit draw.
const std::string& RandomData()
{
    static const std::string data = [] {
        std::mt19937 gen(7);
        std::string s(Size(), '\0');
        for (char& c : s)
            c = static_cast<char>(gen());
        return s;
    }();
    return data;
}

// Report-like text: numbers, words and line ends.
const std::string& Text()
{
    // Built once from the fixed seed 11. Each piece is a word, a space and a number such as
    // 417.35, where the whole part is below 1200 and the fraction part below 100. About one piece
    // in six ends with CRLF.
    static const std::string text = [] {
        std::mt19937 gen(11);
        static const char* const words[] = {"Temperature", "layer", "time", "min", "concrete",
                                            "steel", "node", "heat flux", "W/m2", "°C", "|", "  "};
        std::string s;
        while (s.size() < Size()) {
            s += words[gen() % std::size(words)];
            s += ' ';
            s += std::to_string(gen() % 1200) + "." + std::to_string(gen() % 100);
            if (gen() % 6 == 0)
                s += "\r\n";
        }
        // The loop overshoots by up to one piece, and this cut trims it back. The text then has
        // exactly RandomData's length, so the byte rates of all benchmarks compare directly.
        s.resize(Size());
        return s;
    }();
    return text;
}

// Reports iterations times n, so the library prints bytes per second. Call it after the loop, when
// iterations() holds its final count.
void Bytes(benchmark::State& state, std::size_t n)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void Crc32cHardware(benchmark::State& state)
{
    const std::string& d = RandomData();
    // Once an error is set, the benchmark library runs no pass of the loop below, so machines
    // without the instruction never reach the hardware path.
    if (!qul::HasCrc32cHardware())
        state.SkipWithError("no SSE4.2");
    for (auto _ : state)
        benchmark::DoNotOptimize(qul::crc32c(0, d.data(), d.size()));
    Bytes(state, d.size());
}

void Crc32cTables(benchmark::State& state)
{
    const std::string& d = RandomData();
    for (auto _ : state)
        benchmark::DoNotOptimize(qul::Crc32cByTables(0, d.data(), d.size()));
    Bytes(state, d.size());
}

void ZlibCrc32(benchmark::State& state)
{
    const std::string& d = RandomData();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32_z(0, reinterpret_cast<const Bytef*>(d.data()), d.size()));
    Bytes(state, d.size());
}

void LzCompressText(benchmark::State& state)
{
    const std::string& t = Text();
    // The buffer is sized to the codec's bound, so the output fits however badly the input
    // compresses.
    std::vector<char> out(qul::QulLZCompressBound(t.size()));
    std::size_t len = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(len = qul::QulLZCompress(t.data(), t.size(), out.data()));
    Bytes(state, t.size());
    // The ratio is compressed size over input size, so lower is better. For example, 262144 bytes
    // out of 1048576 gives 0.25.
    state.counters["ratio"] = static_cast<double>(len) / static_cast<double>(t.size());
}

void ZlibLevel1Text(benchmark::State& state)
{
    const std::string& t = Text();
    std::vector<Bytef> out(compressBound(static_cast<uLong>(t.size())));
    uLongf len = 0;
    for (auto _ : state) {
        // compress2 reads len as the room it has and overwrites it with the size it wrote. Without
        // this reset, the next pass would get only the previous output's size as its room.
        len = static_cast<uLongf>(out.size());
        compress2(out.data(), &len, reinterpret_cast<const Bytef*>(t.data()), static_cast<uLong>(t.size()), 1);
    }
    Bytes(state, t.size());
    state.counters["ratio"] = static_cast<double>(len) / static_cast<double>(t.size());
}

void LzDecompressText(benchmark::State& state)
{
    const std::string& t = Text();
    std::vector<char> block(qul::QulLZCompressBound(t.size()));
    // The text is compressed once, outside the timing, and the block is cut to its real length so
    // that decompression gets exactly the compressed bytes.
    block.resize(qul::QulLZCompress(t.data(), t.size(), block.data()));
    // The buffer has the original length, exactly the room the decompressed text needs.
    std::string back(t.size(), '\0');
    for (auto _ : state)
        benchmark::DoNotOptimize(qul::QulLZDecompress(block.data(), block.size(), back.data(), back.size()));
    Bytes(state, t.size());
}

void Md5Library(benchmark::State& state)
{
    const std::string& d = RandomData();
    for (auto _ : state)
        benchmark::DoNotOptimize(qul::MD5Buffer(d.data(), d.size()));
    Bytes(state, d.size());
}

void Md5OpenSsl(benchmark::State& state)
{
    const std::string& d = RandomData();
    // EVP_MAX_MD_SIZE is enough for any digest OpenSSL makes. MD5 writes 16 bytes and sets len.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // A null engine makes OpenSSL use its default MD5 implementation.
    for (auto _ : state)
        EVP_Digest(d.data(), d.size(), digest, &len, EVP_md5(), nullptr);
    Bytes(state, d.size());
}

} // namespace

BENCHMARK(Crc32cHardware);
BENCHMARK(Crc32cTables);
BENCHMARK(ZlibCrc32);
BENCHMARK(LzCompressText);
BENCHMARK(ZlibLevel1Text);
BENCHMARK(LzDecompressText);
BENCHMARK(Md5Library);
BENCHMARK(Md5OpenSsl);

BENCHMARK_MAIN();
