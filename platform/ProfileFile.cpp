// The file layer of the profile files: where a name lives, reading it, and
// replacing it atomically.

#include "Profile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <pwd.h>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string HomeDirectory()
{
    if (const char* home = std::getenv("HOME"); IsAbsolute(home))
        return home;
    // Started without HOME: the home directory of the account itself.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        IsAbsolute(result->pw_dir))
        return result->pw_dir;
    return {};
}

std::string ConfigDirectory()
{
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base-directory rules say.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); IsAbsolute(config))
        return config;
    const std::string home = HomeDirectory();
    return home.empty() ? std::string() : home + "/.config";
}

std::string ErrorText(int Error) { return std::strerror(Error); }

std::string DirectoryOf(const std::string& Path)
{
    const std::size_t slash = Path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : Path.substr(0, slash);
}

// A run of a file's bytes: data, or a hole that reads as zeros.
struct TExtent {
    std::uint64_t Begin = 0;
    std::uint64_t End = 0;
    bool Hole = false;
};

// The run that Offset lies in; where the file system cannot tell, all of
// the file from Offset on is data.
TExtent ExtentAt(int Fd, std::uint64_t Offset)
{
    const off_t at = static_cast<off_t>(Offset);
    const off_t data = lseek(Fd, at, SEEK_DATA);
    if (data > at)
        return {Offset, static_cast<std::uint64_t>(data), true};
    if (data == at) {
        const off_t hole = lseek(Fd, at, SEEK_HOLE);
        return {Offset, hole > at ? static_cast<std::uint64_t>(hole) : UINT64_MAX, false};
    }
    // No data from here on: a hole to the end of the file.
    struct stat st {};
    if (errno == ENXIO && fstat(Fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > Offset)
        return {Offset, static_cast<std::uint64_t>(st.st_size), true};
    return {Offset, UINT64_MAX, false};
}

// Where a profile file lives: its folder, held open so that every later
// step goes through the folder that was looked at, and its name there.
class TPlace {
public:
    TPlace() = default;
    TPlace(TPlace&& Other) noexcept { *this = std::move(Other); }
    TPlace& operator=(TPlace&& Other) noexcept
    {
        std::swap(DirFd, Other.DirFd);
        Name = std::move(Other.Name);
        Error = Other.Error;
        Why = std::move(Other.Why);
        return *this;
    }
    ~TPlace()
    {
        if (DirFd >= 0)
            close(DirFd);
    }

    int DirFd = -1;
    std::string Name;
    int Error = 0;      // why there is no such place (ENOENT: the file or its folder is missing)
    std::string Why;    // the same in words
};

// A symbolic link is followed as the kernel's protection of shared folders
// would follow it: when the folder is not open to all with its sticky bit
// set (as /tmp is), or when the link belongs to this user or to the
// folder's owner. Another user's link in such a folder is a trap: it can
// point anywhere this user may write.
bool MayFollow(int DirFd, const struct stat& Link)
{
    struct stat dir {};
    if (fstat(DirFd, &dir) != 0)
        return false;
    const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
    return !shared || Link.st_uid == geteuid() || Link.st_uid == dir.st_uid;
}

// The parts of a path between its slashes, but for empty ones and ".".
std::deque<std::string> PartsOf(const std::string& Path)
{
    std::deque<std::string> parts;
    for (std::size_t begin = 0; begin <= Path.size();) {
        const std::size_t end = std::min(Path.find('/', begin), Path.size());
        if (std::string part = Path.substr(begin, end - begin); !part.empty() && part != ".")
            parts.push_back(std::move(part));
        begin = end + 1;
    }
    return parts;
}

// The place of the file that Path names once its symbolic links are
// followed (the file need not exist). The path is walked one part at a
// time, each through a handle on the folder before it, and each link is
// looked at and read through a handle of its own: only a link that
// MayFollow allows is followed, in the folders on the way as for the file
// itself, and nothing is looked up twice by its name.
TPlace FindPlace(const std::string& Path)
{
    TPlace place;
    int at = open(!Path.empty() && Path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    const auto fail = [&](int Error, std::string Why = {}) {
        if (at >= 0)
            close(at);
        place.Error = Error;
        place.Why = Why.empty() ? ErrorText(Error) : Why;
        return std::move(place);
    };
    if (at < 0)
        return fail(errno);
    std::deque<std::string> parts = PartsOf(Path);
    if (parts.empty())
        parts.push_back(".");   // the path names a folder
    for (int links = 0;;) {
        const std::string part = std::move(parts.front());
        parts.pop_front();
        const int fd = openat(at, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && (errno != ENOENT || !parts.empty()))
            return fail(errno);   // a missing folder on the way reads as a missing file
        struct stat st {};
        if (fd >= 0 && fstat(fd, &st) != 0) {
            const int error = errno;
            close(fd);
            return fail(error);
        }
        if (fd >= 0 && S_ISLNK(st.st_mode)) {
            if (!MayFollow(at, st)) {
                close(fd);
                return fail(EACCES, "it is another user's link in a folder open to all, so it is not followed");
            }
            std::vector<char> target(static_cast<std::size_t>(std::max<off_t>(st.st_size, 255)) + 1);
            const ssize_t n = readlinkat(fd, "", target.data(), target.size());
            const int error = errno;
            close(fd);
            if (n <= 0 || static_cast<std::size_t>(n) >= target.size() || ++links > 40)
                return fail(n < 0 ? error : ELOOP);
            const std::string to(target.data(), static_cast<std::size_t>(n));
            std::deque<std::string> next = PartsOf(to);
            if (next.empty() || to.back() == '/')
                next.push_back(".");   // the link names a folder
            parts.insert(parts.begin(), next.begin(), next.end());
            if (to.front() == '/') {
                close(at);
                at = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
                if (at < 0)
                    return fail(errno);
            }
            continue;
        }
        if (parts.empty()) {
            if (fd >= 0)
                close(fd);
            // A folder that may be entered but not listed still holds the
            // file: the handle on the path serves then, without a clean-up.
            place.DirFd = openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (place.DirFd < 0)
                place.DirFd = at;
            else
                close(at);
            at = -1;
            place.Name = part;
            place.Error = fd < 0 ? ENOENT : 0;   // ENOENT: a file yet to be made, in a folder that is there
            return place;
        }
        if (!S_ISDIR(st.st_mode)) {
            close(fd);
            return fail(ENOTDIR);
        }
        close(at);
        at = fd;
    }
}

// An open profile file, or the reason there is none: for reading, or for a
// save, which needs a file it may also write.
class TProfileFile {
public:
    TProfileFile(const TPlace& Place, bool ForSave)
    {
        if (Place.DirFd < 0 || Place.Error != 0) {
            FMissing = Place.Error == ENOENT;
            if (!FMissing)
                FState->Why = Place.Why;
            return;
        }
        // Non-blocking, so that a pipe in the file's place cannot hang the
        // program; not through a link that took the name since it was looked at.
        FFd = openat(Place.DirFd, Place.Name.c_str(), (ForSave ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
        if (FFd < 0) {
            FMissing = errno == ENOENT;
            if (!FMissing)
                FState->Why = ErrorText(errno);
            return;
        }
        std::string why;
        if (fstat(FFd, &FStat) != 0)
            why = ErrorText(errno);
        else if (S_ISDIR(FStat.st_mode))
            why = ErrorText(EISDIR);
        else if (!S_ISREG(FStat.st_mode))
            why = "not a regular file";
        else if (ForSave && (FStat.st_mode & 0222) == 0)
            // A file that no one may write is one the user protected: kept, also from root.
            why = "it is read-only";
        else if (ForSave && FStat.st_uid != geteuid() && geteuid() != 0)
            // Its new file would be this user's: the file's owner would lose it.
            why = "it belongs to another user";
        if (!why.empty()) {
            FState->Why = why;
            close(FFd);
            FFd = -1;
        }
    }
    ~TProfileFile()
    {
        if (FFd >= 0)
            close(FFd);
    }
    TProfileFile(const TProfileFile&) = delete;
    TProfileFile& operator=(const TProfileFile&) = delete;

    bool Open() const { return FFd >= 0; }
    bool Missing() const { return FMissing; }
    const struct stat& Stat() const { return FStat; }
    // Why the file could not be opened, or why its source last failed.
    const std::string& Why() const { return FState->Why; }

    // The file's bytes; a missing file reads as an empty one. The holes of
    // a sparse file give their zeros without a read: the kernel would fill
    // its page cache with them first, a second or more for a gigabyte.
    TProfileSource Source() const
    {
        const int fd = FFd;
        return [fd, state = FState](std::uint64_t Offset, char* Buffer, std::size_t Size) -> std::int64_t {
            if (fd < 0)
                return 0;
            TExtent& extent = state->Extent;
            if (Offset < extent.Begin || Offset >= extent.End)
                extent = ExtentAt(fd, Offset);
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(Size, extent.End - Offset));
            if (extent.Hole) {
                std::memset(Buffer, 0, n);
                return static_cast<std::int64_t>(n);
            }
            for (;;) {
                const ssize_t got = pread(fd, Buffer, n, static_cast<off_t>(Offset));
                if (got >= 0)
                    return got;
                if (errno != EINTR) {
                    state->Why = ErrorText(errno);
                    return -1;
                }
            }
        };
    }

private:
    struct TState {
        TExtent Extent;
        std::string Why;
    };
    int FFd = -1;
    bool FMissing = false;
    struct stat FStat {};
    std::shared_ptr<TState> FState = std::make_shared<TState>();
};

// The files whose last reading in this process failed, with the reason.
// What the program holds of such a file is not its content, so a save
// never replaces it.
std::map<std::string, std::string> unreadable;

void SayOnStandardError(const std::string& Line)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, Line.c_str());
    std::fflush(stderr);
}

// Creates the missing directories of a path (private to the user, as a
// configuration directory should be).
void MakeDirectories(const std::string& Directory)
{
    for (size_t slash = Directory.find('/', 1);; slash = Directory.find('/', slash + 1)) {
        const std::string part = Directory.substr(0, slash);
        if (!part.empty())
            mkdir(part.c_str(), 0700);
        if (slash == std::string::npos)
            break;
    }
}

// The first 16 hexadecimal digits of the identity in File (dashes left
// out), or empty when it cannot be read.
std::string IdentityIn(const char* File)
{
    std::string id;
    if (FILE* f = std::fopen(File, "re")) {
        for (int c; id.size() < 16 && (c = std::fgetc(f)) != EOF;)
            if (std::isxdigit(c))
                id += static_cast<char>(std::tolower(c));
            else if (c != '-')
                break;
        std::fclose(f);
    }
    return id.size() == 16 ? id : std::string();
}

// Who writes a save: the machine, and the kernel that runs now (a new one
// at every boot). Locks between the programs of one kernel always hold,
// whatever the file system; a lock of another machine's, on a network
// folder, holds only as far as that folder's locking reaches.
struct TWriter {
    std::string Machine = IdentityIn("/etc/machine-id");
    std::string Boot = IdentityIn("/proc/sys/kernel/random/boot_id");
};

const TWriter& ThisWriter()
{
    static const TWriter writer;
    return writer;
}

// A save's new file is named after the file it replaces, a mark no person
// types, its writer and a random part:
// "NAME.velmora-save-MACHINE-BOOT-RANDOM8".
constexpr std::string_view SaveMark = ".velmora-save-";
constexpr std::size_t RandomPart = 8;

std::string TempName(const std::string& Target)
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    const TWriter& writer = ThisWriter();
    std::string name = Target + std::string(SaveMark) + (writer.Machine.empty() ? std::string(16, '0') : writer.Machine) +
                       '-' + (writer.Boot.empty() ? std::string(16, '0') : writer.Boot) + '-';
    for (std::size_t i = 0; i < RandomPart; ++i)
        name += letters[pick(random)];
    return name;
}

// The writer that Name says made it, when Name is a save's new file of Base.
std::optional<TWriter> WriterOf(std::string_view Name, std::string_view Base)
{
    const std::size_t idAt = Base.size() + SaveMark.size();
    if (Name.size() != idAt + 16 + 1 + 16 + 1 + RandomPart || !Name.starts_with(Base) ||
        Name.substr(Base.size(), SaveMark.size()) != SaveMark || Name[idAt + 16] != '-' || Name[idAt + 33] != '-')
        return std::nullopt;
    const auto all = [](std::string_view s, int (*is)(int)) {
        return std::all_of(s.begin(), s.end(), [is](char c) { return is(static_cast<unsigned char>(c)) != 0; });
    };
    const std::string_view machine = Name.substr(idAt, 16), boot = Name.substr(idAt + 17, 16);
    if (!all(machine, isxdigit) || !all(boot, isxdigit) || !all(Name.substr(idAt + 34), isalnum))
        return std::nullopt;
    return TWriter{std::string(machine), std::string(boot)};
}

// Takes the whole file's lock of the open file description without
// waiting: a writer's for the life of its save (Exclusive), a clean-up's to
// know that no writer holds it. Released when the file's last handle closes,
// so also when its process dies.
bool LockWhole(int Fd, bool Exclusive)
{
    struct flock lock {};
    lock.l_type = Exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    return fcntl(Fd, F_OFD_SETLK, &lock) == 0;
}

// A save killed before its rename leaves its new file under its temporary
// name, whole. The clean-up removes only what this program made, and only
// when no living save owns it: a name of the save's own form; a regular
// file of this user's with no other name; written on this kernel, or on an
// earlier boot of this machine (another machine's save on a shared network
// folder is that machine's to clean up: its lock may not reach here); and
// its writer's lock, held for the whole save, free now. A copy the user
// made under another name, another user's file, a save in flight in
// another session or on another machine: all are left alone.
void RemoveLeftovers(const TPlace& Place)
{
    const TWriter& self = ThisWriter();
    if (Place.DirFd < 0 || self.Boot.empty())
        return;
    const int dirFd = openat(Place.DirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    DIR* dir = fdopendir(dirFd);
    if (dir == nullptr) {
        close(dirFd);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::optional<TWriter> writer = WriterOf(entry->d_name, Place.Name);
        if (!writer || !(writer->Boot == self.Boot || (!self.Machine.empty() && writer->Machine == self.Machine)))
            continue;
        const int fd = openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {}, named {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1 &&
            LockWhole(fd, false) && fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == st.st_dev && named.st_ino == st.st_ino)
            unlinkat(dirFd, entry->d_name, 0);
        close(fd);
    }
    closedir(dir);
}

// A file's new content, written beside it and put in its place by one
// rename, so that a reader sees the old file or the new one, never a part.
// Every step is checked; on any failure the target stays as it was and the
// new file goes.
class TReplacement {
public:
    // Old is the file as it stands, whose owner, group and mode the new one
    // takes; none for a new file.
    TReplacement(const TPlace& Place, const TProfileFile* Old) : FDirFd(Place.DirFd), FTarget(Place.Name)
    {
        if (Old != nullptr && Old->Open())
            FOld = Old->Stat();
        const mode_t mode = FOld ? 0600 : 0666;
        // A file without a name while it is written: a save killed before
        // its end leaves nothing. It is named through /proc once it is whole,
        // under the lock taken here.
        if (access("/proc/self/fd", X_OK) == 0) {
            FFd = openat(FDirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
            if (FFd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
                Fail();
                return;
            }
            if (FFd >= 0)
                (void)LockWhole(FFd, true);   // where a file system has no locks, no clean-up can take one
        }
        // Where the file system has no unnamed files (NFS, some others),
        // the file is named from the start and locked at once. A clean-up
        // may meet it in between, take its lock first and remove it: then
        // the name is given up and another one taken.
        for (int tries = 0; FFd < 0 && tries < 100; ++tries) {
            FTempName = TempName(FTarget);
            FFd = openat(FDirFd, FTempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (FFd < 0) {
                if (errno != EEXIST)
                    break;
                continue;
            }
            if (LockWhole(FFd, true)) {
                if (StillNamed())
                    break;
            } else if (errno != EAGAIN && errno != EACCES) {
                break;   // no locks on this file system: no clean-up can take one either
            }
            close(FFd);
            FFd = -1;
        }
        if (FFd < 0) {
            FTempName.clear();
            Fail();
        }
    }
    ~TReplacement()
    {
        // A save that did not finish takes back its own new file, and only
        // that: the name must still name the file this save made and holds
        // locked (a clean-up elsewhere may have removed it, and the name be
        // another's now).
        if (!FTempName.empty() && StillNamed())
            unlinkat(FDirFd, FTempName.c_str(), 0);
        if (FFd >= 0)
            close(FFd);
    }
    TReplacement(const TReplacement&) = delete;
    TReplacement& operator=(const TReplacement&) = delete;

    bool Ready() const { return FFd >= 0 && FWhy.empty(); }
    const std::string& Why() const { return FWhy; }
    // The name the new file has until its rename; empty while it has none.
    const std::string& TempFileName() const { return FTempName; }

    // Whole blocks of zeros become holes, so a sparse file stays sparse.
    bool Write(std::string_view Bytes)
    {
        std::size_t i = 0;
        while (i < Bytes.size()) {
            const bool hole = ZeroBlockAt(Bytes, i);
            const std::size_t begin = i;
            do
                i = std::min(Bytes.size(), i + Block - (FSize + i) % Block);
            while (i < Bytes.size() && ZeroBlockAt(Bytes, i) == hole);
            if (!hole && !WriteAt(FSize + begin, Bytes.substr(begin, i - begin)))
                return false;
            FEndsInHole = hole;
        }
        FSize += Bytes.size();
        return true;
    }

    // Size, owner, mode, flush, name, rename: the new file in the target's place.
    bool Commit()
    {
        if (FEndsInHole && ftruncate(FFd, static_cast<off_t>(FSize)) != 0)
            return Fail();
        if (FOld && !TakeOwnerAndMode())
            return false;
        if (fdatasync(FFd) != 0)
            return Fail();
        if (FTempName.empty() && !Link())
            return false;
        // A second handle keeps the lock until the rename is done: closing
        // the first is where a file system that writes late may tell of a
        // failure.
        const int keep = fcntl(FFd, F_DUPFD_CLOEXEC, 0);
        const int fd = FFd;
        FFd = keep;
        if (close(fd) != 0)
            return Fail();
        if (renameat(FDirFd, FTempName.c_str(), FDirFd, FTarget.c_str()) != 0)
            return Fail();
        FTempName.clear();
        // The rename itself reaches the disk with the folder. It is done
        // already: a failure here cannot bring the old file back.
        (void)fsync(FDirFd);
        return true;
    }

private:
    static constexpr std::size_t Block = 4096;

    // The temporary name still names this file (a clean-up has not removed it).
    bool StillNamed() const
    {
        struct stat mine {}, named {};
        return FFd >= 0 && fstat(FFd, &mine) == 0 &&
               fstatat(FDirFd, FTempName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && mine.st_dev == named.st_dev &&
               mine.st_ino == named.st_ino;
    }

    // The old file's owner (where this is root, who may keep it), group and
    // mode. A group that this user may not give leaves the new file in
    // the folder's group, which then gets no access: the old mode gave it
    // to another group.
    bool TakeOwnerAndMode()
    {
        struct stat now {};
        if (fstat(FFd, &now) != 0)
            return Fail();
        mode_t mode = FOld->st_mode & 07777;
        const uid_t owner = FOld->st_uid == now.st_uid ? static_cast<uid_t>(-1) : FOld->st_uid;
        bool changed = false;
        if (owner != static_cast<uid_t>(-1) || FOld->st_gid != now.st_gid) {
            if (fchown(FFd, owner, FOld->st_gid) == 0)
                changed = true;
            else if (owner != static_cast<uid_t>(-1))
                return Fail();
            else
                mode &= ~static_cast<mode_t>(S_IRWXG | S_ISGID);
        }
        // A mode is set only where it differs: some file systems refuse any change of it.
        if ((changed || (now.st_mode & 07777) != mode) && fchmod(FFd, mode) != 0)
            return Fail();
        return true;
    }

    bool ZeroBlockAt(std::string_view Bytes, std::size_t At) const
    {
        static const char zeros[Block] = {};
        return (FSize + At) % Block == 0 && Bytes.size() - At >= Block &&
               std::memcmp(Bytes.data() + At, zeros, Block) == 0;
    }

    bool WriteAt(std::uint64_t Offset, std::string_view Bytes)
    {
        while (!Bytes.empty()) {
            const ssize_t n = pwrite(FFd, Bytes.data(), Bytes.size(), static_cast<off_t>(Offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return Fail(n == 0 ? ENOSPC : errno);
            Bytes.remove_prefix(static_cast<std::size_t>(n));
            Offset += static_cast<std::uint64_t>(n);
        }
        return true;
    }

    // The unnamed file gets a temporary name beside the target.
    bool Link()
    {
        const std::string self = "/proc/self/fd/" + std::to_string(FFd);
        for (int tries = 0; tries < 100; ++tries) {
            const std::string name = TempName(FTarget);
            if (linkat(AT_FDCWD, self.c_str(), FDirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                FTempName = name;
                return true;
            }
            if (errno != EEXIST)
                break;
        }
        return Fail();
    }

    bool Fail(int Error = errno)
    {
        if (FWhy.empty())
            FWhy = ErrorText(Error);
        return false;
    }

    int FDirFd;
    std::string FTarget;
    std::string FTempName;   // the new file's name until the rename; empty while it has none
    int FFd = -1;
    std::optional<struct stat> FOld;
    std::uint64_t FSize = 0;
    bool FEndsInHole = false;
    std::string FWhy;
};

// Why a file cannot be replaced now, or empty when it can; Old is the file
// as it stands.
std::string ReplaceRefused(const std::string& Path, const TProfileFile& Old)
{
    // One that has gone since leaves nothing to lose.
    if (const auto failed = unreadable.find(Path); failed != unreadable.end() && !Old.Missing())
        return "it could not be read (" + failed->second + "), so it is left as it is";
    // A file that exists but cannot be read is never replaced: its content would be lost.
    if (!Old.Open() && !Old.Missing())
        return Old.Why();
    return {};
}

// A save replaces only a file that is the user's to replace: reached by
// links that MayFollow allows; a regular file that the kernel lets this user
// open for reading and writing; with a write bit in its mode (a file that no
// one may write was protected on purpose, and stays so, also from root);
// and this user's own, or, for root, one whose owner the new file keeps.
// The new file is another file in its place: a hard link to the old one
// keeps the old content, as with every editor that saves safely.
std::string SaveFile(const std::string& Path, const std::string& Section, std::span<const TProfileEntry> Entries)
{
    MakeDirectories(DirectoryOf(Path));
    const TPlace place = FindPlace(Path);
    if (place.Error != 0 && (place.Error != ENOENT || place.DirFd < 0))
        return place.Why;
    RemoveLeftovers(place);
    const TProfileFile old(place, true);
    if (std::string refused = ReplaceRefused(Path, old); !refused.empty())
        return refused;
    TReplacement file(place, &old);
    if (!file.Ready())
        return file.Why();
    // The old bytes stream from the open file into the new one.
    const bool written = ProfileWriteKeys(
        old.Source(), [&](std::string_view Bytes) { return file.Write(Bytes); }, Section, Entries);
    if (!written)
        return !file.Why().empty() ? file.Why() : !old.Why().empty() ? old.Why() : "it changed while it was saved";
    return file.Commit() ? std::string() : file.Why();
}
}  // namespace

std::string ProfilePath(const std::string& FileName)
{
    if (FileName.find('/') != std::string::npos)
        return FileName;
    const std::string directory = ConfigDirectory();
    return directory.empty() || FileName.empty() ? std::string() : directory + '/' + FileName;
}

std::vector<std::optional<std::string>> GetProfileStrings(const std::string& FileName, const std::string& Section,
                                                          std::span<const std::string> Keys)
{
    const std::string path = ProfilePath(FileName);
    std::string why;
    try {
        if (path.empty())
            return std::vector<std::optional<std::string>>(Keys.size());
        const TPlace place = FindPlace(path);
        RemoveLeftovers(place);
        const TProfileFile file(place, false);
        if (file.Open() || file.Missing()) {
            if (auto values = ProfileReadKeys(file.Source(), Section, Keys)) {
                unreadable.erase(path);
                return *values;
            }
        }
        why = file.Why();
    } catch (const std::exception& e) {
        why = e.what();
    }
    // Reading never fails: whatever went wrong gives the defaults, and says so once.
    if (unreadable.emplace(path, why).second)
        SayOnStandardError("cannot read " + path + ": " + why);
    return std::vector<std::optional<std::string>>(Keys.size());
}

bool WriteProfileStrings(const std::string& FileName, const std::string& Section,
                         std::span<const TProfileEntry> Entries)
{
    const std::string path = ProfilePath(FileName);
    std::string why;
    try {
        why = path.empty() ? "no home directory to keep it in" : SaveFile(path, Section, Entries);
    } catch (const std::exception& e) {
        why = e.what();
    }
    if (why.empty())
        return true;
    SayOnStandardError("cannot write to " + (path.empty() ? FileName : path) + ": " + why);
    return false;
}
