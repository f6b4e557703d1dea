// Reading a large settings file: the first read of a setting at start-up, on a
// file of one group with N keys of 40 characters (1,000,000 keys is 61 MB).
// The time grows with N, not with N squared; a file past the store's limit
// (TRegistryIni::MaxFileBytes, 4 MB: 60,000 keys) is refused unread, at once.

#include "BenchSupport.h"

#include "platform/RegistryIni.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

#include <sys/stat.h>
#include <utime.h>

namespace {

// The settings file with `keys` keys in the group [Calidrex.Instel], beside
// a language setting that is read.
void WriteLargeSettings(int keys)
{
    const QString file = TRegistryIni::FileName();
    QDir().mkpath(QFileInfo(file).absolutePath());
    QByteArray bytes = "[Calidrex.Instel]\nTaalInstelling\\TaalInstelling=1\n";
    bytes.reserve(bytes.size() + qsizetype(keys) * 57);
    for (int k = 0; k < keys; ++k)
        bytes += QByteArray("Key") + QByteArray::number(k).rightJustified(37, '0') + "\\Value=0123456789abc\n";
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::abort();
}

// The file as changed since the last read: every cache of it is stale.
void Touch(int round)
{
    const QByteArray name = QFile::encodeName(TRegistryIni::FileName());
    struct utimbuf times {};
    times.actime = times.modtime = 1000000 + round;
    ::utime(name.constData(), &times);
}

void BM_FirstSettingRead(benchmark::State& state)
{
    const int keys = int(state.range(0));
    WriteLargeSettings(keys);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Touch(++round);
        state.ResumeTiming();
        const TRegistryIni reg(QStringLiteral("Calidrex.Instel"));
        benchmark::DoNotOptimize(reg.ReadBool(QStringLiteral("TaalInstelling"), QStringLiteral("TaalInstelling"), false));
    }
    state.SetComplexityN(keys);
    state.counters["MB"] = double(QFileInfo(TRegistryIni::FileName()).size()) / 1e6;
}

// Start-up reads some thirty settings, each through a store object of its
// own, from a file that stays as it is.
void BM_StartUpReads(benchmark::State& state)
{
    const int keys = int(state.range(0));
    WriteLargeSettings(keys);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Touch(++round);
        state.ResumeTiming();
        for (int k = 0; k < 30; ++k) {
            const TRegistryIni reg(QStringLiteral("Calidrex.Instel"));
            benchmark::DoNotOptimize(
                reg.ReadBool(QStringLiteral("TaalInstelling"), QStringLiteral("TaalInstelling"), false));
        }
    }
    state.SetComplexityN(keys);
}

// Thirty reads through one store object: what the reads themselves cost.
void BM_ReadsOfOneStore(benchmark::State& state)
{
    const int keys = int(state.range(0));
    WriteLargeSettings(keys);
    const TRegistryIni reg(QStringLiteral("Calidrex.Instel"));
    for (auto _ : state)
        for (int k = 0; k < 30; ++k)
            benchmark::DoNotOptimize(
                reg.ReadBool(QStringLiteral("TaalInstelling"), QStringLiteral("TaalInstelling"), false));
    state.SetComplexityN(keys);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    if (BenchSmoke()) {
        b->Arg(100);
        return;
    }
    for (int n : {1000, 10000, 30000, 60000, 1000000})
        b->Arg(n);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_FirstSettingRead)->Apply(Sizes);
BENCHMARK(BM_StartUpReads)->Apply(Sizes);
BENCHMARK(BM_ReadsOfOneStore)->Apply(Sizes);

// The settings in a folder of the run's own, never the user's.
const bool OwnConfigFolder = [] {
    static QTemporaryDir dir;
    setenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()).constData(), 1);
    return true;
}();

} // namespace

BENCHMARK_MAIN();
