// The about box's designed data: form settings and controls, back to front,
// each with its inherited properties first and then its own.

#include "About.h"

namespace {

// Gives a control a font of its own. ParentFont goes off at the end, so the control keeps this
// font instead of following the form's System at -13. A Style of 0 means plain text.
void SetDesignedFont(TControl* c, TColor Color, TFontStyles Style)
{
    c->Font()->SetColor(Color);
    c->Font()->SetHeight(-11);
    c->Font()->SetName("MS Sans Serif");
    c->Font()->SetStyle(Style);
    c->SetParentFont(false);
}

}  // namespace

// Called from the constructor. The form owns the controls and frees them, while the parent decides
// where each one sits: the picture and the labels have Panel1 as parent, so their bounds count
// from the panel's corner, not the form's.
void TAboutBox::CreateDesigned()
{
    SetName("AboutBox");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetCaption("AboutBox");
    SetPosition(poScreenCenter);
    SetBounds(0, 0, 298, 213);
    Font()->SetName("System");
    Font()->SetHeight(-13);
    Font()->SetColor(clWindowText);
    SetDesignedVisible(false);

    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetParent(this);
    Panel1->SetBounds(8, 8, 281, 161);
    Panel1->SetTabOrder(0);
    Panel1->SetBevelInner(bvRaised);
    Panel1->SetBevelOuter(bvLowered);

    ProgramIcon = new TImage(this);
    ProgramIcon->SetName("ProgramIcon");
    ProgramIcon->SetParent(Panel1);
    ProgramIcon->SetBounds(8, 8, 100, 38);
    {
        // The bitmap dies at the end of this block, so the picture has to take its contents in
        // Assign and cannot rely on the pointer afterwards.
        TBitmap logo;
        logo.LoadFromFile(":/forms/About/Logo.bmp");
        ProgramIcon->Picture()->Assign(&logo);
    }
    ProgramIcon->SetAutoSize(true);
    ProgramIcon->SetStretch(true);

    ProductName = new TLabel(this);
    ProductName->SetName("ProductName");
    ProductName->SetParent(Panel1);
    ProductName->SetBounds(136, 8, 133, 13);
    ProductName->SetCaption("Velmora");
    SetDesignedFont(ProductName, clBlack, fsBold);

    Version = new TLabel(this);
    Version->SetName("Version");
    Version->SetParent(Panel1);
    Version->SetBounds(168, 24, 74, 13);
    Version->SetCaption("ScreenSaver");
    SetDesignedFont(Version, clBlack, fsBold);

    Copyright = new TLabel(this);
    Copyright->SetName("Copyright");
    Copyright->SetParent(Panel1);
    Copyright->SetBounds(8, 72, 265, 13);
    Copyright->SetAlignment(taCenter);
    // With AutoSize off the label keeps its 265 pixels and the text is centred within them: 8 +
    // 265 = 273 leaves 8 on the right of the 281 wide panel, the same as on the left.
    Copyright->SetAutoSize(false);
    Copyright->SetCaption("Copyright (C) 1998 The Velmora developers");
    SetDesignedFont(Copyright, clBlack, fsBold);

    Comments = new TLabel(this);
    Comments->SetName("Comments");
    Comments->SetParent(Panel1);
    Comments->SetBounds(8, 144, 265, 13);
    Comments->SetAlignment(taCenter);
    Comments->SetAutoSize(false);
    Comments->SetCaption("www.example.org/velmora");
    SetDesignedFont(Comments, clRed, 0);
    Comments->SetWordWrap(true);

    Label1 = new TLabel(this);
    Label1->SetName("Label1");
    Label1->SetParent(Panel1);
    Label1->SetBounds(72, 56, 148, 13);
    Label1->SetAlignment(taCenter);
    Label1->SetCaption("Version 1.2 - Apr 1998");
    SetDesignedFont(Label1, clBlack, fsBold);

    // Blink comes after Font: the stored maroon gives way to the label's
    // saved colour until the first blink step.
    DRLabel3 = new TDRLabel(this);
    DRLabel3->SetName("DRLabel3");
    DRLabel3->SetParent(Panel1);
    DRLabel3->SetBounds(82, 112, 111, 13);
    DRLabel3->SetCaption("velmora@example.com");
    SetDesignedFont(DRLabel3, clMaroon, fsBold);
    DRLabel3->SetHiColor(clRed);
    DRLabel3->SetLoColor(clMaroon);
    DRLabel3->SetBorder(boNone);
    DRLabel3->SetCtl3D(true);
    // Interval and both colours are in place before Blink is turned on below.
    DRLabel3->SetBlinkInterval(900);
    DRLabel3->SetBlink(blHiLo);
    DRLabel3->SetShadowColor(clBtnHighlight);
    DRLabel3->SetDeep(1);

    OKButton = new TBitBtn(this);
    OKButton->SetName("OKButton");
    OKButton->SetParent(this);
    // Counted from the form's corner, since the button is not on Panel1: the panel ends at 8 + 161
    // = 169 and the button runs from 178 to 205.
    OKButton->SetBounds(111, 178, 77, 27);
    SetDesignedFont(OKButton, clBlack, fsBold);
    OKButton->SetTabOrder(1);
    OKButton->OnClick = [this](TObject* s) { OKButtonClick(s); };
    // No caption is set for this button; it comes with the kind. The glyph follows later, so that
    // it replaces the kind's own picture.
    OKButton->SetKind(bkOK);
    OKButton->SetDefault(true);
    OKButton->SetMargin(2);
    // With the glyph held 2 pixels from the edge by the margin, -1 centres the caption in the
    // space that remains.
    OKButton->SetSpacing(-1);
    {
        TBitmap glyph;
        glyph.LoadFromFile(":/forms/Cfg/GlyphOK.bmp");
        OKButton->SetGlyph(&glyph);
    }
    // The strip holds two images side by side; with a count of 1 both would be drawn as one wide
    // picture.
    OKButton->SetNumGlyphs(2);

    SetActiveControl(OKButton);
}
