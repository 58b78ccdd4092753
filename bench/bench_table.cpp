// Benchmarks of yart-rules table and update on a set with a list of 1,000,000 elements, each next
// to the command it is measured against, in the same run and from the same file bytes: table
// (CSV and workbook) against export, update against import. Each measures what its command does
// between reading its input and writing its output: loading the set (or parsing the JSON),
// making the output, and for update the comparison that it prints and the file it saves.
#include <benchmark/benchmark.h>

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "uDiff.h"
#include "uGenerate.h"
#include "uRuleSetJson.h"
#include "uRuleSetType.h"
#include "uTable.h"
#include "uWorkbook.h"

namespace {

constexpr int32_t kListElements = 1'000'000;

// A generated set whose item list is grown to a million by copies of its generated items.
struct TFixture {
    std::string Bytes;
    std::string Json;
    std::string Csv;
};

const TFixture& Fixture() {
    static const std::unique_ptr<TFixture> fixture = [] {
        auto f = std::make_unique<TFixture>();
        TGenerateOptions options;
        options.FaultsPerMille = 0;
        auto rs = GenerateRuleSet(20'000, options);
        const int32_t generated = rs->Items.Count();
        while (rs->Items.Count() < kListElements) {
            const TItem& from = *rs->Items.GetByIndex(rs->Items.Count() % generated);
            TItem copy = from;
            TItem* item = rs->Items.AddNew();
            copy.Code = item->Code;
            *item = copy;
        }
        f->Bytes = rs->SaveToBytes();
        f->Json = ExportRuleSet(*rs);
        WriteCsvTable(*rs, ListTable(rlItems), ',', false, false, f->Csv, [](std::string&) {});
        // One line added, so the update has something to save.
        f->Csv += "false,,Added,,1,2,0\r\n";
        return f;
    }();
    return *fixture;
}

std::unique_ptr<TRuleSet> Load(const std::string& bytes) {
    auto rs = std::make_unique<TRuleSet>();
    if (!rs->LoadFromBytes(bytes)) std::abort();
    return rs;
}

// A stream that takes its text as a file would, and throws it away.
class TNullBuf : public std::streambuf {
  protected:
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

void BM_Export(benchmark::State& state) {
    const TFixture& f = Fixture();
    for (auto _ : state) {
        auto rs = Load(f.Bytes);
        TNullBuf buf;
        std::ostream out(&buf);
        ExportRuleSet(*rs, out);
    }
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TableCsv(benchmark::State& state) {
    const TFixture& f = Fixture();
    size_t bytes = 0;
    for (auto _ : state) {
        auto rs = Load(f.Bytes);
        std::string out;
        WriteCsvTable(*rs, ListTable(rlItems), ',', false, false, out, [&](std::string& piece) {
            bytes += piece.size();
            piece.clear();
        });
    }
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_TableCsv)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TableWorkbook(benchmark::State& state) {
    const TFixture& f = Fixture();
    for (auto _ : state) {
        auto rs = Load(f.Bytes);
        benchmark::DoNotOptimize(WorkbookOfTable(*rs, ListTable(rlItems), false));
    }
}
BENCHMARK(BM_TableWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Import(benchmark::State& state) {
    const TFixture& f = Fixture();
    for (auto _ : state) {
        auto rs = ImportRuleSet(f.Json);
        benchmark::DoNotOptimize(rs->SaveToBytes());
    }
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Update(benchmark::State& state) {
    const TFixture& f = Fixture();
    for (auto _ : state) {
        auto before = Load(f.Bytes);
        auto after = Load(f.Bytes);
        ApplyCsvTable(*after, ListTable(rlItems), f.Csv, 0);
        const auto changes = DiffRuleSets(*before, *after);
        if (changes.size() != 2) std::abort();
        benchmark::DoNotOptimize(after->SaveToBytes());
    }
}
BENCHMARK(BM_Update)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
