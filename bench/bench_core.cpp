// Benchmarks of the core on generated rule sets of 1,000 to 1,000,000 elements: load and save
// (bytes per second, next to reading and hashing the same file as the machine's own limit), the
// JSON form, the reference check, the references to one element, diff and merge, the validation,
// the standard kernel and the formula checker.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "uBook.h"
#include "uDiff.h"
#include "uFormula.h"
#include "uGenerate.h"
#include "uKernel.h"
#include "uMerge.h"
#include "uReferences.h"
#include "uRuleSetJson.h"
#include "uRuleSetType.h"
#include "uValidation.h"

namespace {

constexpr int64_t kSizes[] = {1'000, 10'000, 100'000, 1'000'000};

// One generated set per size, kept as its file bytes and as a file in a temporary folder.
struct TFixture {
    std::string Bytes;
    std::string Path;
};

std::filesystem::path BenchFolder() {
    static const std::filesystem::path folder = [] {
        auto p =
            std::filesystem::temp_directory_path() / ("yart-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return folder;
}

const TFixture& Fixture(int64_t elements) {
    static std::map<int64_t, std::unique_ptr<TFixture>> cache;
    auto& slot = cache[elements];
    if (!slot) {
        slot = std::make_unique<TFixture>();
        auto rs = GenerateRuleSet(elements);
        slot->Path = (BenchFolder() / ("set" + std::to_string(elements) + ".rules")).string();
        rs->SaveToFile(slot->Path);
        slot->Bytes = rs->SaveToBytes();
    }
    return *slot;
}

std::unique_ptr<TRuleSet> Loaded(int64_t elements) {
    auto rs = std::make_unique<TRuleSet>();
    if (!rs->LoadFromBytes(Fixture(elements).Bytes)) std::abort();
    return rs;
}

size_t HeapInUse() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void SizeArgs(benchmark::internal::Benchmark* b) {
    for (int64_t n : kSizes)
        b->Arg(n);
    b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

// ---- the machine's own limit: read the file and hash its bytes --------------------------------

void BM_ReadAndHash(benchmark::State& state) {
    const TFixture& f = Fixture(state.range(0));
    for (auto _ : state) {
        std::string bytes = ReadWholeFile(f.Path);
        benchmark::DoNotOptimize(std::hash<std::string_view>{}(bytes));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.Bytes.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadAndHash)->Apply(SizeArgs);

// ---- load and save -----------------------------------------------------------------------------

void BM_LoadFile(benchmark::State& state) {
    const TFixture& f = Fixture(state.range(0));
    for (auto _ : state) {
        auto rs = std::make_unique<TRuleSet>();
        if (!rs->LoadFromFile(f.Path)) state.SkipWithError("load failed");
        state.PauseTiming();  // destroying the set is not part of loading it
        rs.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.Bytes.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadFile)->Apply(SizeArgs);

// Parsing alone, from bytes in memory; also reports the heap the loaded set takes per file byte.
void BM_LoadBytes(benchmark::State& state) {
    const TFixture& f = Fixture(state.range(0));
    double heapPerByte = 0;
    for (auto _ : state) {
        // Counting the heap walks (and consolidates) the allocator's free lists, which is no part
        // of loading, so it is done with the clock stopped.
        state.PauseTiming();
        size_t before = HeapInUse();
        state.ResumeTiming();
        auto rs = std::make_unique<TRuleSet>();
        if (!rs->LoadFromBytes(f.Bytes)) state.SkipWithError("load failed");
        state.PauseTiming();
        heapPerByte =
            static_cast<double>(HeapInUse() - before) / static_cast<double>(f.Bytes.size());
        rs.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.Bytes.size()));
    state.SetComplexityN(state.range(0));
    state.counters["heap_per_file_byte"] = heapPerByte;
    state.counters["file_MB"] = static_cast<double>(f.Bytes.size()) / 1e6;
}
BENCHMARK(BM_LoadBytes)->Apply(SizeArgs);

void BM_SaveBytes(benchmark::State& state) {
    const TFixture& f = Fixture(state.range(0));
    auto rs = Loaded(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(rs->SaveToBytes());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.Bytes.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SaveBytes)->Apply(SizeArgs);

// The editor's save: bytes built in memory, written to a temporary file, synced, renamed.
void BM_SaveFile(benchmark::State& state) {
    const TFixture& f = Fixture(state.range(0));
    auto rs = Loaded(state.range(0));
    const std::string path = (BenchFolder() / "saved.rules").string();
    for (auto _ : state)
        rs->SaveToFile(path);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.Bytes.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SaveFile)->Apply(SizeArgs);

// ---- JSON form ---------------------------------------------------------------------------------

// Export as the command-line tool writes it: streamed in pieces, here to an output that only
// counts them.
void BM_ExportJson(benchmark::State& state) {
    auto rs = Loaded(state.range(0));
    struct TCount : std::streambuf {
        int64_t bytes = 0;
        std::streamsize xsputn(const char*, std::streamsize n) override {
            bytes += n;
            return n;
        }
        int overflow(int c) override {
            ++bytes;
            return c;
        }
    };
    int64_t bytes = 0;
    for (auto _ : state) {
        TCount sink;
        std::ostream out(&sink);
        ExportRuleSet(*rs, out);
        bytes = sink.bytes;
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetItemsProcessed(state.iterations() * rs->ElementCount());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ExportJson)->Apply(SizeArgs);

// Export to one string in memory (the text of a large set is several times its file).
void BM_ExportJsonInMemory(benchmark::State& state) {
    auto rs = Loaded(state.range(0));
    int64_t bytes = 0;
    for (auto _ : state) {
        std::string json = ExportRuleSet(*rs);
        bytes = static_cast<int64_t>(json.size());
        benchmark::DoNotOptimize(json.data());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetItemsProcessed(state.iterations() * rs->ElementCount());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ExportJsonInMemory)->Apply(SizeArgs);

void BM_ImportJson(benchmark::State& state) {
    const std::string json = ExportRuleSet(*Loaded(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ImportRuleSet(json));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(json.size()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ImportJson)->Apply(SizeArgs);

// ---- the rule book -----------------------------------------------------------------------------
// The whole book of a loaded set (the validation on a copy, then the page), next to BM_LoadBytes of
// the same set; the page goes to a sink that only counts it, as a file would take it piece by
// piece. The two parts are measured apart as well.

void BookArgs(benchmark::internal::Benchmark* b) {
    for (int64_t n : {1'000, 10'000, 100'000})
        b->Arg(n);
    b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

template <class Run>
void BookRuns(benchmark::State& state, Run run) {
    auto rs = Loaded(state.range(0));
    const TMessageList messages = BookMessages(*rs);
    size_t pageBytes = 0;
    for (auto _ : state)
        pageBytes = run(*rs, messages);
    state.SetItemsProcessed(state.iterations() * rs->ElementCount());
    state.SetComplexityN(state.range(0));
    if (pageBytes > 0) state.counters["page_MB"] = static_cast<double>(pageBytes) / 1e6;
    state.counters["file_MB"] = static_cast<double>(Fixture(state.range(0)).Bytes.size()) / 1e6;
}

size_t CountedBook(const TRuleSet& rs, const TMessageList& messages) {
    size_t bytes = 0;
    WriteRuleBook(rs, messages, [&bytes](std::string_view piece) { bytes += piece.size(); });
    return bytes;
}

void BM_Book(benchmark::State& state) {
    BookRuns(state,
             [](TRuleSet& rs, const TMessageList&) { return CountedBook(rs, BookMessages(rs)); });
}
BENCHMARK(BM_Book)->Apply(BookArgs);

// The validation's messages alone: a copy of the set and its validation.
void BM_BookMessages(benchmark::State& state) {
    BookRuns(state, [](TRuleSet& rs, const TMessageList&) {
        benchmark::DoNotOptimize(BookMessages(rs).Count());
        return size_t{0};
    });
}
BENCHMARK(BM_BookMessages)->Apply(BookArgs);

// The page alone, its messages given.
void BM_BookPage(benchmark::State& state) {
    BookRuns(state,
             [](TRuleSet& rs, const TMessageList& messages) { return CountedBook(rs, messages); });
}
BENCHMARK(BM_BookPage)->Apply(BookArgs);

// ---- reference check, validation, kernel, formulas ---------------------------------------------

void BM_CheckReferences(benchmark::State& state) {
    auto rs = Loaded(state.range(0));
    for (auto _ : state) {
        TMessageList messages;
        CheckReferences(*rs, &messages);
        benchmark::DoNotOptimize(messages.Count());
    }
    state.SetItemsProcessed(state.iterations() * rs->ElementCount());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CheckReferences)->Apply(SizeArgs);

void BM_Validate(benchmark::State& state) {
    auto rs = Loaded(state.range(0));
    int32_t lines = 0;
    for (auto _ : state) {
        TMessageList messages;
        Validate(*rs, &messages);
        lines = messages.Count();
    }
    state.SetItemsProcessed(state.iterations() * rs->ElementCount());
    state.SetComplexityN(state.range(0));
    state.counters["messages"] = lines;
}
BENCHMARK(BM_Validate)->Apply(SizeArgs);

// The editor's live count after a change: what the validation would find, with the elements to
// mark, the set left as it was.
void BM_CountProblems(benchmark::State& state) {
    auto rs = Loaded(state.range(0));
    int64_t problems = 0;
    for (auto _ : state) {
        const TProblemCount count = CountProblems(*rs, true);
        problems = count.Total();
        benchmark::DoNotOptimize(count.Elements.data());
    }
    state.SetItemsProcessed(state.iterations() * rs->ElementCount());
    state.counters["problems"] = static_cast<double>(problems);
}
BENCHMARK(BM_CountProblems)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Every reference to one element, as the editor's where-used and safe delete ask for it: a skill
// (named by the general data, perk changes, attacks, demands and, by its Ident, formulas), an
// attribute (bounds, changes, critical rows, resistances and formulas) and a perk (code fields
// only). The element is one from the middle of its list.
void FindReferencesTo(benchmark::State& state, RuleList list) {
    auto rs = Loaded(state.range(0));
    const int32_t count = WithList(*rs, list, [](const auto& l) { return l.Count(); });
    const TAtom* target = ElementAt(*rs, list, count / 2);
    size_t found = 0;
    for (auto _ : state) {
        found = FindReferences(*rs, TRefTarget::Of(list, *target)).size();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * rs->ElementCount());
    state.counters["references"] = static_cast<double>(found);
}
void BM_FindReferencesSkill(benchmark::State& state) {
    FindReferencesTo(state, rlSkills);
}
void BM_FindReferencesAttribute(benchmark::State& state) {
    FindReferencesTo(state, rlAttributes);
}
void BM_FindReferencesPerk(benchmark::State& state) {
    FindReferencesTo(state, rlPerks);
}
void LargeArgs(benchmark::internal::Benchmark* b) {
    b->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_FindReferencesSkill)->Apply(LargeArgs);
BENCHMARK(BM_FindReferencesAttribute)->Apply(LargeArgs);
BENCHMARK(BM_FindReferencesPerk)->Apply(LargeArgs);

// ---- diff and merge ----------------------------------------------------------------------------
// Two edited copies of one generated set, as two authors change a shared set: every 100th element
// of every list renamed (from the offset on), every 500th removed and one element added to each
// list (the two copies add different elements with the same code, so a merge renumbers one). Diff
// compares the set with one copy, merge puts both copies together; BM_LoadBytes of the same size is
// what they are measured against (a diff loads two sets, a merge three).

void EditCopy(TRuleSet& rs, int32_t offset) {
    ForEachRuleList(rs, [offset](RuleList, auto& list) {
        std::vector<int32_t> removed;
        for (int32_t i = offset; i < list.Count(); i += 100) {
            auto* element = list.GetByIndex(i);
            element->Name = element->Name.Str() + (offset == 0 ? "*" : "+");
            if (i % 500 == offset) removed.push_back(element->Code);
        }
        for (int32_t code : removed)
            list.DeleteByCode(code);
        list.AddNew()->Name = W(offset == 0 ? "Новый" : "Другой");
    });
}

void BM_DiffRuleSets(benchmark::State& state) {
    auto older = Loaded(state.range(0));
    auto newer = Loaded(state.range(0));
    EditCopy(*newer, 0);
    size_t changes = 0;
    for (auto _ : state) {
        changes = DiffRuleSets(*older, *newer).size();
        benchmark::DoNotOptimize(changes);
    }
    state.SetItemsProcessed(state.iterations() * older->ElementCount());
    state.counters["changes"] = static_cast<double>(changes);
}
BENCHMARK(BM_DiffRuleSets)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_MergeRuleSets(benchmark::State& state) {
    auto base = Loaded(state.range(0));
    auto ours = Loaded(state.range(0));
    auto theirs = Loaded(state.range(0));
    EditCopy(*ours, 0);
    EditCopy(*theirs, 50);
    size_t renumbered = 0;
    for (auto _ : state) {
        TMergeResult result = MergeRuleSets(*base, *ours, *theirs);
        if (!result.Conflicts.empty()) state.SkipWithError("conflicts");
        renumbered = result.Renumbered.size();
        state.PauseTiming();  // destroying the merged set is not part of merging
        result.Merged.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * base->ElementCount());
    state.counters["renumbered"] = static_cast<double>(renumbered);
}
BENCHMARK(BM_MergeRuleSets)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Typical formulas (3 to 24 bytes) and formulas of the full 255 bytes, over the names of a set of
// 10,000 elements, looked up in the name index as the validation does, or in the lists.
template <bool indexed>
void ClassifyFormulas(benchmark::State& state, size_t minLength, size_t maxLength) {
    auto rs = Loaded(10'000);
    std::vector<std::string> names = {rs->LevelName};
    for (const auto& a : rs->Attributes)
        if (!a.Ident.empty()) names.emplace_back(a.Ident);
    for (const auto& s : rs->Skills)
        if (!s.Ident.empty()) names.emplace_back(s.Ident);
    TGenRandom random(GeneratorSeed);
    std::vector<std::string> formulas;
    for (int i = 0; i < 1000; ++i) {
        size_t length = minLength + random.Below(static_cast<uint32_t>(maxLength - minLength + 1));
        formulas.push_back(GenerateFormula(random, names, length));
    }
    const TFormulaNames index(*rs);
    std::string unknown;
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const auto& f : formulas) {
            FormulaClass c =
                indexed ? ClassifyFormula(index, f, unknown) : ClassifyFormula(*rs, f, unknown);
            if (c != fcValid && c != fcConstant) state.SkipWithError("a formula did not classify");
            bytes += static_cast<int64_t>(f.size());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(formulas.size()));
    state.SetBytesProcessed(bytes);
}
void BM_ClassifyFormulaTypical(benchmark::State& state) {
    ClassifyFormulas<true>(state, 3, 24);
}
void BM_ClassifyFormula255(benchmark::State& state) {
    ClassifyFormulas<true>(state, 255, 255);
}
// The look-up the single-formula interface makes: through the lists of attributes and skills.
void BM_ClassifyFormulaTypicalListLookup(benchmark::State& state) {
    ClassifyFormulas<false>(state, 3, 24);
}
BENCHMARK(BM_ClassifyFormulaTypical)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClassifyFormula255)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClassifyFormulaTypicalListLookup)->Unit(benchmark::kMicrosecond);

void BM_BuildStandardKernel(benchmark::State& state) {
    for (auto _ : state) {
        TRuleSet rs;
        BuildStandardKernel(rs);
        benchmark::DoNotOptimize(rs.ElementCount());
    }
}
BENCHMARK(BM_BuildStandardKernel)->Unit(benchmark::kMicrosecond);

// ---- the same runs on a set that is out of the processor's cache -----------------------------
// A loaded set of 10,000 elements (a few megabytes) stays in the processor's cache from one run
// to the next, one of 100,000 does not, so the figures above step there by more than the count
// of elements. These runs read a buffer larger than any cache before each run (outside the
// timing), so every size starts from memory, as a set does that was loaded a while before.

void EvictCaches() {
    static std::vector<uint64_t> sweep(size_t{128} << 17, 1);  // 128 MB
    uint64_t sum = 0;
    for (uint64_t v : sweep)
        sum += v;
    benchmark::DoNotOptimize(sum);
}

template <class Run>
void ColdRuns(benchmark::State& state, Run run) {
    auto rs = Loaded(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        EvictCaches();
        state.ResumeTiming();
        run(*rs);
    }
    state.SetItemsProcessed(state.iterations() * rs->ElementCount());
    state.SetComplexityN(state.range(0));
}

void ColdArgs(benchmark::internal::Benchmark* b) {
    SizeArgs(b);
    b->Iterations(20);
}

void BM_CheckReferencesCold(benchmark::State& state) {
    ColdRuns(state, [](TRuleSet& rs) {
        TMessageList messages;
        CheckReferences(rs, &messages);
        benchmark::DoNotOptimize(messages.Count());
    });
}
BENCHMARK(BM_CheckReferencesCold)->Apply(ColdArgs);

void BM_ValidateCold(benchmark::State& state) {
    ColdRuns(state, [](TRuleSet& rs) {
        TMessageList messages;
        benchmark::DoNotOptimize(Validate(rs, &messages));
    });
}
BENCHMARK(BM_ValidateCold)->Apply(ColdArgs);

void BM_SaveBytesCold(benchmark::State& state) {
    ColdRuns(state, [](TRuleSet& rs) { benchmark::DoNotOptimize(rs.SaveToBytes()); });
}
BENCHMARK(BM_SaveBytesCold)->Apply(ColdArgs);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(BenchFolder(), ignored);
    return 0;
}
