// The previous-instance test: a lock file held for the life of the process.

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "WinApi.h"

namespace {
int lockFd = -1;
std::string lockPath;

bool UsableDir(const std::string& dir, bool mustBePrivate)
{
    struct stat st{};
    if (dir.empty() || lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (mustBePrivate && (st.st_uid != getuid() || (st.st_mode & 077) != 0))
        return false;
    return access(dir.c_str(), W_OK | X_OK) == 0;
}

// $XDG_RUNTIME_DIR, or a private folder of this user's under the system's
// temporary directory when there is none to write to.
std::string RuntimeDir()
{
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && UsableDir(xdg, false))
        return xdg;
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (tmp && *tmp && UsableDir(tmp, false)) ? tmp : "/tmp";
    std::string dir = base + "/velmora-" + std::to_string(getuid());
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return UsableDir(dir, true) ? dir : std::string();
}
}  // namespace

bool PreviousInstanceRunning(const std::string& ProgramName)
{
    if (lockFd >= 0)
        return false;
    const std::string dir = RuntimeDir();
    if (dir.empty())
        return false;   // nowhere to keep a lock: let this one run
    lockPath = dir + "/" + ProgramName + ".lock";
    const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        close(fd);
        return held;
    }
    lockFd = fd;   // kept open: the lock ends with the process, also when it crashes
    return false;
}

std::string InstanceLockPath() { return lockPath; }
