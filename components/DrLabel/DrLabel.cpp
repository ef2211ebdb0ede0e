/*
 * A label with an optional frame, a drop shadow and two ways of blinking. The timer does no
 * drawing: BlinkTick() only switches the font's colour, and Paint() derives what is visible from
 * that colour. FSavedColor holds the caption's real colour while blinking changes the font, and
 * SetBlink() writes it back when the mode becomes anything but blBlink.
 */
#include "DrLabel.h"

TDRLabel::TDRLabel(TComponent* AOwner)
    : TLabel(AOwner)
    , FSavedColor(Font()->Color())
    , FBlinkTimer(new TTimer(this))
{
    FBlinkTimer->SetInterval(static_cast<std::uint16_t>(FBlinkInterval));
    FBlinkTimer->SetEnabled(false);
    FBlinkTimer->OnTimer = [this](TObject* Sender) { BlinkTick(Sender); };
    // Room for the shadow below and right of the base label's size.
    SetBounds(Left(), Top(), Width() + FDeep, Height() + FDeep);
}

void TDRLabel::SetHiColor(TColor Value)
{
    if (Value == FHiColor)
        return;
    FHiColor = Value;
    Invalidate();
}

void TDRLabel::SetLoColor(TColor Value)
{
    if (Value == FLoColor)
        return;
    FLoColor = Value;
    Invalidate();
}

void TDRLabel::SetBorder(TDRBorder Value)
{
    if (Value == FBorder)
        return;
    FBorder = Value;
    Invalidate();
}

void TDRLabel::SetCtl3D(bool Value)
{
    if (Value == FCtl3D)
        return;
    FCtl3D = Value;
    Invalidate();
}

void TDRLabel::SetBlinkInterval(std::int16_t Value)
{
    if (Value == FBlinkInterval)
        return;
    FBlinkInterval = Value;
    // A negative interval becomes a long one in the cast: -1 is passed on as 65535.
    FBlinkTimer->SetInterval(static_cast<std::uint16_t>(Value));
    Invalidate();
}

void TDRLabel::SetBlink(TDRBlink Value)
{
    if (Value == FBlink)
        return;
    FBlink = Value;
    // Must be read before the timer starts, since the first tick overwrites the font's colour with
    // the background's.
    if (Value == blBlink)
        FSavedColor = Font()->Color();
    else
        Font()->SetColor(FSavedColor);
    // May throw when no system timer is left; mode and colours stay as set.
    FBlinkTimer->SetEnabled(Value != blNone);
    Invalidate();
}

void TDRLabel::SetShadowColor(TColor Value)
{
    if (Value == FShadowColor)
        return;
    FShadowColor = Value;
    Invalidate();
}

void TDRLabel::SetDeep(std::uint8_t Value)
{
    if (Value == FDeep || (Value != 1 && Value != 2))
        return;
    FDeep = Value;
    Invalidate();
}

void TDRLabel::BlinkTick(TObject*)
{
    TFont* f = Font();
    // A font in neither colour goes to FHiColor first, and the two alternate from then on.
    if (FBlink == blHiLo)
        f->SetColor(f->Color() == FHiColor ? FLoColor : FHiColor);
    else
        f->SetColor(f->Color() == Color() ? FSavedColor : Color());
}

void TDRLabel::Paint()
{
    TCanvas* c = Canvas();
    const TRect r = ClientRect();
    if (!Transparent()) {
        c->Brush()->SetColor(Color());
        c->FillRect(r);
    }
    c->Brush()->SetStyle(bsClear);

    // The outline leaves the label's last column and row outside.
    const TRect frame = Rect(0, 0, r.Right - 1, r.Bottom - 1);
    switch (FBorder) {
    case boSingle: c->Frame3D(frame, clWindowFrame, clWindowFrame); break;
    case boRaised: c->Frame3D(frame, clBtnHighlight, clBtnShadow); break;
    case boLowered: c->Frame3D(frame, clBtnShadow, clBtnHighlight); break;
    case boNone: break;
    }

    const unsigned format = TextFormat();
    const std::string& text = Caption();
    c->SetFont(Font());
    const TColor textColor = Font()->Color();
    // A caption in the background colour is not drawn at all: that is how
    // blinking hides it, also over a see-through background.
    if (textColor == Color())
        return;
    if (FCtl3D) {
        c->Font()->SetColor(FShadowColor);
        // Shifted without changing size, so the shadow is laid out like the caption: with FDeep 2,
        // 0,0,80,20 becomes 2,2,82,22. It is drawn first so that the caption covers it.
        TRect shadow = Rect(r.Left + FDeep, r.Top + FDeep, r.Right + FDeep, r.Bottom + FDeep);
        c->DrawText(text, shadow, format);
    }
    c->Font()->SetColor(Enabled() ? textColor : clGrayText);
    TRect caption = r;
    c->DrawText(text, caption, format);
}
