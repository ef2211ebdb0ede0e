// The saver screen's designed data: form settings and controls, back to
// front, each with its inherited properties first and then its own.

#include "Scrn.h"

namespace {
void DesignFont(TFont* f, const char* Name, int Height, TFontStyles Style, TColor Color)
{
    f->SetName(Name);
    f->SetHeight(Height);
    f->SetStyle(Style);
    f->SetColor(Color);
}
}  // namespace

// Runs from the constructor. The places given here are for a 640 x 480 screen, and FormCreate
// records them as the base of every later layout, so a control's Left of 475 becomes about 950 on
// a screen 1280 wide.
void TScrnFrm::CreateDesigned()
{
    SetName("ScrnFrm");
    SetBorderStyle(bsNone);
    SetBorderIcons(0);
    SetFormStyle(fsStayOnTop);
    SetWindowState(wsMaximized);
    SetColor(clBlack);
    SetCaption("ScrnFrm");
    // The width of 464 also steers the form's font in LayOut: at 800 pixels 580 / 464 gives 1 and
    // the size stays, at 1280 it gives 2 and the size doubles.
    SetBounds(239, 153, 464, 319);
    DesignFont(Font(), "System", -13, 0, clWindowText);
    SetDesignedVisible(false);

    // Image2 and Image1 stay invisible and serve as picture stores: BounceBounced hands their
    // bitmaps to Bounce in turn.
    Image2 = new TImage(this);
    Image2->SetName("Image2");
    Image2->SetParent(this);
    Image2->SetBounds(172, 266, 320, 40);
    Image2->SetEnabled(false);
    Image2->SetVisible(false);
    Image2->SetAutoSize(true);
    Image2->SetCenter(true);
    Image2->Picture()->Bitmap()->LoadFromFile(":/forms/Scrn/Image2.bmp");
    Image2->Picture()->Changed();

    Image1 = new TImage(this);
    Image1->SetName("Image1");
    Image1->SetParent(this);
    Image1->SetBounds(222, 248, 200, 80);
    Image1->SetEnabled(false);
    Image1->SetVisible(false);
    Image1->SetAutoSize(true);
    Image1->SetCenter(true);
    Image1->Picture()->Bitmap()->LoadFromFile(":/forms/Scrn/Image1.bmp");
    Image1->Picture()->Changed();

    DRLabel1 = new TDRLabel(this);
    DRLabel1->SetName("DRLabel1");
    DRLabel1->SetParent(this);
    // LayOut repeats this Top of 460 as a literal when it works out the gap to the bottom, so the
    // two must change together.
    DRLabel1->SetBounds(475, 460, 4, 16);
    DRLabel1->SetCaption("");
    DRLabel1->SetColor(clBlack);
    DRLabel1->SetParentColor(false);
    DesignFont(DRLabel1->Font(), "System", -13, fsBold, clRed);
    // LayOut puts back the designed font size only where ParentFont is off, before it scales
    // again.
    DRLabel1->SetParentFont(false);
    DRLabel1->SetTransparent(true);
    DRLabel1->SetHiColor(clBlue);
    DRLabel1->SetLoColor(clNavy);
    DRLabel1->SetBorder(boNone);
    DRLabel1->SetCtl3D(false);
    DRLabel1->SetBlinkInterval(300);
    DRLabel1->SetBlink(blNone);
    DRLabel1->SetShadowColor(clBlack);
    DRLabel1->SetDeep(1);

    Banner1 = new TRunLabel(this);
    Banner1->SetName("Banner1");
    Banner1->SetParent(this);
    Banner1->SetBounds(2, 0, 632, 49);
    Banner1->SetRText("Running label");
    Banner1->SetColor(clBlack);
    TFont bannerFont;
    // FormShow replaces the text and the font's colour, face and size with the dialog's; the bold
    // style set here is not among them.
    DesignFont(&bannerFont, "System", -13, fsBold, clBlack);
    Banner1->SetRFont(&bannerFont);
    Banner1->SetStepToView(33);
    Banner1->OnEnd = [this](TObject* s) { Banner1End(s); };

    Bounce = new TAMBounceImage(this);
    Bounce->SetName("Bounce");
    Bounce->SetParent(this);
    // LayOut overrides these bounds outright, fitting the area between the banner and the clock
    // row.
    Bounce->SetBounds(70, 35, 659, 454);
    Bounce->ReadStoredBitmap(":/forms/Scrn/Image1.bmp");
    Bounce->BounceBitmap()->ReadStoredBitmap(":/forms/Scrn/Sprite.bmp");
    Bounce->BounceBitmap()->SetTransparentColor(clBlack);
    Bounce->SetInterval(1);
    DesignFont(Bounce->Font(), "System", -21, fsBold, clBlue);
    // Holds only until FormShow sets the step from the dialog.
    Bounce->SetMoveBy(25);
    Bounce->OnBounced = [this](TObject* s, TDirections d) { BounceBounced(s, d); };

    Label1 = new TLabel(this);
    Label1->SetName("Label1");
    Label1->SetParent(this);
    // PlaceStartLine moves this line to the clock row at the left edge, and FormShow gives it its
    // real caption.
    Label1->SetBounds(200, 151, 44, 16);
    Label1->SetCaption("Label1");
    DesignFont(Label1->Font(), "System", -13, fsBold, clRed);
    Label1->SetParentFont(false);

    tmrTick = new TTimer(this);
    tmrTick->SetName("tmrTick");
    tmrTick->SetInterval(10000);
    tmrTick->OnTimer = [this](TObject* s) { tmrTickTimer(s); };

    // Attached after the controls exist, since FormCreate walks them all and LayOut uses several
    // by name.
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnHide = [this](TObject* s) { FormHide(s); };
    OnNotFullScreen = [this](TObject* s) { FormNotFullScreen(s); };
}
