// org.freedesktop.ScreenSaver on the session bus, for the programs that
// inhibit the screen saver through it (browsers, video players, calls):
// served only while no one else owns the name, at both paths that programs
// call it on.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>

#include "IdleWatch.h"
#include "Inhibitors.h"

namespace {
const char* const ServiceName = "org.freedesktop.ScreenSaver";
const char* const Paths[] = {"/org/freedesktop/ScreenSaver", "/ScreenSaver"};

class TScreenSaverService;

class TScreenSaverObject : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    explicit TScreenSaverObject(TScreenSaverService* Service) : FService(Service) {}

public slots:
    Q_SCRIPTABLE uint Inhibit(const QString& ApplicationName, const QString& ReasonForInhibit);
    Q_SCRIPTABLE void UnInhibit(uint Cookie);
    // The bus's own word that the connection is gone; not offered on the bus.
    void BusDisconnected();

private:
    TScreenSaverService* FService;
};

class TScreenSaverService : public TIdleHold {
public:
    explicit TScreenSaverService(QDBusConnection Bus) : FBus(Bus), FObject(this)
    {
        FWatcher.setConnection(FBus);
        FWatcher.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        QObject::connect(&FWatcher, &QDBusServiceWatcher::serviceUnregistered, &FObject,
                         [this](const QString& Name) { Gone(Name.toStdString()); });
        FBus.connect({}, "/org/freedesktop/DBus/Local", "org.freedesktop.DBus.Local", "Disconnected", &FObject,
                     SLOT(BusDisconnected()));
    }

    bool Serve(std::string& Why)
    {
        for (const char* path : Paths)
            if (!FBus.registerObject(path, &FObject, QDBusConnection::ExportScriptableSlots)) {
                Why = std::string("org.freedesktop.ScreenSaver is not offered: cannot serve ") + path;
                return false;
            }
        const auto reply = FBus.interface()->registerService(ServiceName, QDBusConnectionInterface::DontQueueService,
                                                             QDBusConnectionInterface::DontAllowReplacement);
        // Someone else serves it: that desktop keeps its own inhibitions.
        return reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
    }

    ~TScreenSaverService() override
    {
        for (const char* path : Paths)
            FBus.unregisterObject(path);
        FBus.unregisterService(ServiceName);
    }

    std::string Holding() override { return FInhibitors.Holding(); }

    // Zero and an error for the caller when it holds too many.
    std::uint32_t Add(const std::string& Owner, const std::string& Application, const std::string& Reason)
    {
        const bool watched = FInhibitors.Owns(Owner);
        const std::uint32_t cookie = FInhibitors.Add(Owner, Application, Reason);
        if (cookie && !watched) {
            FWatcher.addWatchedService(QString::fromStdString(Owner));
            // A caller that left before the watch was in place is seen
            // here: the bus answers in order, after taking the watch.
            if (!FBus.interface()->isServiceRegistered(QString::fromStdString(Owner)).value())
                Gone(Owner);
        }
        return cookie;
    }

    void Remove(std::uint32_t Cookie, const std::string& Owner)
    {
        if (!FInhibitors.Remove(Cookie, Owner))
            return;
        if (!FInhibitors.Owns(Owner))
            FWatcher.removeWatchedService(QString::fromStdString(Owner));
        Released();
    }

    void Lost()
    {
        if (OnLost)
            OnLost("lost the connection to the session bus");
    }

private:
    void Gone(const std::string& Owner)
    {
        FWatcher.removeWatchedService(QString::fromStdString(Owner));
        if (FInhibitors.OwnerGone(Owner))
            Released();
    }

    void Released()
    {
        if (FInhibitors.Empty() && OnReleased)
            OnReleased();
    }

    QDBusConnection FBus;
    TScreenSaverObject FObject;
    QDBusServiceWatcher FWatcher;
    TInhibitors FInhibitors;
};

uint TScreenSaverObject::Inhibit(const QString& ApplicationName, const QString& ReasonForInhibit)
{
    const std::uint32_t cookie =
        FService->Add(message().service().toStdString(), ApplicationName.toStdString(), ReasonForInhibit.toStdString());
    if (!cookie)
        sendErrorReply(QDBusError::LimitsExceeded, "too many inhibitions held by this connection");
    return cookie;
}

void TScreenSaverObject::UnInhibit(uint Cookie) { FService->Remove(Cookie, message().service().toStdString()); }

void TScreenSaverObject::BusDisconnected() { FService->Lost(); }
}  // namespace

std::unique_ptr<TIdleHold> OpenScreenSaverService(std::string& Why)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        Why = "no session bus: org.freedesktop.ScreenSaver is not offered, and its inhibitions are not seen";
        return nullptr;
    }
    auto service = std::make_unique<TScreenSaverService>(bus);
    if (!service->Serve(Why))
        return nullptr;
    return service;
}

#include "ScreenSaverService.moc"
