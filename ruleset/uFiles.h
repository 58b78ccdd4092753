// Whole files read and written safely. A load reads only a regular file and never waits: a FIFO, a
// device, a socket or a folder is refused at once. A save replaces a regular file atomically (a new
// file is written beside it and takes its place when complete), keeping its owner, group and
// permissions; it writes anything else that is already there (a device, a FIFO, the standard
// output) in place, as a stream, and never puts a regular file in its place.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How a save reached its file.
enum class TSaveMode {
    Atomic,   // a complete new file took the place of the old one in one step
    InPlace,  // no file could be made beside it, so the file itself was overwritten: not atomic
    Stream,   // the target is no regular file (a device, a FIFO, a descriptor): written to it
};

// What a completed save promises beyond its file taking the place of the old one in one step.
enum class TDurability {
    // The file and its folder are synced before Commit returns: once it has returned, the new
    // file outlasts a crash of the system.
    Synced,
    // Left to the system to write out in its own time: for text made from a file that stays (an
    // export), which a crash soon after may leave as the old file or an empty one, and which can
    // be made again. Readers still never see a half-written file.
    Unsynced,
};

// How a file is read.
struct TReadOptions {
    // The most bytes read: a file larger than this (as it stands, or as it grows while read) is
    // refused before its bytes are taken into memory. Far above what a rule set needs.
    size_t Limit = size_t{1} << 30;
    // Whether a name that is a symbolic link is read through it; off, the link itself is
    // refused (a folder of the program's own files, where nothing else should be).
    bool FollowLinks = true;
    // Room for this many more bytes in the string, so they can be appended without a copy.
    size_t Room = 0;
};

// The whole of a regular file, at most Limit bytes. Anything else, a file above the limit, and a
// file that cannot be opened or read, raises TFileError with a reason in Russian ("Не удалось
// открыть файл NAME: это папка").
std::string ReadWholeFile(const std::string& fileName, const TReadOptions& options = {});
// The same with room for `room` more bytes.
std::string ReadWholeFile(const std::string& fileName, size_t room);

// Saves bytes to a file as TAtomicFile does and says how; raises TFileError on any failure, which
// leaves a regular file as it was (but for a save in place, which may leave it incomplete).
TSaveMode WriteFileAtomically(const std::string& fileName, std::string_view bytes);

// A file saved piece by piece. For a regular file (or a new one) the bytes go to a temporary file
// in the same folder, which Commit syncs (as durability asks) and puts in the file's place. The
// temporary file has no name while it is written, where the system allows it, so a save that is
// killed leaves nothing behind; where a named one has to be used instead, the next save in that
// folder removes those of processes that are gone. When no file can be made in the folder but the
// file itself may be written, the file is overwritten in place (Mode() says so). An existing target
// that is no regular file is written to as it is. Dropped without Commit, or after a failure
// (raised as TFileError), nothing of the temporary file stays and a replaced file is as it was.
class TAtomicFile {
  public:
    explicit TAtomicFile(const std::string& fileName, TDurability durability = TDurability::Synced);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    TSaveMode Mode() const { return mode_; }
    void Write(std::string_view bytes);
    void Commit();

  private:
    int OpenTemporary();
    void KeepOwnerAndPermissions();
    void Link();
    [[noreturn]] void FailAndRemove(const char* action, int error);

    std::string fileName_;  // as given, for messages
    std::string target_;    // the file replaced: the name with its links followed
    std::string folder_;
    std::string tmpPath_;  // the named temporary file, while there is one
    int fd_ = -1;
    TSaveMode mode_ = TSaveMode::Atomic;
    TDurability durability_;
    bool anonymous_ = false;  // the temporary file has no name yet
    bool existed_ = false;    // the target was there before
    unsigned oldUid_ = 0;
    unsigned oldGid_ = 0;
    unsigned oldMode_ = 0;
    unsigned long long written_ = 0;
    unsigned long long writingFrom_ = 0;  // the bytes before it are on their way to the disk
};

// Whether saves may write their temporary files without a name (on by default, where the system
// has them). Off, every save uses a named temporary file, as it does where the system has none;
// the tests use it to try that way too.
void UseAnonymousTemporaryFiles(bool use);
