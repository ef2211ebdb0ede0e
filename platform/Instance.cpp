// The previous-instance test: a lock file held for the life of the process.
//
// One user's starts always meet at the same lock, whatever other users do
// to shared folders: the lock's folder is chosen only by what this user and
// the system decide, never by what another user made or removed. In order:
//
//  1. $XDG_RUNTIME_DIR, the session's runtime folder;
//  2. /run/user/UID, where the session manager keeps that folder, so that a
//     start whose environment lacks it (cron, su, a host that passes little)
//     meets the session's lock; only the system makes folders there;
//  3. the program's own /tmp/velmora-UID, made by the first start that
//     comes to it;
//  4. only on a machine without a /tmp that this user may write:
//     ~/.cache/velmora, when the home folder is this user's and no one
//     else may write to it.
//
// A folder is used only when it is a real folder (not a link), this user's,
// and private (group and others have no access at all). The first two are
// passed over when they are not, or when the lock file in them is not a
// regular file of this user's: what stands there is this user's own doing
// or the system's. /tmp/velmora-UID is different: another user may have made
// it first, as a folder, a link or a file, and may remove it again later.
// Locking elsewhere meanwhile would let a start after that removal lock
// apart; so a start that finds it unusable says so and ends. The list does
// not depend on TMPDIR or XDG_CACHE_HOME. A runtime folder named elsewhere
// is a session of its own.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "WinApi.h"

namespace {
int lockDirFd = -1;           // the folder of this process's locks, once chosen
std::map<std::string, int> locks;   // program name -> its lock file, held open
std::string lockDir;          // its path
std::string lockPath;         // the first lock's path

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string Uid() { return std::to_string(getuid()); }

// A handle on Dir when it is a real folder of this user's; -1 otherwise.
// Private: group and others may not even enter it; otherwise only no one
// else may write to it.
int OwnDirFd(int At, const std::string& Dir, bool Private)
{
    const int fd = openat(At, Dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & (Private ? 077 : 022)) == 0)
        return fd;
    if (fd >= 0) {
        close(fd);
        errno = EPERM;
    }
    return -1;
}

// The same, made (private) when it is missing.
int MadeOwnDirFd(int At, const std::string& Dir, bool Private)
{
    if (mkdirat(At, Dir.c_str(), 0700) != 0 && errno != EEXIST)
        return -1;
    return OwnDirFd(At, Dir, Private);
}

enum TLockResult { lrTaken, lrHeld, lrUnusable };

TLockResult TakeLock(int DirFd, const std::string& Name, int& Fd)
{
    Fd = openat(DirFd, Name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (Fd < 0)
        return lrUnusable;
    struct stat st {};
    TLockResult result = lrTaken;
    if (fstat(Fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid())
        result = lrUnusable;
    else if (flock(Fd, LOCK_EX | LOCK_NB) != 0)
        result = errno == EWOULDBLOCK ? lrHeld : lrUnusable;
    if (result != lrTaken) {
        close(Fd);
        Fd = -1;
    }
    return result;
}

// The lock of ProgramName in the folder DirFd (Dir its path). Once a lock
// is taken, its folder is the one of every later name of this process; a
// folder that is not kept is closed.
TLockResult LockIn(int DirFd, const std::string& Dir, const std::string& ProgramName)
{
    int fd = -1;
    const TLockResult result = TakeLock(DirFd, ProgramName + ".lock", fd);
    if (result == lrTaken) {
        if (lockDirFd < 0) {
            lockDirFd = DirFd;
            lockDir = Dir;
            lockPath = Dir + "/" + ProgramName + ".lock";
        }
        locks[ProgramName] = fd;   // kept open: the lock ends with the process, also when it crashes
    } else if (DirFd != lockDirFd) {
        close(DirFd);
    }
    return result;
}

[[noreturn]] void NoSafePlace(const std::string& Why)
{
    throw Exception("no safe place for the lock that keeps to one instance: " + Why);
}

// The folder of the program's own after the runtime folders: see the list above.
int FallbackDirFd(std::string& Dir)
{
    struct stat tmp {};
    if (stat("/tmp", &tmp) == 0 && S_ISDIR(tmp.st_mode) && access("/tmp", W_OK | X_OK) == 0) {
        Dir = "/tmp/velmora-" + Uid();
        const int tmpFd = open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int fd = tmpFd < 0 ? -1 : MadeOwnDirFd(tmpFd, Dir.substr(5), true);
        const int error = errno;
        if (tmpFd >= 0)
            close(tmpFd);
        if (fd < 0)
            NoSafePlace(Dir + (error == EPERM || error == ELOOP || error == ENOTDIR
                                   ? std::string(" is not a private folder of this user's")
                                   : ": " + std::string(std::strerror(error))));
        return fd;
    }
    const char* home = std::getenv("HOME");
    const int homeFd = IsAbsolute(home) ? open(home, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    struct stat st {};
    if (homeFd < 0 || fstat(homeFd, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 022) != 0) {
        if (homeFd >= 0)
            close(homeFd);
        NoSafePlace("no /tmp, and no home folder that only this user may write to");
    }
    const int cacheFd = MadeOwnDirFd(homeFd, ".cache", false);
    const int fd = cacheFd < 0 ? -1 : MadeOwnDirFd(cacheFd, "velmora", true);
    close(homeFd);
    if (cacheFd >= 0)
        close(cacheFd);
    Dir = std::string(home) + "/.cache/velmora";
    if (fd < 0)
        NoSafePlace(Dir + " is not a private folder of this user's");
    return fd;
}
}  // namespace

bool PreviousInstanceRunning(const std::string& ProgramName)
{
    if (locks.contains(ProgramName))
        return false;
    const std::string name = ProgramName + ".lock";
    const auto unusable = [&](const std::string& Dir) {
        NoSafePlace(Dir + "/" + name + " is not a regular file of this user's");
    };
    if (lockDirFd >= 0) {
        const TLockResult result = LockIn(lockDirFd, lockDir, ProgramName);
        if (result == lrUnusable)
            unusable(lockDir);
        return result == lrHeld;
    }
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    for (const std::string& dir : {IsAbsolute(xdg) ? std::string(xdg) : std::string(), "/run/user/" + Uid()}) {
        const int dirFd = dir.empty() ? -1 : OwnDirFd(AT_FDCWD, dir, true);
        if (dirFd < 0)
            continue;
        if (const TLockResult result = LockIn(dirFd, dir, ProgramName); result != lrUnusable)
            return result == lrHeld;
    }
    std::string dir;
    const TLockResult result = LockIn(FallbackDirFd(dir), dir, ProgramName);
    if (result == lrUnusable)
        unusable(dir);
    return result == lrHeld;
}

std::string InstanceLockPath() { return lockPath; }
