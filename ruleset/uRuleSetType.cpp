#include "uRuleSetType.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

TRuleSet::TRuleSet()
    : Version(FormatVersion),
      Stamp(NewStamp()),
      FileName("noname.rules"),
      BaseVersion(W("нет")),
      Name(W("Новый набор правил")),
      Author(W("Неизвестный мастер")),
      LevelName(W("Ур")) {}

bool TRuleSet::LoadFromBytes(std::string_view bytes) {
    TReader reader(bytes);
    try {
        if (reader.ReadUInt32() != StartMagic) return false;
        ReadScrambledString(reader, Version);
        Stamp = reader.ReadUInt32();
        ReadScrambledString(reader, BaseVersion);
        ReadScrambledString(reader, Name);
        ReadScrambledString(reader, Author);
        ReadScrambledString(reader, Description);
        ReadScrambledString(reader, LevelName);
        ArmorSkill = reader.ReadInt32();
        CritFaultTable.LoadFromFile(reader);
        if (VersionNumber(Version) > 100) {
            CritSkill = reader.ReadInt32();
            DodgeSkill = reader.ReadInt32();
            NaturalHand = reader.ReadInt32();
            NaturalFoot = reader.ReadInt32();
            NaturalHead = reader.ReadInt32();
        }
        Attributes.LoadFromFile(reader);
        Classes.LoadFromFile(reader);
        Races.LoadFromFile(reader);
        Perks.LoadFromFile(reader);
        Traits.LoadFromFile(reader);
        SkillGroups.LoadFromFile(reader);
        Skills.LoadFromFile(reader);
        Weapons.LoadFromFile(reader);
        Armors.LoadFromFile(reader);
        Items.LoadFromFile(reader);
        CritTables.LoadFromFile(reader);
        Spells.LoadFromFile(reader);
        if (reader.ReadUInt32() != EndMagic) return false;
    } catch (const TReadError&) {
        return false;
    }
    Modified = false;
    Unnamed = false;
    return true;
}

namespace {

void WriteRuleSet(const TRuleSet& rs, TWriter& writer) {
    writer.WriteUInt32(StartMagic);
    WriteScrambledString(writer, rs.Version);
    writer.WriteUInt32(rs.Stamp);
    WriteScrambledString(writer, rs.BaseVersion);
    WriteScrambledString(writer, rs.Name);
    WriteScrambledString(writer, rs.Author);
    WriteScrambledString(writer, rs.Description);
    WriteScrambledString(writer, rs.LevelName);
    writer.WriteInt32(rs.ArmorSkill);
    rs.CritFaultTable.SaveToFile(writer);
    if (VersionNumber(rs.Version) > 100) {
        writer.WriteInt32(rs.CritSkill);
        writer.WriteInt32(rs.DodgeSkill);
        writer.WriteInt32(rs.NaturalHand);
        writer.WriteInt32(rs.NaturalFoot);
        writer.WriteInt32(rs.NaturalHead);
    }
    rs.Attributes.SaveToFile(writer);
    rs.Classes.SaveToFile(writer);
    rs.Races.SaveToFile(writer);
    rs.Perks.SaveToFile(writer);
    rs.Traits.SaveToFile(writer);
    rs.SkillGroups.SaveToFile(writer);
    rs.Skills.SaveToFile(writer);
    rs.Weapons.SaveToFile(writer);
    rs.Armors.SaveToFile(writer);
    rs.Items.SaveToFile(writer);
    rs.CritTables.SaveToFile(writer);
    rs.Spells.SaveToFile(writer);
    writer.WriteUInt32(EndMagic);
}

}  // namespace

std::string TRuleSet::SaveToBytes() const {
    // Count first, then write into a buffer of the exact size: no regrowing and copying, and no
    // more memory than the file needs, which matters for sets of hundreds of megabytes.
    TWriter counter = TWriter::Counter();
    WriteRuleSet(*this, counter);
    TWriter writer;
    writer.Reserve(counter.Size());
    WriteRuleSet(*this, writer);
    return writer.Take();
}

bool TRuleSet::LoadFromFile(const std::string& fileName) {
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    std::string bytes = ReadWholeFile(fileName);
    if (!LoadFromBytes(bytes)) return false;
    FileName = fileName;
    return true;
}

void TRuleSet::SaveToFile(const std::string& fileName) {
    WriteFileAtomically(fileName, SaveToBytes());
    FileName = fileName;
    Modified = false;
    Unnamed = false;
}

int64_t TRuleSet::ElementCount() const {
    return int64_t{Attributes.Count()} + Classes.Count() + Races.Count() + Perks.Count() +
           Traits.Count() + SkillGroups.Count() + Skills.Count() + Weapons.Count() +
           Armors.Count() + Items.Count() + CritTables.Count() + Spells.Count();
}

// ---- files -------------------------------------------------------------------------------------

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& fileName, int error) {
    throw TFileError(what + " " + fileName + ": " + std::strerror(error));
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
    int Release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

}  // namespace

std::string ReadWholeFile(const std::string& fileName) {
    TFd fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) Fail("Не удалось открыть файл", fileName, errno);
    struct stat st {};
    std::string bytes;
    size_t expected = 0;
    if (::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        expected = static_cast<size_t>(st.st_size);
    // Read straight into the string, sized for the whole file (and one byte more, to see the end
    // without a second pass); a file that is not regular or grows meanwhile gets more room.
    ReserveLarge(bytes, expected + 1);
    bytes.resize(expected + 1);
    size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) bytes.resize(std::max<size_t>(2 * bytes.size(), 1 << 16));
        ssize_t n = ::read(fd.Get(), bytes.data() + filled, bytes.size() - filled);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("Не удалось прочитать файл", fileName, errno);
        }
        filled += static_cast<size_t>(n);
    }
    bytes.resize(filled);
    return bytes;
}

namespace {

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
    Fail("Не удалось сохранить файл", fileName, ELOOP);
}

}  // namespace

TAtomicFile::TAtomicFile(const std::string& fileName) : fileName_(fileName) {
    // Write through a link to the file it names, so the link stays a link.
    target_ = SaveTarget(fileName);
    folder_ = ".";
    if (auto slash = target_.find_last_of('/'); slash != std::string::npos)
        folder_ = slash == 0 ? "/" : target_.substr(0, slash);

    std::string tmpl = target_ + ".XXXXXX";
    std::vector<char> tmpName(tmpl.begin(), tmpl.end());
    tmpName.push_back('\0');
    fd_ = ::mkstemp(tmpName.data());
    if (fd_ < 0) Fail("Не удалось создать файл", fileName, errno);
    tmpPath_ = tmpName.data();

    // Keep the permissions of the file being replaced; a new file gets the usual ones.
    struct stat st {};
    mode_t mode;
    if (::stat(target_.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd_, mode) != 0) FailAndRemove("Не удалось записать файл", errno);
}

TAtomicFile::~TAtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!tmpPath_.empty()) ::unlink(tmpPath_.c_str());
}

void TAtomicFile::FailAndRemove(const char* what, int error) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tmpPath_.empty()) ::unlink(tmpPath_.c_str());
    tmpPath_.clear();
    Fail(what, fileName_, error);
}

void TAtomicFile::Write(std::string_view bytes) {
    if (fd_ < 0) FailAndRemove("Не удалось записать файл", EBADF);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            FailAndRemove("Не удалось записать файл", errno);
        }
        done += static_cast<size_t>(n);
    }
}

void TAtomicFile::Commit() {
    if (fd_ < 0) FailAndRemove("Не удалось записать файл", EBADF);
    if (::fsync(fd_) != 0) FailAndRemove("Не удалось записать файл", errno);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) FailAndRemove("Не удалось записать файл", errno);
    if (::rename(tmpPath_.c_str(), target_.c_str()) != 0)
        FailAndRemove("Не удалось сохранить файл", errno);
    tmpPath_.clear();  // it is the file now
    // Make the rename itself durable.
    TFd dir(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) ::fsync(dir.Get());
}

void WriteFileAtomically(const std::string& fileName, std::string_view bytes) {
    TAtomicFile file(fileName);
    file.Write(bytes);
    file.Commit();
}
