#include "Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QScreen>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "ControlPeer.h"
#include "ExtCtrls.h"
#include "Cursor.h"
#include "KeyMap.h"
#include "PointerGrab.h"
#include "QtBridge.h"
#include "Signals.h"

TApplication* Application = nullptr;
static TScreen TheScreen;
TScreen* Screen = &TheScreen;

// A form whose window was put inside another window (a host's) rather than
// on the screen.
static bool Embedded(const QWidget* w)
{
    return w->windowHandle() && w->windowHandle()->parent();
}

// ---------------------------------------------------------------- form peer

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

    void takeGrabs()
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
                grabRetry = new TTimer(form());
                grabRetry->SetInterval(50);
                grabRetry->OnTimer = [this](TObject*) { takeGrabs(); };
            }
            grabRetry->SetEnabled(true);
        }
    }

    // Every form hears that the screens changed, once the change is whole.
    // A form may make and free forms as it answers: those it frees are not
    // asked, those it makes are placed for the new screens already.
    static void tellScreensChanged()
    {
        std::vector<QPointer<FormWidget>> forms;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = dynamic_cast<FormWidget*>(w))
                forms.emplace_back(f);
        for (const QPointer<FormWidget>& f : forms)
            if (f && f->control)
                CallGuarded([&f] { f->form()->ScreenChanged(); });
    }

    // A Wayland compositor may show a window late, never, or not full screen;
    // a saver it will not show full screen fails, once, rather than wait.
    void checkFullScreenSoon()
    {
        if (!fullScreenCheck) {
            fullScreenCheck = new TTimer(form());
            fullScreenCheck->SetInterval(5000);
            fullScreenCheck->OnTimer = [this](TObject*) {
                fullScreenCheck->SetEnabled(false);
                if (!control->Visible() || !Application)
                    return;
                QWindow* window = windowHandle();
                if (window && window->isExposed() && (window->windowStates() & Qt::WindowFullScreen))
                    return;
                Application->Fail("the compositor did not show the saver full screen");
                form()->Close();
            };
        }
        // Counted from this showing.
        fullScreenCheck->SetEnabled(false);
        fullScreenCheck->SetEnabled(true);
    }

    void releaseGrab()
    {
        if (grabRetry)
            grabRetry->SetEnabled(false);
        if (fullScreenCheck)
            fullScreenCheck->SetEnabled(false);
        if (QWindow* window = windowHandle()) {
            if (keyboardHeld)
                window->setKeyboardGrabEnabled(false);
            if (pointerHeld && QGuiApplication::platformName() == QLatin1String("xcb"))
                UngrabPointer();
        }
        keyboardHeld = pointerHeld = grabbed = false;
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        if (grabWhenShown && !grabbed)
            takeGrabs();
        if (control)
            TControlPeer::paint(control, this, e);
    }
    void closeEvent(QCloseEvent* e) override
    {
        // The window system's close (the system menu, the close key) is the
        // form's own close, which hides or ends the program.
        e->ignore();
        if (control && e->spontaneous())
            CallGuarded([this] { form()->Close(); });
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        if (control)
            TControlPeer::moved(control, geometry());
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // Enter and Esc that the focused control left alone press the form's
        // default and cancel buttons, on the key's own press only: a held key
        // repeats into whatever window has the focus next (the dialog again
        // once the test run that its press started has ended), and must
        // never press a button it did not go down on.
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        if (control && (enter || e->key() == Qt::Key_Escape))
            if (TControl* button = DialogButton(form(), !enter)) {
                if (!e->isAutoRepeat())
                    TControlPeer::click(button);
                return;
            }
        QWidget::keyPressEvent(e);
    }

    void moveEvent(QMoveEvent* e) override
    {
        QWidget::moveEvent(e);
        if (control)
            TControlPeer::moved(control, geometry());
    }

private:
    static TControl* DialogButton(const TWinControl* w, bool cancel)
    {
        for (int i = 0; i < w->ControlCount(); ++i) {
            TControl* c = w->Controls(i);
            if (!c->Showing() || !c->Enabled())
                continue;
            if (c->Peer()->isDialogButton(cancel))
                return c;
            if (auto* wc = dynamic_cast<const TWinControl*>(c))
                if (TControl* found = DialogButton(wc, cancel))
                    return found;
        }
        return nullptr;
    }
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

// ---------------------------------------------------------------- TForm

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner, std::make_unique<TFormPeer>())
{
    SetParentColor(false);
    SetParentFont(false);
    SetColor(clBtnFace);
    SetVisible(false);
    BeginLoad();
}

TForm::~TForm()
{
    FInHide = true;   // no handler runs once the form's own class is gone
    WidgetOf(this)->hide();
}

void TForm::AfterConstruction()
{
    EndLoad();
    if (OnCreate)
        OnCreate(this);
    const bool hiddenMain = Application && Application->MainForm() == this && !Application->ShowMainForm();
    if (FDesignedVisible && !hiddenMain)
        Show();
}

void TForm::BeforeDestruction()
{
    if (Visible())
        SetVisible(false);
}

void TForm::SetBorderStyle(TBorderStyle Value)
{
    FBorderStyle = Value;
    ApplyWindowFlags();
}

void TForm::SetBorderIcons(TBorderIcons Value)
{
    FBorderIcons = Value;
    ApplyWindowFlags();
}

void TForm::SetFormStyle(TFormStyle Value)
{
    FFormStyle = Value;
    ApplyWindowFlags();
}

void TForm::SetWindowState(TWindowState Value) { FWindowState = Value; }

void TForm::ApplyWindowFlags()
{
    QWidget* w = WidgetOf(this);
    Qt::WindowFlags f;
    switch (FBorderStyle) {
    case bsNone:
        f = Qt::Window | Qt::FramelessWindowHint;
        break;
    case bsDialog:
        f = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        break;
    default:
        f = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (FBorderIcons & biMinimize)
            f |= Qt::WindowMinimizeButtonHint;
        if (FBorderIcons & biMaximize)
            f |= Qt::WindowMaximizeButtonHint;
        break;
    }
    if (FBorderStyle != bsNone && (FBorderIcons & biSystemMenu))
        f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (FFormStyle == fsStayOnTop)
        f |= Qt::WindowStaysOnTopHint;
    const bool shown = w->isVisible();
    w->setWindowFlags(f);
    if (shown)
        w->show();
}

void TForm::BoundsChanged()
{
    QWidget* w = WidgetOf(this);
    if (FBorderStyle == bsDialog || FBorderStyle == bsSingle || FBorderStyle == bsNone)
        w->setFixedSize(std::max(0, Width()), std::max(0, Height()));
    else
        w->resize(std::max(0, Width()), std::max(0, Height()));
    if (FPosition == poDesigned)
        w->move(Left(), Top());
}

void TForm::PlaceWindow()
{
    QWidget* w = WidgetOf(this);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (FWindowState == wsMaximized && FBorderStyle == bsNone && Embedded(w)) {
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        w->setGeometry(0, 0, Screen->Width(), Screen->Height());
        return;
    }
    if (FWindowState == wsMaximized && FBorderStyle == bsNone && (screen || FHasMonitorRect)) {
        // Without a window manager showFullScreen alone keeps the old size.
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        if (FHasMonitorRect)
            w->setGeometry(FMonitorRect.Left, FMonitorRect.Top, FMonitorRect.Width(), FMonitorRect.Height());
        else
            w->setGeometry(screen->geometry());
        return;
    }
    if (FPosition == poScreenCenter && screen) {
        const QRect s = screen->geometry();
        w->move(s.x() + (s.width() - Width()) / 2, s.y() + (s.height() - Height()) / 2);
    }
}

void TForm::ScreenChanged()
{
    // A form that covers a screen, or fills a host's window, covers it still.
    if (Visible() && FWindowState == wsMaximized && FBorderStyle == bsNone)
        PlaceWindow();
}

void TForm::Show()
{
    SetVisible(true);
    QWidget* w = WidgetOf(this);
    // A form inside a host's window keeps the place the host gave it, and
    // the host keeps the focus: the form only draws.
    if (Embedded(w))
        return;
    w->raise();
    w->activateWindow();
}

void TForm::SetVisible(bool Value)
{
    if (Value == Visible())
        return;
    QWidget* w = WidgetOf(this);
    if (Value) {
        TControl::SetVisible(true);
        DoShow();
        if (!Visible())
            return;   // OnShow hid it again
        PlaceWindow();
        const bool covers = FWindowState == wsMaximized && FBorderStyle == bsNone && !Embedded(w);
        static_cast<FormWidget*>(w)->grabWhenShown = FGrabsKeyboard && covers;
        if (covers && OnWayland())
            static_cast<FormWidget*>(w)->checkFullScreenSoon();
        if (covers)
            w->showFullScreen();
        else if (Embedded(w))
            w->show();
        else if (FWindowState == wsMaximized)
            w->showMaximized();
        else
            w->show();
        if (FActiveControl && FActiveControl->CanFocus())
            FActiveControl->SetFocus();
        FShownOnce = true;
    } else {
        if (FInHide)
            return;
        FInHide = true;
        TControl::SetVisible(false);
        struct Reset { bool& f; ~Reset() { f = false; } } reset{FInHide};
        static_cast<FormWidget*>(w)->releaseGrab();
        w->hide();
        DoHide();
    }
}

void TForm::Paint()
{
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
}

void TForm::DoShow()
{
    if (OnShow)
        OnShow(this);
}

void TForm::DoHide()
{
    if (OnHide)
        OnHide(this);
}

void TForm::Close()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    if (!canClose)
        return;
    TCloseAction action = caHide;
    if (OnClose)
        OnClose(this, action);
    if (action == caNone)
        return;
    if (Application && Application->MainForm() == this)
        Application->Terminate();
    else
        Hide();
}

void TForm::TextChanged()
{
    WidgetOf(this)->setWindowTitle(ToQ(Caption()));
}

static void ScaleControl(TControl* c, int M, int D)
{
    const int x = MulDiv(c->Left(), M, D);
    const int y = MulDiv(c->Top(), M, D);
    const int w = MulDiv(c->Left() + c->Width(), M, D) - x;
    const int h = MulDiv(c->Top() + c->Height(), M, D) - y;
    if (!c->ParentFont())
        c->Font()->SetSize(MulDiv(c->Font()->Size(), M, D));
    c->SetBounds(x, y, w, h);
    if (auto* wc = dynamic_cast<TWinControl*>(c))
        for (int i = 0; i < wc->ControlCount(); ++i)
            ScaleControl(wc->Controls(i), M, D);
}

void TForm::ScaleBy(int M, int D)
{
    if (M == D || D == 0)
        return;
    for (int i = 0; i < ControlCount(); ++i)
        ScaleControl(Controls(i), M, D);
}

// ---------------------------------------------------------------- application

class TApplicationImpl : public QObject {
public:
    std::unique_ptr<QApplication> app;
    TApplication* owner = nullptr;

    static constexpr QEvent::Type QuitEvent = static_cast<QEvent::Type>(QEvent::User + 18);

    // A screen that comes, goes or changes its size or place is told to the
    // forms from the loop: one change of the desktop arrives as several
    // signals, and the toolkit is still busy with its screens while it sends
    // them.
    void watchScreens()
    {
        for (QScreen* s : QGuiApplication::screens())
            watchScreen(s);
        connect(app.get(), &QGuiApplication::screenAdded, this, [this](QScreen* s) {
            watchScreen(s);
            screensChanged();
        });
        connect(app.get(), &QGuiApplication::screenRemoved, this, [this] { screensChanged(); });
        connect(app.get(), &QGuiApplication::primaryScreenChanged, this, [this] { screensChanged(); });
    }
    void watchScreen(QScreen* s)
    {
        connect(s, &QScreen::geometryChanged, this, [this] { screensChanged(); });
    }
    void screensChanged()
    {
        if (screensChangePending)
            return;
        screensChangePending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                screensChangePending = false;
                FormWidget::tellScreensChanged();
            },
            Qt::QueuedConnection);
    }
    bool screensChangePending = false;

    bool event(QEvent* e) override
    {
        if (e->type() == QuitEvent) {
            QCoreApplication::exit(0);
            return true;
        }
        return QObject::event(e);
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (!owner->OnMessage)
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
        const TMessageEvent hook = owner->OnMessage;
        CallGuarded([&] { hook(msg, handled); });
        return handled;
    }

    // Whether the window is that of a form over a whole screen. The old
    // desktop's screen had its origin where such a form's client area
    // starts, so its mouse messages are in the desktop's coordinates, as the
    // pointer's place is: also where the screen does not start at the
    // desktop's origin, or moved there after the form was shown.
    static bool CoversScreen(QWindow* window)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == window) {
                auto* fw = dynamic_cast<FormWidget*>(w);
                return fw && fw->control && fw->form()->WindowState() == wsMaximized
                    && fw->form()->BorderStyle() == bsNone && !Embedded(fw);
            }
        return false;
    }

    static bool TranslateMessage(QWindow* window, QEvent* e, TMsg& msg)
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
};

namespace {
// While the toolkit starts, its complaints are held back; a fatal one (no
// display) becomes one line on standard error and a failing exit.
void StartupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        std::string where = display && *display ? std::string("DISPLAY=") + display
                          : wayland && *wayland ? std::string("WAYLAND_DISPLAY=") + wayland
                                                : std::string("no DISPLAY or WAYLAND_DISPLAY set");
        std::fprintf(stderr, "%s: cannot open the display (%s)\n",
                     QCoreApplication::applicationName().isEmpty() ? "QZW" : qPrintable(QCoreApplication::applicationName()),
                     where.c_str());
        (void)message;
        std::fflush(stderr);
        _exit(1);
    }
}

std::string ProgramName;
QtMessageHandler ToolkitHandler = nullptr;

// The toolkit ends the program on its own when the connection to a Wayland
// compositor breaks, after a complaint that its reader thread and the main
// thread may both make. One line, from whichever comes first, says it.
void RunMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The toolkit would end the program itself when the X server goes away,
    // after its own complaint: the program's own line says it, and the
    // program ends at once, as it would have.
    if (message.startsWith(QLatin1String("The X11 connection broke"))) {
        if (Application)
            Application->Fail("lost the connection to the X server");
        _exit(1);
    }
    if (message.startsWith(QLatin1String("The Wayland connection"))) {
        static std::atomic_flag said = ATOMIC_FLAG_INIT;
        if (!said.test_and_set()) {
            if (Application)
                Application->Fail("lost the connection to the compositor");
            _exit(1);
        }
        for (;;)
            pause();   // the first one ends the program
    }
    if (ToolkitHandler)
        ToolkitHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}
}  // namespace

namespace {
// The toolkit, once the application object has left it running for the
// process's end; still reachable, so no leak.
QApplication* toolkitLeftRunning = nullptr;
}  // namespace

TApplication::TApplication(int& argc, char** argv) : TComponent(nullptr), FImpl(std::make_unique<TApplicationImpl>())
{
    FImpl->owner = this;
    QtMessageHandler previous = qInstallMessageHandler(StartupMessageHandler);
    // The toolkit's own event loop rather than one on top of GLib's: nothing
    // here uses GLib's, and every wake-up costs less without it.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    FImpl->app = std::make_unique<QApplication>(argc, argv);
    ProgramName = QCoreApplication::applicationName().isEmpty() ? "QZW" : QCoreApplication::applicationName().toStdString();
    // The toolkit draws in 15 bits a pixel and more; on fewer it draws
    // nothing and complains at every paint.
    if (QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->depth() < 15) {
        std::fprintf(stderr, "%s: cannot draw on a display of %d bits a pixel: 15 or more are needed\n",
                     ProgramName.c_str(), screen->depth());
        std::fflush(stderr);
        _exit(1);
    }
    qInstallMessageHandler(RunMessageHandler);
    ToolkitHandler = previous;
    FImpl->app->installEventFilter(FImpl.get());
    FImpl->watchScreens();
    // Forms close through the application, never by the toolkit on its own.
    FImpl->app->setQuitOnLastWindowClosed(false);
    EnsureFontSubstitutions();
    SetGuardedErrorHandler([this](std::exception_ptr Error) { HandleException(Error); });
    Application = this;
}

TApplication::~TApplication()
{
    // Forms go newest first; a visible one is hidden (its OnHide runs) before.
    for (auto it = FForms.rbegin(); it != FForms.rend(); ++it)
        CallGuarded([f = *it] { f->BeforeDestruction(); });
    DestroyComponents();
    ResetPointer();
    ReleaseKeptGraphics();
    FImpl->app->removeEventFilter(FImpl.get());
    qInstallMessageHandler(ToolkitHandler);
    SetGuardedErrorHandler(nullptr);
    Application = nullptr;
    // The toolkit's teardown of a Wayland connection joins its reader
    // thread, and that thread can wait for ever on a read that no other
    // thread finishes: the saver's last frame stayed on the screen with the
    // program hung. All that is ours is released by now, so the connection
    // is left open for the end of the process to close (EndProgram).
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        toolkitLeftRunning = FImpl->app.release();
    }
}

int EndProgram(int Code)
{
    RaiseStopSignalAgain();
    if (toolkitLeftRunning) {
        std::fflush(nullptr);
        _exit(Code);
    }
    return Code;
}

void TApplication::RegisterForm(TForm* Form)
{
    if (!FMainForm)
        FMainForm = Form;
    FForms.push_back(Form);
    Form->AfterConstruction();
}

void TApplication::FreeForm(TForm* Form)
{
    auto it = std::find(FForms.begin(), FForms.end(), Form);
    if (it == FForms.end())
        return;
    FForms.erase(it);
    if (FMainForm == Form)
        FMainForm = nullptr;
    CallGuarded([Form] { Form->BeforeDestruction(); });
    delete Form;
}

void TApplication::Run()
{
    if (FMainForm && FShowMainForm && !FTerminated)
        CallGuarded([this] { FMainForm->Show(); });
    while (!FTerminated) {
        QApplication::exec();
        // exec also returns when the toolkit asks to quit (a session ending).
        FTerminated = true;
    }
}

void TApplication::Terminate()
{
    QCoreApplication::postEvent(FImpl.get(), new QEvent(TApplicationImpl::QuitEvent));
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TApplication::Fail(const std::string& Message)
{
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string where = OnWayland() ? std::string(" (WAYLAND_DISPLAY=") + (wayland && *wayland ? wayland : "wayland-0") + ")" : "";
    std::fprintf(stderr, "%s: %s%s\n", ProgramName.c_str(), Message.c_str(), where.c_str());
    std::fflush(stderr);
    FExitCode = 1;
}

void TApplication::SetTitle(const std::string& Value)
{
    FTitle = Value;
}

void TApplication::HandleException(std::exception_ptr Error)
{
    std::string message;
    try {
        std::rethrow_exception(Error);
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "Unknown error";
    }
    ShowException(message);
}

void TApplication::ShowException(const std::string& Message)
{
    if (OnException) {
        OnException(this, Message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, ToQ(FTitle.empty() ? std::string("Error") : FTitle), ToQ(Message), QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
}

// ---------------------------------------------------------------- screen

void TScreen::SetLayoutSize(int AWidth, int AHeight)
{
    if (AWidth == FLayoutWidth && AHeight == FLayoutHeight)
        return;
    FLayoutWidth = AWidth;
    FLayoutHeight = AHeight;
    FormWidget::tellScreensChanged();
}

int TScreen::Width() const
{
    if (HasLayoutSize())
        return FLayoutWidth;
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 640;
}

int TScreen::Height() const
{
    if (HasLayoutSize())
        return FLayoutHeight;
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 480;
}

TRect TScreen::PrimaryRect() const
{
    if (HasLayoutSize())
        return Bounds(0, 0, FLayoutWidth, FLayoutHeight);
    QScreen* s = QGuiApplication::primaryScreen();
    const QRect g = s ? s->geometry() : QRect(0, 0, 640, 480);
    return Bounds(g.x(), g.y(), g.width(), g.height());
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
        const QRect g = s->geometry();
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
