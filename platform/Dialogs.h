#pragma once
// The font dialog.

#include "Classes.h"
#include "Graphics.h"

class TFontDialog : public TComponent {
public:
    explicit TFontDialog(TComponent* AOwner);
    std::string ClassName() const override { return "TFontDialog"; }

    // The font the dialog opens with, and after a confirmed run the choice.
    TFont* Font() { return &FFont; }
    void SetFont(const TFont* Value) { FFont.Assign(Value); }
    // Limits of the size in points; 0 means none.
    int MinFontSize() const { return FMinFontSize; }
    void SetMinFontSize(int Value) { FMinFontSize = Value < 0 ? 0 : Value; }
    int MaxFontSize() const { return FMaxFontSize; }
    void SetMaxFontSize(int Value) { FMaxFontSize = Value < 0 ? 0 : Value; }

    // Lets the user pick face, size, style, colour, underline and strike-out,
    // starting from Font. True when confirmed; Font then holds the choice.
    // A face that is not installed becomes the one the desktop shows for it,
    // and a size that is no positive number keeps the old size.
    bool Execute();

private:
    TFont FFont;
    int FMinFontSize = 0;
    int FMaxFontSize = 0;
};
