// The file layer of the profile files: where a name lives, reading it whole,
// and replacing it atomically.

#include "Profile.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdlib>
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

enum TReadResult { rrRead, rrMissing, rrFailed };

TReadResult ReadWhole(const std::string& Path, std::string& Content)
{
    Content.clear();
    // Non-blocking, so that a pipe in the file's place cannot hang the program.
    const int fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? rrMissing : rrFailed;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return rrFailed;
    }
    Content.reserve(static_cast<size_t>(st.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n > 0) {
            Content.append(chunk, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            close(fd);
            return rrFailed;
        }
    }
    close(fd);
    return rrRead;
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
}  // namespace

std::string ProfilePath(const std::string& FileName)
{
    if (FileName.find('/') != std::string::npos)
        return FileName;
    const std::string directory = ConfigDirectory();
    return directory.empty() || FileName.empty() ? std::string() : directory + '/' + FileName;
}

std::string GetProfileString(const std::string& FileName, const std::string& Section, const std::string& Key,
                             const std::string& Default)
{
    const std::string path = ProfilePath(FileName);
    std::string content;
    if (path.empty() || ReadWhole(path, content) != rrRead)
        return Default;
    return ProfileRead(content, Section, Key).value_or(Default);
}

bool WriteProfileString(const std::string& FileName, const std::string& Section, const std::string& Key,
                        const std::string& Value)
{
    const std::string path = ProfilePath(FileName);
    if (path.empty())
        return false;
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        MakeDirectories(path.substr(0, slash));

    // A file that exists but cannot be read is never replaced: its content would be lost.
    std::string content;
    if (ReadWhole(path, content) == rrFailed)
        return false;
    const std::string updated = ProfileWrite(content, Section, Key, Value);

    // The temporary file sits beside the target and is flushed to disk before
    // it is renamed over it; the target keeps its mode, and a symbolic link is
    // followed to the file it names.
    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    file.setDirectWriteFallback(false);
    // Unbuffered: a buffered write that the disk takes only in part (full
    // disk, size limit) loses its tail and is still committed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(updated.data(), static_cast<qint64>(updated.size())) != static_cast<qint64>(updated.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
