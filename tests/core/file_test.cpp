// Reading and writing .rules files on disk: a failed save leaves the old file and no temporary
// file behind and says which file failed and why; a good save keeps permissions and links.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "uRuleSetType.h"

using coretest::ReadFile;
using coretest::TTempDir;
using coretest::WriteFile;

namespace fs = std::filesystem;

namespace {

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

bool IsLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

TEST(Files, SaveThenLoad) {
    TTempDir dir;
    const std::string path = dir / "set.rules";
    TRuleSet rs;
    coretest::FillEveryKind(rs);
    rs.SaveToFile(path);
    EXPECT_EQ(rs.FileName, path);
    EXPECT_FALSE(rs.Modified);
    EXPECT_FALSE(rs.Unnamed);
    EXPECT_EQ(ReadFile(path), rs.SaveToBytes());
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"set.rules"});

    TRuleSet loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path));
    EXPECT_EQ(loaded.FileName, path);
    EXPECT_FALSE(loaded.Modified);
    EXPECT_FALSE(loaded.Unnamed);
    EXPECT_EQ(loaded.SaveToBytes(), rs.SaveToBytes());

    // A shorter set over a longer file leaves nothing of the old one behind.
    TRuleSet small;
    small.SaveToFile(path);
    EXPECT_EQ(ReadFile(path), small.SaveToBytes());
}

TEST(Files, LoadRefusals) {
    TTempDir dir;
    WriteFile(dir / "junk.rules", "not a rule set at all");
    fs::create_directory(dir.Path() / "folder.rules");
    for (const char* name : {"missing.rules", "junk.rules", "folder.rules"}) {
        TRuleSet rs;
        EXPECT_FALSE(rs.LoadFromFile(dir / name)) << name;
        EXPECT_EQ(rs.FileName, "noname.rules") << name;
        EXPECT_TRUE(rs.Unnamed) << name;
    }
}

// ---- failed saves ------------------------------------------------------------------------------

struct SaveFailure {
    const char* what;
    std::function<std::string(const TTempDir&)> target;  // prepares the folder, names the target
    int error;
};

TEST(Files, FailedSaveLeavesNoTraceAndSaysWhy) {
    const SaveFailure cases[] = {
        {"folder does not exist", [](const TTempDir& d) { return d / "missing/set.rules"; },
         ENOENT},
        {"folder is a regular file",
         [](const TTempDir& d) {
             WriteFile(d / "plain", "x");
             return d / "plain/set.rules";
         },
         ENOTDIR},
        {"target is a folder with files in it",
         [](const TTempDir& d) {
             fs::create_directory(d.Path() / "taken.rules");
             WriteFile(d / "taken.rules/inside", "keep");
             return d / "taken.rules";
         },
         EISDIR},
    };
    for (const auto& c : cases) {
        TTempDir dir;
        WriteFile(dir / "other.rules", "old");
        const std::string target = c.target(dir);
        const auto before = dir.Entries();

        TRuleSet rs;
        try {
            rs.SaveToFile(target);
            ADD_FAILURE() << c.what << ": no error raised";
        } catch (const TFileError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(target), std::string::npos) << c.what << ": " << text;
            EXPECT_NE(text.find(std::strerror(c.error)), std::string::npos)
                << c.what << ": " << text;
        }
        EXPECT_EQ(dir.Entries(), before) << c.what;  // no temporary file left behind
        EXPECT_EQ(ReadFile(dir / "other.rules"), "old");
        EXPECT_EQ(rs.FileName, "noname.rules") << c.what;
        EXPECT_TRUE(rs.Modified) << c.what;
        EXPECT_TRUE(rs.Unnamed) << c.what;
    }
    // The folder that was in the way is untouched.
    TTempDir dir;
    cases[2].target(dir);
    EXPECT_THROW(TRuleSet().SaveToFile(dir / "taken.rules"), TFileError);
    EXPECT_EQ(ReadFile(dir / "taken.rules/inside"), "keep");
}

TEST(Files, DiskFullLeavesTheOldFileAsItWas) {
    TTempDir dir;
    const std::string path = dir / "set.rules";
    const std::string old = "the previous contents of the file";
    WriteFile(path, old);
    ::chmod(path.c_str(), 0640);

    TRuleSet rs;
    coretest::FillEveryKind(rs);
    ASSERT_GT(rs.SaveToBytes().size(), 200u);

    // No file may grow past 100 bytes for a moment: writing the new set fails with EFBIG.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 100;
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    bool raised = false;
    try {
        rs.SaveToFile(path);
    } catch (const TFileError& e) {
        raised = true;
        error = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(raised);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"set.rules"});
    EXPECT_TRUE(rs.Modified);
    EXPECT_TRUE(rs.Unnamed);
}

// ---- good saves --------------------------------------------------------------------------------

TEST(Files, SaveKeepsPermissionBits) {
    for (mode_t mode : {0600u, 0640u, 0644u, 0755u, 0444u}) {
        TTempDir dir;
        const std::string path = dir / "set.rules";
        WriteFile(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        TRuleSet().SaveToFile(path);
        EXPECT_EQ(ModeOf(path), mode) << std::oct << mode;
        EXPECT_NE(ReadFile(path), "old");
    }
    // A new file gets the usual permissions of the process.
    TTempDir dir;
    mode_t mask = ::umask(022);
    TRuleSet().SaveToFile(dir / "new.rules");
    ::umask(mask);
    EXPECT_EQ(ModeOf(dir / "new.rules"), 0644u);
}

TEST(Files, SaveThroughALinkWritesTheFileItNames) {
    TTempDir dir;
    fs::create_directory(dir.Path() / "real");
    WriteFile(dir / "real/set.rules", "old");
    fs::create_symlink("real/set.rules", dir.Path() / "link.rules");
    fs::create_symlink("link.rules", dir.Path() / "chain.rules");        // a link to a link
    fs::create_symlink("real/later.rules", dir.Path() / "ahead.rules");  // names no file yet

    TRuleSet rs;
    rs.SaveToFile(dir / "chain.rules");
    EXPECT_EQ(ReadFile(dir / "real/set.rules"), rs.SaveToBytes());
    EXPECT_TRUE(IsLink(dir / "link.rules"));
    EXPECT_TRUE(IsLink(dir / "chain.rules"));
    EXPECT_EQ(rs.FileName, dir / "chain.rules");

    rs.SaveToFile(dir / "ahead.rules");
    EXPECT_TRUE(IsLink(dir / "ahead.rules"));
    EXPECT_EQ(ReadFile(dir / "real/later.rules"), rs.SaveToBytes());
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{"ahead.rules", "chain.rules", "link.rules", "real"}));

    TRuleSet loaded;
    EXPECT_TRUE(loaded.LoadFromFile(dir / "link.rules"));

    // A loop of links is refused and left as it is.
    fs::create_symlink("loop-b", dir.Path() / "loop-a");
    fs::create_symlink("loop-a", dir.Path() / "loop-b");
    EXPECT_THROW(rs.SaveToFile(dir / "loop-a"), TFileError);
    EXPECT_TRUE(IsLink(dir / "loop-a"));
    EXPECT_TRUE(IsLink(dir / "loop-b"));
}

TEST(Files, ReadWholeFile) {
    TTempDir dir;
    std::string big(300000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    WriteFile(dir / "big", big);
    EXPECT_EQ(ReadWholeFile(dir / "big"), big);
    try {
        ReadWholeFile(dir / "absent");
        ADD_FAILURE() << "no error raised";
    } catch (const TFileError& e) {
        EXPECT_NE(std::string(e.what()).find(dir / "absent"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find(std::strerror(ENOENT)), std::string::npos);
    }
}

}  // namespace
