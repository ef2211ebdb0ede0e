#include "Signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "Forms.h"

namespace {
// The signal handler may touch nothing but this descriptor.
volatile std::sig_atomic_t wakeFd = -1;

void OnSignal(int signal)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (wakeFd >= 0)
        (void)!write(wakeFd, &byte, 1);
    errno = saved;
}

constexpr int Watched[] = {SIGTERM, SIGINT, SIGUSR1};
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
        bool stop = false, reset = false;
        while ((n = read(FImpl->fds[0], got, sizeof got)) > 0)
            for (ssize_t i = 0; i < n; ++i)
                (got[i] == SIGUSR1 ? reset : stop) = true;
        if (stop) {
            if (OnTerminate)
                CallGuarded([this] { OnTerminate(this); });
            else if (Application)
                Application->Terminate();
        } else if (reset && OnReset) {
            CallGuarded([this] { OnReset(this); });
        }
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(Watched); ++i)
        sigaction(Watched[i], &action, &FImpl->previous[i]);
}

TSignalWatch::~TSignalWatch()
{
    for (size_t i = 0; i < std::size(Watched); ++i)
        sigaction(Watched[i], &FImpl->previous[i], nullptr);
    wakeFd = -1;
    FImpl->notifier.reset();
    close(FImpl->fds[0]);
    close(FImpl->fds[1]);
}
