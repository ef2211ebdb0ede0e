#include "Signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "Application.h"
#include "Guarded.h"

namespace {
// The signal handler may touch nothing but these two.
volatile std::sig_atomic_t wakeFd = -1;
// Kept by the handler itself: a signal that comes while a handler of the
// program runs (a save, say) must still end the process once that is done,
// even when the loop ends before it reads the pipe.
volatile std::sig_atomic_t firstStop = 0;

void OnSignal(int signal)
{
    const int saved = errno;
    if (!firstStop)
        firstStop = signal;
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (wakeFd >= 0)
        (void)!write(wakeFd, &byte, 1);
    errno = saved;
}

// Caught rather than ignored, so that programs started from here begin with
// the default.
void OnBrokenPipe(int) {}

constexpr int Watched[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE};
}  // namespace

class TSignalWatchImpl {
public:
    int fds[2] = {-1, -1};
    struct sigaction previous[std::size(Watched)] = {};
    std::unique_ptr<QSocketNotifier> notifier;
};

TSignalWatch::TSignalWatch(TComponent* AOwner) : TComponent(AOwner), FImpl(std::make_unique<TSignalWatchImpl>())
{
    if (wakeFd >= 0)
        throw Exception("Signals are already watched");
    if (pipe2(FImpl->fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw Exception("Cannot watch signals");
    wakeFd = FImpl->fds[1];
    FImpl->notifier = std::make_unique<QSocketNotifier>(FImpl->fds[0], QSocketNotifier::Read);
    QObject::connect(FImpl->notifier.get(), &QSocketNotifier::activated, [this] {
        unsigned char got[64];
        ssize_t n;
        bool stop = false;
        while ((n = read(FImpl->fds[0], got, sizeof got)) > 0)
            stop = true;
        if (!stop)
            return;
        if (OnTerminate)
            CallGuarded([this] { OnTerminate(this); });
        else if (Application)
            Application->Terminate();
    });
    struct sigaction action = {};
    // One handler at a time, so that the first signal stays the first.
    sigemptyset(&action.sa_mask);
    for (const int signal : Watched)
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(Watched); ++i) {
        action.sa_handler = Watched[i] == SIGPIPE ? OnBrokenPipe : OnSignal;
        sigaction(Watched[i], &action, &FImpl->previous[i]);
    }
}

TSignalWatch::~TSignalWatch()
{
    // Handlers go back first; otherwise a late signal could write to a closed or reused
    // descriptor.
    for (size_t i = 0; i < std::size(Watched); ++i)
        sigaction(Watched[i], &FImpl->previous[i], nullptr);
    wakeFd = -1;
    FImpl->notifier.reset();
    close(FImpl->fds[0]);
    close(FImpl->fds[1]);
}

int StopSignalReceived() { return firstStop; }

void RaiseStopSignalAgain()
{
    const int signal = firstStop;
    if (!signal)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    // While blocked, the raised signal would only stay pending.
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
}
