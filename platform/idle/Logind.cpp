// logind's word that the user's session is locked (LockedHint), which a
// screen locker sets: the saver does not start over a locked screen.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <cstdlib>

#include "IdleWatch.h"

namespace {
const char* const Logind = "org.freedesktop.login1";
// Long enough for a busy logind, short enough that the loop never waits long.
constexpr int CallTimeoutMs = 300;

class TLogindLock : public TIdleHold {
public:
    TLogindLock(QDBusConnection Bus, QString Path) : FBus(Bus), FPath(Path) {}

    std::string Holding() override { return Locked() ? "the screen is locked" : ""; }

    // Unset when logind does not answer.
    std::optional<bool> Query()
    {
        QDBusMessage get =
            QDBusMessage::createMethodCall(Logind, FPath, "org.freedesktop.DBus.Properties", "Get");
        get << QString("org.freedesktop.login1.Session") << QString("LockedHint");
        const QDBusMessage reply = FBus.call(get, QDBus::Block, CallTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        const QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
        if (value.typeId() != QMetaType::Bool)
            return std::nullopt;
        return value.toBool();
    }

private:
    bool Locked() { return Query().value_or(false); }

    QDBusConnection FBus;
    QString FPath;
};

// The session's object: the one of $XDG_SESSION_ID where that is set, else
// the one logind picks for the caller (its session, or the user's display
// session for a program started by the user's service manager).
QString SessionPath(QDBusConnection& Bus)
{
    const char* id = std::getenv("XDG_SESSION_ID");
    if (id && *id) {
        QDBusMessage call = QDBusMessage::createMethodCall(Logind, "/org/freedesktop/login1",
                                                           "org.freedesktop.login1.Manager", "GetSession");
        call << QString::fromLocal8Bit(id);
        const QDBusMessage reply = Bus.call(call, QDBus::Block, CallTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            return reply.arguments().first().value<QDBusObjectPath>().path();
    }
    return "/org/freedesktop/login1/session/auto";
}
}  // namespace

std::unique_ptr<TIdleHold> OpenLogindLock(std::string&)
{
    // No system bus, or no logind on it: the desktop's own lock is all there is.
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return nullptr;
    auto lock = std::make_unique<TLogindLock>(bus, SessionPath(bus));
    if (!lock->Query())
        return nullptr;
    return lock;
}
