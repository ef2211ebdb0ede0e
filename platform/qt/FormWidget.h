#pragma once
// The window of a form: the toolkit's widget that stands for a form, with
// the input grabs of a form over a whole screen. It knows the form only as
// a control; what the window system asks of the form itself (its close)
// goes through a handler the form sets.

#include <QWidget>

#include <functional>

#include "ControlPeer.h"
#include "Controls.h"

class TTimer;

// A form whose window was put inside another window (a host's) rather than
// on the screen.
bool Embedded(const QWidget* w);

class FormWidget : public QWidget {
public:
    // Set while the control is still being built, so held as its base.
    TControl* control = nullptr;
    // The window system's close of the window (its system menu, the close
    // key): the form's own close.
    std::function<void()> closed;
    // Set by the form as it shows: a form over a whole screen, not inside a
    // host's window. Its mouse messages are in desktop coordinates.
    bool coversScreen = false;
    // A screen-covering form takes the keyboard and the pointer once it is on
    // the screen, so that no key goes to the window that had the focus
    // beneath it. Another program may hold either for a while: on X11 a grab
    // that failed is tried again at each beat until it holds.
    bool grabWhenShown = false;
    bool grabbed = false;
    bool keyboardHeld = false;
    bool pointerHeld = false;
    TTimer* grabRetry = nullptr;   // owned by the form, made when first needed

    void takeGrabs();
    void releaseGrab();
    // Takes the grabs once the window is on the screen (exposed), when the
    // form grabs at all.
    void grabOnceExposed();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void moveEvent(QMoveEvent* e) override;

private:
    static TControl* dialogButton(const TWinControl* w, bool cancel);
};

class TFormPeer : public TControlPeer {
public:
    TFormPeer() : TControlPeer(new FormWidget) {}
    void attach(TControl* c) override
    {
        TControlPeer::attach(c);
        static_cast<FormWidget*>(widget())->control = c;
    }
    bool isTopLevel() const override { return true; }
};
