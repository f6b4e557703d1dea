// Text conversion speed against what a caller would otherwise use.
//
//   Utf8ToUtf16/{Qul,Qt}: 1 MB of mixed UTF-8 text to UTF-16
//                         (UTF8ToUnicodeString, QString::fromUtf8).
//   Utf16ToUtf8/{Qul,Qt}: the same text back (UnicodeToUTF8, QString::toUtf8).
//   WinAnsiToUtf8/{Qul,Iconv}: 1 MB of Windows-1252 text to UTF-8 (the 1252 engine,
//                              glibc iconv).
//
// CALIDREX_BENCH_SMOKE=1 uses 16 KB instead.

#include "BenchSupport.h"

#include "utility/CodePages.h"
#include "utility/Utf8.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <iconv.h>

#include <random>
#include <string>

namespace {

size_t TextBytes()
{
    // 1 MB normally, 16 KB when BenchSmoke() is on.
    return BenchSmoke() ? 16 * 1024 : 1024 * 1024;
}

// Report-like text: mostly ASCII words and numbers, with accented Latin letters,
// degree signs, Greek, CJK and the odd emoji.
const std::string& MixedUtf8()
{
    // Built once from seed 7 by appending whole pieces until the size is reached. It is not
    // trimmed, so it can exceed TextBytes() by up to one piece, but it never ends inside a
    // multi-byte sequence.
    static const std::string text = [] {
        // The literal is split in two so that the following C is not taken into the hex escape
        // before it. Adjacent literals are joined by the compiler.
        const char* pieces[] = {"temperature ", "layer ", "12.5 ", "t = 30 min ", "\n",
                                "\xC3\xA9t\xC3\xA9 ", ("20 \xC2\xB0" "C "), "\xCE\xBB = 1.6 ",
                                "\xE6\x97\xA5\xE6\x9C\xAC ", "\xF0\x9F\x94\xA5 ", "Bet\xC3\xB3n "};
        std::mt19937 random(7);
        // The weights match the pieces by position and add up to 100. For example, "temperature "
        // is picked 20% of the time and the tenth piece 1%.
        std::discrete_distribution<int> pick({20, 20, 15, 10, 8, 6, 6, 4, 3, 1, 7});
        std::string out;
        while (out.size() < TextBytes())
            out += pieces[pick(random)];
        return out;
    }();
    return text;
}

const std::string& WinAnsiText()
{
    // Made once, on first use, by converting the mixed UTF-8 text. Both Windows-1252 benchmarks
    // therefore read the same bytes.
    static const std::string text = qul::WinAnsiConverter()->UTF8ToAnsi(MixedUtf8());
    return text;
}

void Utf8ToUtf16Qul(benchmark::State& state)
{
    const std::string& text = MixedUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(qul::UTF8ToUnicodeString(text));
    // Throughput counts the UTF-8 input bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void Utf8ToUtf16Qt(benchmark::State& state)
{
    const std::string& text = MixedUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(QString::fromUtf8(text.data(), qsizetype(text.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void Utf16ToUtf8Qul(benchmark::State& state)
{
    // The UTF-16 input is made once, outside the timing. Throughput counts the UTF-8 size, so both
    // directions report on the same scale.
    const std::u16string wide = qul::UTF8ToUnicodeString(MixedUtf8());
    for (auto _ : state)
        benchmark::DoNotOptimize(qul::UnicodeToUTF8(wide));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(MixedUtf8().size()));
}

void Utf16ToUtf8Qt(benchmark::State& state)
{
    // Qt's own UTF-16 string is built once here, so the loop times only toUtf8.
    const QString wide = QString::fromUtf8(MixedUtf8().data(), qsizetype(MixedUtf8().size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(wide.toUtf8());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(MixedUtf8().size()));
}

void WinAnsiToUtf8Qul(benchmark::State& state)
{
    const std::string& text = WinAnsiText();
    // The engine is fetched once, so the loop times only the conversion.
    const qul::TQulAnsiConvert* engine = qul::WinAnsiConverter();
    for (auto _ : state)
        benchmark::DoNotOptimize(engine->AnsiToUTF8(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void WinAnsiToUtf8Iconv(benchmark::State& state)
{
    const std::string& text = WinAnsiText();
    const iconv_t cd = iconv_open("UTF-8", "CP1252");
    for (auto _ : state) {
        // Each Windows-1252 byte becomes at most 3 UTF-8 bytes, so three times the input length is
        // always enough room. The allocation is part of each timed pass, as it is for the
        // converters compared against.
        std::string out(text.size() * 3, '\0');
        // iconv takes a non-const pointer to its input pointer; it advances the pointers and
        // decrements both counts as it converts.
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        char* outp = out.data();
        size_t outLeft = out.size();
        iconv(cd, &in, &inLeft, &outp, &outLeft);
        // outLeft is the room left unused, so subtracting it leaves exactly the converted bytes.
        out.resize(out.size() - outLeft);
        benchmark::DoNotOptimize(out);
    }
    iconv_close(cd);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

} // namespace

// The slash names group the results by conversion, with one line per implementation.
BENCHMARK(Utf8ToUtf16Qul)->Name("Utf8ToUtf16/Qul");
BENCHMARK(Utf8ToUtf16Qt)->Name("Utf8ToUtf16/Qt");
BENCHMARK(Utf16ToUtf8Qul)->Name("Utf16ToUtf8/Qul");
BENCHMARK(Utf16ToUtf8Qt)->Name("Utf16ToUtf8/Qt");
BENCHMARK(WinAnsiToUtf8Qul)->Name("WinAnsiToUtf8/Qul");
BENCHMARK(WinAnsiToUtf8Iconv)->Name("WinAnsiToUtf8/Iconv");
BENCHMARK_MAIN();
