#pragma once
// The running label: a windowless control that carries one line of text
// across its rectangle in a fixed number of timed steps, and tells its owner
// when a pass begins, after every step and when the pass has ended.

#include <cstdint>
#include <memory>
#include <string>

#include "Controls.h"
#include "ExtCtrls.h"
#include "Graphics.h"

enum TRLabelStyle : std::uint8_t { rlNormal = 0, rlRaised = 1, rlLowered = 2 };
enum TRDirection : std::uint8_t { rdStatic = 0, rdRightToLeft = 1, rdLeftToRight = 2, rdTopToBottom = 3, rdBottomToTop = 4 };

// Top-left corner of the text block (BW x BH) at step Step of a pass of Steps
// steps in a control of W x H. Halves round to the even neighbour; a pass of
// no steps (Steps <= 0) stands at step 0.
TPoint RunTextOrigin(TRDirection Direction, int Step, int Steps, int W, int H, int BW, int BH, int CenterX, int CenterY);

class TRunString : public TGraphicControl {
public:
    explicit TRunString(TComponent* AOwner);
    ~TRunString() override;
    std::string ClassName() const override { return "TRunString"; }

    TRLabelStyle LabelStyle() const { return FLabelStyle; }
    void SetLabelStyle(TRLabelStyle Value);
    int Steps() const { return FSteps; }
    virtual void SetSteps(int Value);
    // Milliseconds between two steps, kept within 1..1000.
    int Speed() const { return FSpeed; }
    void SetSpeed(int Value);
    // The background of the whole control; independent of the parent's colour.
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // Writing copies the attributes; the label keeps its own font object.
    TFont* RFont() const { return FRFont.get(); }
    void SetRFont(const TFont* Value);

    // Starts a pass at Step (at step 0 when Step is outside 0..Steps); does
    // nothing while a pass runs.
    void StartAt(int Step);
    // Re-measures the text, centres it and asks for a repaint.
    void FontChanged(TObject* Sender);
    // One step of the pass: events, the frame drawn at once, and the end.
    void TimerTick(TObject* Sender);
    // Text with the look of LabelStyle, the block's top-left corner at (X, Y).
    void DrawStyledText(TCanvas* ACanvas, int X, int Y, const std::string& Text);

    int CurrentStep() const { return FCurrentStep; }
    int Depth() const { return FDepth; }
    int TextBlockWidth() const { return FTextBlockWidth; }
    int TextBlockHeight() const { return FTextBlockHeight; }
    int CenterX() const { return FCenterX; }
    int CenterY() const { return FCenterY; }
    TTimer* Timer() const { return FTimer; }

protected:
    void Paint() override;
    // The inherited notification about the control's own Font, which the
    // label does not draw with.
    using TControl::FontChanged;

    TRDirection Direction() const { return FDirection; }
    void SetDirection(TRDirection Value);
    // At most 255 characters.
    const std::string& RText() const { return FRText; }
    void SetRText(const std::string& Value);
    // The step shown while a form designer edits the label.
    int StepToView() const { return FStepToView; }
    void SetStepToView(int Value);

    TNotifyEvent OnBegin;
    TNotifyEvent OnStep;
    TNotifyEvent OnEnd;

    void BoundsChanged() override;

private:
    friend struct TTestAccess<TRunString>;
    void Measure(TCanvas* ACanvas);
    int ShownStep() const { return Designing() ? FStepToView : FCurrentStep; }
    TPoint TextOrigin(int Step) const;
    // How far glyphs may reach beyond the text block on every side.
    int InkMargin() const;
    // Where the text block at Step may draw, with its margin, in the control.
    TRect InkRectAt(int Step) const;
    // The part of that which the control shows, in the block's coordinates.
    TRect ShownPartAt(int Step) const;
    void DrawFrame(TCanvas* ACanvas, const TRect& Fill, int X, int Y);

    // The text with its look is kept as a picture of the part that shows and
    // of what the next steps will show, and copied at each step.
    bool TextPictureHolds(const TRect& Part) const;
    // Draws the picture again when it does not hold what Step shows; the
    // paint calls it, so the picture is drawn only when a frame needs it.
    void KeepTextFor(int Step);
    // The part of the text block, in its coordinates, to draw from Step on.
    TRect TextPictureAreaFrom(int Step) const;

    TRLabelStyle FLabelStyle = rlNormal;
    TRDirection FDirection = rdRightToLeft;
    std::string FRText = "Running label";
    int FSteps = 66;
    int FSpeed = 200;
    TTimer* FTimer = nullptr;   // owned through the component list, freed first
    TColor FColor = clBtnFace;
    std::unique_ptr<TFont> FRFont;
    int FDepth = 1;
    int FStepToView = 0;
    int FCurrentStep = 0;
    int FTextBlockWidth = 0;
    int FTextBlockHeight = 0;
    int FCenterX = 0;
    int FCenterY = 0;
    // Where the last frame put the text block, so that a step repaints only
    // what it changes; the whole control after any change of look or size.
    TRect FShownText;
    bool FWholeInvalid = true;

    // What the text picture was drawn from, with RFont's copy beside it; any
    // difference makes the picture stale.
    struct TTextLook {
        std::string Text;
        TRLabelStyle Style = rlNormal;
        int Depth = 0;
        int BlockWidth = 0;
        int BlockHeight = 0;
        // As drawn: a change of the palette changes the system colours.
        TColor Back = 0, Face = 0, Highlight = 0, Shadow = 0;
        friend bool operator==(const TTextLook&, const TTextLook&) = default;
    };
    TTextLook LookNow() const;
    std::unique_ptr<TBitmap> FTextPicture;
    TTextLook FTextPictureLook;
    TFont FTextPictureFont;
    TRect FTextPictureArea;   // in the block's coordinates
};

// The running label as forms hold it: every property in reach.
class TRunLabel : public TRunString {
public:
    explicit TRunLabel(TComponent* AOwner) : TRunString(AOwner) {}
    std::string ClassName() const override { return "TRunLabel"; }

    using TRunString::Direction;
    using TRunString::SetDirection;
    using TRunString::RText;
    using TRunString::SetRText;
    using TRunString::StepToView;
    using TRunString::SetStepToView;
    using TRunString::OnBegin;
    using TRunString::OnStep;
    using TRunString::OnEnd;
};
