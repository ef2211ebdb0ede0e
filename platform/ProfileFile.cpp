// The file layer of the profile files: where a name lives, reading it, and
// replacing it atomically.

#include "Profile.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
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
            return;
        }
        struct stat st {};
        if (fstat(FFd, &st) != 0 || !S_ISREG(st.st_mode)) {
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

    // The file's bytes; a missing file reads as an empty one. The holes of
    // a sparse file give their zeros without a read: the kernel would fill
    // its page cache with them first, a second or more for a gigabyte.
    TProfileSource Source() const
    {
        const int fd = FFd;
        auto extent = std::make_shared<TExtent>();
        return [fd, extent](std::uint64_t Offset, char* Buffer, std::size_t Size) -> std::int64_t {
            if (fd < 0)
                return 0;
            if (Offset < extent->Begin || Offset >= extent->End)
                *extent = ExtentAt(fd, Offset);
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(Size, extent->End - Offset));
            if (extent->Hole) {
                std::memset(Buffer, 0, n);
                return static_cast<std::int64_t>(n);
            }
            for (;;) {
                const ssize_t got = pread(fd, Buffer, n, static_cast<off_t>(Offset));
                if (got >= 0)
                    return got;
                if (errno != EINTR)
                    return -1;
            }
        };
    }

private:
    int FFd = -1;
    bool FMissing = false;
};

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
    try {
        const std::string path = ProfilePath(FileName);
        if (!path.empty()) {
            const TProfileFile file(path);
            if (file.Open())
                if (auto values = ProfileReadKeys(file.Source(), Section, Keys))
                    return *values;
        }
    } catch (const std::exception&) {
        // Reading never fails: whatever went wrong gives the defaults.
    }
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
    try {
        const std::string path = ProfilePath(FileName);
        if (path.empty())
            return false;
        const std::size_t slash = path.rfind('/');
        if (slash != std::string::npos && slash > 0)
            MakeDirectories(path.substr(0, slash));

        // A file that exists but cannot be read is never replaced: its content would be lost.
        const TProfileFile old(path);
        if (!old.Open() && !old.Missing())
            return false;

        // The new file is written beside the target, flushed to disk and
        // renamed over it, once for all the entries; the target keeps its
        // mode, and a symbolic link is followed to the file it names. The old
        // bytes stream from the open file into the new one.
        QSaveFile file(QFile::decodeName(QByteArray::fromStdString(path)));
        file.setDirectWriteFallback(false);
        // Unbuffered: a buffered write that the disk takes only in part (full
        // disk, size limit) loses its tail and is still committed.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const bool written = ProfileWriteKeys(
            old.Source(),
            [&](std::string_view Bytes) {
                return file.write(Bytes.data(), static_cast<qint64>(Bytes.size())) ==
                       static_cast<qint64>(Bytes.size());
            },
            Section, Entries);
        if (!written) {
            file.cancelWriting();
            return false;
        }
        return file.commit();
    } catch (const std::exception&) {
        return false;
    }
}

bool WriteProfileString(const std::string& FileName, const std::string& Section, const std::string& Key,
                        const std::string& Value)
{
    const TProfileEntry entry{Key, Value};
    return WriteProfileStrings(FileName, Section, std::span(&entry, 1));
}
