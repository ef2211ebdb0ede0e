#include <QCursor>
#include <QGuiApplication>

#include "Cursor.h"
#include "QtBridge.h"
#include "WinApi.h"

namespace {
int displayCount = 0;
bool hiddenByScreen = false;
bool overridePushed = false;

// One blank override cursor while either the count is below 0 or the
// screen's cursor says none; it wins over every widget's own cursor.
void Apply()
{
    const bool hide = displayCount < 0 || hiddenByScreen;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (hide && !overridePushed) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
        overridePushed = true;
    } else if (!hide && overridePushed) {
        QGuiApplication::restoreOverrideCursor();
        overridePushed = false;
    }
}
}  // namespace

int ShowCursor(bool Show)
{
    displayCount += Show ? 1 : -1;
    Apply();
    return displayCount;
}

void SetPointerHiddenByScreen(bool Hidden)
{
    hiddenByScreen = Hidden;
    Apply();
}

void ResetPointer()
{
    if (overridePushed && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
    overridePushed = false;
}

bool OnWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool PointerPlaceKnown()
{
    // A Wayland compositor tells a program where the pointer is only while it
    // is over one of the program's windows; the toolkit's answer is stale.
    return !OnWayland();
}

bool GetCursorPos(TPoint& Point)
{
    if (!PointerPlaceKnown())
        return false;
    const QPoint p = QCursor::pos();
    Point = TPoint{p.x(), p.y()};
    return true;
}
