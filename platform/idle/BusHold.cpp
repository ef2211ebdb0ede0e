/*
 * Puts blocking yes-or-no questions to session bus services and turns their signals into release
 * and loss reports. Holding() asks and keeps the answer in FHeld; a change signal, or the service
 * leaving the bus, runs Changed(), which asks again only after a yes. A failed question counts as
 * not holding, and Trouble() passes the reason on.
 */
#include "BusHold.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>

QDBusMessage AskSessionService(const QString& Service, const QString& Path, const QString& Interface,
                               const QString& Method, const QVariantList& Args)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, Method);
    call.setArguments(Args);
    // An absent service thus gives an error reply, which Holding() reads as holding nothing.
    call.setAutoStartService(false);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, BusCheckTimeoutMs);
}

bool Answered(const QDBusMessage& Reply)
{
    return Reply.type() == QDBusMessage::ReplyMessage && !Reply.arguments().isEmpty();
}

bool ServiceOnBus(const QString& Service, const char* What, std::string& Why)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        Why = "no session bus";
        return false;
    }
    // interface() is null without a connection, so the check above must come first.
    if (!bus.interface()->isServiceRegistered(Service)) {
        Why = std::string(What) + " is not on the session bus";
        return false;
    }
    return true;
}

// FQuestion is declared before FWatcher, so it is filled by the time the watcher reads its
// Service.
TBusHold::TBusHold(TBusQuestion Question)
    : FQuestion(std::move(Question)),
      FWatcher(FQuestion.Service, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForUnregistration)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Any arguments: the signal only says that it is time to ask again.
    bus.connect(FQuestion.Service, FQuestion.Path, FQuestion.Interface, FQuestion.Signal, this, SLOT(Changed()));
    // What a service kept for its callers goes with it.
    connect(&FWatcher, &QDBusServiceWatcher::serviceUnregistered, this, &TBusHold::Changed);
    // The bus library's own word that the connection to the bus is gone.
    bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"), QStringLiteral("org.freedesktop.DBus.Local"),
                QStringLiteral("Disconnected"), this, SLOT(BusDisconnected()));
}

std::string TBusHold::Holding()
{
    const QDBusMessage reply =
        AskSessionService(FQuestion.Service, FQuestion.Path, FQuestion.Interface, FQuestion.Method, FQuestion.Args);
    // Cleared before the reply is judged, so each early return below leaves the hold as not held.
    FHeld = false;
    const std::string asked = std::string(FQuestion.Name) + "'s " + FQuestion.Method.toStdString();
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QString error = reply.errorName();
        // Not on the bus (now): it holds nothing.
        if (error == QDBusError::errorString(QDBusError::ServiceUnknown) ||
            error == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"))
            FTrouble.clear();
        else if (error == QDBusError::errorString(QDBusError::NoReply) ||
                 error == QDBusError::errorString(QDBusError::Timeout))
            Trouble(asked + " gave no answer in time: the saver does not wait for it");
        else
            Trouble(asked + " failed (" + error.toStdString() + "): the saver does not wait for it");
        return {};
    }
    if (!Answered(reply) || reply.arguments().first().typeId() != QMetaType::Bool) {
        Trouble(asked + " answered neither yes nor no: the saver does not wait for it");
        return {};
    }
    FTrouble.clear();
    FHeld = reply.arguments().first().toBool();
    // An empty text means not held, so Why() must return some text, or Changed() would take a yes
    // for a release.
    return FHeld ? Why() : std::string();
}

void TBusHold::Changed()
{
    // FHeld is tested first because Holding() overwrites it. A question that fails here also
    // returns an empty text and so releases the hold.
    if (FHeld && Holding().empty() && OnReleased)
        OnReleased();
}

void TBusHold::BusDisconnected()
{
    // FLost is never reset, so OnLost is called at most once.
    if (FLost)
        return;
    FLost = true;
    if (OnLost)
        OnLost("lost the connection to the session bus");
}

void TBusHold::Trouble(const std::string& Line)
{
    // Holding() clears FTrouble after a proper answer or when the service is absent, so the same
    // failure is told again if it returns later.
    if (Line == FTrouble)
        return;
    FTrouble = Line;
    if (OnSay)
        OnSay(Line);
}
