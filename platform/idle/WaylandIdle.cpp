// The Wayland compositors' idle notifications, over the toolkit's own
// connection: ext_idle_notifier_v1 where the compositor has it, else
// org_kde_kwin_idle. Both count idle time on one seat, respect the idle
// inhibitors that clients hold, and tell of the user's idleness and return
// by events alone.

#include "IdleWatch.h"

#include <QGuiApplication>
#include <QtWaylandClient/QWaylandClientExtensionTemplate>

#include <wayland-client.h>

#include "qwayland-ext-idle-notify-v1.h"
#include "qwayland-idle.h"

namespace {

// The user's seat. The toolkit has no public accessor for its own, so the
// seat is bound again through the same means as the protocols.
class TSeat : public QWaylandClientExtensionTemplate<TSeat> {
public:
    TSeat() : QWaylandClientExtensionTemplate(1) { initialize(); }
    ~TSeat() override
    {
        if (FSeat)
            wl_seat_destroy(FSeat);
    }
    static const wl_interface* interface() { return &wl_seat_interface; }
    void init(wl_registry* Registry, int Id, int Version)
    {
        FSeat = static_cast<wl_seat*>(wl_registry_bind(Registry, Id, &wl_seat_interface, Version));
    }
    wl_seat* Object() const { return FSeat; }

private:
    wl_seat* FSeat = nullptr;
};

// One global of a compositor's idle protocol, bound at once if offered.
template <typename TProtocol>
class TGlobal : public QWaylandClientExtensionTemplate<TGlobal<TProtocol>>, public TProtocol {
public:
    TGlobal() : QWaylandClientExtensionTemplate<TGlobal<TProtocol>>(1) { this->initialize(); }
    using TProtocol::init;
    using TProtocol::interface;
};

// The user's idleness as one protocol's timeout object reports it: idle,
// then back; the compositor counts again from there.
class TWaylandIdle : public TIdleSource {
public:
    TWaylandIdle(std::string Protocol, std::unique_ptr<TSeat> Seat) : FProtocol(std::move(Protocol)), FSeat(std::move(Seat))
    {
        // A seat withdrawn is the compositor's last word on idleness here.
        QObject::connect(FSeat.get(), &QWaylandClientExtension::activeChanged, FSeat.get(), [this] {
            if (!FSeat->isActive() && OnLost)
                OnLost("the compositor withdrew the seat");
        });
    }
    std::string Name() const override { return FProtocol; }
    void Idled()
    {
        if (OnIdle)
            OnIdle();
    }
    void Resumed()
    {
        if (OnActive)
            OnActive();
    }

protected:
    wl_seat* Seat() const { return FSeat->Object(); }

private:
    std::string FProtocol;
    std::unique_ptr<TSeat> FSeat;
};

// ext-idle-notify: one notification object for one timeout.
using TExtNotifier = TGlobal<QtWayland::ext_idle_notifier_v1>;

class TExtNotification : public QtWayland::ext_idle_notification_v1 {
public:
    TExtNotification(TExtNotifier& Notifier, unsigned Ms, wl_seat* Seat, TWaylandIdle& Owner)
        : QtWayland::ext_idle_notification_v1(Notifier.get_idle_notification(Ms, Seat)), FOwner(Owner)
    {
    }
    ~TExtNotification() override { destroy(); }
    static void Unbind(TExtNotifier& Notifier)
    {
        if (Notifier.isInitialized())
            Notifier.destroy();
    }

protected:
    void ext_idle_notification_v1_idled() override { FOwner.Idled(); }
    void ext_idle_notification_v1_resumed() override { FOwner.Resumed(); }

private:
    TWaylandIdle& FOwner;
};

// org_kde_kwin_idle: one timeout object for one timeout.
using TKdeIdleGlobal = TGlobal<QtWayland::org_kde_kwin_idle>;

class TKdeTimeout : public QtWayland::org_kde_kwin_idle_timeout {
public:
    TKdeTimeout(TKdeIdleGlobal& Idle, unsigned Ms, wl_seat* Seat, TWaylandIdle& Owner)
        : QtWayland::org_kde_kwin_idle_timeout(Idle.get_idle_timeout(Seat, Ms)), FOwner(Owner)
    {
    }
    ~TKdeTimeout() override { release(); }
    // The global has no destructor request: it goes with the connection.
    static void Unbind(TKdeIdleGlobal&) {}

protected:
    void org_kde_kwin_idle_timeout_idle() override { FOwner.Idled(); }
    void org_kde_kwin_idle_timeout_resumed() override { FOwner.Resumed(); }

private:
    TWaylandIdle& FOwner;
};

// A source over one protocol's global, with one timeout object at a time.
template <typename TGlobalOf, typename TTimeoutOf>
class TProtocolIdle : public TWaylandIdle {
public:
    TProtocolIdle(std::string Protocol, std::unique_ptr<TSeat> Seat, std::unique_ptr<TGlobalOf> Global)
        : TWaylandIdle(std::move(Protocol), std::move(Seat)), FGlobal(std::move(Global))
    {
    }
    ~TProtocolIdle() override
    {
        FTimeout.reset();
        TTimeoutOf::Unbind(*FGlobal);
    }
    void Watch(unsigned Ms) override
    {
        FTimeout.reset();
        FTimeout = std::make_unique<TTimeoutOf>(*FGlobal, Ms, Seat(), *this);
    }

private:
    std::unique_ptr<TGlobalOf> FGlobal;
    std::unique_ptr<TTimeoutOf> FTimeout;
};

// The source over one protocol, or null with why not.
template <typename TGlobalOf, typename TTimeoutOf>
std::unique_ptr<TIdleSource> OpenProtocol(const char* Name, const char* Global, std::string& Why)
{
    if (QGuiApplication::platformName() != QLatin1String("wayland")) {
        Why = "not a Wayland session";
        return nullptr;
    }
    auto global = std::make_unique<TGlobalOf>();
    if (!global->isActive()) {
        Why = std::string("the compositor offers no ") + Global;
        return nullptr;
    }
    auto seat = std::make_unique<TSeat>();
    if (!seat->isActive()) {
        Why = "the compositor offers no seat";
        return nullptr;
    }
    return std::make_unique<TProtocolIdle<TGlobalOf, TTimeoutOf>>(Name, std::move(seat), std::move(global));
}

} // namespace

std::unique_ptr<TIdleSource> OpenExtIdle(std::string& Why)
{
    return OpenProtocol<TExtNotifier, TExtNotification>("ext-idle-notify", "ext_idle_notifier_v1", Why);
}

std::unique_ptr<TIdleSource> OpenKdeIdle(std::string& Why)
{
    return OpenProtocol<TKdeIdleGlobal, TKdeTimeout>("org_kde_kwin_idle", "org_kde_kwin_idle", Why);
}
