// Described records: JSON and binary forms of an array of records.
//
//   RecordJSONWrite / RecordJSONRead: 10,000 records of six members (integer,
//     text, double, date, an array of three integers, a nested record) as one
//     JSON array, written and read back through the record layout.
//   RecordBinarySave / RecordBinaryLoad: the same records in the binary form.
//
// CALIDREX_BENCH_SMOKE=1 uses 100 records.

#include "BenchSupport.h"

#include "utility/JsonSerializers.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace qul;

namespace {

// Its members are in the order of the layout text "X:integer Y:double".
struct TInner {
    int32_t X = 0;
    double Y = 0;
};
struct TRow {
    int32_t Id = 0;
    std::string Name;
    double Value = 0;
    double When = 0;
    std::vector<int32_t> Codes;
    TInner Inner;
};

const TRecordType& InnerType()
{
    // Static: the layout is made on the first call only. The member pointers follow the order of
    // the names in the text.
    static const TRecordType& t = TRecordType::Make<TInner>("TBenchInner", "X:integer Y:double", &TInner::X, &TInner::Y);
    return t;
}

const TRecordType& RowType()
{
    // Inner is written out inline in the text and also given as a nested record with InnerType().
    static const TRecordType& t = TRecordType::Make<TRow>(
        "TBenchRow", "Id:integer Name:RawUTF8 Value:double When:TDateTime Codes:array of integer "
                     "Inner:{X:integer Y:double}",
        &TRow::Id, &TRow::Name, &TRow::Value, &TRow::When, &TRow::Codes, Nested(&TRow::Inner, InnerType()));
    return t;
}

// Rows is the table's only member, so all records go into one array.
struct TTable {
    std::vector<TRow> Rows;
};

const TRecordType& TableType()
{
    // The brackets describe Rows as an array of records with the row layout.
    static const TRecordType& t = TRecordType::Make<TTable>(
        "TBenchTable", "Rows:[Id:integer Name:RawUTF8 Value:double When:TDateTime Codes:array of integer "
                       "Inner:{X:integer Y:double}]",
        Nested(&TTable::Rows, RowType()));
    return t;
}

const TTable& Table()
{
    // The table is built on the first call, and every later call and benchmark returns the same
    // rows.
    static const TTable table = [] {
        const int n = BenchSmoke() ? 100 : 10000;
        TTable t;
        for (int i = 0; i < n; ++i)
            t.Rows.push_back({i, "layer " + std::to_string(i), i * 0.25, 45000.5 + i, {i, i + 1, i + 2}, {i, 0.5}});
        return t;
    }();
    return table;
}

void RecordJSONWrite(benchmark::State& state)
{
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string json = RecordSaveJSON(&Table(), TableType());
        bytes = json.size();
        benchmark::DoNotOptimize(json.data());
    }
    // The byte count is the size of the last write times the number of iterations.
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}

void RecordJSONRead(benchmark::State& state)
{
    // The JSON is made once, outside the loop, so only reading is timed.
    const std::string json = RecordSaveJSON(&Table(), TableType());
    for (auto _ : state) {
        // Every read starts from an empty table.
        TTable back;
        // A failed read marks the run as skipped with the message.
        if (!RecordLoadJSON(&back, json, TableType()))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(back.Rows.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * json.size()));
}

void RecordBinarySave(benchmark::State& state)
{
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string bin = RecordSave(&Table(), TableType());
        bytes = bin.size();
        benchmark::DoNotOptimize(bin.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}

void RecordBinaryLoad(benchmark::State& state)
{
    // The binary form is made once, outside the loop, so only loading is timed.
    const std::string bin = RecordSave(&Table(), TableType());
    for (auto _ : state) {
        TTable back;
        if (!RecordLoad(&back, bin, TableType()))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(back.Rows.data());
    }
    // Bytes processed are the binary size times the number of iterations.
    state.SetBytesProcessed(int64_t(state.iterations() * bin.size()));
}

} // namespace

BENCHMARK(RecordJSONWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(RecordJSONRead)->Unit(benchmark::kMillisecond);
BENCHMARK(RecordBinarySave)->Unit(benchmark::kMillisecond);
BENCHMARK(RecordBinaryLoad)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
