#include "CRLabel.h"

#include <algorithm>

#include "TextUtil.h"

namespace {
constexpr std::size_t MaxTextLength = 255;

// Num / Den for Den > 0, rounded to the nearest integer, a half to the even one.
__int128 RoundHalfEven(__int128 Num, __int128 Den)
{
    __int128 q = Num / Den;
    __int128 r = Num % Den;
    if (r < 0) {
        r += Den;
        --q;
    }
    if (2 * r > Den || (2 * r == Den && (q & 1) != 0))
        ++q;
    return q;
}

// Far enough outside any control to draw nothing, and safe to offset by the look.
int ToCoordinate(__int128 v)
{
    constexpr __int128 limit = __int128(1) << 30;
    return static_cast<int>(std::clamp(v, -limit, limit));
}

// The text's picture holds at most this many control widths (heights) of a
// text longer (taller) than that: a 255-character line in a huge face would
// otherwise be a picture of gigabytes.
constexpr int TextPictureReach = 2;
// Steps ahead whose text the picture is made to hold as well, when it fits.
constexpr int TextPictureLookAhead = 256;

bool Holds(const TRect& Outer, const TRect& Inner)
{
    return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right && Inner.Bottom <= Outer.Bottom;
}

}  // namespace

TPoint RunTextOrigin(TRDirection Direction, int Step, int Steps, int W, int H, int BW, int BH, int CenterX, int CenterY)
{
    // Exact arithmetic on s / Steps: a position that lands on a half must go
    // to the even neighbour, and a binary fraction such as 5 / 6 lands beside it.
    const __int128 n = Steps > 0 ? Steps : 1;
    const __int128 s = Steps > 0 ? Step : 0;
    const __int128 runX = __int128(BW) + W;
    const __int128 runY = __int128(BH) + H;
    switch (Direction) {
    case rdRightToLeft: return TPoint{ToCoordinate(RoundHalfEven((n - s) * runX, n) - BW), CenterY};
    case rdLeftToRight: return TPoint{ToCoordinate(RoundHalfEven(s * runX, n) - BW), CenterY};
    // The vertical names are the other way round: top-to-bottom rises.
    case rdTopToBottom: return TPoint{CenterX, ToCoordinate(RoundHalfEven((n - s) * runY, n) - BH)};
    case rdBottomToTop: return TPoint{CenterX, ToCoordinate(RoundHalfEven(s * runY, n) - BH)};
    default: return TPoint{CenterX, CenterY};
    }
}

TRunString::TRunString(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetWidth(105);
    SetHeight(20);
    FStepToView = FSteps / 2;
    FRFont = std::make_unique<TFont>();
    FRFont->SetName("System");
    FRFont->SetSize(10);
    FRFont->SetColor(clBlack);
    // Bound only now, so that building the font measures nothing.
    FRFont->OnChange = [this](TObject* Sender) { FontChanged(Sender); };
    FTimer = new TTimer(this);
    FTimer->SetEnabled(false);
    FTimer->OnTimer = [this](TObject* Sender) { TimerTick(Sender); };
    FTimer->SetInterval(static_cast<std::uint16_t>(FSpeed));
    // Every frame covers the whole control, so nothing needs painting under it.
    SetControlStyle(ControlStyle() | csOpaque);
}

TRunString::~TRunString()
{
    delete FTimer;   // leaves the component list as it goes
    FTimer = nullptr;
    FRFont.reset();
}

void TRunString::SetLabelStyle(TRLabelStyle Value)
{
    if (Value == FLabelStyle)
        return;
    FLabelStyle = Value;
    FontChanged(this);
}

void TRunString::SetDirection(TRDirection Value)
{
    if (Value == FDirection)
        return;
    FDirection = Value;
}

void TRunString::SetRText(const std::string& Value)
{
    std::string text = Utf8Left(Value, MaxTextLength);
    if (text == FRText)
        return;
    FRText = std::move(text);
    FontChanged(this);
}

void TRunString::SetSteps(int Value)
{
    if (Value == FSteps)
        return;
    FSteps = Value;
    if (Designing()) {
        FStepToView = FSteps / 2;
        Invalidate();
    }
}

void TRunString::SetSpeed(int Value)
{
    if (Value == FSpeed)
        return;
    FSpeed = std::clamp(Value, 1, 1000);
    FTimer->SetInterval(static_cast<std::uint16_t>(FSpeed));
}

void TRunString::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    FontChanged(this);
}

void TRunString::SetRFont(const TFont* Value) { FRFont->Assign(Value); }

void TRunString::SetStepToView(int Value)
{
    if (!Designing() || Value == FStepToView || Value < 0 || Value > FSteps)
        return;
    FStepToView = Value;
    FontChanged(this);
}

void TRunString::StartAt(int Step)
{
    if (FTimer->Enabled())
        return;
    if (Step >= 0 && Step <= FSteps)
        FCurrentStep = Step;
    FTimer->SetEnabled(true);
}

void TRunString::Measure(TCanvas* ACanvas)
{
    ACanvas->SetFont(FRFont.get());
    FTextBlockWidth = ACanvas->TextWidth(FRText) + 2 * FDepth;
    FTextBlockHeight = ACanvas->TextHeight(FRText) + 2 * FDepth;
    FCenterX = FTextBlockWidth < Width() ? (Width() - FTextBlockWidth) / 2 : 0;
    FCenterY = FTextBlockHeight < Height() ? (Height() - FTextBlockHeight) / 2 : 0;
}

void TRunString::FontChanged(TObject*)
{
    Measure(Canvas());
    FWholeInvalid = true;
    Invalidate();
}

void TRunString::BoundsChanged() { FWholeInvalid = true; }

TPoint TRunString::TextOrigin(int Step) const
{
    return RunTextOrigin(FDirection, Step, FSteps, Width(), Height(), FTextBlockWidth, FTextBlockHeight, FCenterX, FCenterY);
}

int TRunString::InkMargin() const
{
    // Italics lean out of the block, accents and fallback faces rise above
    // it: a quarter of a line around it holds them. Every step repaints its
    // rows, so it is no wider than that.
    return std::max(0, FTextBlockHeight / 4 + 2);
}

TRect TRunString::InkRectAt(int Step) const
{
    const TPoint at = TextOrigin(Step);
    const int m = InkMargin();
    return Bounds(at.x - m, at.y - m, FTextBlockWidth + 2 * m, FTextBlockHeight + 2 * m);
}

TRect TRunString::ShownPartAt(int Step) const
{
    const TPoint at = TextOrigin(Step);
    const TRect shown = IntersectRect(InkRectAt(Step), ClientRect());
    if (shown.IsEmpty())
        return TRect{};
    return Rect(shown.Left - at.x, shown.Top - at.y, shown.Right - at.x, shown.Bottom - at.y);
}

TRunString::TTextLook TRunString::LookNow() const
{
    return TTextLook{FRText,
                     FLabelStyle,
                     FDepth,
                     FTextBlockWidth,
                     FTextBlockHeight,
                     ColorToRGB(FColor),
                     ColorToRGB(FRFont->Color()),
                     ColorToRGB(clBtnHighlight),
                     ColorToRGB(clBtnShadow)};
}

bool TRunString::TextPictureHolds(const TRect& Part) const
{
    return FTextPicture && Holds(FTextPictureArea, Part) && FTextPictureFont.SameAs(*FRFont) && FTextPictureLook == LookNow();
}

TRect TRunString::TextPictureAreaFrom(int Step) const
{
    const int m = InkMargin();
    const TRect ink = Rect(-m, -m, FTextBlockWidth + m, FTextBlockHeight + m);
    const int maxWidth = TextPictureReach * Width(), maxHeight = TextPictureReach * Height();
    const bool wide = ink.Width() > maxWidth, tall = ink.Height() > maxHeight;
    TRect area = ShownPartAt(Step);
    // A window of a long text: what shows now and at the next steps, as far
    // as the window reaches. The designer shows one step only.
    const int last = Designing() ? Step : std::min(FSteps, Step + TextPictureLookAhead);
    for (int s = Step + 1; s <= last; ++s) {
        const TRect part = ShownPartAt(s);
        if (part.IsEmpty())
            break;
        const TRect more = UnionRect(area, part);
        if ((wide && more.Width() > maxWidth) || (tall && more.Height() > maxHeight))
            break;
        area = more;
    }
    // Along a side that fits, the whole text, so that no step draws it again.
    if (!wide) {
        area.Left = ink.Left;
        area.Right = ink.Right;
    }
    if (!tall) {
        area.Top = ink.Top;
        area.Bottom = ink.Bottom;
    }
    return area;
}

void TRunString::KeepTextFor(int Step)
{
    const TRect part = ShownPartAt(Step);
    if (part.IsEmpty() || TextPictureHolds(part))
        return;
    const TRect area = TextPictureAreaFrom(Step);
    FTextPictureArea = TRect{};   // stale until it is drawn whole
    if (!FTextPicture || FTextPicture->Width() != area.Width() || FTextPicture->Height() != area.Height()) {
        FTextPicture.reset();
        FTextPicture = std::make_unique<TBitmap>(area.Width(), area.Height());
    }
    DrawFrame(FTextPicture->Canvas(), Rect(0, 0, area.Width(), area.Height()), -area.Left, -area.Top);
    FTextPictureLook = LookNow();
    FTextPictureFont.Assign(FRFont.get());
    FTextPictureArea = area;
}

void TRunString::TimerTick(TObject*)
{
    // A tick queued before the pass ended still arrives.
    if (!FTimer->Enabled())
        return;
    if (FCurrentStep == 0 && OnBegin)
        OnBegin(this);
    ++FCurrentStep;
    // The text's measures stand from the last change of look or the last
    // paint: a change of size repaints the whole control, which measures.
    // At once rather than invalidated, so the area is not erased between
    // frames. Only the text's old and new places change from one step to the
    // next, so only they are repainted and sent to the screen.
    if (FWholeInvalid) {
        Repaint();
    } else {
        const TRect changed = IntersectRect(UnionRect(FShownText, InkRectAt(ShownStep())), ClientRect());
        if (!changed.IsEmpty())
            RepaintRect(changed);
    }
    if (OnStep)
        OnStep(this);
    if (FCurrentStep < FSteps)
        return;
    FTimer->SetEnabled(false);
    if (OnEnd)
        OnEnd(this);
    FCurrentStep = 0;
}

// The label's colour over Fill, and the text block with its top-left corner at (X, Y).
void TRunString::DrawFrame(TCanvas* ACanvas, const TRect& Fill, int X, int Y)
{
    ACanvas->Brush()->SetColor(FColor);
    ACanvas->Brush()->SetStyle(bsSolid);
    ACanvas->FillRect(Fill);
    DrawStyledText(ACanvas, X, Y, FRText);
}

void TRunString::Paint()
{
    // Composed where it is repainted, from the kept picture of the text, so
    // the area is never shown half drawn.
    TCanvas* c = Canvas();
    Measure(c);
    const TRect clip = c->ClipRect();
    const int step = ShownStep();
    const TPoint at = TextOrigin(step);
    KeepTextFor(step);
    // The label's colour, and the kept picture where the text shows.
    const TRect part = ShownPartAt(step);
    const TRect to = IntersectRect(Rect(part.Left + at.x, part.Top + at.y, part.Right + at.x, part.Bottom + at.y), clip);
    c->Brush()->SetColor(FColor);
    c->Brush()->SetStyle(bsSolid);
    c->FillAround(clip, to);
    if (!to.IsEmpty()) {
        const int fromX = to.Left - at.x - FTextPictureArea.Left, fromY = to.Top - at.y - FTextPictureArea.Top;
        c->CopyRect(to, FTextPicture->Canvas(), Bounds(fromX, fromY, to.Width(), to.Height()));
    }
    FShownText = InkRectAt(step);
    if (clip == ClientRect())
        FWholeInvalid = false;
}

void TRunString::DrawStyledText(TCanvas* ACanvas, int X, int Y, const std::string& Text)
{
    ACanvas->SetFont(FRFont.get());
    ACanvas->Brush()->SetStyle(bsClear);
    const auto copyAt = [&](int AX, int AY, TColor AColor) {
        ACanvas->Font()->SetColor(AColor);
        ACanvas->TextOut(AX, AY, Text);
    };
    const int farOffset = 2 * FDepth;
    switch (FLabelStyle) {
    case rlRaised:
        copyAt(X, Y, clBtnHighlight);
        copyAt(X + farOffset, Y + farOffset, clBtnShadow);
        break;
    case rlLowered:
        copyAt(X, Y, clBtnShadow);
        copyAt(X + farOffset, Y + farOffset, clBtnHighlight);
        break;
    default:
        break;
    }
    copyAt(X + FDepth, Y + FDepth, FRFont->Color());
}
