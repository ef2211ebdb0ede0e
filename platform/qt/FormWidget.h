#pragma once
// The window of a form: the toolkit's widget that stands for a TForm, with
// the input grabs of a form over a whole screen and the watch on whether a
// Wayland compositor shows it full screen.

#include <QWidget>

#include "ControlPeer.h"
#include "Forms.h"

class TTimer;

// A form whose window was put inside another window (a host's) rather than
// on the screen.
bool Embedded(const QWidget* w);

class FormWidget : public QWidget {
public:
    // Set while the control is still being built, so held as its base.
    TControl* control = nullptr;
    TForm* form() const { return static_cast<TForm*>(control); }
    // A screen-covering form takes the keyboard and the pointer once it is on
    // the screen, so that no key goes to the window that had the focus
    // beneath it. Another program may hold either for a while: on X11 a grab
    // that failed is tried again at each beat until it holds.
    bool grabWhenShown = false;
    bool grabbed = false;
    bool keyboardHeld = false;
    bool pointerHeld = false;
    TTimer* grabRetry = nullptr;         // owned by the form, made when first needed
    TTimer* fullScreenCheck = nullptr;   // likewise

    void takeGrabs();
    // Every form hears that the screens changed, once the change is whole.
    // A form may make and free forms as it answers: those it frees are not
    // asked, those it makes are placed for the new screens already.
    static void tellScreensChanged();
    // Tells the form's OnNotFullScreen, once, when the window is not full
    // screen five seconds after this showing.
    void checkFullScreenSoon();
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
