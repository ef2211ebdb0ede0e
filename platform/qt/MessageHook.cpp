#include "MessageHook.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QWindow>

#include "Cursor.h"
#include "FormWidget.h"
#include "Guarded.h"
#include "KeyMap.h"

namespace {
// Whether the window is that of a form over a whole screen. The old
// desktop's screen had its origin where such a form's client area
// starts, so its mouse messages are in the desktop's coordinates, as the
// pointer's place is: also where the screen does not start at the
// desktop's origin, or moved there after the form was shown.
bool CoversScreen(QWindow* window)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window) {
            auto* fw = dynamic_cast<FormWidget*>(w);
            return fw && fw->coversScreen;
        }
    return false;
}

bool TranslateMessage(QWindow* window, QEvent* e, TMsg& msg)
{
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool sys = (k->modifiers() & Qt::AltModifier) || k->key() == Qt::Key_Alt || k->key() == Qt::Key_F10;
        if (e->type() == QEvent::KeyPress)
            msg.message = sys ? WM_SYSKEYDOWN : WM_KEYDOWN;
        else
            msg.message = sys ? WM_SYSKEYUP : WM_KEYUP;
        msg.wParam = VirtualKeyOf(k->key());
        msg.lParam = 1;
        break;
    }
    case QEvent::Enter:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* m = static_cast<QSinglePointEvent*>(e);
        const QPoint p = (CoversScreen(window) ? m->globalPosition() : m->position()).toPoint();
        msg.lParam = MakeLParam(p.x(), p.y());
        msg.wParam = 0;
        if (e->type() == QEvent::MouseMove || e->type() == QEvent::Enter) {
            msg.message = WM_MOUSEMOVE;
            break;
        }
        // The old desktop knew three buttons: the others (back, forward
        // and any further one) are no message at all.
        int base;
        switch (m->button()) {
        case Qt::LeftButton:
            base = WM_LBUTTONDOWN;
            break;
        case Qt::RightButton:
            base = WM_RBUTTONDOWN;
            break;
        case Qt::MiddleButton:
            base = WM_MBUTTONDOWN;
            break;
        default:
            return false;
        }
        const int offset = e->type() == QEvent::MouseButtonPress ? 0 : e->type() == QEvent::MouseButtonRelease ? 1 : 2;
        msg.message = static_cast<std::uint16_t>(base + offset);
        break;
    }
    default:
        return false;
    }
    const QPoint g = QCursor::pos();
    msg.ptX = static_cast<std::int16_t>(g.x());
    msg.ptY = static_cast<std::int16_t>(g.y());
    return true;
}
}  // namespace

bool PassToMessageHook(const TMessageEvent& OnMessage, QObject* watched, QEvent* e)
{
    if (!OnMessage)
        return false;
    if (e->type() == QEvent::ShortcutOverride) {
        // While the hook watches, every key reaches it; no shortcut takes one first.
        e->accept();
        return true;
    }
    if (!watched->isWindowType() || !e->spontaneous())
        return false;
    // Where the pointer's place is not known otherwise, its coming into a
    // window (also when the window appears under it) is a move to where
    // it came in: the first that the program learns of it.
    if (e->type() == QEvent::Enter && PointerPlaceKnown())
        return false;
    TMsg msg;
    if (!TranslateMessage(static_cast<QWindow*>(watched), e, msg))
        return false;
    bool handled = false;
    // The hook may remove itself while it runs; call a copy.
    const TMessageEvent hook = OnMessage;
    CallGuarded([&] { hook(msg, handled); });
    return handled;
}
