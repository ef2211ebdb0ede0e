#pragma once
// What the holds on the session bus share: a question to one service, asked
// just before the saver starts with a short timeout, and the service's
// signal that what it holds has changed.

#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <string>

#include "IdleWatch.h"

// The longest a check just before the saver starts may hold the loop.
constexpr int BusCheckTimeoutMs = 500;

// One call to one of the session's services that never starts the service
// and waits at most BusCheckTimeoutMs; an error reply when it did not answer.
QDBusMessage AskSessionService(const QString& Service, const QString& Path, const QString& Interface,
                               const QString& Method, const QVariantList& Args = {});

// Whether Reply is a reply with at least one argument.
bool Answered(const QDBusMessage& Reply);

// Whether the session bus is there and Service has an owner on it; Why says
// what is missing when not.
bool ServiceOnBus(const QString& Service, const char* What, std::string& Why);

// Where a hold asks whether it holds: Method answers yes or no, and Signal
// comes whenever that may have changed.
struct TBusQuestion {
    QString Service, Path, Interface, Method;
    QVariantList Args;
    QString Signal;
    // For lines: "Plasma's power manager".
    const char* Name;
};

// A hold that holds while the service answers yes. Its release is found out
// in one way for every such service: when the service signals a change, or
// leaves the bus, a hold it reported is asked again, and released once the
// answer is no.
class TBusHold : public QObject, public TIdleHold {
    Q_OBJECT
public:
    explicit TBusHold(TBusQuestion Question);
    std::string Holding() override;

protected:
    // The line while it holds: "the screen is locked".
    virtual std::string Why() = 0;
    const TBusQuestion& Question() const { return FQuestion; }

private slots:
    void Changed();
    void BusDisconnected();

private:
    // Says Line once, until the service answers well again.
    void Trouble(const std::string& Line);

    TBusQuestion FQuestion;
    QDBusServiceWatcher FWatcher;
    bool FHeld = false, FLost = false;
    std::string FTrouble;
};
