#pragma once
// The monitors as the X server has them now. The toolkit reads the server's
// monitors again at every change of them, but one that keeps its name while
// it moves or takes another size within a single change (an output unplugged
// and plugged again before the program looked, a new mode with the desktop's
// size unchanged) keeps its old geometry in QScreen, and no signal tells of
// it.

#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

// Watches the server's monitors for as long as Owner lives, on the
// toolkit's X11 connection; Changed runs at every change the server
// reports. Nothing on other window systems, on a server without RandR, or
// with more than one X screen, where a monitor's name does not say whose it
// is.
void WatchServerMonitors(QObject* Owner, std::function<void()> Changed);
// The geometry the server gives the monitor of that name, once a change of
// the monitors has come (until then the toolkit's own is right); nothing
// when no watch runs or no such monitor is known (a server without
// monitors, RandR before 1.5, names none).
std::optional<QRect> ServerMonitorGeometry(const QString& Name);
