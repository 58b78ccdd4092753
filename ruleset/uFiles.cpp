#include "uFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "uUtils.h"

namespace {

constexpr const char* kOpen = "Не удалось открыть файл";
constexpr const char* kRead = "Не удалось прочитать файл";
constexpr const char* kCreate = "Не удалось создать файл";
constexpr const char* kWrite = "Не удалось записать файл";
constexpr const char* kSave = "Не удалось сохранить файл";

std::atomic<bool> gAnonymousTemporaries{true};

[[noreturn]] void Fail(const char* action, const std::string& fileName, int error) {
    throw TFileError(action, fileName, FileErrorReason(error));
}

class TFd {
  public:
    explicit TFd(int fd) : fd_(fd) {}
    ~TFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return fd_; }

  private:
    int fd_;
};

// Why a file that is there is not read: what it is instead of a regular file.
std::string NotRegularReason(mode_t mode) {
    if (S_ISDIR(mode)) return "это папка";
    if (S_ISFIFO(mode)) return "это именованный канал, а не обычный файл";
    if (S_ISCHR(mode)) return "это символьное устройство, а не обычный файл";
    if (S_ISBLK(mode)) return "это блочное устройство, а не обычный файл";
    if (S_ISSOCK(mode)) return "это сокет, а не обычный файл";
    return "это не обычный файл";
}

std::pair<std::string, std::string> FolderAndName(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool AllDigits(std::string_view text) {
    return !text.empty() && text.size() < 10 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The descriptor of this process that a name stands for: /dev/stdout, /dev/fd/N, /proc/self/fd/N
// and links to them. Such a name is written through the descriptor itself, so that output the
// shell redirected gets the bytes where they belong (after what a file opened for appending
// holds); the name opened anew would start at the beginning of the file and overwrite it.
int DescriptorNamed(const std::string& fileName) {
    const std::string pid = std::to_string(::getpid());
    const std::string ownFds = "/proc/" + pid + "/fd";
    const std::string ownTasks = "/proc/" + pid + "/task/";
    std::string path = fileName;
    for (int hops = 0; hops < 40; ++hops) {
        auto [folder, name] = FolderAndName(path);
        if (AllDigits(name)) {
            if (char* resolved = ::realpath(folder.c_str(), nullptr)) {
                const std::string dir = resolved;
                std::free(resolved);
                if (dir == ownFds || (dir.starts_with(ownTasks) && dir.ends_with("/fd")))
                    return std::atoi(name.c_str());
            }
        }
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return -1;
        std::vector<char> buf(4096);
        ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
        if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return -1;
        std::string dest(buf.data(), static_cast<size_t>(n));
        path = dest.front() == '/' ? dest : folder + "/" + dest;
    }
    return -1;
}

// The file a save replaces: the name itself, or the file a symbolic link (or a chain of them)
// names, so that the link stays a link, also when the file it names does not exist yet.
std::string SaveTarget(const std::string& fileName) {
    if (char* resolved = ::realpath(fileName.c_str(), nullptr)) {
        std::string target = resolved;
        std::free(resolved);
        return target;
    }
    std::string path = fileName;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::vector<char> buf(4096);
        ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
        if (n < 0 || static_cast<size_t>(n) >= buf.size()) return path;
        std::string dest(buf.data(), static_cast<size_t>(n));
        if (dest.empty()) return path;
        if (dest.front() != '/') {
            if (auto slash = path.find_last_of('/'); slash != std::string::npos)
                dest = path.substr(0, slash + 1) + dest;
        }
        path = std::move(dest);
    }
    Fail(kSave, fileName, ELOOP);
}

// ---- named temporary files ---------------------------------------------------------------------
// A named temporary file is ".NAME.HOST-PID-XXXXXX.yart-tmp": HOST (eight hexadecimal digits of
// the machine's name) and PID tell which process made it, so that a later save can remove it once
// that process is gone, and leaves alone what a process on another machine sharing the folder
// writes.

constexpr std::string_view kTemporarySuffix = ".yart-tmp";

std::string HostTag() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    uint32_t hash = 2166136261u;
    for (const char* p = name; *p; ++p)
        hash = (hash ^ static_cast<unsigned char>(*p)) * 16777619u;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string tag(8, '0');
    for (int i = 7; i >= 0; --i, hash >>= 4)
        tag[static_cast<size_t>(i)] = kHex[hash & 0xF];
    return tag;
}

std::string TemporaryName(const std::string& folder, const std::string& fileName) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string random(6, 'a');
    for (char& c : random)
        c = kLetters[RandomBelow(sizeof kLetters - 1)];
    // The file's own name, shortened, keeps the whole within the longest name a folder takes.
    return folder + "/." + fileName.substr(0, 100) + "." + HostTag() + "-" +
           std::to_string(::getpid()) + "-" + random + std::string(kTemporarySuffix);
}

// The process that made a temporary file of ours on this machine, from its name; none for any
// other name.
std::optional<pid_t> MakerOfTemporary(std::string_view name, std::string_view host) {
    if (name.size() < 2 || name.front() != '.' || !name.ends_with(kTemporarySuffix))
        return std::nullopt;
    name.remove_suffix(kTemporarySuffix.size());
    // ... "." HOST "-" PID "-" XXXXXX
    if (name.size() < 7 || name[name.size() - 7] != '-') return std::nullopt;
    name.remove_suffix(7);
    auto dash = name.find_last_of('-');
    if (dash == std::string_view::npos) return std::nullopt;
    std::string_view pid = name.substr(dash + 1);
    name = name.substr(0, dash);
    if (!AllDigits(pid) || !name.ends_with(host) || name.size() < host.size() + 2 ||
        name[name.size() - host.size() - 1] != '.')
        return std::nullopt;
    return static_cast<pid_t>(std::atol(std::string(pid).c_str()));
}

// Removes the temporary files that saves of processes now gone left in a folder (killed before
// they could remove them).
void RemoveStaleTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const std::string host = HostTag();
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
        std::optional<pid_t> maker = MakerOfTemporary(entry->d_name, host);
        if (!maker || *maker <= 0 || *maker == self) continue;
        // Alive, or not ours to judge: left alone.
        if (::kill(*maker, 0) == 0 || errno != ESRCH) continue;
        ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// Writes all bytes to a descriptor; 0 or the error. A descriptor left non-blocking by whoever
// gave it (a shell's pipe) is waited for. SIGPIPE is held back while writing, so that a reader
// that went away is an error to report, not the end of the program.
int WriteAll(int fd, std::string_view bytes, bool stream) {
    sigset_t pipe{}, old{};
    if (stream) {
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, &old);
    }
    int error = 0;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n >= 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd wait{fd, POLLOUT, 0};
            ::poll(&wait, 1, -1);
            continue;
        }
        error = errno;
        break;
    }
    if (stream) {
        if (error == EPIPE && !sigismember(&old, SIGPIPE)) {
            // Taken, so that it does not arrive once the mask is restored.
            const timespec now{};
            ::sigtimedwait(&pipe, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    return error;
}

// A file at least this large is read by several threads at once.
constexpr size_t kParallelRead = size_t{8} << 20;

// Reads the first `size` bytes of a large file into a string made that size and one byte more, a
// part on each of several threads: fresh memory costs a fault and a page of zeros for every page
// first touched, which on one thread takes longer than the copying itself. The string has room
// for them. Returns how many bytes from the start were read: fewer when the file became shorter
// meanwhile. A failed read gives its error in `error`.
size_t ReadInParallel(int fd, std::string& bytes, size_t size, int& error) {
    const size_t threads = ParallelThreads();
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t part = ((size + threads - 1) / threads + page - 1) / page * page;
    auto partOf = [&](size_t i) {
        const size_t from = std::min(size, i * part);
        return std::pair<size_t, size_t>(from, std::min(size, from + part));
    };
#ifdef MADV_POPULATE_WRITE
    // The string's room is made the process's own before the string is sized, which fills it
    // with zeros: then that is quick. The advice is only a help; where the system has no such
    // advice, the zeros are written the slow way.
    {
        char* room = bytes.data();
        RunInParallel(threads, [&](size_t i) {
            auto [from, to] = partOf(i);
            const auto start = reinterpret_cast<uintptr_t>(room + from) / page * page;
            const auto end = reinterpret_cast<uintptr_t>(room + to);
            if (end > start)
                (void)::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
        });
    }
#endif
    bytes.resize(size + 1);
    std::vector<size_t> got(threads, 0);
    std::vector<int> failed(threads, 0);
    RunInParallel(threads, [&](size_t i) {
        auto [from, to] = partOf(i);
        size_t at = from;
        while (at < to) {
            ssize_t n = ::pread(fd, bytes.data() + at, to - at, static_cast<off_t>(at));
            if (n > 0) {
                at += static_cast<size_t>(n);
            } else if (n == 0) {
                break;  // the file ends sooner than it did
            } else if (errno != EINTR) {
                failed[i] = errno;
                break;
            }
        }
        got[i] = at - from;
    });
    size_t filled = 0;
    for (size_t i = 0; i < threads; ++i) {
        if (failed[i] != 0) {
            error = failed[i];
            return filled;
        }
        auto [from, to] = partOf(i);
        filled += got[i];
        if (from + got[i] < to) break;  // what lies after a part cut short is not the file's
    }
    return filled;
}

}  // namespace

void UseAnonymousTemporaryFiles(bool use) {
    gAnonymousTemporaries = use;
}

// ---- reading -----------------------------------------------------------------------------------

std::string ReadWholeFile(const std::string& fileName, const TReadOptions& options) {
    // Looked at before it is opened: opening a FIFO waits for a writer, and opening a device can
    // do things of its own.
    struct stat st {};
    const int looked =
        options.FollowLinks ? ::stat(fileName.c_str(), &st) : ::lstat(fileName.c_str(), &st);
    if (looked != 0) Fail(kOpen, fileName, errno);
    if (S_ISLNK(st.st_mode))
        throw TFileError(kOpen, fileName, "это символьная ссылка, а не обычный файл");
    if (!S_ISREG(st.st_mode)) throw TFileError(kOpen, fileName, NotRegularReason(st.st_mode));
    const int noFollow = options.FollowLinks ? 0 : O_NOFOLLOW;
    TFd fd(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | noFollow));
    if (fd.Get() < 0) Fail(kOpen, fileName, errno);
    // The name may stand for another file by now: what was opened is looked at again.
    if (::fstat(fd.Get(), &st) != 0) Fail(kRead, fileName, errno);
    if (!S_ISREG(st.st_mode)) throw TFileError(kOpen, fileName, NotRegularReason(st.st_mode));
    if (int flags = ::fcntl(fd.Get(), F_GETFL); flags >= 0)
        ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);

    std::string bytes;
    const size_t expected = st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
    if (expected > options.Limit) Fail(kRead, fileName, EFBIG);
    // Read straight into the string, sized for the whole file (and one byte more, to see the end
    // without a second pass); a file that grows meanwhile, or one that tells no size (as files of
    // /proc do), gets more room.
    ReserveLarge(bytes, expected + 1 + options.Room);
    size_t filled = 0;
    if (expected >= kParallelRead && ParallelThreads() > 1) {
        int error = 0;
        filled = ReadInParallel(fd.Get(), bytes, expected, error);
        if (error != 0) Fail(kRead, fileName, error);
        // The rest, should the file have grown or shrunk, is read on from there.
        if (::lseek(fd.Get(), static_cast<off_t>(filled), SEEK_SET) < 0)
            Fail(kRead, fileName, errno);
    } else {
        bytes.resize(expected + 1);
    }
    for (;;) {
        // One byte beyond the limit tells a file that grew past it.
        if (filled > options.Limit) Fail(kRead, fileName, EFBIG);
        if (filled == bytes.size())
            bytes.resize(std::min(std::max<size_t>(2 * bytes.size(), 1 << 16), options.Limit + 1));
        ssize_t n = ::read(fd.Get(), bytes.data() + filled, bytes.size() - filled);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(kRead, fileName, errno);
        }
        filled += static_cast<size_t>(n);
    }
    bytes.resize(filled);
    return bytes;
}

std::string ReadWholeFile(const std::string& fileName, size_t room) {
    return ReadWholeFile(fileName, TReadOptions{.Room = room});
}

// ---- saving ------------------------------------------------------------------------------------

TAtomicFile::TAtomicFile(const std::string& fileName, TDurability durability)
    : fileName_(fileName), durability_(durability) {
    if (int descriptor = DescriptorNamed(fileName); descriptor >= 0) {
        fd_ = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
        if (fd_ < 0) Fail(kOpen, fileName, errno);
        mode_ = TSaveMode::Stream;
        return;
    }
    // Through a link to the file it names, so the link stays a link.
    target_ = SaveTarget(fileName);
    folder_ = FolderAndName(target_).first;
    struct stat st {};
    existed_ = ::stat(target_.c_str(), &st) == 0;
    if (existed_ && S_ISDIR(st.st_mode)) Fail(kCreate, fileName, EISDIR);
    if (existed_ && !S_ISREG(st.st_mode)) {
        // A device, a FIFO or a socket is written to as it is: a file renamed over it would
        // take its place, and whoever reads it would get nothing.
        fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) Fail(kOpen, fileName, errno);
        mode_ = TSaveMode::Stream;
        return;
    }
    if (existed_) {
        oldUid_ = st.st_uid;
        oldGid_ = st.st_gid;
        oldMode_ = st.st_mode & 07777;
    }

    RemoveStaleTemporaries(folder_);
    if (int error = OpenTemporary(); error != 0) {
        // A file that may be written where its folder may not (no new file can be made there)
        // is overwritten in place: not atomic, which Mode() tells, but saved.
        if (existed_ && (error == EACCES || error == EPERM)) {
            fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (fd_ < 0) Fail(kCreate, fileName, error);
            mode_ = TSaveMode::InPlace;
            // Set-id bits are not kept on a file whose contents are replaced.
            if ((oldMode_ & 06000) != 0) (void)::fchmod(fd_, oldMode_ & ~06000u);
            return;
        }
        Fail(kCreate, fileName, error);
    }
    KeepOwnerAndPermissions();
}

int TAtomicFile::OpenTemporary() {
    // Without a name it vanishes with the process, whatever stops it; it is linked in when
    // complete, through its /proc name.
    if (gAnonymousTemporaries && ::access("/proc/self/fd", X_OK) == 0) {
        fd_ = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            anonymous_ = true;
            return 0;
        }
        // Only a system or a file system without such files is worth the named way.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    }
    const std::string name = FolderAndName(target_).second;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = TemporaryName(folder_, name);
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            tmpPath_ = std::move(path);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

void TAtomicFile::KeepOwnerAndPermissions() {
    mode_t mode;
    if (existed_) {
        // The owner and the group of the file replaced, as far as this process may give them
        // (root may; another user keeps the group if a member of it); its permissions without
        // the set-id bits, which a file written anew does not inherit.
        // A group that cannot be kept either is the folder's: nothing more to do.
        if (::fchown(fd_, oldUid_, oldGid_) != 0 &&
            ::fchown(fd_, static_cast<uid_t>(-1), oldGid_) != 0) {
        }
        mode = oldMode_ & ~06000u;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd_, mode) != 0) FailAndRemove(kWrite, errno);
}

TAtomicFile::~TAtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!tmpPath_.empty()) ::unlink(tmpPath_.c_str());
}

void TAtomicFile::FailAndRemove(const char* action, int error) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tmpPath_.empty()) ::unlink(tmpPath_.c_str());
    tmpPath_.clear();
    Fail(action, fileName_, error);
}

void TAtomicFile::Write(std::string_view bytes) {
    if (fd_ < 0) FailAndRemove(kWrite, EBADF);
    if (int error = WriteAll(fd_, bytes, mode_ == TSaveMode::Stream)) FailAndRemove(kWrite, error);
    written_ += bytes.size();
#ifdef SYNC_FILE_RANGE_WRITE
    // A file to be synced is started on its way to the disk while the rest is still being made,
    // so that the sync at the end waits for little more than the last of it. Only a hint: what
    // fails here, the sync tells.
    constexpr unsigned long long kWriteBehind = 8 << 20;
    if (durability_ == TDurability::Synced && mode_ != TSaveMode::Stream &&
        written_ - writingFrom_ >= kWriteBehind) {
        (void)::sync_file_range(fd_, static_cast<off_t>(writingFrom_),
                                static_cast<off_t>(written_ - writingFrom_), SYNC_FILE_RANGE_WRITE);
        writingFrom_ = written_;
    }
#endif
}

void TAtomicFile::Link() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    // A file that was not there is linked in under its own name, in one step.
    if (!existed_) {
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return;
        if (errno != EEXIST) FailAndRemove(kSave, errno);
    }
    // Otherwise under a name of its own, renamed over the file next.
    const std::string name = FolderAndName(target_).second;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = TemporaryName(folder_, name);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            tmpPath_ = std::move(path);
            return;
        }
        if (errno != EEXIST) FailAndRemove(kSave, errno);
    }
    FailAndRemove(kSave, EEXIST);
}

void TAtomicFile::Commit() {
    if (fd_ < 0) FailAndRemove(kWrite, EBADF);
    if (mode_ == TSaveMode::Stream) {
        // Nothing to sync or rename: a pipe or a device has the bytes now.
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) Fail(kWrite, fileName_, errno);
        return;
    }
    if (mode_ == TSaveMode::InPlace) {
        // The rest of a longer old file goes.
        if (::ftruncate(fd_, static_cast<off_t>(written_)) != 0) FailAndRemove(kWrite, errno);
    }
    const bool synced = durability_ == TDurability::Synced;
    if (synced && ::fsync(fd_) != 0) FailAndRemove(kWrite, errno);
    if (anonymous_) Link();
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) FailAndRemove(kWrite, errno);
    if (!tmpPath_.empty()) {
        if (::rename(tmpPath_.c_str(), target_.c_str()) != 0) FailAndRemove(kSave, errno);
        tmpPath_.clear();  // it is the file now
    }
    if (mode_ == TSaveMode::InPlace || !synced) return;
    // Make the new name durable.
    TFd dir(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) ::fsync(dir.Get());
}

TSaveMode WriteFileAtomically(const std::string& fileName, std::string_view bytes) {
    TAtomicFile file(fileName);
    file.Write(bytes);
    file.Commit();
    return file.Mode();
}
