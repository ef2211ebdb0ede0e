#pragma once
// The effect label: a caption with a shadow copy, an optional one-pixel frame
// and blinking on a timer of its own.

#include <cstdint>

#include "ExtCtrls.h"
#include "StdCtrls.h"

enum TDRBorder { boNone, boSingle, boRaised, boLowered };
enum TDRBlink { blNone, blBlink, blHiLo };

class TDRLabel : public TLabel {
public:
    explicit TDRLabel(TComponent* AOwner);
    std::string ClassName() const override { return "TDRLabel"; }

    // In the order a stored form assigns them, after the inherited ones.
    TColor HiColor() const { return FHiColor; }
    void SetHiColor(TColor Value);
    TColor LoColor() const { return FLoColor; }
    void SetLoColor(TColor Value);
    TDRBorder Border() const { return FBorder; }
    void SetBorder(TDRBorder Value);
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value);
    std::int16_t BlinkInterval() const { return FBlinkInterval; }
    // The timer takes the value as an unsigned count: -1 is 65535 ms.
    void SetBlinkInterval(std::int16_t Value);
    TDRBlink Blink() const { return FBlink; }
    void SetBlink(TDRBlink Value);
    TColor ShadowColor() const { return FShadowColor; }
    void SetShadowColor(TColor Value);
    std::uint8_t Deep() const { return FDeep; }
    // Only 1 and 2 are taken; anything else leaves the offset as it is.
    void SetDeep(std::uint8_t Value);

    // One blink step; the blink timer's handler.
    void BlinkTick(TObject* Sender);

protected:
    void Paint() override;

private:
    TColor FHiColor = clBlue;
    TColor FLoColor = clNavy;
    TDRBorder FBorder = boNone;
    bool FCtl3D = true;
    std::int16_t FBlinkInterval = 300;
    TDRBlink FBlink = blNone;
    TColor FShadowColor = clBtnHighlight;
    std::uint8_t FDeep = 1;
    // The caption colour that blinking returns to.
    TColor FSavedColor;
    TTimer* FBlinkTimer;   // owned: freed with the label
};
