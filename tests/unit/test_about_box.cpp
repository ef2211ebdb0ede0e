// The about box: its designed data, the blinking contact line, and how it
// hides and shows again.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "About.h"
#include "Application.h"
#include "Forms.h"
#include "LabelPixels.h"
#include "TestDisplay.h"
#include "TestInput.h"
#include "TestSupport.h"

namespace {

struct BoxDeleter {
    void operator()(TForm* f) const
    {
        f->BeforeDestruction();
        delete f;
    }
};

// A box of its own, owned by nobody: as in the program, it is not the main
// form, so its close hides it. A plain form stands in for the dialog that
// stays open beside it.
class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.reset(new TAboutBox(nullptr));
        box->AfterConstruction();
        dialog.reset(new TForm(nullptr));
        dialog->SetCaption("Dialog");
        dialog->AfterConstruction();
    }

    TTimer* BlinkTimer() const { return TTestAccess<TComponent>::FirstOwned<TTimer>(box->DRLabel3); }

    std::unique_ptr<TAboutBox, BoxDeleter> box;
    std::unique_ptr<TForm, BoxDeleter> dialog;
};

struct LabelCase {
    const char* name;
    int left, top, width, height;   // -1: the label sizes itself
    const char* caption;
    TAlignment alignment;
    bool wordWrap;
    TColor color;
    TFontStyles style;
};

const LabelCase labelCases[] = {
    {"ProductName", 136, 8, -1, -1, "Velmora", taLeftJustify, false, clBlack, fsBold},
    {"Version", 168, 24, -1, -1, "ScreenSaver", taLeftJustify, false, clBlack, fsBold},
    {"Copyright", 8, 72, 265, 13, "Copyright (C) 1998 The Velmora developers", taCenter, false, clBlack, fsBold},
    {"Comments", 8, 144, 265, 13, "www.example.org/velmora", taCenter, true, clRed, 0},
    {"Label1", 72, 56, -1, -1, "Version 1.2 - Apr 1998", taCenter, false, clBlack, fsBold},
    // Until its first blink step the line carries the default text colour.
    {"DRLabel3", 82, 112, -1, -1, "velmora@example.com", taLeftJustify, false, clWindowText, fsBold},
};

}  // namespace

TEST_F(AboutBoxTest, FormAndControlsAsDesigned)
{
    EXPECT_EQ(box->Name(), "AboutBox");
    EXPECT_EQ(box->Caption(), "AboutBox");
    EXPECT_EQ(box->BorderStyle(), bsDialog);
    EXPECT_EQ(box->Position(), poScreenCenter);
    EXPECT_EQ(box->ClientWidth(), 298);
    EXPECT_EQ(box->ClientHeight(), 213);
    EXPECT_FALSE(box->Visible());
    EXPECT_EQ(box->ActiveControl(), box->OKButton);
    EXPECT_FALSE(box->OnCreate || box->OnShow || box->OnHide || box->OnClose || box->OnCloseQuery);

    // Back to front: the panel and the button on the form, the rest on the panel.
    ASSERT_EQ(box->ControlCount(), 2);
    EXPECT_EQ(box->Controls(0), box->Panel1);
    EXPECT_EQ(box->Controls(1), box->OKButton);
    const TControl* onPanel[] = {box->ProgramIcon, box->ProductName, box->Version, box->Copyright,
                                 box->Comments,    box->Label1,      box->DRLabel3};
    ASSERT_EQ(box->Panel1->ControlCount(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(box->Panel1->Controls(i), onPanel[i]) << i;

    EXPECT_EQ(box->Panel1->BoundsRect(), Bounds(8, 8, 281, 161));
    EXPECT_EQ(box->Panel1->BevelInner(), bvRaised);
    EXPECT_EQ(box->Panel1->BevelOuter(), bvLowered);
    EXPECT_EQ(box->Panel1->TabOrder(), 0);

    EXPECT_EQ(box->ProgramIcon->BoundsRect(), Bounds(8, 8, 100, 38));
    EXPECT_TRUE(box->ProgramIcon->AutoSize());
    EXPECT_TRUE(box->ProgramIcon->Stretch());
    EXPECT_EQ(box->ProgramIcon->Picture()->Width(), 100);
    EXPECT_EQ(box->ProgramIcon->Picture()->Height(), 38);
    EXPECT_EQ(PixelFormatOf(*box->ProgramIcon->Picture()->Bitmap()), pf8bit);

    TBitBtn* ok = box->OKButton;
    EXPECT_EQ(ok->BoundsRect(), Bounds(111, 178, 77, 27));
    EXPECT_EQ(ok->Kind(), bkOK);
    EXPECT_EQ(ok->Caption(), "OK");
    EXPECT_TRUE(ok->Default());
    EXPECT_FALSE(ok->Cancel());
    EXPECT_EQ(ok->Margin(), 2);
    EXPECT_EQ(ok->Spacing(), -1);
    EXPECT_EQ(ok->Glyph()->Width(), 32);
    EXPECT_EQ(ok->Glyph()->Height(), 16);
    EXPECT_EQ(ok->NumGlyphs(), 2);
    EXPECT_EQ(ok->TabOrder(), 1);
    EXPECT_EQ(ok->Font()->Name(), "MS Sans Serif");
    EXPECT_EQ(ok->Font()->Height(), -11);
    EXPECT_EQ(ok->Font()->Style(), TFontStyles(fsBold));
    EXPECT_EQ(ok->Font()->Color(), clBlack);

    TDRLabel* line = box->DRLabel3;
    EXPECT_EQ(line->HiColor(), clRed);
    EXPECT_EQ(line->LoColor(), clMaroon);
    EXPECT_EQ(line->Border(), boNone);
    EXPECT_TRUE(line->Ctl3D());
    EXPECT_EQ(line->BlinkInterval(), 900);
    EXPECT_EQ(line->Blink(), blHiLo);
    EXPECT_EQ(line->ShadowColor(), clBtnHighlight);
    EXPECT_EQ(line->Deep(), 1);
}

TEST_F(AboutBoxTest, LabelsAsDesigned)
{
    for (const LabelCase& c : labelCases) {
        SCOPED_TRACE(c.name);
        auto* l = dynamic_cast<TLabel*>(TTestAccess<TComponent>::Find(box.get(), c.name));
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->Parent(), box->Panel1);
        EXPECT_EQ(l->Caption(), c.caption);
        EXPECT_EQ(l->Left(), c.left);
        EXPECT_EQ(l->Top(), c.top);
        EXPECT_EQ(l->AutoSize(), c.width < 0);
        if (c.width >= 0) {
            EXPECT_EQ(l->Width(), c.width);
            EXPECT_EQ(l->Height(), c.height);
        }
        EXPECT_EQ(l->Alignment(), c.alignment);
        EXPECT_EQ(l->WordWrap(), c.wordWrap);
        EXPECT_FALSE(l->ParentFont());
        EXPECT_EQ(l->Font()->Name(), "MS Sans Serif");
        EXPECT_EQ(l->Font()->Height(), -11);
        EXPECT_EQ(l->Font()->Style(), c.style);
        EXPECT_EQ(l->Font()->Color(), c.color);
    }
}

// Each text fits its place inside the panel's bevels, and no two texts meet.
TEST_F(AboutBoxTest, TextsFitTheirPlacesWithoutOverlap)
{
    const int inner = box->Panel1->Width() - 2;   // outer and inner bevel, one pixel each
    TRect placed[std::size(labelCases)];
    for (size_t i = 0; i < std::size(labelCases); ++i) {
        const LabelCase& c = labelCases[i];
        SCOPED_TRACE(c.name);
        auto* l = dynamic_cast<TLabel*>(TTestAccess<TComponent>::Find(box.get(), c.name));
        ASSERT_NE(l, nullptr);
        TCanvas measure;
        measure.SetFont(l->Font());
        EXPECT_LE(measure.TextWidth(c.caption), l->Width());
        EXPECT_LE(measure.TextHeight(c.caption), l->Height());
        EXPECT_GE(l->Left(), 2);
        EXPECT_LE(l->Left() + l->Width(), inner);
        placed[i] = l->BoundsRect();
        for (size_t j = 0; j < i; ++j) {
            const TRect& o = placed[j];
            const bool apart = placed[i].Right <= o.Left || o.Right <= placed[i].Left ||
                               placed[i].Bottom <= o.Top || o.Bottom <= placed[i].Top;
            EXPECT_TRUE(apart) << "meets " << labelCases[j].name;
        }
    }
    // Nor do they cover the logo.
    for (const TRect& r : placed) {
        const TRect logo = box->ProgramIcon->BoundsRect();
        EXPECT_TRUE(r.Left >= logo.Right || r.Top >= logo.Bottom);
    }
}

TEST_F(AboutBoxTest, ContactLineBlinksRedAndMaroonFromCreation)
{
    TTimer* timer = BlinkTimer();
    ASSERT_NE(timer, nullptr);
    // Blinking runs from creation on, shown or not, every 900 ms.
    EXPECT_FALSE(box->Visible());
    EXPECT_TRUE(timer->Enabled());
    EXPECT_EQ(timer->Interval(), 900);
    EXPECT_EQ(TTestAccess<TTimer>::Period(timer), 900);

    // Steps at 900, 1800, 2700 ... ms: only the first 900 ms keep the default colour.
    const TColor expected[] = {clWindowText, clRed, clMaroon, clRed, clMaroon, clRed};
    for (size_t step = 0; step < std::size(expected); ++step) {
        if (step > 0)
            TickNow(timer);
        EXPECT_EQ(box->DRLabel3->Font()->Color(), expected[step]) << "after " << step * 900 << " ms";
        if (step == 2)
            box->Show();   // showing and hiding leave the blinking alone
        if (step == 4)
            box->Hide();
    }
    EXPECT_TRUE(timer->Enabled());
}

// What the line shows: its caption in the current blink colour over its shadow.
TEST_F(AboutBoxTest, ContactLinePaintsInItsBlinkColour)
{
    TTimer* timer = BlinkTimer();
    ASSERT_NE(timer, nullptr);
    for (TColor c : {clRed, clMaroon}) {
        TickNow(timer);
        ASSERT_EQ(box->DRLabel3->Font()->Color(), c);
        TBitmap shot;
        PaintControl(box->DRLabel3, shot);
        const PixelBox text = NearBox(shot, c, 20);
        EXPECT_GT(text.count, 40) << c;
        const PixelBox other = NearBox(shot, c == clRed ? clMaroon : clRed, 20);
        EXPECT_EQ(other.count, 0) << c;
    }
}

namespace {

struct HideCase {
    const char* how;
    void (*act)(TAboutBox*);
};

const HideCase hideCases[] = {
    {"OK clicked", [](TAboutBox* b) { ClickControl(b->OKButton); }},
    {"Enter", [](TAboutBox* b) { KeyClick(b, VK_RETURN); }},
    {"window closed", [](TAboutBox* b) { CloseWindow(b); }},
};

}  // namespace

TEST_F(AboutBoxTest, OkEnterAndCloseHideTheBoxAndItShowsAgain)
{
    ASSERT_TRUE(ShowActive(dialog.get()));
    for (const HideCase& c : hideCases) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(ShowActive(box.get()));
        EXPECT_TRUE(HasFocus(box->OKButton));
        c.act(box.get());
        Pump(20);
        EXPECT_FALSE(box->Visible());
        EXPECT_EQ(VisibleWindowsTitled("AboutBox"), 0);
        EXPECT_TRUE(dialog->Visible());
        EXPECT_FALSE(TTestAccess<TApplication>::Terminated(Application));
        // The desktop hands the activation back to the dialog.
        ASSERT_TRUE(ShowActive(dialog.get()));
    }
    EXPECT_TRUE(ShownErrors().empty());
}

TEST_F(AboutBoxTest, ShowingAgainKeepsOneBoxAndBringsItToTheFront)
{
    ASSERT_TRUE(ShowActive(box.get()));
    // The dialog takes the front; the box stays open behind it.
    ASSERT_TRUE(ShowActive(dialog.get()));
    EXPECT_TRUE(box->Visible());
    EXPECT_FALSE(HasFocus(box->OKButton));

    EXPECT_TRUE(ShowActive(box.get()));
    EXPECT_TRUE(HasFocus(box->OKButton));
    EXPECT_EQ(VisibleWindowsTitled("AboutBox"), 1);
}

// The whole box drawn off screen; with VELMORA_ABOUT_PNG set it is also saved
// there to be looked at.
TEST_F(AboutBoxTest, RendersPanelLogoTextsAndButton)
{
    TickNow(BlinkTimer());   // the contact line in red
    TBitmap shot;
    RenderControl(box.get(), &shot);
    ASSERT_EQ(shot.Width(), 298);
    ASSERT_EQ(shot.Height(), 213);
    if (const char* path = std::getenv("VELMORA_ABOUT_PNG")) {
        EXPECT_TRUE(SavePicture(shot, path));
    }

    // The panel's outer bevel is sunken: shadow on its top-left edge.
    EXPECT_EQ(ColorToRGB(shot.Pixel(20, 8)), ColorToRGB(clBtnShadow));
    EXPECT_EQ(ColorToRGB(shot.Pixel(8, 20)), ColorToRGB(clBtnShadow));
    EXPECT_EQ(ColorToRGB(shot.Pixel(20, 8 + 161 - 1)), ColorToRGB(clBtnHighlight));
    // Red text in the contact line's and the web address's places, and nowhere else.
    // Reddish, to take in the blended edges of thin strokes.
    const auto redIn = [&](const TRect& r) {
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x) {
                const TColor p = ColorToRGB(shot.Pixel(x, y));
                n += GetRValue(p) > 160 && GetGValue(p) < 120 && GetBValue(p) < 120;
            }
        return n;
    };
    const auto onBox = [&](const TControl* c) {
        const TRect b = c->BoundsRect();
        return Rect(b.Left + 8, b.Top + 8, b.Right + 8, b.Bottom + 8);
    };
    const int contact = redIn(onBox(box->DRLabel3)), web = redIn(onBox(box->Comments));
    EXPECT_GT(contact, 40);
    EXPECT_GT(web, 20);
    EXPECT_EQ(redIn(Rect(0, 0, 298, 213)), contact + web);
}
