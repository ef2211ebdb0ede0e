#pragma once
// Buttons with a glyph beside the caption, and the speed button with a
// folded corner.

#include <memory>

#include "Controls.h"

enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp };

// A push button with a picture left of its caption. The picture's
// bottom-left pixel is its transparent colour; with NumGlyphs above 1 the
// picture holds that many images side by side: normal, disabled, pressed.
class TBitBtn : public TWinControl {
public:
    explicit TBitBtn(TComponent* AOwner);
    ~TBitBtn() override;
    std::string ClassName() const override { return "TBitBtn"; }

    // A kind other than bkCustom gives its caption ("OK", "Cancel", "&Help")
    // unless the caption was set to another text, and makes an OK button the
    // default and a Cancel button the cancel button.
    TBitBtnKind Kind() const { return FKind; }
    void SetKind(TBitBtnKind Value);
    // The form's default button: Enter presses it unless another button has the focus.
    bool Default() const { return FDefault; }
    void SetDefault(bool Value);
    // The form's cancel button: Esc presses it.
    bool Cancel() const { return FCancel; }
    void SetCancel(bool Value);

    // Writing copies the picture.
    TBitmap* Glyph() { return FGlyph.get(); }
    void SetGlyph(const TBitmap* Value);
    // 1 to 4.
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int Value);
    // Pixels from the left edge to the glyph; -1 centres glyph and caption.
    int Margin() const { return FMargin; }
    void SetMargin(int Value);
    // Pixels between glyph and caption; -1 centres the caption in the room
    // beside the glyph.
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Value);

    // Presses the button: runs OnClick.
    void Click() override;

protected:
    void Paint() override;
    void TextChanged() override;

private:
    TBitBtnKind FKind = bkCustom;
    bool FDefault = false;
    bool FCancel = false;
    std::unique_ptr<TBitmap> FGlyph;
    int FNumGlyphs = 1;
    int FMargin = -1;
    int FSpacing = 4;
};

// A speed button: it takes no focus, looks pressed while the left button
// holds it, and raises OnMouseDown, OnMouseUp and then OnClick. The button
// is repainted after the OnMouseUp handler and before OnClick, so what that
// handler changed shows before the click's work starts.
class TWin95SpeedButton : public TGraphicControl {
public:
    explicit TWin95SpeedButton(TComponent* AOwner);
    std::string ClassName() const override { return "TWin95SpeedButton"; }

    // The top-right corner folded down, a triangle DogEarSize pixels wide
    // and high in DogEarColor.
    bool DogEar() const { return FDogEar; }
    void SetDogEar(bool Value);
    TColor DogEarColor() const { return FDogEarColor; }
    void SetDogEarColor(TColor Value);
    int DogEarSize() const { return FDogEarSize; }
    void SetDogEarSize(int Value);

    void Click() override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void EnabledChanged() override;

private:
    bool FDogEar = false;
    TColor FDogEarColor = clYellow;
    int FDogEarSize = 7;
    bool FTracking = false;   // the left button went down on it
    bool FPressed = false;    // ... and the pointer is over it
};
