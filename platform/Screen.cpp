/*
 * Reports the desktop's size and the rectangles of its other screens, taken from a layout size
 * when one is set and from the toolkit's screens otherwise. Width, Height and OtherScreens each
 * test HasLayoutSize first, so a layout size overrides the real screens in all three.
 * ScreenGeometry supplies the real figures, preferring the server's monitor data on an unscaled
 * screen.
 */
#include "Screen.h"

#include <QGuiApplication>
#include <QScreen>

#include "Cursor.h"
#include "QtBridge.h"
#include "ServerMonitors.h"

static TScreen TheScreen;
TScreen* Screen = &TheScreen;

QRect ScreenGeometry(const QScreen* S)
{
    // The server counts device pixels; on a scaled screen the toolkit's
    // figures are its own to make.
    if (S->devicePixelRatio() != 1.0)
        return S->geometry();
    return ServerMonitorGeometry(S->name()).value_or(S->geometry());
}

void TScreen::SetLayoutSize(int AWidth, int AHeight)
{
    if (AWidth == FLayoutWidth && AHeight == FLayoutHeight)
        return;
    // Both fields are stored before the handler runs, so a handler that reads Width and Height
    // gets the new pair.
    FLayoutWidth = AWidth;
    FLayoutHeight = AHeight;
    if (FOnLayoutChange)
        FOnLayoutChange();
}

int TScreen::Width() const
{
    if (HasLayoutSize())
        return FLayoutWidth;
    QScreen* s = QGuiApplication::primaryScreen();
    // With no primary screen, 640 here and 480 in Height stand in, which avoids a null
    // dereference.
    return s ? ScreenGeometry(s).width() : 640;
}

int TScreen::Height() const
{
    if (HasLayoutSize())
        return FLayoutHeight;
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? ScreenGeometry(s).height() : 480;
}

std::vector<TRect> TScreen::OtherScreens() const
{
    std::vector<TRect> out;
    if (HasLayoutSize())
        return out;
    QScreen* primary = QGuiApplication::primaryScreen();
    for (QScreen* s : QGuiApplication::screens()) {
        if (s == primary)
            continue;
        const QRect g = ScreenGeometry(s);
        out.push_back(Bounds(g.x(), g.y(), g.width(), g.height()));
    }
    return out;
}

void TScreen::SetCursor(TCursor Value)
{
    if (Value == FCursor)
        return;
    FCursor = Value;
    SetPointerHiddenByScreen(Value == crNone);
}

bool TScreen::KeepsFormsOnTop() const { return !OnWayland(); }
