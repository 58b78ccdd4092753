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
// BM_ImportPeak gives the most memory import holds against the size of its JSON, for texts of
// several kinds, hostile ones among them.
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

#include "uFiles.h"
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
    double Real = 0;    // seconds on the wall clock
    double Cpu = 0;     // seconds of the child's user and system time
    double PeakMB = 0;  // the most memory the child held at once
};

// Runs a program to its end, its output thrown away, its input read from a file when one is
// named; it must end with that exit status. Its peak memory is not known here (see RunMeasured).
TRun Run(const std::vector<std::string>& args, const std::string& input = {}, int exitStatus = 0) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!input.empty()) posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != exitStatus)
        std::abort();
    TRun run;
    run.Real = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    run.Cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return run;
}

// The same with the most memory the program held at once. A child started from this process,
// which holds whole sets, would be charged this process's memory as it stood when it started: so
// the program is started by a small copy of this one (RunAndTellPeak) that tells its peak.
TRun RunMeasured(const std::vector<std::string>& args, const std::string& input = {},
                 int exitStatus = 0) {
    const std::string peakFile = (Folder() / "peak").string();
    std::vector<std::string> measured = {fs::read_symlink("/proc/self/exe").string(), "--peak-of",
                                         peakFile};
    measured.insert(measured.end(), args.begin(), args.end());
    TRun run = Run(measured, input, exitStatus);
    run.PeakMB = std::stod(ReadWholeFile(peakFile)) / 1024;  // told in KiB
    return run;
}

// yart-bench-cli --peak-of FILE PROGRAM ARGS...: runs the program and writes its peak memory in
// KiB to FILE; ends with its exit status.
int RunAndTellPeak(char** argv) {
    const pid_t pid = ::fork();
    if (pid < 0) return 127;
    if (pid == 0) {
        ::execvp(argv[1], argv + 1);
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid) return 127;
    WriteFileAtomically(argv[0], std::to_string(usage.ru_maxrss));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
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
    std::vector<double> peaks;
    for (auto _ : state) {
        const TRun ours = RunMeasured({YART_RULES_BIN, "import", f.Json, "-o", out});
        const TRun ref = Run({"md5sum", f.Json});
        paired.Add(ours, ref);
        peaks.push_back(ours.PeakMB);
        state.SetIterationTime(ours.Real);
    }
    paired.Report(state, "md5sum");
    const double size = double(fs::file_size(f.Json)) / (1 << 20);
    state.counters["json_MB"] = size;
    state.counters["peak_MB"] = Median(peaks);
    state.counters["peak_x_json"] = Median(peaks) / size;
}
BENCHMARK(BM_ImportVsMd5sum)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The text without the blanks between its values, as a program writing JSON tightly makes it.
std::string Tight(const std::string& text) {
    std::string tight;
    tight.reserve(text.size());
    bool inText = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inText) {
            tight += c;
            if (c == '\\') {
                tight += text[++i];
            } else if (c == '"') {
                inText = false;
            }
        } else if (c != ' ' && c != '\n' && c != '\t' && c != '\r') {
            tight += c;
            inText = c == '"';
        }
    }
    return tight;
}

// The tight text of a generated set with the first array `key` of its perks (their elements, or
// the changes of the first that has any) replaced by `count` copies of `item`.
std::string Hostile(const std::string& key, const std::string& item, size_t count) {
    const std::string text = Tight(ExportRuleSet(*GenerateRuleSet(2000)));
    const size_t perks = text.find("\"Perks\":{");
    const std::string place = "\"" + key + "\":[";
    const size_t at = text.find(place, perks);
    if (perks == std::string::npos || at == std::string::npos) std::abort();
    const size_t from = at + place.size();
    // The end of the array: its items are objects whose texts hold no brackets.
    size_t to = from;
    for (int depth = 0; depth > 0 || text[to] != ']'; ++to)
        depth += text[to] == '[' ? 1 : text[to] == ']' ? -1 : 0;
    std::string hostile = text.substr(0, from);
    hostile.reserve(text.size() + count * (item.size() + 1));
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) hostile += ',';
        hostile += item;
    }
    hostile += text.substr(to);
    return hostile;
}

// The memory import holds at its peak against the size of its JSON (the bound is twice it), for
// texts as a user gives them and texts made to cost: the set of a million elements read from the
// standard input, the same written tightly, a list of 50 million empty objects (refused at the
// first), an element with 50 million empty changes (refused at the first) and one with 5 million
// good ones (taken).
void BM_ImportPeak(benchmark::State& state) {
    const int64_t which = state.range(0);
    const std::string out = (Folder() / "imported.rules").string();
    std::string json = Files(1'000'000).Json;
    std::string input;
    int exitStatus = 0;
    const char* name = "stdin";
    if (which == 0) {
        input = json;
    } else {
        std::string text;
        switch (which) {
            case 1:
                name = "tight";
                text = Tight(ReadWholeFile(json));
                break;
            case 2:
                name = "empty_elements";
                text = Hostile("Elements", "{}", 50'000'000);
                exitStatus = 2;
                break;
            case 3:
                name = "empty_changes";
                text = Hostile("Changes", "{}", 50'000'000);
                exitStatus = 2;
                break;
            default:
                name = "many_changes";
                text = Hostile("Changes", "{\"Kind\":2,\"Object\":103,\"Delta\":3}", 5'000'000);
                break;
        }
        json = (Folder() / (std::string(name) + ".json")).string();
        WriteFileAtomically(json, text);
    }
    std::vector<double> peaks, times;
    for (auto _ : state) {
        const TRun run =
            input.empty() ? RunMeasured({YART_RULES_BIN, "import", json, "-o", out}, {}, exitStatus)
                          : RunMeasured({YART_RULES_BIN, "import", "-", "-o", out}, input);
        peaks.push_back(run.PeakMB);
        times.push_back(run.Real);
        state.SetIterationTime(run.Real);
    }
    state.SetLabel(name);
    const double size = double(fs::file_size(json)) / (1 << 20);
    state.counters["json_MB"] = size;
    state.counters["peak_MB"] = Median(peaks);
    state.counters["peak_x_json"] = Median(peaks) / size;
    state.counters["real_s"] = Median(times);
    if (which != 0) fs::remove(json);
}
BENCHMARK(BM_ImportPeak)
    ->DenseRange(0, 4)
    ->Iterations(3)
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
    if (argc > 3 && std::string(argv[1]) == "--peak-of") return RunAndTellPeak(argv + 2);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(Folder(), ignored);
    return 0;
}
