#pragma once
// The bouncing image: a sprite that moves diagonally over a background
// picture on the control's own timer and turns at the edges like a ball.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Controls.h"
#include "ExtCtrls.h"
#include "Graphics.h"

enum TDirections : std::uint8_t { up_right = 0, down_right = 1, down_left = 2, up_left = 3 };

// 1 to 100 by contract; the step reads the byte as a signed number.
using TMoveBy = std::uint8_t;

using TBounced = std::function<void(TObject* Sender, TDirections Direction)>;

class TAMBounceImage;
class TImageList;

// The sprite: its picture, where it stands and the colour left out when drawn.
class TBounceBitmap : public TPersistent {
public:
    TBounceBitmap();
    ~TBounceBitmap() override;
    std::string ClassName() const override { return "TBounceBitmap"; }

    TBitmap* Bitmap() const { return FBitmap.get(); }
    // Copies Value; a picture takes its bottom-left pixel's colour as the
    // transparent colour and repaints the owner. None empties the sprite.
    void SetBitmap(const TBitmap* Value);
    std::int16_t Left() const { return FLeft; }
    void SetLeft(std::int16_t Value) { FLeft = Value; }
    std::int16_t Top() const { return FTop; }
    void SetTop(std::int16_t Value) { FTop = Value; }
    TColor TransparentColor() const { return FTransparentColor; }
    // Ignored while the sprite is empty.
    void SetTransparentColor(TColor Value);

    TAMBounceImage* OwnerImage() const { return FOwnerImage; }
    void SetOwnerImage(TAMBounceImage* Value) { FOwnerImage = Value; }

    // Designed data: the stored sprite is read into the held picture as it
    // stands; the transparent colour stays and nothing is repainted.
    void ReadStoredBitmap(const TBitmap& Stored);
    void ReadStoredBitmap(const std::string& FileName);

    // Draws the sprite at its place, without its transparent colour.
    void Draw(TCanvas* Canvas) const;

private:
    std::unique_ptr<TBitmap> FBitmap;
    // The sprite without its transparent colour, made when it is first drawn
    // after the picture or the colour changed.
    mutable std::unique_ptr<TImageList> FMasked;
    mutable std::int64_t FMaskedKey = 0;
    mutable TColor FMaskedColor = 0;
    std::int16_t FLeft = 0;
    std::int16_t FTop = 0;
    TColor FTransparentColor = clOlive;
    TAMBounceImage* FOwnerImage = nullptr;
};

class TAMBounceImage : public TGraphicControl {
public:
    explicit TAMBounceImage(TComponent* AOwner);
    ~TAMBounceImage() override;
    std::string ClassName() const override { return "TAMBounceImage"; }

    bool AutoHideCursor() const { return FAutoHideCursor; }
    void SetAutoHideCursor(bool Value) { FAutoHideCursor = Value; }
    bool AutoScrCapt() const { return FAutoScrCapt; }
    void SetAutoScrCapt(bool Value) { FAutoScrCapt = Value; }
    // The background picture. Writing copies it (none empties it) and, when
    // it is not centred, fits the control to it; the next paint shows it.
    TBitmap* Bitmap() const { return FBitmap.get(); }
    void SetBitmap(const TBitmap* Value);
    bool Bounce() const { return FBounce; }
    void SetBounce(bool Value);
    TBounceBitmap* BounceBitmap() const { return FBounceBitmap.get(); }
    // The sprite holder has no copy of its own: this write is refused.
    void SetBounceBitmap(const TBounceBitmap* Value);
    const std::string& BounceSound() const { return FBounceSound; }
    // Keeps the first 79 characters.
    void SetBounceSound(const std::string& Value);
    bool CenterBitmap() const { return FCenterBitmap; }
    void SetCenterBitmap(bool Value) { FCenterBitmap = Value; }
    TDirections Direction() const { return FDirection; }
    void SetDirection(TDirections Value);
    // Milliseconds, 16-bit signed; the timer takes it as 16-bit unsigned.
    std::int16_t Interval() const { return FInterval; }
    void SetInterval(int Value);
    TMoveBy MoveBy() const { return FMoveBy; }
    // Keeps the low 8 bits.
    void SetMoveBy(int Value);

    TBounced OnBounced;
    TNotifyEvent OnMoved;

    // Designed data: the stored background is read into the held picture
    // as it stands; the control keeps its size and nothing is repainted.
    void ReadStoredBitmap(const TBitmap& Stored);
    void ReadStoredBitmap(const std::string& FileName);

    TTimer* BounceTimer() const { return FBounceTimer; }
    // One step: move, turn at the edges, repaint, then the sound and events.
    void BounceTick();

protected:
    void Loaded() override;
    void Paint() override;
    void Painted(const TRect& Area) override;
    void FontChanged() override;
    void TextChanged() override;

private:
    // What the screen shows of the control, as far as the last paints tell:
    // a step that changes nothing but the sprite's place repaints only its
    // old and new places.
    struct TShown {
        bool Valid = false;
        int Width = 0, Height = 0;
        std::int64_t Background = 0;
        bool Center = true;
        TColor Color = 0;
        TColor ColorRGB = 0;
        TFont Font;
        std::string Caption;
        TRect Picture;   // where the background picture stands
        TRect Sprite;    // where the sprite's pixels may stand
    };

    void CaptureScreen();
    TRect SpriteRect() const;
    TRect PictureRect() const;
    bool SameFrame() const;
    bool SameLook() const;
    void RepaintStep();

    bool FAutoHideCursor = false;
    bool FAutoScrCapt = false;
    std::unique_ptr<TBitmap> FBitmap;
    bool FBounce = false;   // the constructor's write turns it on, with the timer
    std::unique_ptr<TBounceBitmap> FBounceBitmap;
    std::string FBounceSound;
    bool FCenterBitmap = true;
    TDirections FDirection = up_right;
    std::int16_t FInterval = 100;
    TMoveBy FMoveBy = 1;
    TTimer* FBounceTimer = nullptr;   // owned as a component

    TShown FShown;
    bool FPictureRepaint = false;   // a repaint of where the old and the new picture stand
};
