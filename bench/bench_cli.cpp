// The command-line tool's import and export next to the machine's own tools on the same files, in
// the same run: each iteration runs the real yart-rules and then the reference, both as child
// processes, and the counters give both times and their ratio (the median of the iterations'
// ratios, so that a slow moment of a shared machine does not count against one side only).
//
//   import  against  md5sum of the JSON it reads (reading the text once and doing a little work on
//                    every byte);
//   export  against  cp of the JSON it writes to a new file (the export, a text made from a set
//                    file that stays, takes its place atomically but is not synced), and that
//                    copy made durable as well, for comparison (cp_sync).
//
// Wall-clock times (real_s) and the processor time of the child (cpu_s, user and system) are both
// given: the wall clock includes waiting for the disk, which a shared machine makes noisy.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "uGenerate.h"
#include "uRuleSetJson.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path Folder() {
    static const fs::path folder = [] {
        auto p = fs::temp_directory_path() / ("yart-bench-cli-" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    return folder;
}

struct TFiles {
    std::string Rules;
    std::string Json;
};

// A generated set of that many elements as a file and as the JSON export writes of it.
const TFiles& Files(int64_t elements) {
    static std::map<int64_t, TFiles> cache;
    auto [it, added] = cache.try_emplace(elements);
    if (added) {
        auto rs = GenerateRuleSet(elements);
        const std::string stem = (Folder() / ("set" + std::to_string(elements))).string();
        it->second.Rules = stem + ".rules";
        it->second.Json = stem + ".json";
        rs->SaveToFile(it->second.Rules);
        std::string json = ExportRuleSet(*rs);
        WriteFileAtomically(it->second.Json, json);
    }
    return it->second;
}

struct TRun {
    double Real = 0;  // seconds on the wall clock
    double Cpu = 0;   // seconds of the child's user and system time
};

// Runs a program to its end, its output thrown away.
TRun Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
    TRun run;
    run.Real = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    run.Cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return run;
}

// The same file made durable, as a save of a set makes it.
double Sync(const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) std::abort();
    ::close(fd);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct TPaired {
    std::vector<double> Real, Cpu, RefReal, RefCpu, Ratio, CpuRatio;

    void Add(const TRun& ours, const TRun& ref) {
        Real.push_back(ours.Real);
        Cpu.push_back(ours.Cpu);
        RefReal.push_back(ref.Real);
        RefCpu.push_back(ref.Cpu);
        Ratio.push_back(ours.Real / ref.Real);
        CpuRatio.push_back(ours.Cpu / std::max(ref.Cpu, 1e-6));
    }
    void Report(benchmark::State& state, const std::string& ref) const {
        state.counters["real_s"] = Median(Real);
        state.counters["cpu_s"] = Median(Cpu);
        state.counters[ref + "_real_s"] = Median(RefReal);
        state.counters[ref + "_cpu_s"] = Median(RefCpu);
        state.counters["x_" + ref] = Median(Ratio);
        state.counters["cpu_x_" + ref] = Median(CpuRatio);
    }
};

void BM_ImportVsMd5sum(benchmark::State& state) {
    const TFiles& f = Files(state.range(0));
    const std::string out = (Folder() / "imported.rules").string();
    TPaired paired;
    for (auto _ : state) {
        const TRun ours = Run({YART_RULES_BIN, "import", f.Json, "-o", out});
        const TRun ref = Run({"md5sum", f.Json});
        paired.Add(ours, ref);
        state.SetIterationTime(ours.Real);
    }
    paired.Report(state, "md5sum");
    state.counters["json_MB"] = double(fs::file_size(f.Json)) / 1e6;
}
BENCHMARK(BM_ImportVsMd5sum)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Export to a new file against cp to a new file; cp_sync adds the sync of the copy.
void BM_ExportVsCp(benchmark::State& state) {
    const TFiles& f = Files(state.range(0));
    const std::string out = (Folder() / "exported.json").string();
    const std::string copy = (Folder() / "copied.json").string();
    TPaired paired;
    TPaired synced;
    for (auto _ : state) {
        fs::remove(out);
        const TRun ours = Run({YART_RULES_BIN, "export", f.Rules, "-o", out});
        fs::remove(copy);
        TRun ref = Run({"cp", f.Json, copy});
        paired.Add(ours, ref);
        ref.Real += Sync(copy);
        synced.Add(ours, ref);
        state.SetIterationTime(ours.Real);
    }
    paired.Report(state, "cp");
    state.counters["cp_sync_real_s"] = Median(synced.RefReal);
    state.counters["x_cp_sync"] = Median(synced.Ratio);
    fs::remove(out);
    fs::remove(copy);
}
BENCHMARK(BM_ExportVsCp)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(Folder(), ignored);
    return 0;
}
