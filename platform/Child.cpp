/*
 * Starts another program and reports its end through the Qt event loop, and also gives the loop a
 * single delayed wake. Start spawns the child, opens a process descriptor for it and hands that to
 * a notifier. When the descriptor turns readable, the child is reaped, the state is cleared and
 * the owner's handler gets the status. A nonzero pid is what counts as running, so it is set only
 * once the watch is possible and cleared before the handler runs.
 */
#include "Child.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/TestAccess.h"

extern char** environ;

std::string ProgramFolder() { return QCoreApplication::applicationDirPath().toStdString(); }

class TChildProcessImpl {
public:
    ~TChildProcessImpl() { Forget(); }

    void Forget()
    {
        // Perhaps inside the notifier's own signal: it goes once that is over.
        if (notifier) {
            // Switched off before the descriptor is closed below, since the system may give the
            // same number to another file while the notifier still waits for deletion.
            notifier->setEnabled(false);
            notifier.release()->deleteLater();
        }
        if (pidfd >= 0)
            close(pidfd);
        pidfd = -1;
        pid = 0;
    }

    // The child's end: its file descriptor became readable.
    void Ended(TChildProcess* Owner)
    {
        // Zeroed because WNOHANG also succeeds when the child has not ended yet; si_pid is then 0
        // and the watch goes on.
        siginfo_t info {};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG) != 0 || info.si_pid == 0)
            return;
        // A child that exits with 3 gives 3; one ended by SIGTERM, signal 15, gives 128 + 15 =
        // 143.
        const int status = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
        // Cleared before the handler is called, so that OnEnded can start the next program at
        // once: Running() is already false there.
        Forget();
        if (Owner->OnEnded)
            Owner->OnEnded(status);
    }

    pid_t pid = 0;
    int pidfd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
};

TChildProcess::TChildProcess() : FImpl(std::make_unique<TChildProcessImpl>()) {}
TChildProcess::~TChildProcess() = default;

bool TChildProcess::Running() const { return FImpl->pid != 0; }

bool TChildProcess::Start(const std::string& Path, const std::vector<std::string>& Args, std::string& Why)
{
    if (Running()) {
        Why = "it still runs";
        return false;
    }
    std::vector<char*> argv;
    // The child's own name comes first, then the arguments, then the null that ends the list. The
    // pointers lead into Path and Args, so both must stay unchanged until the spawn returns.
    argv.push_back(const_cast<char*>(Path.c_str()));
    for (const std::string& a : Args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The child starts as a program started from a shell would: every
    // signal at its default and none blocked.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    // The error comes back as the result, not in errno. Path is taken as it stands, with no search
    // through PATH.
    const int error = posix_spawn(&pid, Path.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (error != 0) {
        Why = std::strerror(error);
        return false;
    }
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {
        // Without a descriptor for it the end cannot be waited on: the child
        // is stopped rather than left unwatched.
        Why = std::string("cannot watch it: ") + std::strerror(errno);
        // Why is composed first, because these calls may change errno. The wait blocks until the
        // child is gone and leaves no zombie.
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return false;
    }
    FImpl->pid = pid;
    FImpl->pidfd = fd;
    FImpl->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(FImpl->notifier.get(), &QSocketNotifier::activated, [this] { FImpl->Ended(this); });
    return true;
}

class TAlarmImpl {
public:
    QTimer timer;
};

TAlarm::TAlarm() : FImpl(std::make_unique<TAlarmImpl>())
{
    FImpl->timer.setSingleShot(true);
    FImpl->timer.setTimerType(Qt::CoarseTimer);
    QObject::connect(&FImpl->timer, &QTimer::timeout, [this] {
        if (OnAlarm)
            OnAlarm();
    });
}

TAlarm::~TAlarm() = default;

// QTimer takes a signed int, so longer waits are cut to its maximum: 3000000000 ms becomes
// 2147483647 ms, a little under 25 days.
void TAlarm::Start(unsigned Ms) { FImpl->timer.start(static_cast<int>(std::min<unsigned>(Ms, 0x7fffffff))); }
void TAlarm::Stop() { FImpl->timer.stop(); }

// Beside the alarm's timer, which only this file knows.
bool TTestAccess<TAlarm>::Waiting(const TAlarm& Alarm) { return Alarm.FImpl->timer.isActive(); }
