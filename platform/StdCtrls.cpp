#include "StdCtrls.h"

#include "ControlPeer.h"
#include "QtBridge.h"
#include "TextUtil.h"

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 65, 17);
    SetControlStyle(ControlStyle() | csOpaque);
}

unsigned TLabel::TextFormat() const
{
    static constexpr unsigned alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    unsigned f = alignments[FAlignment] | DT_EXPANDTABS | DT_WORDBREAK;
    if (!FShowAccelChar)
        f |= DT_NOPREFIX;
    return f;
}

void TLabel::Paint()
{
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    if (!FTransparent) {
        c->Brush()->SetColor(Color());
        c->FillRect(r);
    }
    c->Brush()->SetStyle(bsClear);
    c->SetFont(Font());
    if (!Enabled())
        c->Font()->SetColor(clGrayText);
    c->DrawText(Caption(), r, TextFormat());
}

void TLabel::SetAlignment(TAlignment Value)
{
    if (Value == FAlignment)
        return;
    FAlignment = Value;
    Invalidate();
}

void TLabel::SetAutoSize(bool Value)
{
    if (Value == FAutoSize)
        return;
    FAutoSize = Value;
    AdjustBounds();
}

void TLabel::SetWordWrap(bool Value)
{
    if (Value == FWordWrap)
        return;
    FWordWrap = Value;
    AdjustBounds();
    Invalidate();
}

void TLabel::SetTransparent(bool Value)
{
    if (Value == FTransparent)
        return;
    FTransparent = Value;
    SetControlStyle(Value ? (ControlStyle() & ~csOpaque) : (ControlStyle() | csOpaque));
    Invalidate();
}

void TLabel::SetShowAccelChar(bool Value)
{
    if (Value == FShowAccelChar)
        return;
    FShowAccelChar = Value;
    AdjustBounds();
    Invalidate();
}

void TLabel::TextChanged()
{
    AdjustBounds();
    Invalidate();
}

void TLabel::FontChanged()
{
    AdjustBounds();
    Invalidate();
}

void TLabel::AdjustBounds()
{
    if (!FAutoSize)
        return;
    TCanvas measure;
    measure.SetFont(Font());
    // An empty caption still measures as one blank, one line high.
    const std::string text = Caption().empty() ? std::string(1, ' ') : Caption();
    TRect r = Rect(0, 0, FWordWrap ? Width() : 0, 0);
    unsigned format = TextFormat() | DT_CALCRECT;
    if (!FWordWrap)
        format &= ~DT_WORDBREAK;
    measure.DrawText(text, r, format);
    int left = Left();
    if (FAlignment == taRightJustify)
        left = Left() + Width() - r.Width();
    SetBounds(left, Top(), r.Width(), r.Height());
}
