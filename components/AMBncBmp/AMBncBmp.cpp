#include "AMBncBmp.h"

#include <algorithm>

#include "Desktop.h"
#include "Forms.h"
#include "ImgList.h"
#include "TextUtil.h"
#include "WinApi.h"

namespace {
// Multiplied in 64 bits because two int sides can overflow: 50000 by 50000 is 2,500,000,000.
long long Area(const TRect& R) { return R.IsEmpty() ? 0 : static_cast<long long>(R.Width()) * R.Height(); }

bool Contains(const TRect& Outer, const TRect& Inner)
{
    return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right && Inner.Bottom <= Outer.Bottom;
}
}  // namespace

// ---------------------------------------------------------------- TBounceBitmap

TBounceBitmap::TBounceBitmap() : FBitmap(std::make_unique<TBitmap>()) {}

TBounceBitmap::~TBounceBitmap() = default;

void TBounceBitmap::SetBitmap(const TBitmap* Value)
{
    // Handing back the held picture changes nothing, so a colour chosen through
    // SetTransparentColor() survives it.
    if (Value == FBitmap.get())
        return;
    FBitmap->Assign(Value);
    if (!Value)
        return;
    // An empty picture has no corner to take a colour from.
    if (!FBitmap->Empty())
        FTransparentColor = FBitmap->Pixel(0, FBitmap->Height() - 1);
    if (FOwnerImage)
        FOwnerImage->Repaint();
}

void TBounceBitmap::SetTransparentColor(TColor Value)
{
    if (FBitmap->Empty() || Value == FTransparentColor)
        return;
    FTransparentColor = Value;
    if (FOwnerImage)
        FOwnerImage->Repaint();
}

void TBounceBitmap::ReadStoredBitmap(const TBitmap& Stored) { FBitmap->Assign(&Stored); }

void TBounceBitmap::ReadStoredBitmap(const std::string& FileName) { FBitmap->LoadFromFile(FileName); }

void TBounceBitmap::Draw(TCanvas* Canvas) const
{
    const TColor mask = ColorToRGB(FTransparentColor);
    if (!FMasked || FMaskedKey != FBitmap->ContentKey() || FMaskedColor != mask || FMasked->Width() != FBitmap->Width()
        || FMasked->Height() != FBitmap->Height()) {
        auto masked = std::make_unique<TImageList>(FBitmap->Width(), FBitmap->Height());
        masked->AddMasked(FBitmap.get(), FTransparentColor);
        FMasked = std::move(masked);
        FMaskedKey = FBitmap->ContentKey();
        FMaskedColor = mask;
    }
    FMasked->Draw(Canvas, FLeft, FTop, 0);
}

// ---------------------------------------------------------------- TAMBounceImage

TAMBounceImage::TAMBounceImage(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetControlStyle(ControlStyle() | csOpaque);
    SetBounds(0, 0, 100, 100);
    SetColor(clWindow);
    SetParentColor(true);
    FBounceTimer = new TTimer(this);
    FBounceTimer->SetInterval(static_cast<std::uint16_t>(FInterval));
    FBounceTimer->OnTimer = [this](TObject*) { BounceTick(); };
    FBounceTimer->SetEnabled(false);
    FBitmap = std::make_unique<TBitmap>();
    FBounceBitmap = std::make_unique<TBounceBitmap>();
    FBounceBitmap->SetOwnerImage(this);
    SetBounce(true);
}

TAMBounceImage::~TAMBounceImage()
{
    if (FAutoHideCursor)
        Screen->SetCursor(crDefault);
    delete FBounceTimer;
    FBounceTimer = nullptr;
    FBitmap.reset();
    FBounceBitmap.reset();
}

void TAMBounceImage::SetBitmap(const TBitmap* Value)
{
    // No repaint is asked for here; the ContentKey() test in SameLook() makes the next step
    // repaint the whole control.
    FBitmap->Assign(Value);
    if (!FBitmap->Empty() && !FCenterBitmap)
        SetBounds(Left(), Top(), FBitmap->Width(), FBitmap->Height());
}

void TAMBounceImage::SetBounce(bool Value)
{
    if (Value == FBounce)
        return;
    FBounce = Value;
    if (!Designing())
        FBounceTimer->SetEnabled(Value);
}

void TAMBounceImage::SetBounceBitmap(const TBounceBitmap* Value) { FBounceBitmap->Assign(Value); }

void TAMBounceImage::SetBounceSound(const std::string& Value)
{
    std::string v = Utf8Left(Value, 79);
    if (v == FBounceSound)
        return;
    FBounceSound = std::move(v);
}

void TAMBounceImage::SetDirection(TDirections Value)
{
    if (Value == FDirection)
        return;
    FDirection = Value;
}

void TAMBounceImage::SetInterval(int Value)
{
    // Compared after narrowing, so the test is against what would really be stored. The unsigned
    // cast below turns a negative interval into a long one: -1 reaches the timer as 65535.
    const std::int16_t v = Int16(Value);
    if (v == FInterval)
        return;
    FInterval = v;
    FBounceTimer->SetInterval(static_cast<std::uint16_t>(v));
}

void TAMBounceImage::SetMoveBy(int Value)
{
    const auto v = static_cast<TMoveBy>(Value & 0xFF);
    if (v == FMoveBy)
        return;
    FMoveBy = v;
}

void TAMBounceImage::ReadStoredBitmap(const TBitmap& Stored) { FBitmap->Assign(&Stored); }

void TAMBounceImage::ReadStoredBitmap(const std::string& FileName) { FBitmap->LoadFromFile(FileName); }

void TAMBounceImage::Loaded()
{
    TGraphicControl::Loaded();
    if (FAutoScrCapt && !Designing())
        CaptureScreen();
    if (FAutoHideCursor)
        Screen->SetCursor(crNone);
}

void TAMBounceImage::CaptureScreen()
{
    // The application has no top-level window of its own here; only the
    // form is taken off the screen before the picture is taken.
    auto* form = dynamic_cast<TForm*>(Owner());
    // The cast gives null both for a missing owner and for one that is not a form; either way it
    // throws before anything is hidden or overwritten.
    if (!form)
        throw Exception("Invalid class typecast");
    form->Hide();
    TDesktopCanvas desktop;
    const TRect screen = Rect(0, 0, Screen->Width(), Screen->Height());
    FBitmap->SetSize(screen.Right, screen.Bottom);
    FBitmap->Canvas()->CopyRect(screen, &desktop, screen);
}

void TAMBounceImage::FontChanged()
{
    TGraphicControl::FontChanged();
    Repaint();
}

void TAMBounceImage::TextChanged()
{
    TGraphicControl::TextChanged();
    if (Designing()) {
        Repaint();
        return;
    }
    // Without the opaque mark the parent erases the area first, so a caption
    // that shrank leaves nothing behind even where the control paints nothing.
    SetControlStyle(ControlStyle() & ~csOpaque);
    // Puts csOpaque back on leaving the function, even when Repaint() throws; otherwise the parent
    // would go on erasing the area under later frames.
    struct Restore {
        TAMBounceImage* Image;
        ~Restore() { Image->SetControlStyle(Image->ControlStyle() | csOpaque); }
    } restore{this};
    Repaint();
}

// ---------------------------------------------------------------- the step

void TAMBounceImage::BounceTick()
{
    TBounceBitmap& s = *FBounceBitmap;
    // Bytes from 128 up turn negative here, 255 into -1, and then move the sprite against its
    // direction.
    const std::int16_t m = static_cast<std::int8_t>(FMoveBy);
    const std::int16_t W = Int16(ClientWidth());
    const std::int16_t H = Int16(ClientHeight());
    const TBitmap* sprite = s.Bitmap();
    const std::int16_t w = sprite->Empty() ? 0 : Int16(sprite->Width());
    const std::int16_t h = sprite->Empty() ? 0 : Int16(sprite->Height());
    bool bounced = false;
    const auto turn = [&](TDirections d) {
        FDirection = d;
        bounced = true;
    };
    // The vertical edge first, then the horizontal one, both for the
    // direction the step began with: at a corner the second turn wins.
    switch (FDirection) {
    // With W 100, w 20 and m 5, a sprite at Left 78, Top 3 goes to 83, -2. The top edge gives
    // down_right, then 83 + 20 >= 100 gives up_left, which stays.
    case up_right:
        s.SetLeft(Int16(s.Left() + m));
        s.SetTop(Int16(s.Top() - m));
        if (s.Top() <= 0)
            turn(down_right);
        if (Int16(s.Left() + w) >= W)
            turn(up_left);
        break;
    case down_right:
        s.SetLeft(Int16(s.Left() + m));
        s.SetTop(Int16(s.Top() + m));
        if (Int16(s.Top() + h) >= H)
            turn(up_right);
        if (Int16(s.Left() + w) >= W)
            turn(down_left);
        break;
    case down_left:
        s.SetLeft(Int16(s.Left() - m));
        s.SetTop(Int16(s.Top() + m));
        if (Int16(s.Top() + h) >= H)
            turn(up_left);
        if (s.Left() <= 0)
            turn(down_right);
        break;
    case up_left:
        s.SetLeft(Int16(s.Left() - m));
        s.SetTop(Int16(s.Top() - m));
        if (s.Top() <= 0)
            turn(down_left);
        if (s.Left() <= 0)
            turn(up_right);
        break;
    default:
        break;   // not a direction: the sprite stands
    }

    RepaintStep();
    // Runs after the repaint, so handlers find the sprite already moved, and OnBounced gets the
    // new direction. OnMoved follows on steps without a turn too.
    if (bounced) {
        if (!FBounceSound.empty())
            PlaySoundAsync(FBounceSound);
        if (OnBounced)
            OnBounced(this, FDirection);
    }
    if (OnMoved)
        OnMoved(this);
}

TRect TAMBounceImage::SpriteRect() const
{
    const TBitmap* sprite = FBounceBitmap->Bitmap();
    if (sprite->Empty())
        return TRect{};
    return Bounds(FBounceBitmap->Left(), FBounceBitmap->Top(), sprite->Width(), sprite->Height());
}

// Where the background picture lands in the control: centred, or from the
// top-left corner.
TRect TAMBounceImage::PictureRect() const
{
    if (FBitmap->Empty())
        return TRect{};
    const int bw = FBitmap->Width();
    const int bh = FBitmap->Height();
    const int x = FCenterBitmap ? (Width() - bw) / 2 : 0;
    const int y = FCenterBitmap ? (Height() - bh) / 2 : 0;
    return IntersectRect(Bounds(x, y, bw, bh), ClientRect());
}

// Whether everything but the background picture and the sprite's place is
// as the screen shows it.
bool TAMBounceImage::SameFrame() const
{
    const TShown& c = FShown;
    return c.Valid && c.Width == Width() && c.Height == Height() && c.Center == FCenterBitmap && c.Color == Color()
        && c.ColorRGB == ColorToRGB(Color()) && c.Font.SameAs(*Font()) && c.Caption == Caption();
}

// Whether everything but the sprite's place is as the screen shows it.
bool TAMBounceImage::SameLook() const { return SameFrame() && FShown.Background == FBitmap->ContentKey(); }

// The whole control after any change of look; where either picture stands
// after a new background picture; otherwise only the sprite's old and new
// places, as one rectangle when they overlap enough and as two when that
// costs less.
void TAMBounceImage::RepaintStep()
{
    if (FBounceBitmap->Bitmap()->Empty())
        return;   // the paint would draw nothing
    if (!SameLook() && SameFrame()) {
        FPictureRepaint = true;
        struct Done {
            bool& Flag;
            ~Done() { Flag = false; }
        } done{FPictureRepaint};
        const TRect pictures = UnionRect(FShown.Picture, PictureRect());
        const TRect sprites = UnionRect(FShown.Sprite, IntersectRect(SpriteRect(), ClientRect()));
        RepaintRect(pictures);
        if (SameLook() && Contains(pictures, sprites))
            return;   // the sprite's places are painted already
    }
    if (!SameLook()) {
        Repaint();
        return;
    }
    const TRect was = FShown.Sprite;
    const TRect now = IntersectRect(SpriteRect(), ClientRect());
    const TRect both = UnionRect(was, now);
    if (Area(both) <= Area(was) + Area(now)) {
        RepaintRect(both);
        return;
    }
    RepaintRect(was);
    RepaintRect(now);
}

// ---------------------------------------------------------------- the paint

// The frame is composed straight into the canvas, only where it is
// repainted: the colour where the background picture leaves the area
// uncovered, the picture, the sprite over it and the caption over all.
void TAMBounceImage::Paint()
{
    const TBitmap* sprite = FBounceBitmap->Bitmap();
    if (sprite->Empty())
        return;
    const TRect R = Rect(0, 0, Width(), Height());
    TCanvas* c = Canvas();
    const TRect asked = IntersectRect(c->ClipRect(), R);
    if (asked.IsEmpty())
        return;
    const TRect covered = IntersectRect(PictureRect(), asked);
    c->Brush()->SetColor(Color());
    c->Brush()->SetStyle(bsSolid);
    c->FillAround(asked, covered);
    if (!covered.IsEmpty()) {
        const int x = FCenterBitmap ? (Width() - FBitmap->Width()) / 2 : 0;
        const int y = FCenterBitmap ? (Height() - FBitmap->Height()) / 2 : 0;
        c->CopyRect(covered, FBitmap->Canvas(),
                    Bounds(covered.Left - x, covered.Top - y, covered.Width(), covered.Height()));
    }
    FBounceBitmap->Draw(c);
    const std::string& text = Caption();
    if (!text.empty()) {
        c->SetFont(Font());
        c->Brush()->SetStyle(bsClear);
        const int x = (Width() - c->TextWidth(text)) / 2;
        const int y = (Height() - c->TextHeight(text)) / 2;
        c->TextOut(x, y, text);
    }
}

void TAMBounceImage::Painted(const TRect& Area)
{
    if (FBounceBitmap->Bitmap()->Empty()) {
        FShown.Valid = false;   // the screen under the control is not ours now
        return;
    }
    const TRect R = Rect(0, 0, Width(), Height());
    const TRect asked = IntersectRect(Area, R);
    if (asked.IsEmpty())
        return;
    const TRect picture = PictureRect();

    // What the screen shows now: all of this frame after a whole paint;
    // after a part of one, the rest only while the look stayed the same, or
    // where a new picture was repainted wherever either picture stands.
    const TRect now = IntersectRect(SpriteRect(), R);
    if (asked == R) {
        FShown.Valid = true;
        FShown.Width = Width();
        FShown.Height = Height();
        FShown.Background = FBitmap->ContentKey();
        FShown.Picture = picture;
        FShown.Center = FCenterBitmap;
        FShown.Color = Color();
        FShown.ColorRGB = ColorToRGB(Color());
        if (!FShown.Font.SameAs(*Font()))
            FShown.Font.Assign(Font());
        FShown.Caption = Caption();
        FShown.Sprite = now;
        return;
    }
    if (!SameLook()) {
        if (!FPictureRepaint || !SameFrame() || !Contains(asked, UnionRect(FShown.Picture, picture))) {
            FShown.Valid = false;
            return;
        }
        FShown.Background = FBitmap->ContentKey();
        FShown.Picture = picture;
    }
    FShown.Sprite = Contains(asked, FShown.Sprite) ? now : UnionRect(FShown.Sprite, now);
}
