// GNOME's idle monitor, session manager and lock, on the session bus.
//
// The monitor's idle watch fires each time the user has been idle for its
// interval; a user-active watch fires once, at the next input after it was
// added. The session manager tells whether anything inhibits idleness (flag
// 8), the shell whether the screen is locked.

#include "BusHold.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QTimer>

#include <set>

namespace {

const QString MonitorService = QStringLiteral("org.gnome.Mutter.IdleMonitor");
const QString MonitorPath = QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core");
const QString MonitorInterface = QStringLiteral("org.gnome.Mutter.IdleMonitor");
const QString SessionService = QStringLiteral("org.gnome.SessionManager");
const QString SessionPath = QStringLiteral("/org/gnome/SessionManager");
const QString ShellService = QStringLiteral("org.gnome.Shell");
const QString ShellPath = QStringLiteral("/org/gnome/Shell");
const QString LockService = QStringLiteral("org.gnome.ScreenSaver");
const QString LockPath = QStringLiteral("/org/gnome/ScreenSaver");

// The session manager's flag for "do not treat the session as idle".
constexpr unsigned InhibitIdle = 8;
// GNOME Shell's overview takes a quarter of a second to slide away; the
// saver waits twice that.
constexpr int OverviewLeaveMs = 500;

class TGnomeIdle : public QObject, public TIdleSource {
    Q_OBJECT
public:
    TGnomeIdle() : FWatcher(MonitorService, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForUnregistration)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.connect(MonitorService, MonitorPath, MonitorInterface, QStringLiteral("WatchFired"), this,
                    SLOT(WatchFired(uint)));
        // The bus library's own word that the connection to the bus is gone.
        bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"), QStringLiteral("org.freedesktop.DBus.Local"),
                    QStringLiteral("Disconnected"), this, SLOT(BusDisconnected()));
        connect(&FWatcher, &QDBusServiceWatcher::serviceUnregistered, this,
                [this] { Lose("GNOME's idle monitor left the session bus"); });
    }
    ~TGnomeIdle() override
    {
        // The monitor drops a client's watches when it leaves the bus; one
        // that stays connected should not leave them behind.
        for (unsigned id : {FIdleId, FActiveId})
            if (id && !FLost)
                Send(QStringLiteral("RemoveWatch"), {id});
    }
    std::string Name() const override { return "GNOME"; }
    void Watch(unsigned Ms) override
    {
        if (FIdleId)
            Send(QStringLiteral("RemoveWatch"), {FIdleId});
        FIdleId = 0;
        ++FGeneration;
        const unsigned generation = FGeneration;
        AddWatch(QStringLiteral("AddIdleWatch"), {quint64(Ms)}, [this, generation](unsigned Id) {
            if (generation == FGeneration)
                FIdleId = Id;
            else
                Send(QStringLiteral("RemoveWatch"), {Id});
        });
    }

private slots:
    void WatchFired(uint Id)
    {
        if (Id == 0)
            return;
        // The monitor may fire a watch before its reply with the watch's id
        // has reached us: kept until that reply comes.
        if (FPending && Id != FActiveId && Id != FIdleId) {
            FEarly.insert(Id);
            return;
        }
        if (Id == FActiveId) {
            FActiveId = 0;
            Active();
        } else if (Id == FIdleId) {
            // The idle watch fires again only after input: a user-active
            // watch that came too late to see that input.
            if (FIdle)
                Active();
            FIdle = true;
            if (LeaveOverview()) {
                // Once the overview has gone from the screen, if the user
                // is still away.
                QTimer::singleShot(OverviewLeaveMs, this, [this] {
                    if (FIdle && OnIdle)
                        OnIdle();
                });
            } else if (OnIdle) {
                OnIdle();
            }
            AddWatch(QStringLiteral("AddUserActiveWatch"), {}, [this](unsigned Id) {
                if (FIdle && !FActiveId)
                    FActiveId = Id;
                else
                    Send(QStringLiteral("RemoveWatch"), {Id});
            });
        }
    }
    void BusDisconnected() { Lose("lost the connection to the session bus"); }

private:
    void Active()
    {
        if (FActiveId)
            Send(QStringLiteral("RemoveWatch"), {FActiveId});
        FActiveId = 0;
        FIdle = false;
        if (OnActive)
            OnActive();
    }
    // GNOME Shell shows a window that opens while its overview is up as a
    // small picture in the overview, and one that opens while the overview
    // slides away may end up beneath another: the saver would not cover the
    // screen. The user is away, so the overview may go. Whether it was up.
    bool LeaveOverview()
    {
        const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
        const QString overview = QStringLiteral("OverviewActive");
        const QDBusMessage up =
            AskSessionService(ShellService, ShellPath, properties, QStringLiteral("Get"), {ShellService, overview});
        if (!Answered(up) || !qdbus_cast<QDBusVariant>(up.arguments().first()).variant().toBool())
            return false;
        QDBusMessage set = QDBusMessage::createMethodCall(ShellService, ShellPath, properties, QStringLiteral("Set"));
        set.setArguments({ShellService, overview, QVariant::fromValue(QDBusVariant(false))});
        set.setAutoStartService(false);
        QDBusConnection::sessionBus().send(set);
        return true;
    }
    void Lose(const char* Why)
    {
        if (FLost)
            return;
        FLost = true;
        if (OnLost)
            OnLost(Why);
    }
    QDBusMessage Call(const QString& Method, const QVariantList& Args)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(MonitorService, MonitorPath, MonitorInterface, Method);
        call.setArguments(Args);
        return call;
    }
    void Send(const QString& Method, const QVariantList& Args) { QDBusConnection::sessionBus().send(Call(Method, Args)); }
    // Adds a watch without waiting for the monitor; Added gets its id.
    template <typename F>
    void AddWatch(const QString& Method, const QVariantList& Args, F Added)
    {
        auto* pending = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(Call(Method, Args)), this);
        ++FPending;
        connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, Added] {
            pending->deleteLater();
            --FPending;
            QDBusPendingReply<uint> reply = *pending;
            if (reply.isError()) {
                Lose("GNOME's idle monitor refused a watch");
                return;
            }
            const unsigned id = reply.value();
            Added(id);
            const bool fired = FEarly.erase(id) > 0;
            if (!FPending)
                FEarly.clear();   // of watches no longer ours
            if (fired)
                WatchFired(id);
        });
    }

    QDBusServiceWatcher FWatcher;
    unsigned FIdleId = 0, FActiveId = 0, FGeneration = 0, FPending = 0;
    std::set<unsigned> FEarly;
    bool FIdle = false, FLost = false;
};

class TGnomeInhibit : public TBusHold {
public:
    TGnomeInhibit()
        : TBusHold({SessionService, SessionPath, SessionService, QStringLiteral("IsInhibited"), {InhibitIdle},
                    QStringLiteral("InhibitorRemoved"), "GNOME's session manager"})
    {
    }

private:
    std::string Why() override { return "inhibited through GNOME's session manager" + Who(); }
    // " by APP (REASON)" of the first inhibitor of idleness that tells.
    std::string Who()
    {
        const QDBusMessage list =
            AskSessionService(SessionService, SessionPath, SessionService, QStringLiteral("GetInhibitors"));
        if (!Answered(list))
            return {};
        const QString inhibitor = SessionService + QStringLiteral(".Inhibitor");
        for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(list.arguments().first())) {
            const QDBusMessage flags =
                AskSessionService(SessionService, path.path(), inhibitor, QStringLiteral("GetFlags"));
            if (!Answered(flags) || !(flags.arguments().first().toUInt() & InhibitIdle))
                continue;
            const QDBusMessage app =
                AskSessionService(SessionService, path.path(), inhibitor, QStringLiteral("GetAppId"));
            const QDBusMessage reason =
                AskSessionService(SessionService, path.path(), inhibitor, QStringLiteral("GetReason"));
            std::string who;
            if (Answered(app) && !app.arguments().first().toString().isEmpty())
                who += " by " + app.arguments().first().toString().toStdString();
            if (Answered(reason) && !reason.arguments().first().toString().isEmpty())
                who += " (" + reason.arguments().first().toString().toStdString() + ")";
            return who;
        }
        return {};
    }
};

class TGnomeLock : public TBusHold {
public:
    TGnomeLock()
        : TBusHold({LockService, LockPath, LockService, QStringLiteral("GetActive"), {},
                    QStringLiteral("ActiveChanged"), "GNOME's screen saver"})
    {
    }

private:
    std::string Why() override { return "the screen is locked"; }
};

} // namespace

std::unique_ptr<TIdleSource> OpenGnomeIdle(std::string& Why)
{
    if (!ServiceOnBus(MonitorService, "GNOME's idle monitor", Why))
        return nullptr;
    return std::make_unique<TGnomeIdle>();
}

// Where the session bus is absent, the watch hears of it from the holds
// that every session has; GNOME's holds say nothing of it.
std::unique_ptr<TIdleHold> OpenGnomeInhibit(std::string&)
{
    std::string why;
    return ServiceOnBus(SessionService, "GNOME's session manager", why) ? std::make_unique<TGnomeInhibit>() : nullptr;
}

std::unique_ptr<TIdleHold> OpenGnomeLock(std::string&)
{
    std::string why;
    return ServiceOnBus(LockService, "GNOME's screen saver", why) ? std::make_unique<TGnomeLock>() : nullptr;
}

#include "GnomeIdle.moc"
