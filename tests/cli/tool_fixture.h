// yart-rules run as a child process on files in a temporary folder: the fixture of the tool's
// tests, which sees its output, its messages and its exit code.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace clitest {

namespace fs = std::filesystem;

struct TResult {
    int Code = -1;
    std::string Out;
    std::string Err;
};

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string NotLoadable(const fs::path& file) {
    return "yart-rules: Файл " + file.string() +
           " не является файлом набора правил ЯРТ или поврежден! Загрузка невозможна\n";
}

class Tool : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::path(testing::TempDir()) / "yart-cli-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path Path(const std::string& name) const { return dir_ / name; }

    struct TRunOptions {
        std::string StdoutPath;      // standard output goes there instead of to a file read back
        bool AppendStdout = false;   // opened for appending, as ">>" does
        rlim_t AddressSpace = 0;     // a limit of the child's memory, or none
        std::string StdinPath = {};  // the child's standard input, or this process's
    };

    // Runs yart-rules; standard output goes to a file, or to the given path (/dev/full). A run
    // that does not end within a minute is killed and has the code -1: nothing may hang.
    TResult Run(const std::vector<std::string>& args, const std::string& stdoutPath = "") const {
        return Run(args, TRunOptions{stdoutPath});
    }
    TResult Run(const std::vector<std::string>& args, const TRunOptions& options) const {
        const std::string out =
            options.StdoutPath.empty() ? (dir_ / ".stdout").string() : options.StdoutPath;
        const std::string err = (dir_ / ".stderr").string();
        std::vector<std::string> argv = {YART_RULES_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargv;
        for (auto& arg : argv)
            cargv.push_back(arg.data());
        cargv.push_back(nullptr);
        const int outFlags = O_WRONLY | O_CREAT | (options.AppendStdout ? O_APPEND : O_TRUNC);
        TResult result;
        pid_t pid = ::fork();
        if (pid == 0) {
            int outFd = ::open(out.c_str(), outFlags, 0644);
            int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (outFd < 0 || errFd < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0)
                ::_exit(127);
            if (!options.StdinPath.empty()) {
                const int inFd = ::open(options.StdinPath.c_str(), O_RDONLY);
                if (inFd < 0 || ::dup2(inFd, 0) < 0) ::_exit(127);
            }
            if (options.AddressSpace != 0) {
                const rlimit limit{options.AddressSpace, options.AddressSpace};
                ::setrlimit(RLIMIT_AS, &limit);
            }
            ::execv(YART_RULES_BIN, cargv.data());
            ::_exit(127);
        }
        if (pid > 0) {
            int status = 0;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (::waitpid(pid, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    ::kill(pid, SIGKILL);
                    ::waitpid(pid, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (WIFEXITED(status)) result.Code = WEXITSTATUS(status);
        }
        if (options.StdoutPath.empty()) result.Out = ReadFile(out);
        result.Err = ReadFile(err);
        fs::remove(dir_ / ".stdout");
        fs::remove(dir_ / ".stderr");
        return result;
    }

    // Names of the files in the folder, to see that nothing was left behind.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

inline void ExpectOneErrorLine(const TResult& r, const std::string& start) {
    EXPECT_EQ(r.Code, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err.substr(0, start.size()), start);
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_TRUE(r.Err.ends_with("\n")) << r.Err;
}

}  // namespace clitest
