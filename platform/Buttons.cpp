/*
 * Draws and runs two kinds of button. The glyph button sits on a toolkit widget: the widget turns
 * mouse, key and focus events into calls on the control, and the control paints itself from the
 * widget's pressed and focus state. The speed button has no such widget here and tracks the left
 * mouse button in two flags of its own. Setters bring a value into range, compare it with the
 * stored one and ask for a repaint only on a change; setting the glyph repaints regardless.
 */
#include "Buttons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

#include "ControlPeer.h"
#include "Panels.h"
#include "QtBridge.h"
#include "WidgetLook.h"

namespace {

// The widget behind a glyph button. Its control pointer is null before the control's constructor
// body runs and again once its destructor has started, so each handler tests it before passing an
// event on.
class BitBtnWidget : public QAbstractButton {
public:
    TBitBtn* control = nullptr;

    BitBtnWidget()
    {
        setFocusPolicy(Qt::StrongFocus);
        // The mouse, the caption's shortcut and the click() call for Enter all end in this signal,
        // so a press reaches the control by one route.
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (control)
                TControlPeer::click(control);
        });
    }
    // The other buttons of the window: which one shows itself as the
    // default depends on where the focus is.
    void updateButtons()
    {
        // Without a meta-object of its own, the search finds every button
        // of the toolkit's: only this kind has a control.
        for (QAbstractButton* w : window()->findChildren<QAbstractButton*>())
            if (auto* b = dynamic_cast<BitBtnWidget*>(w); b && b->control)
                b->control->Invalidate();
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        if (control)
            TControlPeer::paint(control, this, e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // Enter presses the button that has the focus, whichever is the default.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !e->isAutoRepeat()) {
            // Repeats of a held key go to the base class instead, so holding Enter down runs this
            // once.
            click();
            return;
        }
        QAbstractButton::keyPressEvent(e);
    }
    void focusInEvent(QFocusEvent* e) override
    {
        // The base class handles the event first. Then the glyph buttons of the window are
        // repainted, whichever way the focus moved, but the control is told only if
        // FocusMovedInWindow accepts the event.
        QAbstractButton::focusInEvent(e);
        updateButtons();
        if (control && FocusMovedInWindow(e))
            TControlPeer::focusIn(control);
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QAbstractButton::focusOutEvent(e);
        updateButtons();
        if (control && FocusMovedInWindow(e))
            TControlPeer::focusOut(control);
    }
};

// Creates the widget itself, which is what makes the cast in button() valid.
class BitBtnPeer : public TControlPeer {
public:
    BitBtnPeer() : TControlPeer(new BitBtnWidget) {}
    BitBtnWidget* button() const { return static_cast<BitBtnWidget*>(widget()); }
};

// Valid because the TBitBtn constructor hands its base class a BitBtnPeer; a control with another
// kind of peer must not come here.
BitBtnWidget* GlyphButtonWidget(const TBitBtn* b) { return static_cast<BitBtnPeer*>(b->Peer())->button(); }

const char* KindCaption(TBitBtnKind k)
{
    switch (k) {
    case bkOK: return "OK";
    case bkCancel: return "Cancel";
    case bkHelp: return "&Help";
    default: return "";
    }
}

// One image of a glyph strip, with its transparent colour (the strip's
// bottom-left pixel) made see-through.
QImage GlyphImage(const QImage& strip, int count, int index)
{
    // At least one pixel wide, even when the strip has fewer columns than images. A strip 2 wide
    // with a count of 4 gives w = 1; index 2 would then end at column 3, past the strip, so the
    // first image is used.
    const int w = std::max(1, strip.width() / count);
    if ((index + 1) * w > strip.width())
        index = 0;
    // The alpha bits are set here and in the comparison below, so only the colour decides. The
    // strip must not be empty; Paint checks that before it calls.
    const QRgb transparent = strip.pixel(0, strip.height() - 1) | 0xFF000000u;
    // The copy has an alpha channel, which lets 0 stand for a see-through pixel, and writing to it
    // leaves the strip unchanged.
    QImage img = strip.copy(index * w, 0, w, strip.height()).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] | 0xFF000000u) == transparent)
                line[x] = 0;
    }
    return img;
}

// The look of a glyph that has no disabled image of its own: its shape cut
// into the button face, in the highlight colour offset by one pixel under
// the shadow colour.
QImage EmbossedImage(const QImage& glyph)
{
    // One pixel larger each way, to hold the offset highlight.
    QImage out(glyph.width() + 1, glyph.height() + 1, QImage::Format_ARGB32);
    out.fill(0);
    const QRgb light = ToQColor(clBtnHighlight).rgb(), dark = ToQColor(clBtnShadow).rgb();
    // The highlight goes first so that the shadow covers it where they overlap: glyph pixel (3, 2)
    // puts light at (4, 3), then dark at (3, 2).
    for (int pass = 0; pass < 2; ++pass)
        for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x)
                if (qAlpha(glyph.pixel(x, y)) != 0)
                    out.setPixel(x + 1 - pass, y + 1 - pass, pass == 0 ? light : dark);
    return out;
}

// A caption in the font's colour, or cut into the face when disabled.
void DrawCaption(TCanvas* c, const std::string& text, TRect r, bool enabled)
{
    const unsigned format = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
    // With a solid brush the canvas would fill a background behind the text, and the second,
    // shadowed caption would wipe out the highlight of the first.
    c->Brush()->SetStyle(bsClear);
    if (enabled) {
        c->DrawText(text, r, format);
        return;
    }
    TRect shifted = Rect(r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1);
    c->Font()->SetColor(clBtnHighlight);
    c->DrawText(text, shifted, format);
    c->Font()->SetColor(clBtnShadow);
    c->DrawText(text, r, format);
}

}  // namespace

// ---------------------------------------------------------------- TBitBtn

TBitBtn::TBitBtn(TComponent* AOwner) : TWinControl(AOwner, std::make_unique<BitBtnPeer>()), FGlyph(std::make_unique<TBitmap>())
{
    // Set here, not when the peer is attached: only now is this a glyph button.
    GlyphButtonWidget(this)->control = this;
    SetTabStop(true);
    SetBounds(0, 0, 75, 25);
}

TBitBtn::~TBitBtn()
{
    // The widget outlives this part of the object and may still paint or
    // lose the focus while it is taken down.
    GlyphButtonWidget(this)->control = nullptr;
}

// From bkOK to bkCancel, a caption still reading "OK" becomes "Cancel". bkHelp clears both the
// default and the cancel flag, while bkCustom leaves flags and caption as they are.
void TBitBtn::SetKind(TBitBtnKind Value)
{
    if (Value == FKind)
        return;
    const TBitBtnKind old = FKind;
    FKind = Value;
    if (Value == bkCustom)
        return;
    SetDefault(Value == bkOK);
    SetCancel(Value == bkCancel);
    // A caption of the designer's own (as "About" on a help button) stays.
    if (Caption().empty() || Caption() == KindCaption(old))
        SetCaption(KindCaption(Value));
}

void TBitBtn::SetDefault(bool Value)
{
    if (Value == FDefault)
        return;
    FDefault = Value;
    Invalidate();
}

// Needs no repaint, since Paint does not look at this flag.
void TBitBtn::SetCancel(bool Value) { FCancel = Value; }

// A null Value empties the glyph, leaving a button with its caption alone.
void TBitBtn::SetGlyph(const TBitmap* Value)
{
    FGlyph->Assign(Value);
    Invalidate();
}

void TBitBtn::SetNumGlyphs(int Value)
{
    Value = std::clamp(Value, 1, 4);
    if (Value == FNumGlyphs)
        return;
    FNumGlyphs = Value;
    Invalidate();
}

void TBitBtn::SetMargin(int Value)
{
    // Any negative value becomes -1, the one value that means centring, so -5 after -1 counts as
    // no change.
    Value = std::max(-1, Value);
    if (Value == FMargin)
        return;
    FMargin = Value;
    Invalidate();
}

void TBitBtn::SetSpacing(int Value)
{
    Value = std::max(-1, Value);
    if (Value == FSpacing)
        return;
    FSpacing = Value;
    Invalidate();
}

void TBitBtn::Click() { TWinControl::Click(); }

void TBitBtn::TextChanged()
{
    // The widget's text gives the caption's mnemonic ("&Help": Alt+H) as its shortcut.
    GlyphButtonWidget(this)->setText(ToQ(Caption()));
    TWinControl::TextChanged();
}

// Paints from the back forward: face, default frame, bevel, glyph, caption, focus rectangle. The
// pressed state is read from the widget, so nothing here has to be kept in step with it.
void TBitBtn::Paint()
{
    BitBtnWidget* w = GlyphButtonWidget(this);
    TCanvas* c = Canvas();
    const bool down = w->isDown();
    const bool focused = w->hasFocus();
    auto* focusButton = dynamic_cast<BitBtnWidget*>(QApplication::focusWidget());
    // Only a glyph button in the same window takes the default look away; focus in another kind of
    // control leaves it with the default button.
    const bool otherHasFocus = focusButton && focusButton != w && focusButton->window() == w->window();
    const bool defaultLook = focused || (FDefault && !otherHasFocus);

    TRect r = ClientRect();
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(r);
    if (defaultLook) {
        c->Brush()->SetColor(clWindowFrame);
        c->FrameRect(r);
        // The bevel moves in by one pixel, so the frame stays visible around it.
        r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    }
    if (down) {
        c->Brush()->SetColor(clBtnShadow);
        c->FrameRect(r);
    } else {
        Frame3D(c, r, clBtnHighlight, clWindowFrame, 1);
        Frame3D(c, r, clBtnFace, clBtnShadow, 1);
    }

    // Glyph left of the caption, both centred vertically.
    QImage glyph;
    if (!FGlyph->Empty()) {
        const QImage& strip = ImageOf(*FGlyph);
        // Image 1 is the disabled look and image 2 the pressed one. With too few images, a
        // disabled button embosses image 0 and a pressed one shows image 0 shifted.
        if (!Enabled())
            glyph = FNumGlyphs >= 2 ? GlyphImage(strip, FNumGlyphs, 1) : EmbossedImage(GlyphImage(strip, FNumGlyphs, 0));
        else
            glyph = GlyphImage(strip, FNumGlyphs, down && FNumGlyphs >= 3 ? 2 : 0);
    }
    c->SetFont(Font());
    // DT_CALCRECT draws nothing and writes the caption's size into this rectangle; without a
    // caption it stays 0 wide.
    TRect measure = Rect(0, 0, 0, 0);
    if (!Caption().empty())
        c->DrawText(Caption(), measure, DT_SINGLELINE | DT_CALCRECT);
    const int W = Width(), H = Height();
    // An embossed glyph is one pixel wider than its source. Taking that off keeps glyph and
    // caption in the same columns when the button is disabled.
    const int gw = glyph.isNull() ? 0 : glyph.width() - (Enabled() || FNumGlyphs >= 2 ? 0 : 1);
    const int gh = glyph.isNull() ? 0 : glyph.height();
    const int tw = measure.Width();
    const bool both = gw > 0 && tw > 0;
    int gx, tx;
    // Take a button 75 wide, a glyph of 16 and a caption of 30. Margin -1 with spacing 4 gives gx
    // = (75 - 50) / 2 = 12 and tx = 32. Margin -1 with spacing -1 makes three gaps of 29 / 3 = 9,
    // so gx = 9 and tx = 34. Margin 5 with spacing -1 centres the caption in the 54 pixels right
    // of the glyph, so tx = 21 + 12 = 33.
    if (FMargin < 0) {
        if (FSpacing < 0 && both) {
            const int gap = (W - gw - tw) / 3;
            gx = gap;
            tx = gx + gw + gap;
        } else {
            const int space = both ? FSpacing : 0;
            gx = (W - (gw + space + tw)) / 2;
            tx = gx + gw + space;
        }
    } else {
        gx = FMargin;
        if (FSpacing < 0)
            tx = gx + gw + (W - gx - gw - tw) / 2;
        else
            tx = gx + gw + (both ? FSpacing : 0);
    }
    // Glyph and caption move together, one pixel right and down, while the button is held.
    const int shift = down ? 1 : 0;
    if (!glyph.isNull()) {
        CanvasPainter p(c->Impl());
        if (p.ok())
            p->drawImage(QPoint(gx + shift, (H - gh) / 2 + shift), glyph);
    }
    if (tw > 0) {
        const TRect tr = Rect(tx + shift, shift, tx + tw + shift, H + shift);
        DrawCaption(c, Caption(), tr, Enabled());
    }
    if (focused) {
        CanvasPainter p(c->Impl());
        if (p.ok()) {
            p->setPen(QPen(ToQColor(clWindowFrame), 1, Qt::DotLine));
            p->setBrush(Qt::NoBrush);
            // The outline covers one pixel more than the width given: at W = 75 it runs from
            // column 4 to 70, leaving four pixels free on either side.
            p->drawRect(QRect(4, 4, W - 9, H - 9));
        }
    }
}

// ---------------------------------------------------------------- TWin95SpeedButton

TWin95SpeedButton::TWin95SpeedButton(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 25, 25); }

void TWin95SpeedButton::SetDogEar(bool Value)
{
    if (Value == FDogEar)
        return;
    FDogEar = Value;
    Invalidate();
}

void TWin95SpeedButton::SetDogEarColor(TColor Value)
{
    if (Value == FDogEarColor)
        return;
    FDogEarColor = Value;
    Invalidate();
}

void TWin95SpeedButton::SetDogEarSize(int Value)
{
    // A size of 0 makes Paint draw a plain corner, even with DogEar on.
    Value = std::max(0, Value);
    if (Value == FDogEarSize)
        return;
    FDogEarSize = Value;
    Invalidate();
}

void TWin95SpeedButton::Click() { TGraphicControl::Click(); }

void TWin95SpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft) {
        // Tracking lasts until the button is released, wherever the pointer goes; FPressed follows
        // the pointer in between.
        FTracking = true;
        FPressed = true;
        Invalidate();
    }
    TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TWin95SpeedButton::MouseMove(TShiftState Shift, int X, int Y)
{
    if (FTracking) {
        // The right and bottom edges are outside: on a button 25 wide, X = 24 is inside and X = 25
        // is not. Only a crossing repaints, not every move.
        const bool inside = X >= 0 && Y >= 0 && X < Width() && Y < Height();
        if (inside != FPressed) {
            FPressed = inside;
            Invalidate();
        }
    }
    TGraphicControl::MouseMove(Shift, X, Y);
}

void TWin95SpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // Cleared before the base class runs, so the Repaint below shows the button released. Another
    // mouse button's release leaves a left press in force.
    if (Button == mbLeft) {
        FTracking = false;
        FPressed = false;
    }
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    // The click that follows may open a modal dialog: what the handler
    // changed must be on the screen before that.
    Repaint();
}

// Ends a press in progress, so later pointer moves cannot make the button look pressed again.
void TWin95SpeedButton::EnabledChanged()
{
    FTracking = false;
    FPressed = false;
    TGraphicControl::EnabledChanged();
}

void TWin95SpeedButton::Paint()
{
    TCanvas* c = Canvas();
    const int W = Width(), H = Height();
    // Limited to the button's size, so the corner square cannot reach past the left or bottom
    // edge.
    const int ear = FDogEar ? std::min({FDogEarSize, W, H}) : 0;
    TBrush* b = c->Brush();

    // The face, leaving out the corner square; the ear fills its lower half.
    b->SetColor(clBtnFace);
    // At 25 x 25 with an ear of 7, the two rectangles leave out columns 18 to 24 of rows 0 to 6.
    // The upper right half of that square is not painted at all and shows what lies behind the
    // button.
    c->FillRect(Rect(0, 0, W - ear, H));
    c->FillRect(Rect(W - ear, ear, W, H));

    TRect r = ClientRect();
    auto edge = [&](TColor topLeft, TColor bottomRight, int inset) {
        const int l = inset, t = inset, rr = W - inset, bb = H - inset;
        b->SetColor(topLeft);
        // The top line stops where the ear begins and the right line starts below it. The outer
        // max keeps the line from ending left of its start when the ear is as wide as the button.
        c->FillRect(Rect(l, t, std::max(l, std::min(rr - 1, W - ear)), t + 1));
        c->FillRect(Rect(l, t, l + 1, bb - 1));
        b->SetColor(bottomRight);
        c->FillRect(Rect(rr - 1, std::max(t, ear), rr, bb));
        c->FillRect(Rect(l, bb - 1, rr, bb));
    };
    // A pressed button swaps the sides: dark at the top left, light at the bottom right, which
    // makes it look sunken.
    if (FPressed) {
        edge(clWindowFrame, clBtnHighlight, 0);
        edge(clBtnShadow, clBtnFace, 1);
    } else {
        edge(clBtnHighlight, clWindowFrame, 0);
        edge(clBtnFace, clBtnShadow, 1);
    }
    r = Rect(2, 2, W - 2, H - 2);

    if (ear > 0) {
        b->SetColor(FDogEarColor);
        c->Pen()->SetColor(clWindowFrame);
        // Must come before the brush is set to bsClear for the caption, as Polygon fills nothing
        // with a clear brush.
        c->Polygon({TPoint{W - ear, 0}, TPoint{W - 1, ear - 1}, TPoint{W - ear, ear - 1}});
    }

    const int shift = FPressed ? 1 : 0;
    c->SetFont(Font());
    TRect tr = Rect(r.Left + shift, r.Top + shift, r.Right + shift, r.Bottom + shift);
    c->Brush()->SetStyle(bsClear);
    const unsigned format = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
    if (Enabled()) {
        c->DrawText(Caption(), tr, format);
    } else {
        TRect shifted = Rect(tr.Left + 1, tr.Top + 1, tr.Right + 1, tr.Bottom + 1);
        c->Font()->SetColor(clBtnHighlight);
        c->DrawText(Caption(), shifted, format);
        c->Font()->SetColor(clBtnShadow);
        c->DrawText(Caption(), tr, format);
    }
}
