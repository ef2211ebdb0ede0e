// The file layer of the profile files: where a name lives, reading it, and
// replacing it atomically.

#include "Profile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <map>
#include <memory>
#include <pwd.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "WinApi.h"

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

// An open file of the profile's to read from, or the reason there is none.
class TProfileFile {
public:
    explicit TProfileFile(const std::string& Path)
    {
        // Non-blocking, so that a pipe in the file's place cannot hang the program.
        FFd = open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (FFd < 0) {
            FMissing = errno == ENOENT;
            if (!FMissing)
                FState->Why = ErrorText(errno);
            return;
        }
        if (fstat(FFd, &FStat) != 0 || !S_ISREG(FStat.st_mode)) {
            FState->Why = S_ISDIR(FStat.st_mode) ? ErrorText(EISDIR) : "not a regular file";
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
    mode_t Mode() const { return FStat.st_mode & 07777; }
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

std::string DirectoryOf(const std::string& Path)
{
    const std::size_t slash = Path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : Path.substr(0, slash);
}

std::string NameOf(const std::string& Path) { return Path.substr(Path.rfind('/') + 1); }

// The file that Path names once its symbolic links are followed; it need
// not exist. A save replaces that file and leaves the links as they are.
std::string FollowLinks(std::string Path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(Path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return Path;
        std::vector<char> target(static_cast<std::size_t>(std::max<off_t>(st.st_size, 255)) + 1);
        const ssize_t n = readlink(Path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size())
            return Path;
        const std::string to(target.data(), static_cast<std::size_t>(n));
        Path = to.front() == '/' ? to : DirectoryOf(Path) + '/' + to;
    }
    return Path;
}

// Temporary files are named after the file they replace: "NAME." and six
// letters or digits.
constexpr std::size_t TempSuffix = 6;

std::string TempName(const std::string& Target)
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string name = Target + '.';
    for (std::size_t i = 0; i < TempSuffix; ++i)
        name += letters[pick(random)];
    return name;
}

bool IsTempOf(const std::string& Name, const std::string& Base)
{
    if (Name.size() != Base.size() + 1 + TempSuffix || Name.compare(0, Base.size(), Base) != 0 ||
        Name[Base.size()] != '.')
        return false;
    return std::all_of(Name.end() - TempSuffix, Name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

// A save killed before its rename leaves its new file under a temporary
// name. This user's such files beside Target go, but only while this process
// holds the instance lock: no other instance can then be in the middle of
// a save of its own.
void RemoveLeftovers(const std::string& Target)
{
    if (InstanceLockPath().empty())
        return;
    const std::string base = NameOf(Target);
    const int dirFd = open(DirectoryOf(Target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    DIR* dir = fdopendir(dirFd);
    if (dir == nullptr) {
        close(dirFd);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        struct stat st {};
        if (IsTempOf(entry->d_name, base) && fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && st.st_uid == geteuid())
            unlinkat(dirFd, entry->d_name, 0);
    }
    closedir(dir);
}

// A file's new content, written beside it and put in its place by one
// rename, so that a reader sees the old file or the new one, never a part.
// Every step is checked; on any failure the target stays as it was and the
// new file goes.
class TReplacement {
public:
    // Mode is the old file's, which the new one takes; none for a new file.
    TReplacement(const std::string& Target, std::optional<mode_t> Mode) : FTarget(Target)
    {
        // A file without a name while it is written: a save killed before
        // its end leaves nothing. It is named through /proc once it is whole.
        if (access("/proc/self/fd", X_OK) == 0) {
            FFd = open(DirectoryOf(Target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, Mode ? 0600 : 0666);
            if (FFd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
                Fail();
                return;
            }
        }
        // Where the file system has no unnamed files (NFS, some others),
        // the file is named from the start.
        for (int tries = 0; FFd < 0 && tries < 100; ++tries) {
            FTempName = TempName(Target);
            FFd = open(FTempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, Mode ? 0600 : 0666);
            if (FFd < 0 && errno != EEXIST)
                break;
        }
        if (FFd < 0) {
            FTempName.clear();
            Fail();
            return;
        }
        // A mode is set only where it differs: some file systems refuse
        // any change of it.
        struct stat st {};
        if (Mode && (fstat(FFd, &st) != 0 || (st.st_mode & 07777) != *Mode))
            FMode = Mode;
    }
    ~TReplacement()
    {
        if (FFd >= 0)
            close(FFd);
        if (!FTempName.empty())
            unlink(FTempName.c_str());
    }
    TReplacement(const TReplacement&) = delete;
    TReplacement& operator=(const TReplacement&) = delete;

    bool Ready() const { return FFd >= 0 && FWhy.empty(); }
    const std::string& Why() const { return FWhy; }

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

    // Size, mode, flush, name, rename: the new file in the target's place.
    bool Commit()
    {
        if (FEndsInHole && ftruncate(FFd, static_cast<off_t>(FSize)) != 0)
            return Fail();
        if (FMode && fchmod(FFd, *FMode) != 0)
            return Fail();
        if (fdatasync(FFd) != 0)
            return Fail();
        if (FTempName.empty() && !Link())
            return false;
        const int fd = FFd;
        FFd = -1;
        // A file system that writes late may only tell of a failure here.
        if (close(fd) != 0)
            return Fail();
        if (rename(FTempName.c_str(), FTarget.c_str()) != 0)
            return Fail();
        FTempName.clear();
        // The rename itself reaches the disk with the folder. It is done
        // already: a failure here cannot bring the old file back.
        if (const int dir = open(DirectoryOf(FTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
            (void)fsync(dir);
            close(dir);
        }
        return true;
    }

private:
    static constexpr std::size_t Block = 4096;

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
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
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

    std::string FTarget;
    std::string FTempName;   // the new file's name until the rename; empty while it has none
    int FFd = -1;
    std::optional<mode_t> FMode;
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

std::string SaveFile(const std::string& Path, const std::string& Section, std::span<const TProfileEntry> Entries)
{
    MakeDirectories(DirectoryOf(Path));
    const std::string target = FollowLinks(Path);
    RemoveLeftovers(target);
    const TProfileFile old(target);
    if (std::string refused = ReplaceRefused(Path, old); !refused.empty())
        return refused;
    TReplacement file(target, old.Open() ? std::optional(old.Mode()) : std::nullopt);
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
        RemoveLeftovers(FollowLinks(path));
        const TProfileFile file(path);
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

std::string GetProfileString(const std::string& FileName, const std::string& Section, const std::string& Key,
                             const std::string& Default)
{
    return GetProfileStrings(FileName, Section, std::span(&Key, 1)).front().value_or(Default);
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

bool WriteProfileString(const std::string& FileName, const std::string& Section, const std::string& Key,
                        const std::string& Value)
{
    const TProfileEntry entry{Key, Value};
    return WriteProfileStrings(FileName, Section, std::span(&entry, 1));
}
