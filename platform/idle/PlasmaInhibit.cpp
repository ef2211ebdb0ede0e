// Plasma's power manager, which gathers the session's inhibitions: the
// screen locker, which owns org.freedesktop.ScreenSaver in a Plasma session,
// hands each Inhibit on to it as an inhibition of changes to the screen's
// state, its UnInhibit as a release, and releases a caller's all when the
// caller leaves the bus. The power manager counts an inhibition only once it
// has been held a few seconds, and tells of every change with its
// InhibitionsChanged signal.

#include <QDBusArgument>
#include <QDBusConnection>

#include "BusHold.h"

namespace {
const QString AgentService = QStringLiteral("org.kde.Solid.PowerManagement.PolicyAgent");
const QString AgentPath = QStringLiteral("/org/kde/Solid/PowerManagement/PolicyAgent");

// The power manager's policy bit for "do not change the screen's state"
// (dim it, blank it, lock it); the others are for suspending the machine and
// changing power profiles.
constexpr unsigned ChangeScreenSettings = 4;

class TPlasmaInhibit : public TBusHold {
public:
    TPlasmaInhibit()
        : TBusHold({AgentService, AgentPath, AgentService, QStringLiteral("HasInhibition"), {ChangeScreenSettings},
                    QStringLiteral("InhibitionsChanged"), "Plasma's power manager"})
    {
    }

private:
    std::string Why() override { return "inhibited through Plasma's power manager" + Who(); }

    // " by APP (REASON), APP (REASON)" of the inhibitions that the power
    // manager lists (of every kind: it does not say which is whose).
    std::string Who()
    {
        const QDBusMessage list =
            AskSessionService(AgentService, AgentPath, AgentService, QStringLiteral("ListInhibitions"));
        if (!Answered(list) || !list.arguments().first().canConvert<QDBusArgument>())
            return {};
        const QDBusArgument inhibitions = list.arguments().first().value<QDBusArgument>();
        if (inhibitions.currentSignature() != QStringLiteral("a(ss)"))
            return {};
        std::string who;
        inhibitions.beginArray();
        while (!inhibitions.atEnd()) {
            QString application, reason;
            inhibitions.beginStructure();
            inhibitions >> application >> reason;
            inhibitions.endStructure();
            if (application.isEmpty())
                continue;
            who += (who.empty() ? " by " : ", ") + application.toStdString();
            if (!reason.isEmpty())
                who += " (" + reason.toStdString() + ")";
        }
        inhibitions.endArray();
        return who;
    }
};
}  // namespace

// The power manager may come on the bus after the watch has started, as
// both start with the session: the hold is there whenever the bus is, and
// holds nothing while no one serves the name.
std::unique_ptr<TIdleHold> OpenPlasmaInhibit(std::string&)
{
    if (!QDBusConnection::sessionBus().isConnected())
        return nullptr;
    return std::make_unique<TPlasmaInhibit>();
}
