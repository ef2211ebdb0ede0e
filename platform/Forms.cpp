/*
 * Drives the Qt window behind a form from creation to its end. The constructor opens a load, which
 * AfterConstruction closes before it runs OnCreate and perhaps shows the form. Showing and hiding
 * go through SetVisible, which runs the handlers, places the window and chooses how Qt shows it.
 * Border and style setters rebuild the window flags at once, while the window state waits for the
 * next placing. Close asks the handlers first, then hides the form or ends the program.
 */
#include "Forms.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>

#include "ExtCtrls.h"
#include "FormWidget.h"
#include "QtBridge.h"

// ---------------------------------------------------------------- TForm

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner, std::make_unique<TFormPeer>())
{
    SetParentColor(false);
    SetParentFont(false);
    SetColor(clBtnFace);
    SetVisible(false);
    static_cast<FormWidget*>(WidgetOf(this))->closed = [this] { Close(); };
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
    // If OnCreate has already shown the form, Show finds it visible and at most raises and
    // activates it, so OnShow does not run twice.
    if (FDesignedVisible && !FKeptHidden)
        Show();
}

// Has to run before the destructor, which sets FInHide and so turns SetVisible(false) into a
// return without OnHide.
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

// Only stored: a window already on the screen keeps its state until SetVisible or PlaceWindow next
// reads the value.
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
        // CustomizeWindowHint drops the toolkit's default title bar buttons, so the window asks
        // just for those added here.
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
    // setWindowFlags hides a visible widget, so one that was on the screen has to be shown again.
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
    // For other positions the window is left where it is, so that a change of size does not undo
    // the centring done by PlaceWindow.
    if (FPosition == poDesigned)
        w->move(Left(), Top());
}

void TForm::PlaceWindow()
{
    QWidget* w = WidgetOf(this);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (FWindowState == wsMaximized && FBorderStyle == bsNone && Embedded(w)) {
        // BoundsChanged may have fixed the size of a borderless form. Without lifting both limits,
        // setGeometry would be held to the old size.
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
            w->setGeometry(ScreenGeometry(screen));
        return;
    }
    if (FPosition == poScreenCenter && screen) {
        const QRect s = screen->geometry();
        // The screen's own origin is added because it need not be 0. A form 640 wide on a screen
        // 1920 wide starting at x = 100 goes to 100 + 1280 / 2 = 740.
        w->move(s.x() + (s.width() - Width()) / 2, s.y() + (s.height() - Height()) / 2);
    }
}

void TForm::TellScreensChanged()
{
    std::vector<QPointer<FormWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = dynamic_cast<FormWidget*>(w))
            windows.emplace_back(f);
    // A QPointer turns null when its widget is destroyed, so a window freed by an earlier form's
    // answer is passed over.
    for (const QPointer<FormWidget>& f : windows)
        if (f && f->control)
            CallGuarded([&f] { static_cast<TForm*>(f->control)->ScreenChanged(); });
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
        // Visible turns true before OnShow runs, so a handler that hides the form goes through the
        // full hiding branch, and the test below then stops the showing.
        TControl::SetVisible(true);
        DoShow();
        if (!Visible())
            return;   // OnShow hid it again
        PlaceWindow();
        auto* window = static_cast<FormWidget*>(w);
        const bool covers = FWindowState == wsMaximized && FBorderStyle == bsNone && !Embedded(w);
        window->coversScreen = covers;
        window->grabWhenShown = FGrabsKeyboard && covers;
        if (covers && OnWayland())
            CheckFullScreenSoon();
        if (covers)
            w->showFullScreen();
        else if (Embedded(w))
            w->show();
        else if (FWindowState == wsMaximized)
            w->showMaximized();
        else
            w->show();
        window->grabOnceExposed();
        if (FActiveControl && FActiveControl->CanFocus())
            FActiveControl->SetFocus();
        FShownOnce = true;
    } else {
        // Drops a hide asked for while another is still running, for instance when OnHide shows
        // the form and hides it again, and any hide once the destructor has begun.
        if (FInHide)
            return;
        FInHide = true;
        TControl::SetVisible(false);
        // Clears FInHide on leaving the block, even when OnHide throws; otherwise no later hide
        // would work.
        struct Reset { bool& f; ~Reset() { f = false; } } reset{FInHide};
        if (FFullScreenCheck)
            FFullScreenCheck->SetEnabled(false);
        static_cast<FormWidget*>(w)->releaseGrab();
        w->hide();
        DoHide();
    }
}

void TForm::CheckFullScreenSoon()
{
    if (!FFullScreenCheck) {
        FFullScreenCheck = new TTimer(this);
        FFullScreenCheck->SetInterval(5000);
        FFullScreenCheck->OnTimer = [this](TObject*) {
            // Switching itself off at the first tick makes the repeating timer report at most once
            // per showing.
            FFullScreenCheck->SetEnabled(false);
            if (!Visible() || !OnNotFullScreen)
                return;
            QWindow* window = WidgetOf(this)->windowHandle();
            if (window && window->isExposed() && (window->windowStates() & Qt::WindowFullScreen))
                return;
            // Runs a copy, so that a handler which assigns OnNotFullScreen does not destroy the
            // function being executed.
            const TNotifyEvent handler = OnNotFullScreen;
            handler(this);
        };
    }
    // Counted from this showing.
    FFullScreenCheck->SetEnabled(false);
    FFullScreenCheck->SetEnabled(true);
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

// OnCloseQuery can refuse before OnClose is asked for an action. Any action other than caNone
// leads to the same end: FEndProgram where it is set, otherwise hiding.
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
    if (FEndProgram)
        FEndProgram();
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
    // Scales the edges and takes the width between them, so that neighbours that touched still
    // touch. With Left 5, Width 5 and 3 / 2, the edges 5 and 10 become 8 and 15, giving width 7;
    // scaling the width alone would give 8 and overlap a neighbour starting at 15.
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
    // A zero D would make MulDiv return -1 for each value. The form's own bounds and font are left
    // as they are.
    if (M == D || D == 0)
        return;
    for (int i = 0; i < ControlCount(); ++i)
        ScaleControl(Controls(i), M, D);
}
