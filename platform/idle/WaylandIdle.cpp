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
// then back; the compositor counts again from there. TNotification is the
// generated wrapper of that object; Idled and Resumed are the handlers it
// overrides.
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
class TExtNotification : public QtWayland::ext_idle_notification_v1 {
public:
    TExtNotification(::ext_idle_notification_v1* Object, TWaylandIdle& Owner)
        : QtWayland::ext_idle_notification_v1(Object), FOwner(Owner)
    {
    }
    ~TExtNotification() override { destroy(); }

protected:
    void ext_idle_notification_v1_idled() override { FOwner.Idled(); }
    void ext_idle_notification_v1_resumed() override { FOwner.Resumed(); }

private:
    TWaylandIdle& FOwner;
};

using TExtNotifier = TGlobal<QtWayland::ext_idle_notifier_v1>;

class TExtIdle : public TWaylandIdle {
public:
    TExtIdle(std::unique_ptr<TSeat> Seat, std::unique_ptr<TExtNotifier> Notifier)
        : TWaylandIdle("ext-idle-notify", std::move(Seat)), FNotifier(std::move(Notifier))
    {
    }
    ~TExtIdle() override
    {
        FNotification.reset();
        if (FNotifier->isInitialized())
            FNotifier->destroy();
    }
    void Watch(unsigned Ms) override
    {
        FNotification.reset();
        FNotification = std::make_unique<TExtNotification>(FNotifier->get_idle_notification(Ms, Seat()), *this);
    }

private:
    std::unique_ptr<TExtNotifier> FNotifier;
    std::unique_ptr<TExtNotification> FNotification;
};

// org_kde_kwin_idle: one timeout object for one timeout.
class TKdeTimeout : public QtWayland::org_kde_kwin_idle_timeout {
public:
    TKdeTimeout(::org_kde_kwin_idle_timeout* Object, TWaylandIdle& Owner)
        : QtWayland::org_kde_kwin_idle_timeout(Object), FOwner(Owner)
    {
    }
    ~TKdeTimeout() override { release(); }

protected:
    void org_kde_kwin_idle_timeout_idle() override { FOwner.Idled(); }
    void org_kde_kwin_idle_timeout_resumed() override { FOwner.Resumed(); }

private:
    TWaylandIdle& FOwner;
};

using TKdeIdleGlobal = TGlobal<QtWayland::org_kde_kwin_idle>;

class TKdeIdle : public TWaylandIdle {
public:
    TKdeIdle(std::unique_ptr<TSeat> Seat, std::unique_ptr<TKdeIdleGlobal> Idle)
        : TWaylandIdle("org_kde_kwin_idle", std::move(Seat)), FIdle(std::move(Idle))
    {
    }
    ~TKdeIdle() override
    {
        // The global has no destructor request: it goes with the connection.
        FTimeout.reset();
    }
    void Watch(unsigned Ms) override
    {
        FTimeout.reset();
        FTimeout = std::make_unique<TKdeTimeout>(FIdle->get_idle_timeout(Seat(), Ms), *this);
    }

private:
    std::unique_ptr<TKdeIdleGlobal> FIdle;
    std::unique_ptr<TKdeTimeout> FTimeout;
};

// The seat and the protocol's global, or null with why not.
template <typename TGlobalOf>
bool OpenGlobals(const char* Protocol, std::unique_ptr<TSeat>& Seat, std::unique_ptr<TGlobalOf>& Global, std::string& Why)
{
    if (QGuiApplication::platformName() != QLatin1String("wayland")) {
        Why = "not a Wayland session";
        return false;
    }
    Global = std::make_unique<TGlobalOf>();
    if (!Global->isActive()) {
        Why = std::string("the compositor offers no ") + Protocol;
        return false;
    }
    Seat = std::make_unique<TSeat>();
    if (!Seat->isActive()) {
        Why = "the compositor offers no seat";
        return false;
    }
    return true;
}

} // namespace

std::unique_ptr<TIdleSource> OpenExtIdle(std::string& Why)
{
    std::unique_ptr<TSeat> seat;
    std::unique_ptr<TExtNotifier> notifier;
    if (!OpenGlobals("ext_idle_notifier_v1", seat, notifier, Why))
        return nullptr;
    return std::make_unique<TExtIdle>(std::move(seat), std::move(notifier));
}

std::unique_ptr<TIdleSource> OpenKdeIdle(std::string& Why)
{
    std::unique_ptr<TSeat> seat;
    std::unique_ptr<TKdeIdleGlobal> idle;
    if (!OpenGlobals("org_kde_kwin_idle", seat, idle, Why))
        return nullptr;
    return std::make_unique<TKdeIdle>(std::move(seat), std::move(idle));
}
