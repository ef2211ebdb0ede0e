/*
 * Draws panels, bevels and images from their stored properties. A setter that receives the present
 * value returns at once; otherwise it stores the value and asks for a repaint, and Paint later
 * works from the fields. Frame3D serves both the panel's edges and the box-shaped bevel, and hands
 * back the area inside the frame it drew. An image also listens to its picture, so a changed
 * picture leads to a repaint and, with auto size, to new bounds.
 */
#include "Panels.h"

#include <algorithm>

// Each pass draws a ring one pixel thick and shrinks R by it, so R ends as the space inside: 0, 0,
// 10, 10 with Width 2 becomes 2, 2, 8, 8. The loop stops early once R is empty. The brush keeps
// the last colour used.
void Frame3D(TCanvas* Canvas, TRect& R, TColor TopLeft, TColor BottomRight, int Width)
{
    TBrush* b = Canvas->Brush();
    for (int i = 0; i < Width && !R.IsEmpty(); ++i) {
        b->SetColor(TopLeft);
        // The top and left strips stop one pixel short, leaving the top-right and bottom-left
        // corners to the BottomRight colour.
        Canvas->FillRect(Rect(R.Left, R.Top, R.Right - 1, R.Top + 1));
        Canvas->FillRect(Rect(R.Left, R.Top, R.Left + 1, R.Bottom - 1));
        b->SetColor(BottomRight);
        Canvas->FillRect(Rect(R.Right - 1, R.Top, R.Right, R.Bottom));
        Canvas->FillRect(Rect(R.Left, R.Bottom - 1, R.Right, R.Bottom));
        R = Rect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
    }
}

// ---------------------------------------------------------------- TPanel

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 185, 41);
    SetControlStyle(ControlStyle() | csOpaque);
}

void TPanel::SetBevelOuter(TPanelBevel Value)
{
    if (Value == FBevelOuter)
        return;
    FBevelOuter = Value;
    Invalidate();
}

void TPanel::SetBevelInner(TPanelBevel Value)
{
    if (Value == FBevelInner)
        return;
    FBevelInner = Value;
    Invalidate();
}

void TPanel::SetBevelWidth(int Value)
{
    // Clamped before the comparison, so asking for 0 when the width is already 1 changes nothing.
    Value = std::max(1, Value);
    if (Value == FBevelWidth)
        return;
    FBevelWidth = Value;
    Invalidate();
}

void TPanel::SetBorderWidth(int Value)
{
    Value = std::max(0, Value);
    if (Value == FBorderWidth)
        return;
    FBorderWidth = Value;
    Invalidate();
}

void TPanel::SetAlignment(TAlignment Value)
{
    if (Value == FAlignment)
        return;
    FAlignment = Value;
    Invalidate();
}

void TPanel::Paint()
{
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->Brush()->SetColor(Color());
    c->FillRect(r);
    auto edge = [&](TPanelBevel bevel) {
        if (bevel == bvRaised)
            Frame3D(c, r, clBtnHighlight, clBtnShadow, FBevelWidth);
        else if (bevel == bvLowered)
            Frame3D(c, r, clBtnShadow, clBtnHighlight, FBevelWidth);
    };
    // Both edges shrink r through the reference the lambda holds, so the order sets the layout.
    // With two raised bevels of width 1 and a border of 3, a 185 x 41 panel goes from 1, 1, 184,
    // 40 to 4, 4, 181, 37 and leaves 5, 5, 180, 36 for the caption.
    edge(FBevelOuter);
    r = Rect(r.Left + FBorderWidth, r.Top + FBorderWidth, r.Right - FBorderWidth, r.Bottom - FBorderWidth);
    edge(FBevelInner);
    if (Caption().empty() || r.IsEmpty())
        return;
    // Indexed by the value of FAlignment, so this order has to follow that of TAlignment.
    static constexpr unsigned alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    c->SetFont(Font());
    // A clear brush keeps the text from painting a box of its own over the panel.
    c->Brush()->SetStyle(bsClear);
    if (!Enabled())
        c->Font()->SetColor(clGrayText);
    c->DrawText(Caption(), r, alignments[FAlignment] | DT_VCENTER | DT_SINGLELINE);
}

// ---------------------------------------------------------------- TBevel

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 50, 50); }

void TBevel::SetShape(TBevelShape Value)
{
    if (Value == FShape)
        return;
    FShape = Value;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle Value)
{
    if (Value == FStyle)
        return;
    FStyle = Value;
    Invalidate();
}

void TBevel::Paint()
{
    TCanvas* c = Canvas();
    // first goes to the upper or left line and second to the lower or right one, so swapping the
    // two colours turns a sunken shape into a raised one.
    const TColor first = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
    const TColor second = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
    const int w = Width(), h = Height();
    TBrush* b = c->Brush();
    auto line = [&](TColor color, const TRect& r) {
        b->SetColor(color);
        c->FillRect(r);
    };
    TRect r = ClientRect();
    switch (FShape) {
    case bsBox:
        Frame3D(c, r, first, second, 1);
        break;
    case bsFrame:
        // Two offset outlines: an etched groove (or ridge when raised).
        b->SetColor(first);
        // At 50 x 50 this outline spans pixels 0 to 48 and the next one 1 to 49, so both fit
        // inside the control.
        c->FrameRect(Rect(0, 0, w - 1, h - 1));
        b->SetColor(second);
        c->FrameRect(Rect(1, 1, w, h));
        break;
    case bsTopLine:
        line(first, Rect(0, 0, w, 1));
        line(second, Rect(0, 1, w, 2));
        break;
    case bsBottomLine:
        line(first, Rect(0, h - 2, w, h - 1));
        line(second, Rect(0, h - 1, w, h));
        break;
    case bsLeftLine:
        line(first, Rect(0, 0, 1, h));
        line(second, Rect(1, 0, 2, h));
        break;
    case bsRightLine:
        line(first, Rect(w - 2, 0, w - 1, h));
        line(second, Rect(w - 1, 0, w, h));
        break;
    }
}

// ---------------------------------------------------------------- TImage

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(std::make_unique<TPicture>())
{
    SetBounds(0, 0, 105, 105);
    FPicture->OnChange = [this](TObject*) { PictureChanged(); };
}

// The handler holds this, so it is detached before the picture is torn down.
TImage::~TImage() { FPicture->OnChange = nullptr; }

void TImage::PictureChanged()
{
    // An empty picture leaves the bounds alone, so clearing the image does not shrink the control
    // to nothing.
    if (FAutoSize && !FPicture->Bitmap()->Empty())
        SetBounds(Left(), Top(), FPicture->Width(), FPicture->Height());
    Invalidate();
}

void TImage::SetAutoSize(bool Value)
{
    if (Value == FAutoSize)
        return;
    FAutoSize = Value;
    // Switching on fits the control to its picture at once; switching off keeps the present size.
    PictureChanged();
}

void TImage::SetCenter(bool Value)
{
    if (Value == FCenter)
        return;
    FCenter = Value;
    Invalidate();
}

void TImage::SetStretch(bool Value)
{
    if (Value == FStretch)
        return;
    FStretch = Value;
    Invalidate();
}

void TImage::Paint()
{
    const TBitmap* pic = FPicture->Bitmap();
    if (pic->Empty())
        return;
    TCanvas* c = Canvas();
    // Stretching takes precedence over centring. A centred picture wider than the control gets a
    // negative offset, (105 - 205) / 2 = -50, so its middle shows.
    if (FStretch)
        c->StretchDraw(ClientRect(), pic);
    else if (FCenter)
        c->Draw((Width() - pic->Width()) / 2, (Height() - pic->Height()) / 2, pic);
    else
        c->Draw(0, 0, pic);
}
