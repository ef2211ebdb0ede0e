/*
 * Joins the control tree to Qt widgets. Events enter through PaintedWidget, pass to the static
 * routes of TControlPeer and end in the control's virtual methods, which call the program's
 * handlers. In the other direction, setters store the value in the control, bring the widget into
 * line and mark the affected area as damage. Fonts and colours flow from parent to child for as
 * long as the child follows its parent. FControls and FParent describe the same link from both
 * ends, and SetParent keeps them in step.
 */
#include "Controls.h"

#include <QMouseEvent>
#include <QPaintEvent>

#include <algorithm>

#include "ControlPeer.h"
#include "QtBridge.h"
#include "TextUtil.h"
#include "Frames.h"

QWidget* WidgetOf(const TControl* c) { return c && c->Peer() ? c->Peer()->widget() : nullptr; }

// Combines the modifier keys with the buttons held at the time: Shift with the left button gives 1
// + 8 = 9.
static TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b)
{
    TShiftState s = 0;
    if (m & Qt::ShiftModifier) s |= ssShift;
    if (m & Qt::AltModifier) s |= ssAlt;
    if (m & Qt::ControlModifier) s |= ssCtrl;
    if (b & Qt::LeftButton) s |= ssLeft;
    if (b & Qt::RightButton) s |= ssRight;
    if (b & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

static TMouseButton MouseButtonOf(Qt::MouseButton b)
{
    switch (b) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    // Buttons other than right and middle, extra side buttons included, are reported as the left
    // one.
    default: return mbLeft;
    }
}

// ---------------------------------------------------------------- peer routes

TControlPeer::~TControlPeer() { delete held; }

void TControlPeer::mousePress(TControl* c, QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    CallGuarded([&] { c->MouseDown(MouseButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()), pos.x(), pos.y()); });
}

void TControlPeer::mouseRelease(TControl* c, QWidget* w, QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    // Taken before MouseUp is called, since its handler may move or resize the widget. A click
    // needs the left button released inside the control, and is dropped when the guarded MouseUp
    // call reports false.
    const bool inside = w->rect().contains(pos);
    if (!CallGuarded([&] { c->MouseUp(MouseButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()), pos.x(), pos.y()); }))
        return;
    if (inside && e->button() == Qt::LeftButton)
        CallGuarded([&] { c->Click(); });
}

void TControlPeer::mouseDoubleClick(TControl* c, QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    // Qt sends this event in place of the second press, so MouseDown has to be called from here. A
    // left double click thus gives MouseDown, MouseUp, Click, then MouseDown with ssDouble,
    // DblClick, MouseUp and Click again.
    CallGuarded([&] {
        c->MouseDown(MouseButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()) | ssDouble, pos.x(), pos.y());
    });
    if (e->button() == Qt::LeftButton)
        CallGuarded([&] { c->DblClick(); });
}

void TControlPeer::mouseMove(TControl* c, QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    CallGuarded([&] { c->MouseMove(ShiftOf(e->modifiers(), e->buttons()), pos.x(), pos.y()); });
}

void TControlPeer::focusIn(TControl* c)
{
    // Only windowed controls have enter and exit notifications; for others the focus change is
    // ignored.
    if (auto* w = dynamic_cast<TWinControl*>(c))
        CallGuarded([w] { w->DoEnter(); });
}

void TControlPeer::focusOut(TControl* c)
{
    if (auto* w = dynamic_cast<TWinControl*>(c))
        CallGuarded([w] { w->DoExit(); });
}

void TControlPeer::click(TControl* c) { CallGuarded([c] { c->Click(); }); }

void TControlPeer::moved(TControl* c, const QRect& g) { c->PeerMovedOrResized(g.x(), g.y(), g.width(), g.height()); }

PaintedWidget::PaintedWidget(Kind kind)
{
    // Qt erases the background only for a container; other kinds leave what lies beneath them in
    // place.
    setAttribute(Qt::WA_NoSystemBackground, kind != container);
    // Without tracking, Qt would send moves only while a button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void PaintedWidget::paintEvent(QPaintEvent* e)
{
    if (control)
        TControlPeer::paint(control, this, e);
}
void PaintedWidget::mousePressEvent(QMouseEvent* e)
{
    if (control && control->Enabled())
        TControlPeer::mousePress(control, e);
}
void PaintedWidget::mouseReleaseEvent(QMouseEvent* e)
{
    if (control && control->Enabled())
        TControlPeer::mouseRelease(control, this, e);
}
void PaintedWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (control && control->Enabled())
        TControlPeer::mouseDoubleClick(control, e);
}
void PaintedWidget::mouseMoveEvent(QMouseEvent* e)
{
    if (control && control->Enabled())
        TControlPeer::mouseMove(control, e);
}
void PaintedWidget::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    if (control)
        TControlPeer::focusIn(control);
}
void PaintedWidget::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    if (control)
        TControlPeer::focusOut(control);
}

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* AOwner) : TControl(AOwner, std::make_unique<PaintedPeer>(PaintedWidget::windowless)) {}

TControl::TControl(TComponent* AOwner, std::unique_ptr<TControlPeer> APeer)
    : TComponent(AOwner), FPeer(std::move(APeer))
{
    Init();
}

// The peer is attached before its widget is first used. The widget stays hidden until SetParent
// places it, although FVisible starts as true.
void TControl::Init()
{
    FPeer->attach(this);
    FPeer->widget()->hide();
    FFont.OnChange = [this](TObject*) {
        // A font change made by the program ends the following of the parent's font; one that
        // ApplyParentFont is making must not.
        if (!FFollowingParent)
            FParentFont = false;
        FontChanged();
    };
}

TControl::~TControl()
{
    // The handler is removed first so that no late font change calls into a control that is being
    // destroyed. Leaving the parent then keeps a dangling pointer out of its FControls.
    FFont.OnChange = nullptr;
    if (FParent)
        SetParent(nullptr);
}

void TControl::SetParent(TWinControl* AParent)
{
    if (AParent == FParent)
        return;
    if (FParent) {
        // The old place is damaged while the widget still lies in the old parent; afterwards its
        // geometry would refer to another one.
        if (FVisible)
            DamagePlace();
        auto& list = FParent->FControls;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    FParent = AParent;
    QWidget* w = FPeer->widget();
    if (FParent) {
        FParent->FControls.push_back(this);
        w->setParent(WidgetOf(FParent));
        // Qt hides a widget when its parent changes, so visibility is applied again along with the
        // position. A negative size stays in the fields but reaches the widget as 0: a width of -5
        // gives a widget 0 wide.
        w->setGeometry(FLeft, FTop, std::max(0, FWidth), std::max(0, FHeight));
        w->setVisible(FVisible);
        if (FVisible)
            DamagePlace();
        ApplyParentFont();
        ApplyParentColor();
    } else if (!FPeer->isTopLevel()) {
        // A Qt widget with no parent counts as a window of its own, so it is hidden before it is
        // detached.
        w->hide();
        w->setParent(nullptr);
    }
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
        return;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    if (!FPeer->isTopLevel()) {
        QWidget* w = FPeer->widget();
        const bool shown = w->isVisible();
        // Both places need painting. A 50 by 20 control moved from left 10 to left 30 damages
        // columns 10 to 59, which it leaves, and then 30 to 79, which it now covers.
        if (shown)
            DamagePlace();
        w->setGeometry(FLeft, FTop, std::max(0, FWidth), std::max(0, FHeight));
        if (shown)
            DamagePlace();
    }
    BoundsChanged();
}

// Only records what the window system did. It neither sets the geometry, which would send the
// change back to the window, nor calls BoundsChanged.
void TControl::PeerMovedOrResized(int ALeft, int ATop, int AWidth, int AHeight)
{
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
}

void TControl::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    FVisible = Value;
    // Without a parent only the flag changes; SetParent applies it to the widget later.
    if (FParent) {
        DamagePlace();
        FPeer->widget()->setVisible(Value);
        DamagePlace();
    }
}

// Where the control stands in its parent, shown or not, as damage of the
// window: what it covered shows again, and what covers it now is painted.
void TControl::DamagePlace()
{
    QWidget* w = FPeer->widget();
    QWidget* parent = w->parentWidget();
    if (parent && !FPeer->isTopLevel() && !w->geometry().isEmpty())
        AddDamage(parent, w->geometry());
}

bool TControl::Showing() const
{
    if (!FVisible)
        return false;
    // A top-level window answers from its widget, and others ask their parent. A control that is
    // neither top-level nor placed on a parent is therefore not showing, even when FVisible is
    // true.
    if (FPeer->isTopLevel())
        return FPeer->widget()->isVisible();
    return FParent && FParent->Showing();
}

void TControl::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    FPeer->widget()->setEnabled(Value);
    EnabledChanged();
}

void TControl::SetColor(TColor Value)
{
    // Setting the colour the control already has still matters while it follows its parent: it
    // ends the following, without a ColorChanged.
    if (Value == FColor && !FParentColor)
        return;
    const bool changed = Value != FColor;
    FColor = Value;
    if (!FFollowingParent)
        FParentColor = false;
    if (changed)
        ColorChanged();
}

void TControl::SetParentColor(bool Value)
{
    if (Value == FParentColor)
        return;
    // Turning this off keeps the present colour; turning it on takes the parent's at once, if
    // there is a parent.
    FParentColor = Value;
    ApplyParentColor();
}

void TControl::SetParentFont(bool Value)
{
    if (Value == FParentFont)
        return;
    FParentFont = Value;
    ApplyParentFont();
}

void TControl::ApplyParentFont()
{
    if (FParentFont && FParent) {
        // The flag tells the font's OnChange handler that this change comes from the parent, so
        // FParentFont stays true.
        FFollowingParent = true;
        FFont.Assign(FParent->Font());
        FFollowingParent = false;
    }
}

void TControl::ApplyParentColor()
{
    if (FParentColor && FParent) {
        FFollowingParent = true;
        // In a windowed control, a changed colour goes on through ColorChanged to the children
        // that follow it, and so down the tree.
        SetColor(FParent->Color());
        FParentColor = true;
        FFollowingParent = false;
    }
}

void TControl::ParentFontChanged() { ApplyParentFont(); }
void TControl::ParentColorChanged() { ApplyParentColor(); }

void TControl::SetCaption(const std::string& Value)
{
    // Cut before the comparison, so that setting the same overlong text twice causes one
    // TextChanged, not two.
    const std::string v = Utf8Left(Value, 255);
    if (v == FCaption)
        return;
    FCaption = v;
    TextChanged();
}

void TControl::SetControlStyle(unsigned Value)
{
    FControlStyle = Value;
    // Tells Qt whether it may skip erasing under the control, which is right only if the paint
    // covers every pixel.
    FPeer->widget()->setAttribute(Qt::WA_OpaquePaintEvent, (Value & csOpaque) != 0);
}

void TControl::Invalidate() { InvalidateRect(ClientRect()); }

void TControl::InvalidateRect(const TRect& R)
{
    QWidget* w = FPeer->widget();
    // Clipped to the widget: in a control 100 wide, a request for columns 90 to 120 damages only
    // 90 to 99.
    const QRect r = QRect(R.Left, R.Top, R.Width(), R.Height()) & w->rect();
    if (r.isEmpty() || !w->isVisible())
        return;
    AddDamage(w, r);
}

void TControl::Update()
{
    // Qt has no synchronous flush of pending updates for one widget; a repaint
    // of the whole control is the same effect.
    if (Showing())
        Repaint();
}

void TControl::Repaint() { RepaintRect(ClientRect()); }

void TControl::RepaintRect(const TRect& R)
{
    QWidget* w = FPeer->widget();
    if (!Showing() || !w->isVisible() || R.IsEmpty())
        return;
    // A paint may itself ask for a repaint. Only the outermost call resets the flag and throws the
    // stored error, so an inner call leaves both to it.
    const bool outer = !FRepainting;
    FRepainting = true;
    PaintNow(w, QRect(R.Left, R.Top, R.Width(), R.Height()));
    if (outer) {
        FRepainting = false;
        if (FPaintError) {
            std::exception_ptr err = FPaintError;
            // Emptied before the throw, or the next repaint would raise the same error again.
            FPaintError = nullptr;
            std::rethrow_exception(err);
        }
    }
}

void TControl::BringToFront()
{
    // Changes only the widget's place in Qt's stack; the order in FControls, which decides between
    // equal tab orders, stays the same.
    FPeer->widget()->raise();
    if (FVisible)
        DamagePlace();
}

void TControl::SendToBack()
{
    FPeer->widget()->lower();
    if (FVisible)
        DamagePlace();
}

TPoint TControl::ClientToScreen(TPoint P) const
{
    const QPoint q = FPeer->widget()->mapToGlobal(QPoint(P.x, P.y));
    return TPoint{q.x(), q.y()};
}

TPoint TControl::ScreenToClient(TPoint P) const
{
    const QPoint q = FPeer->widget()->mapFromGlobal(QPoint(P.x, P.y));
    return TPoint{q.x(), q.y()};
}

void TControl::Click()
{
    if (OnClick)
        OnClick(this);
}

void TControl::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y)
{
    if (OnMouseMove)
        OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseUp)
        OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::FontChanged() { Invalidate(); }
void TControl::TextChanged() { Invalidate(); }
void TControl::ColorChanged() { Invalidate(); }
void TControl::EnabledChanged() { Invalidate(); }

// ---------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TWinControl(AOwner, std::make_unique<PaintedPeer>(PaintedWidget::container)) {}

TWinControl::TWinControl(TComponent* AOwner, std::unique_ptr<TControlPeer> APeer) : TControl(AOwner, std::move(APeer)) {}

TWinControl::~TWinControl()
{
    // What this control owns goes first, while it is still whole; controls
    // placed on it by other owners are taken off before its widget goes.
    DestroyComponents();
    // SetParent takes the control off FControls, which is what brings the loop to its end.
    // Iterating over the list directly would fail, as it shrinks on each pass.
    while (!FControls.empty())
        FControls.back()->SetParent(nullptr);
}

void TWinControl::SetTabOrder(int Value)
{
    FTabOrder = Value;
    ReorderTabs();
}

void TWinControl::SetTabStop(bool Value)
{
    FTabStop = Value;
    QWidget* w = WidgetOf(this);
    // Only a widget that takes no focus gets the strong policy; one with a policy of its own keeps
    // it.
    if (Value && w->focusPolicy() == Qt::NoFocus)
        w->setFocusPolicy(Qt::StrongFocus);
    else if (!Value)
        w->setFocusPolicy(Qt::NoFocus);
}

bool TWinControl::CanFocus() const { return Showing() && Enabled(); }

void TWinControl::SetFocus() { WidgetOf(this)->setFocus(Qt::OtherFocusReason); }

void TWinControl::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit()
{
    if (OnExit)
        OnExit(this);
}

void TWinControl::FontChanged()
{
    TControl::FontChanged();
    // Children with a font of their own are left alone. In a child that follows, the assigned
    // font's change notice carries the update on to its own children.
    for (TControl* c : FControls)
        if (c->ParentFont())
            c->ParentFontChanged();
}

void TWinControl::ColorChanged()
{
    TControl::ColorChanged();
    for (TControl* c : FControls)
        if (c->ParentColor())
            c->ParentColorChanged();
}

// Rebuilds the focus chain of the whole window: containers in tab order,
// each container's controls in their own tab order, depth first.
void TWinControl::ReorderTabs()
{
    // Starts from the outermost parent because a change in one container can shift the links into
    // and out of it.
    TWinControl* top = this;
    while (top->Parent())
        top = top->Parent();
    std::vector<QWidget*> chain;
    std::function<void(TWinControl*)> walk = [&](TWinControl* w) {
        std::vector<TWinControl*> kids;
        for (TControl* c : w->FControls)
            if (auto* wc = dynamic_cast<TWinControl*>(c))
                kids.push_back(wc);
        // Stable, so that equal tab orders keep the order in which the controls were placed. With
        // A at 1, B at 0 and C at 0 the result is B, C, A; a control still at the default -1 comes
        // before them all.
        std::stable_sort(kids.begin(), kids.end(), [](TWinControl* a, TWinControl* b) { return a->FTabOrder < b->FTabOrder; });
        for (TWinControl* k : kids) {
            // A container that takes no focus itself is left out of the chain, but its children
            // are still visited.
            if (WidgetOf(k)->focusPolicy() != Qt::NoFocus)
                chain.push_back(WidgetOf(k));
            walk(k);
        }
    };
    walk(top);
    // Links neighbours in pairs: a chain of A, B, C sets A before B, then B before C. With fewer
    // than two widgets there is nothing to link.
    for (size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}
