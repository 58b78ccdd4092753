// Reading and writing .rules files on disk: a failed save leaves the old file and no temporary
// file behind and says which file failed and why; a good save keeps permissions, owner and links;
// a killed save leaves nothing behind; only regular files are read.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "uGenerate.h"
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

// The bytes made a piece at a time are those of SaveToBytes, whatever the size of the pieces: the
// empty set, every kind with every field set, a version-100 set (no later references in its
// head), and a generated set with lists of hundreds of elements.
TEST(Files, SaveInPiecesGivesTheSameBytes) {
    std::vector<std::unique_ptr<TRuleSet>> sets;
    sets.push_back(std::make_unique<TRuleSet>());
    sets.push_back(std::make_unique<TRuleSet>());
    coretest::FillEveryKind(*sets.back());
    sets.push_back(std::make_unique<TRuleSet>());
    coretest::FillEveryKind(*sets.back());
    sets.back()->Version = "100";
    sets.push_back(GenerateRuleSet(3000));
    for (const auto& set : sets) {
        const std::string whole = set->SaveToBytes();
        for (size_t budget : {size_t{0}, size_t{1}, size_t{700}, size_t{64} << 10, SIZE_MAX}) {
            SCOPED_TRACE(testing::Message() << set->ElementCount() << " elements, " << budget);
            TSaveInPieces save(*set);
            size_t steps = 0;
            while (!save.Step(budget))
                ASSERT_LT(++steps, whole.size());  // every step moves on
            EXPECT_TRUE(save.Done());
            EXPECT_TRUE(save.Step(budget));  // nothing more to write
            EXPECT_EQ(save.Size(), whole.size());
            std::vector<std::string> pieces = save.TakePieces();
            if (budget == SIZE_MAX) {
                EXPECT_EQ(pieces.size(), 1u);
            } else if (budget <= 1) {
                EXPECT_GT(pieces.size(), size_t(set->ElementCount()));
            }
            EXPECT_EQ(TSaveInPieces::Join(std::move(pieces)), whole);
        }
    }
}

TEST(Files, LoadRefusals) {
    TTempDir dir;
    WriteFile(dir / "junk.rules", "not a rule set at all");
    fs::create_directory(dir.Path() / "folder.rules");
    ASSERT_EQ(::mkfifo((dir / "fifo.rules").c_str(), 0644), 0);
    for (const std::string& name : {dir / "missing.rules", dir / "junk.rules", dir / "folder.rules",
                                    dir / "fifo.rules", std::string("/dev/zero")}) {
        TRuleSet rs;
        EXPECT_FALSE(rs.LoadFromFile(name)) << name;
        EXPECT_EQ(rs.FileName, "noname.rules") << name;
        EXPECT_TRUE(rs.Unnamed) << name;
    }
}

// Nothing but a regular file is opened for reading: a FIFO would wait for a writer for ever, and
// /dev/zero would be read until memory runs out. Each is refused at once, saying why in Russian.
TEST(Files, OnlyRegularFilesAreRead) {
    TTempDir dir;
    fs::create_directory(dir.Path() / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    const std::pair<std::string, std::string> cases[] = {
        {dir / "folder", "это папка"},
        {dir / "fifo", "это именованный канал, а не обычный файл"},
        {"/dev/zero", "это символьное устройство, а не обычный файл"},
        {dir / "missing", FileErrorReason(ENOENT)},
    };
    for (const auto& [path, reason] : cases) {
        try {
            ReadWholeFile(path);
            ADD_FAILURE() << path << ": read";
        } catch (const TFileError& e) {
            EXPECT_EQ(e.Reason(), reason);
            EXPECT_EQ(std::string(e.what()), "Не удалось открыть файл " + path + ": " + reason);
        }
    }
}

// A file above the limit is refused before its bytes are taken; without following links a link is
// refused, even one to a regular file, and so is a link to an endless device.
TEST(Files, ReadsAreBoundedAndNeedNotFollowLinks) {
    TTempDir dir;
    WriteFile(dir / "ten", std::string(10, 'x'));
    EXPECT_EQ(ReadWholeFile(dir / "ten", {.Limit = 10}), std::string(10, 'x'));
    try {
        ReadWholeFile(dir / "ten", {.Limit = 9});
        ADD_FAILURE() << "read above the limit";
    } catch (const TFileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Не удалось прочитать файл " + dir / "ten" + ": " + FileErrorReason(EFBIG));
    }
    // A file of /proc tells no size: the limit holds while it is read.
    EXPECT_THROW(ReadWholeFile("/proc/self/maps", {.Limit = 16}), TFileError);
    fs::create_symlink(dir / "ten", dir.Path() / "link");
    fs::create_symlink("/dev/zero", dir.Path() / "zero");
    EXPECT_EQ(ReadWholeFile(dir / "link"), std::string(10, 'x'));
    for (const char* name : {"link", "zero"}) {
        try {
            ReadWholeFile(dir / name, {.FollowLinks = false});
            ADD_FAILURE() << name << ": read";
        } catch (const TFileError& e) {
            EXPECT_EQ(e.Reason(), "это символьная ссылка, а не обычный файл") << name;
        }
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
            EXPECT_NE(text.find(FileErrorReason(c.error)), std::string::npos)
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
    EXPECT_NE(error.find(FileErrorReason(EFBIG)), std::string::npos) << error;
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
        EXPECT_NE(std::string(e.what()).find(FileErrorReason(ENOENT)), std::string::npos);
    }
}

// A file large enough to be read by several threads at once comes whole, in its order, with the
// room asked for after it.
TEST(Files, ALargeFileIsReadWhole) {
    TTempDir dir;
    std::string big((size_t{40} << 20) + 12345, '\0');
    for (size_t i = 0; i < big.size(); i += 8)
        std::memcpy(big.data() + i, &i, std::min<size_t>(8, big.size() - i));
    WriteFile(dir / "big", big);
    const std::string read = ReadWholeFile(dir / "big", 64);
    EXPECT_TRUE(read == big);
    EXPECT_GE(read.capacity(), big.size() + 64);
}

// ---- owners, rights and interrupted saves
// --------------------------------------------------------

// Runs a piece of code in a child process as the user nobody; its exit code.
template <class F>
int AsNobody(F body) {
    pid_t child = ::fork();
    if (child == 0) {
        int code = 99;
        if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
            try {
                code = body();
            } catch (...) {
                code = 98;
            }
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Root saving another user's file keeps its owner and group; set-id bits are not kept.
TEST(Files, SaveKeepsOwnerAndGroupButNotSetIdBits) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root gives files to other users";
    TTempDir dir;
    const std::string path = dir / "set.rules";
    WriteFile(path, "old");
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(path.c_str(), 06754), 0);
    TRuleSet rs;
    EXPECT_EQ(rs.SaveToFile(path), TSaveMode::Atomic);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0754u);
    EXPECT_EQ(ReadFile(path), rs.SaveToBytes());
}

// A user who may write a file but not its folder saves it in place, and is told the save was not
// atomic; a file the user may not write either is refused and stays as it was.
TEST(Files, SaveInPlaceWhenNoFileCanBeMadeBesideIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    TTempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);  // nobody may not add files here
    const std::string path = dir / "set.rules";
    const std::string locked = dir / "locked.rules";
    WriteFile(path, std::string(5000, 'o'));  // longer than the new set: the rest must go
    WriteFile(locked, "old");
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0644), 0);

    TRuleSet rs;
    coretest::FillEveryKind(rs);
    EXPECT_EQ(AsNobody([&] { return rs.SaveToFile(path) == TSaveMode::InPlace ? 0 : 1; }), 0);
    EXPECT_EQ(ReadFile(path), rs.SaveToBytes());
    EXPECT_EQ(AsNobody([&] {
                  try {
                      TRuleSet().SaveToFile(locked);
                  } catch (const TFileError& e) {
                      return e.Reason() == FileErrorReason(EACCES) ? 0 : 2;
                  }
                  return 1;
              }),
              0);
    EXPECT_EQ(ReadFile(locked), "old");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"locked.rules", "set.rules"}));
}

// A save killed half way leaves the file it was replacing as it was, and no temporary file: one
// without a name vanishes with the process; a named one (where the system has no other kind) is
// removed by the next save in the folder, once its process is gone and not before.
TEST(Files, KilledSaveLeavesNothingBehind) {
    TRuleSet old;
    coretest::FillEveryKind(old);
    TRuleSet large;
    large.Description.assign(size_t{32} << 20, 'x');
    const std::string bytes = large.SaveToBytes();
    for (bool anonymous : {true, false}) {
        SCOPED_TRACE(anonymous ? "anonymous temporary file" : "named temporary file");
        UseAnonymousTemporaryFiles(anonymous);
        TTempDir dir;
        const std::string path = dir / "set.rules";
        old.SaveToFile(path);
        const std::string before = ReadFile(path);

        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = ::fork();
        if (child == 0) {
            TAtomicFile file(path);
            file.Write(std::string_view(bytes).substr(0, bytes.size() / 2));
            const char done = 1;
            if (::write(ready[1], &done, 1) != 1) ::_exit(1);
            for (;;)
                ::pause();
        }
        char done = 0;
        ASSERT_EQ(::read(ready[0], &done, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
        // Another save meanwhile leaves the running save's file alone.
        TRuleSet().SaveToFile(dir / "other.rules");
        EXPECT_EQ(dir.Entries().size(), anonymous ? 2u : 3u);

        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(ReadFile(path), before);
        if (!anonymous) {
            EXPECT_EQ(dir.Entries().size(), 3u);         // the killed save's file, until ...
            TRuleSet().SaveToFile(dir / "other.rules");  // ... the next save removes it
        }
        EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"other.rules", "set.rules"}));
    }
    UseAnonymousTemporaryFiles(true);
}

}  // namespace
