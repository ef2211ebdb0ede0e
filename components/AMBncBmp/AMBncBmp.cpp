#include "AMBncBmp.h"

#include <algorithm>

#include "Desktop.h"
#include "Forms.h"
#include "ImgList.h"
#include "TextUtil.h"
#include "WinApi.h"

namespace {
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
    FBuffer = std::make_unique<TBitmap>();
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
    FBuffer.reset();
    FBounceBitmap.reset();
}

void TAMBounceImage::SetBitmap(const TBitmap* Value)
{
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

// Whether anything but the sprite differs from what the buffer shows.
bool TAMBounceImage::NeedsFullPaint() const
{
    const TComposed& c = FComposed;
    return !c.Valid || c.Width != Width() || c.Height != Height() || c.Background != FBitmap->ContentKey()
        || c.Center != FCenterBitmap || c.Color != Color() || c.ColorRGB != ColorToRGB(Color())
        || !c.Font.SameAs(*Font()) || c.Caption != Caption();
}

// A step shows only the sprite's old and new places, as one rectangle when
// they overlap enough and as two when that costs less, unless something
// else changed since the last paint.
void TAMBounceImage::RepaintStep()
{
    if (FBounceBitmap->Bitmap()->Empty())
        return;   // the paint would draw nothing
    if (NeedsFullPaint()) {
        // Another background or colour: the display draws the whole frame
        // from what it keeps, unless a caption goes over it.
        if (Caption().empty() && ShowScene({ClientRect()}, Scene())) {
            RememberComposed();
            FComposed.Valid = true;
            return;
        }
        Repaint();
        return;
    }
    const TRect client = ClientRect();
    const TRect was = IntersectRect(FComposed.Sprite, client);
    const TRect now = IntersectRect(SpriteRect(), client);
    const TRect both = UnionRect(was, now);
    std::vector<TRect> rects;
    if (Area(both) <= Area(was) + Area(now))
        rects.push_back(both);
    else
        rects = {was, now};
    rects.erase(std::remove_if(rects.begin(), rects.end(), [](const TRect& r) { return r.IsEmpty(); }), rects.end());
    if (rects.empty())
        return;

    // Without a caption over it, the frame is the backdrop and the sprite:
    // the display can draw those by itself from the pictures it keeps.
    if (Caption().empty() && ShowScene(rects, Scene())) {
        FComposed.Sprite = SpriteRect();
        return;
    }
    FStepRects = rects;
    FStepComposed = false;
    struct Done {
        TAMBounceImage* Image;
        ~Done() { Image->FStepRects.clear(); }
    } done{this};
    for (const TRect& r : rects)
        RepaintRect(r);
}

// ---------------------------------------------------------------- the paint

// The frame without its caption, as Compose draws it.
TSpriteScene TAMBounceImage::Scene() const
{
    TSpriteScene s;
    s.Color = Color();
    if (!FBitmap->Empty()) {
        s.Picture = FBitmap.get();
        if (FCenterBitmap)
            s.PictureAt = TPoint{(Width() - FBitmap->Width()) / 2, (Height() - FBitmap->Height()) / 2};
    }
    s.Sprite = FBounceBitmap->Bitmap();
    s.Transparent = FBounceBitmap->TransparentColor();
    s.SpriteAt = TPoint{FBounceBitmap->Left(), FBounceBitmap->Top()};
    return s;
}

void TAMBounceImage::Paint()
{
    const TBitmap* sprite = FBounceBitmap->Bitmap();
    if (sprite->Empty()) {
        FComposed.Valid = false;   // the screen under the control is not ours now
        return;
    }
    TImageList images(sprite->Width(), sprite->Height());

    const TRect R = Rect(0, 0, Width(), Height());
    const TRect asked = IntersectRect(Canvas()->ClipRect(), R);
    const bool changed = NeedsFullPaint();
    const bool stepOnly = !changed && std::any_of(FStepRects.begin(), FStepRects.end(), [&](const TRect& r) { return Contains(r, asked); });
    FComposed.Valid = false;
    FBuffer->SetSize(Width(), Height());
    if (FBuffer->Empty())
        return;

    if (!stepOnly)
        Compose({R}, images);
    else if (!FStepComposed)
        Compose(FStepRects, images);
    FStepComposed = !FStepRects.empty();
    Canvas()->CopyRect(asked, FBuffer->Canvas(), asked);

    RememberComposed();
    // After a change shown on part of the control only, the rest of the
    // screen still shows the old frame: the next step must show it all.
    FComposed.Valid = stepOnly || !changed || asked == R;
}

// What the screen now shows, for the next step to compare with.
void TAMBounceImage::RememberComposed()
{
    FComposed.Width = Width();
    FComposed.Height = Height();
    FComposed.Background = FBitmap->ContentKey();
    FComposed.Center = FCenterBitmap;
    FComposed.Color = Color();
    FComposed.ColorRGB = ColorToRGB(Color());
    if (!FComposed.Font.SameAs(*Font()))
        FComposed.Font.Assign(Font());
    FComposed.Caption = Caption();
    FComposed.Sprite = SpriteRect();
}

void TAMBounceImage::Compose(const std::vector<TRect>& Areas, TImageList& Images)
{
    TCanvas* c = FBuffer->Canvas();
    const TRect R = Rect(0, 0, Width(), Height());
    const int sprite = Images.AddMasked(FBounceBitmap->Bitmap(), FBounceBitmap->TransparentColor());
    struct Unclip {
        TCanvas* Canvas;
        ~Unclip() { Canvas->ClearClipRect(); }
    } unclip{c};
    for (const TRect& area : Areas) {
        c->SetClipRect(area);
        c->SetFont(Font());
        c->Brush()->SetColor(Color());
        c->FillRect(R);
        if (!FBitmap->Empty()) {
            const int bw = FBitmap->Width();
            const int bh = FBitmap->Height();
            if (FCenterBitmap) {
                const int x = (Width() - bw) / 2;
                const int y = (Height() - bh) / 2;
                c->CopyRect(Rect(x, y, x + bw, y + bh), FBitmap->Canvas(), Rect(0, 0, bw, bh));
            } else {
                c->CopyRect(R, FBitmap->Canvas(), R);
            }
        }
        Images.Draw(c, FBounceBitmap->Left(), FBounceBitmap->Top(), sprite);
        c->Brush()->SetStyle(bsClear);
        const std::string& text = Caption();
        if (!text.empty()) {
            const int x = (FBuffer->Width() - c->TextWidth(text)) / 2;
            const int y = (FBuffer->Height() - c->TextHeight(text)) / 2;
            c->TextOut(x, y, text);
        }
    }
}
