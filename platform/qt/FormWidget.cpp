#include "FormWidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QWindow>

#include "Buttons.h"
#include "ExtCtrls.h"
#include "PointerGrab.h"
#include "QtBridge.h"

bool Embedded(const QWidget* w)
{
    return w->windowHandle() && w->windowHandle()->parent();
}

void FormWidget::takeGrabs()
{
    grabbed = true;
    QWindow* window = windowHandle();
    if (!window)
        return;
    if (!keyboardHeld)
        keyboardHeld = window->setKeyboardGrabEnabled(true);
    // Only X11 lets a program take the pointer, and only X11 tells truly
    // whether the grab holds.
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    if (!pointerHeld)
        pointerHeld = !x11 || GrabPointerFor(static_cast<std::uint32_t>(window->winId()));
    const bool retry = !(keyboardHeld && pointerHeld) && x11;
    if (!retry) {
        if (grabRetry)
            grabRetry->SetEnabled(false);
    } else if (!grabRetry || !grabRetry->Enabled()) {
        if (!grabRetry) {
            grabRetry = new TTimer(control);
            grabRetry->SetInterval(50);
            grabRetry->OnTimer = [this](TObject*) { takeGrabs(); };
        }
        grabRetry->SetEnabled(true);
    }
}

void FormWidget::releaseGrab()
{
    if (grabRetry)
        grabRetry->SetEnabled(false);
    if (QWindow* window = windowHandle()) {
        if (keyboardHeld)
            window->setKeyboardGrabEnabled(false);
        if (pointerHeld && QGuiApplication::platformName() == QLatin1String("xcb"))
            UngrabPointer();
    }
    keyboardHeld = pointerHeld = grabbed = false;
}

void FormWidget::grabOnceExposed()
{
    if (!grabWhenShown || grabbed)
        return;
    QWindow* window = windowHandle();
    if (!window)
        return;
    // Installed again at every showing: the toolkit may have made the
    // window anew (its flags changed), and a second install is one.
    window->installEventFilter(this);
    if (window->isExposed())
        takeGrabs();
}

bool FormWidget::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Expose && watched == windowHandle() && grabWhenShown && !grabbed
        && windowHandle()->isExposed())
        takeGrabs();
    return QWidget::eventFilter(watched, e);
}

void FormWidget::paintEvent(QPaintEvent* e)
{
    if (control)
        TControlPeer::paint(control, this, e);
}

void FormWidget::closeEvent(QCloseEvent* e)
{
    // The window system's close (the system menu, the close key) is the
    // form's own close, which hides or ends the program.
    e->ignore();
    if (closed && e->spontaneous()) {
        const std::function<void()> close = closed;   // the form may go as it closes
        CallGuarded(close);
    }
}

void FormWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (control)
        TControlPeer::moved(control, geometry());
}

void FormWidget::keyPressEvent(QKeyEvent* e)
{
    // Enter and Esc that the focused control left alone press the form's
    // default and cancel buttons, on the key's own press only: a held key
    // repeats into whatever window has the focus next (the dialog again
    // once the test run that its press started has ended), and must
    // never press a button it did not go down on.
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (control && (enter || e->key() == Qt::Key_Escape))
        if (TControl* button = dialogButton(static_cast<const TWinControl*>(control), !enter)) {
            if (!e->isAutoRepeat())
                TControlPeer::click(button);
            return;
        }
    QWidget::keyPressEvent(e);
}

void FormWidget::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    if (control)
        TControlPeer::moved(control, geometry());
}

TControl* FormWidget::dialogButton(const TWinControl* w, bool cancel)
{
    for (int i = 0; i < w->ControlCount(); ++i) {
        TControl* c = w->Controls(i);
        if (!c->Showing() || !c->Enabled())
            continue;
        // The form's default button (Enter) or, with cancel, its cancel
        // button (Esc).
        if (auto* b = dynamic_cast<const TBitBtn*>(c); b && (cancel ? b->Cancel() : b->Default()))
            return c;
        if (auto* wc = dynamic_cast<const TWinControl*>(c))
            if (TControl* found = dialogButton(wc, cancel))
                return found;
    }
    return nullptr;
}
