// The configuration dialog's designed data: form settings and controls, back
// to front, each with its inherited properties first and then its own.

#include "Cfg.h"

namespace {

// A glyph strip stored with the form: the normal image and the disabled one.
void SetGlyphOf(TBitBtn* Button, const char* Picture)
{
    // Local to the call, so the button must take the contents, not the pointer. For a button with
    // a kind, call this after SetKind, or the kind's own picture would replace the glyph.
    TBitmap glyph;
    glyph.LoadFromFile(std::string(":/forms/Cfg/") + Picture + ".bmp");
    Button->SetGlyph(&glyph);
    Button->SetNumGlyphs(2);
}

// Sets the whole font and then cuts the tie to the parent's, so a later change of the form's font
// does not reach this control.
void SetFontOf(TControl* Control, const char* Name, int Height, TFontStyles Style, TColor Color)
{
    TFont* f = Control->Font();
    f->SetName(Name);
    f->SetHeight(Height);
    f->SetStyle(Style);
    f->SetColor(Color);
    Control->SetParentFont(false);
}

// A label of this form. AutoSize goes off before the caption and the font
// arrive, so that the designed size stands.
void DesignLabel(TLabel* Label, const char* Name, TWinControl* Parent, int Left, int Top, int Width, int Height,
                 TAlignment Alignment, const char* Caption)
{
    Label->SetName(Name);
    Label->SetParent(Parent);
    // The bounds count from Parent's corner, so a label moved between the form and Panel3 needs
    // new numbers.
    Label->SetBounds(Left, Top, Width, Height);
    Label->SetAlignment(Alignment);
    Label->SetAutoSize(false);
    Label->SetCaption(Caption);
}

}  // namespace

// Runs in the constructor and gives the controls their starting state. The values set here for the
// message, the speeds and the clock are only placeholders: LoadSettings overwrites them when
// FormCreate runs.
void TCfgFrm::CreateDesigned()
{
    SetName("CfgFrm");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetCaption("Velmora Screensaver - Configuration");
    SetColor(clSilver);
    Font()->SetName("System");
    Font()->SetHeight(-13);
    Font()->SetColor(clWindowText);
    SetPosition(poScreenCenter);
    SetBounds(0, 0, 353, 324);
    SetDesignedVisible(true);

    DRLabel1 = new TDRLabel(this);
    DesignLabel(DRLabel1, "DRLabel1", this, 24, 0, 305, 25, taCenter, "Velmora Screensaver");
    SetFontOf(DRLabel1, "Arial", -19, fsBold, clWindowText);
    DRLabel1->SetHiColor(clBlue);
    DRLabel1->SetLoColor(clNavy);
    DRLabel1->SetBorder(boNone);
    DRLabel1->SetCtl3D(true);
    DRLabel1->SetBlinkInterval(1000);
    DRLabel1->SetBlink(blNone);
    DRLabel1->SetDeep(1);

    Bevel1 = new TBevel(this);
    Bevel1->SetName("Bevel1");
    Bevel1->SetParent(this);
    // The bevel is only a frame and holds no controls. Label3 and BounceEdit1 belong to the form
    // and are placed inside it by their own bounds, so moving the bevel means moving them too.
    Bevel1->SetBounds(194, 200, 151, 65);

    Label3 = new TLabel(this);
    DesignLabel(Label3, "Label3", this, 207, 210, 126, 31, taCenter, "Bounce Speed");
    Label3->SetColor(clGray);
    // Colours are stored as blue, green, red from the high byte down, so 0x008080FF has red at
    // full and the other two at half: a light red.
    SetFontOf(Label3, "MS Sans Serif", -12, fsBold, 0x008080FF);

    Bevel2 = new TBevel(this);
    Bevel2->SetName("Bevel2");
    Bevel2->SetParent(this);
    Bevel2->SetBounds(8, 200, 151, 65);

    Label5 = new TLabel(this);
    DesignLabel(Label5, "Label5", this, 21, 210, 126, 31, taCenter, "Enable Clock");
    Label5->SetColor(clGray);
    SetFontOf(Label5, "MS Sans Serif", -12, fsBold, 0x00FFFF80);

    Panel3 = new TPanel(this);
    Panel3->SetName("Panel3");
    Panel3->SetParent(this);
    // Only Label1, Label2 and Label4 are children of this panel, so Label2 at 195, 36 lands at
    // 203, 68 on the form. The banner speed, the message field and the font button lie over the
    // panel but belong to the form, and they are created later to come in front of it.
    Panel3->SetBounds(8, 32, 337, 153);
    Panel3->SetColor(clSilver);
    // Tab order is set apart from the order of creation, which decides what lies in front: this
    // panel is made early yet takes 4, while the Test button takes 0.
    Panel3->SetTabOrder(4);
    Panel3->SetBevelOuter(bvLowered);
    Panel3->SetBevelWidth(2);

    Label2 = new TLabel(this);
    DesignLabel(Label2, "Label2", Panel3, 195, 36, 102, 25, taLeftJustify, "Speed");
    Label2->SetColor(clSilver);
    SetFontOf(Label2, "System", -13, fsBold, clWhite);

    Label1 = new TLabel(this);
    DesignLabel(Label1, "Label1", Panel3, 8, 4, 321, 17, taCenter, "Scrolling Banner Controls");
    Label1->SetColor(clGray);
    SetFontOf(Label1, "System", -13, fsBold, clYellow);

    Label4 = new TLabel(this);
    DesignLabel(Label4, "Label4", Panel3, 8, 64, 321, 33, taCenter, "Enter Here Your Scrolling Message:");
    Label4->SetColor(clGray);
    SetFontOf(Label4, "System", -13, 0, 0x0080FF80);

    BitBtn1 = new TBitBtn(this);
    BitBtn1->SetName("BitBtn1");
    BitBtn1->SetParent(this);
    BitBtn1->SetBounds(192, 283, 73, 33);
    BitBtn1->SetCaption("Test");
    BitBtn1->SetTabOrder(0);
    SetGlyphOf(BitBtn1, "Bulb");
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };

    BitBtn2 = new TBitBtn(this);
    BitBtn2->SetName("BitBtn2");
    BitBtn2->SetParent(this);
    BitBtn2->SetBounds(8, 283, 73, 33);
    BitBtn2->SetTabOrder(1);
    BitBtn2->SetKind(bkCancel);
    SetGlyphOf(BitBtn2, "GlyphCancel");
    // Cancel closes without saving, but it does not put the old values back into the controls.
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };

    btnOK = new TBitBtn(this);
    btnOK->SetName("btnOK");
    btnOK->SetParent(this);
    btnOK->SetBounds(272, 283, 73, 33);
    btnOK->SetTabOrder(2);
    btnOK->SetKind(bkOK);
    SetGlyphOf(btnOK, "GlyphOK");
    btnOK->OnClick = [this](TObject* s) { btnOKClick(s); };

    spnBanner = new TSpinEdit(this);
    spnBanner->SetName("spnBanner");
    spnBanner->SetParent(this);
    spnBanner->SetBounds(248, 64, 89, 31);
    spnBanner->SetTabOrder(3);
    // FormShow passes the banner 201 minus this value, so the range 1 to 100 becomes 200 down to
    // 101. Changing the limits changes what the banner receives.
    spnBanner->SetMinValue(1);
    spnBanner->SetMaxValue(100);
    spnBanner->SetIncrement(5);
    spnBanner->SetValue(1);

    Edit1 = new TEdit(this);
    Edit1->SetName("Edit1");
    Edit1->SetParent(this);
    Edit1->SetBounds(16, 120, 321, 57);
    // Of this font only the bold style and the pitch outlast loading, since LoadSettings replaces
    // colour, size and face. A font picked in the dialog then replaces it as a whole.
    SetFontOf(Edit1, "System", -40, fsBold, clRed);
    Edit1->Font()->SetPitch(fpVariable);
    Edit1->SetTabOrder(5);
    // Keeps the field's height from following the font when the settings or the font dialog change
    // it.
    Edit1->SetAutoSize(false);

    clock = new TComboBox(this);
    clock->SetName("clock");
    clock->SetParent(this);
    clock->SetBounds(21, 232, 125, 24);
    clock->SetTabOrder(6);
    clock->SetItemHeight(16);
    // FormShow compares the text with exactly "Show Clock", and any other text hides the clock.
    // The same words are the default in the settings table, so all three places must change
    // together.
    clock->Items()->Add("Show Clock");
    clock->Items()->Add("Hide Clock");
    // Matches neither item and stands only until LoadSettings puts the stored choice here.
    clock->SetText("clock");

    FontBtn = new TWin95SpeedButton(this);
    FontBtn->SetName("FontBtn");
    FontBtn->SetParent(this);
    FontBtn->SetBounds(18, 64, 117, 27);
    FontBtn->SetCaption("Banner Font");
    FontBtn->SetDogEar(true);
    // The resting colour: FontBtnMouseDown turns the corner red and FontBtnMouseUp restores
    // yellow, so a new colour here must be repeated there.
    FontBtn->SetDogEarColor(clYellow);
    FontBtn->SetDogEarSize(7);
    FontBtn->OnClick = [this](TObject* s) { FontBtnClick(s); };
    FontBtn->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        FontBtnMouseDown(s, b, sh, x, y);
    };
    FontBtn->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        FontBtnMouseUp(s, b, sh, x, y);
    };

    BitBtn3 = new TBitBtn(this);
    BitBtn3->SetName("BitBtn3");
    BitBtn3->SetParent(this);
    BitBtn3->SetBounds(87, 283, 73, 33);
    BitBtn3->SetCaption("About");
    BitBtn3->SetTabOrder(8);
    BitBtn3->SetKind(bkHelp);
    SetGlyphOf(BitBtn3, "GlyphHelp");
    BitBtn3->OnClick = [this](TObject* s) { BitBtn3Click(s); };

    BounceEdit1 = new TSpinEdit(this);
    BounceEdit1->SetName("BounceEdit1");
    BounceEdit1->SetParent(this);
    BounceEdit1->SetBounds(208, 230, 125, 31);
    BounceEdit1->SetTabOrder(9);
    BounceEdit1->SetMinValue(1);
    // The value goes unchanged to the bouncing picture as its MoveBy.
    BounceEdit1->SetMaxValue(30);
    BounceEdit1->SetIncrement(1);
    BounceEdit1->SetValue(1);

    FontDialog1 = new TFontDialog(this);
    FontDialog1->SetName("FontDialog1");
    FontDialog1->Font()->SetName("System");
    FontDialog1->Font()->SetHeight(-13);
    FontDialog1->Font()->SetColor(clWindowText);
    // Zero for both the smallest and the largest size sets no limit.
    FontDialog1->SetMinFontSize(0);
    FontDialog1->SetMaxFontSize(0);

    // Only attached here, not run: FormCreate loads the settings into the controls, so all of them
    // must exist before it is called.
    OnCreate = [this](TObject* s) { FormCreate(s); };
}
