// yart-rules run as a child process on files in a temporary folder: the fixture of the tool's
// tests, which sees its output, its messages and its exit code.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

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

    // Runs yart-rules; standard output goes to a file, or to the given path (/dev/full).
    TResult Run(const std::vector<std::string>& args, const std::string& stdoutPath = "") const {
        const std::string out = stdoutPath.empty() ? (dir_ / ".stdout").string() : stdoutPath;
        const std::string err = (dir_ / ".stderr").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        std::vector<std::string> argv = {YART_RULES_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargv;
        for (auto& arg : argv)
            cargv.push_back(arg.data());
        cargv.push_back(nullptr);
        pid_t pid = 0;
        TResult result;
        if (posix_spawn(&pid, YART_RULES_BIN, &actions, nullptr, cargv.data(), environ) == 0) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            if (WIFEXITED(status)) result.Code = WEXITSTATUS(status);
        }
        posix_spawn_file_actions_destroy(&actions);
        if (stdoutPath.empty()) result.Out = ReadFile(out);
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
