#pragma once
// Fonts, brushes, pens, drawing surfaces and pictures.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"

enum TFontStyle : unsigned { fsBold = 1u, fsItalic = 2u, fsUnderline = 4u, fsStrikeOut = 8u };
using TFontStyles = unsigned;
enum TFontPitch { fpDefault, fpVariable, fpFixed };

// The pixel density the forms were designed for; fonts convert points at it.
constexpr int PixelsPerInch = 96;

class TFont : public TPersistent {
public:
    TFont();
    // Copies name, height, style, pitch and colour, then notifies once.
    void Assign(const TPersistent* Source) override;
    std::string ClassName() const override { return "TFont"; }

    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value);
    // Points; derived from the height in pixels at PixelsPerInch.
    int Size() const;
    void SetSize(int Value);
    // Pixels; negative for the character height without internal leading.
    int Height() const { return FHeight; }
    void SetHeight(int Value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);

    // Called after any attribute changes, also after Assign.
    TNotifyEvent OnChange;

    bool SameAs(const TFont& Other) const;

protected:
    void Changed();

private:
    std::string FName = "System";
    int FHeight = -13;
    TFontStyles FStyle = 0;
    TFontPitch FPitch = fpDefault;
    TColor FColor = clWindowText;
};

enum TBrushStyle { bsSolid, bsClear };

class TBrush : public TPersistent {
public:
    TColor Color() const { return FColor; }
    // Setting a colour makes the brush solid, as it always did.
    void SetColor(TColor Value) { FColor = Value; FStyle = bsSolid; }
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle Value) { FStyle = Value; }
    std::string ClassName() const override { return "TBrush"; }

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
};

class TPen : public TPersistent {
public:
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }
    int Width() const { return FWidth; }
    void SetWidth(int Value) { FWidth = Value < 1 ? 1 : Value; }
    std::string ClassName() const override { return "TPen"; }

private:
    TColor FColor = clBlack;
    int FWidth = 1;
};

// Flags of DrawText, as the old text-drawing call numbered them.
constexpr unsigned DT_LEFT = 0x0000;
constexpr unsigned DT_CENTER = 0x0001;
constexpr unsigned DT_RIGHT = 0x0002;
constexpr unsigned DT_VCENTER = 0x0004;
constexpr unsigned DT_BOTTOM = 0x0008;
constexpr unsigned DT_WORDBREAK = 0x0010;
constexpr unsigned DT_SINGLELINE = 0x0020;
constexpr unsigned DT_EXPANDTABS = 0x0040;
constexpr unsigned DT_NOCLIP = 0x0100;
constexpr unsigned DT_CALCRECT = 0x0400;
constexpr unsigned DT_NOPREFIX = 0x0800;

class TBitmap;
class TCanvasImpl;

// A drawing surface: a bitmap's pixels, or a control while it paints.
class TCanvas : public TPersistent {
public:
    TCanvas();
    ~TCanvas() override;
    std::string ClassName() const override { return "TCanvas"; }

    TFont* Font() { return &FFont; }
    void SetFont(const TFont* Value) { FFont.Assign(Value); }
    TBrush* Brush() { return &FBrush; }
    TPen* Pen() { return &FPen; }

    void FillRect(const TRect& R);
    // Fills R but for the part that Hole covers, as up to four bands.
    void FillAround(const TRect& R, const TRect& Hole);
    // A one-pixel outline in the brush colour.
    void FrameRect(const TRect& R);
    // A one-pixel outline inside R (right and bottom exclusive): the top row
    // and the left column in TopLeft, the right column and the bottom row,
    // with the top-right and bottom-left corners, in BottomRight.
    void Frame3D(const TRect& R, TColor TopLeft, TColor BottomRight);
    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);
    void Polygon(const std::vector<TPoint>& Points);
    // The colour of one pixel; clBlack where the surface cannot be read.
    TColor Pixel(int X, int Y) const;

    // Text at a top-left point; with a solid brush the text cell is filled first.
    void TextOut(int X, int Y, const std::string& Text);
    int TextWidth(const std::string& Text);
    int TextHeight(const std::string& Text);
    // The rules of the old desktop's text call: alignment, word breaks at
    // blanks, tabs every eight average character widths, and "&" prefixes
    // unless DT_NOPREFIX. Returns the height of the drawn text; with
    // DT_CALCRECT it only measures and widens R.
    int DrawText(const std::string& Text, TRect& R, unsigned Format);

    // 1:1 when the sizes agree, stretched otherwise.
    void CopyRect(const TRect& Dest, TCanvas* Source, const TRect& SourceRect);
    void Draw(int X, int Y, const TBitmap* Bitmap);
    void StretchDraw(const TRect& Dest, const TBitmap* Bitmap);
    // The area that drawing reaches: the surface, narrowed by the region a
    // control's paint was asked for and by SetClipRect.
    TRect ClipRect() const;
    // Limits every following operation to R, until ClearClipRect.
    void SetClipRect(const TRect& R);
    void ClearClipRect();

    TCanvasImpl* Impl() const { return FImpl.get(); }

private:
    std::unique_ptr<TCanvasImpl> FImpl;
    TFont FFont;
    TBrush FBrush;
    TPen FPen;
    TPoint FPenPos;
};

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };

class TBitmapImpl;

class TBitmap : public TPersistent {
public:
    TBitmap();
    TBitmap(int AWidth, int AHeight);
    ~TBitmap() override;
    std::string ClassName() const override { return "TBitmap"; }

    // From a bitmap, or from none (which empties this one).
    void Assign(const TPersistent* Source) override;

    int Width() const;
    int Height() const;
    // Resizing keeps the pixels that still fit; new pixels are black.
    void SetWidth(int Value);
    void SetHeight(int Value);
    void SetSize(int AWidth, int AHeight);
    bool Empty() const;
    TCanvas* Canvas();
    TColor Pixel(int X, int Y) const;
    // Changes whenever the pixels or the size may have changed (any drawing,
    // loading, resizing); a copy has its source's key while both are unchanged.
    std::int64_t ContentKey() const;
    // A picture file, or an embedded one by its resource path (":/...").
    // Throws when it cannot be read; the file's colour depth is kept.
    void LoadFromFile(const std::string& FileName);

    TBitmapImpl* Impl() const { return FImpl.get(); }

private:
    std::unique_ptr<TBitmapImpl> FImpl;
    std::unique_ptr<TCanvas> FCanvas;
};

// A picture holder's content: here always a bitmap.
class TPicture : public TPersistent {
public:
    TPicture();
    ~TPicture() override;
    std::string ClassName() const override { return "TPicture"; }
    void Assign(const TPersistent* Source) override;
    TBitmap* Bitmap() { return FBitmap.get(); }
    const TBitmap* Bitmap() const { return FBitmap.get(); }
    int Width() const { return FBitmap->Width(); }
    int Height() const { return FBitmap->Height(); }
    TNotifyEvent OnChange;
    void Changed() { if (OnChange) OnChange(this); }

private:
    std::unique_ptr<TBitmap> FBitmap;
};
