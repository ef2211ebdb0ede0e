// A build without X11: no other program's window to draw in or follow, no
// pointer grab beyond the toolkit's own, and Qt's flush as the presenter.
// The program's own window (velmora -window) and the saver itself run as
// anywhere else.

#include "Frames.h"
#include "HostWatch.h"
#include "HostWindow.h"
#include "PointerGrab.h"
#include "ServerMonitors.h"

bool X11Connected() { return false; }
TWindowId RootWindowId() { return 0; }
bool WindowSizeOf(std::uint32_t, int&, int&) { return false; }
bool WatchHostWindow(std::uint32_t, std::function<void(int, int)>, std::function<void()>) { return false; }
bool WatchOwnWindow(std::uint32_t, std::function<void()>) { return false; }
void StopWatchingHostWindow() {}

// Taken as held: there is nothing here that could tell otherwise, and a
// grab tried again and again would only wake the program for nothing.
bool GrabPointerFor(std::uint32_t) { return true; }
void UngrabPointer() {}

TPresenter* NewX11Presenter() { return nullptr; }

// The toolkit's own screens are all there is to know.
void WatchServerMonitors(QObject*, std::function<void()>) {}
std::optional<QRect> ServerMonitorGeometry(const QString&) { return std::nullopt; }
