// The previous-instance test: a lock file held for the life of the process.
//
// The lock lives in the first of a fixed list of private folders where a
// lock file of this user's can be taken. Something else in a lock file's
// place (a folder, a link), or a folder that another user made or may write
// to, is passed over. The list does not depend on TMPDIR or XDG_CACHE_HOME,
// and a start whose environment lacks XDG_RUNTIME_DIR (cron, su, a host that
// passes little) looks first where the session manager keeps that folder,
// /run/user/UID: so every start of the session meets the same lock. A
// runtime folder named elsewhere is a session of its own.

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

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

// A real folder (not a link to one) of this user's that no one else may write to.
bool PrivateDir(const std::string& Dir)
{
    struct stat st {};
    if (Dir.empty() || lstat(Dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return st.st_uid == getuid() && (st.st_mode & 022) == 0 && access(Dir.c_str(), W_OK | X_OK) == 0;
}

// A folder of its own under Parent, made private when it is new.
std::string OwnDir(const std::string& Parent, const std::string& Name)
{
    if (Parent.empty())
        return {};
    const std::string dir = Parent + "/" + Name;
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return dir;
}

std::string Home()
{
    const char* home = std::getenv("HOME");
    return IsAbsolute(home) && PrivateDir(home) ? home : "";
}

// The places a lock may live, in the order they are tried: the session's
// runtime folder ($XDG_RUNTIME_DIR, and where that is unset or unusable the
// one the session manager makes for this user); then folders of the
// program's own, each made only when the walk comes to it.
std::string (*const LockDirs[])() = {
    [] {
        const char* xdg = std::getenv("XDG_RUNTIME_DIR");
        return IsAbsolute(xdg) ? std::string(xdg) : std::string();
    },
    [] { return "/run/user/" + std::to_string(getuid()); },
    [] { return OwnDir("/tmp", "velmora-" + std::to_string(getuid())); },
    [] {
        const std::string home = Home();
        return OwnDir(home.empty() ? "" : OwnDir(home, ".cache"), "velmora");
    },
};

enum TLockResult { lrTaken, lrHeld, lrUnusable };

TLockResult TakeLock(const std::string& Path)
{
    const int fd = open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return lrUnusable;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
        close(fd);
        return lrUnusable;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        close(fd);
        return held ? lrHeld : lrUnusable;
    }
    lockFd = fd;   // kept open: the lock ends with the process, also when it crashes
    return lrTaken;
}
}  // namespace

bool PreviousInstanceRunning(const std::string& ProgramName)
{
    if (lockFd >= 0)
        return false;
    for (const auto place : LockDirs) {
        const std::string dir = place();
        if (!PrivateDir(dir))
            continue;
        const std::string path = dir + "/" + ProgramName + ".lock";
        switch (TakeLock(path)) {
        case lrTaken:
            lockPath = path;
            return false;
        case lrHeld:
            return true;
        case lrUnusable:
            break;
        }
    }
    return false;   // no place can hold a lock at all: better one saver too many than none
}

std::string InstanceLockPath() { return lockPath; }
