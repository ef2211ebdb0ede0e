// The standard label: fitting its caption, alignment, prefixes, see-through
// drawing, disabled drawing and the caption limit.

#include <gtest/gtest.h>

#include <memory>

#include "Forms.h"
#include "LabelPixels.h"
#include "StdCtrls.h"
#include "TestSupport.h"

namespace {

// Sets a fixed face and height so the tests do not depend on the default font; a negative height
// gives the character height without the internal leading. The label has no owner, so the caller's
// pointer frees it.
std::unique_ptr<TLabel> NewLabel()
{
    auto l = std::make_unique<TLabel>(nullptr);
    l->Font()->SetName("Arial");
    l->Font()->SetHeight(-16);
    return l;
}

// Measures on a canvas apart from the label, so expected widths follow the fonts of the machine
// instead of fixed numbers. Ampersands are measured as plain characters, so callers pass the text
// as it should appear.
int TextWidthIn(const TLabel& l, const std::string& text)
{
    TCanvas c;
    c.SetFont(l.Font());
    return c.TextWidth(text);
}

// The height of one line, which does not depend on the letters; heights of several lines are
// checked as multiples of it.
int LineHeightIn(const TLabel& l)
{
    TCanvas c;
    c.SetFont(l.Font());
    return c.TextHeight("X");
}

}  // namespace

TEST(LabelTest, NewLabelIsOpaqueAndSizedByDefault)
{
    // Made without NewLabel, whose font changes could refit the label and replace the default
    // size.
    auto l = std::make_unique<TLabel>(nullptr);
    EXPECT_EQ(l->Width(), 65);
    EXPECT_EQ(l->Height(), 17);
    EXPECT_TRUE(l->AutoSize());
    EXPECT_TRUE(l->ShowAccelChar());
    EXPECT_FALSE(l->Transparent());
    EXPECT_TRUE(l->ControlStyle() & csOpaque);
}

TEST(LabelTest, AutoSizeFitsTheCaptionOnOneLineUnlessWordWrap)
{
    auto l = NewLabel();
    l->SetLeft(10);
    l->SetCaption("Hello there");
    EXPECT_EQ(l->Left(), 10);
    EXPECT_EQ(l->Width(), TextWidthIn(*l, "Hello there"));
    EXPECT_EQ(l->Height(), LineHeightIn(*l));

    // An empty caption measures as one blank.
    l->SetCaption("");
    EXPECT_EQ(l->Width(), TextWidthIn(*l, " "));
    EXPECT_EQ(l->Height(), LineHeightIn(*l));

    // Line breaks count; word breaks only with WordWrap, inside the width the label has.
    l->SetCaption("one\ntwo");
    EXPECT_EQ(l->Height(), 2 * LineHeightIn(*l));
    l->SetCaption("alpha beta gamma");
    EXPECT_EQ(l->Height(), LineHeightIn(*l));
    // With fitting off the chosen width stays. It has room for "alpha beta" only, so wrapping must
    // put "gamma" on a second line once fitting is back on.
    l->SetAutoSize(false);
    l->SetWidth(TextWidthIn(*l, "alpha beta"));
    l->SetWordWrap(true);
    EXPECT_EQ(l->Height(), LineHeightIn(*l));   // no fitting while AutoSize is off
    l->SetAutoSize(true);
    EXPECT_EQ(l->Height(), 2 * LineHeightIn(*l));
    EXPECT_EQ(l->Width(), TextWidthIn(*l, "alpha beta"));

    // A font change fits again.
    const int before = l->Width();
    l->Font()->SetHeight(-30);
    EXPECT_GT(l->Width(), before);
}

TEST(LabelTest, ARightAlignedLabelKeepsItsRightEdge)
{
    const struct {
        TAlignment alignment;
        bool keepsRight;
    } cases[] = {{taLeftJustify, false}, {taCenter, false}, {taRightJustify, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        auto l = NewLabel();
        // The right edge is at 100 + 65 = 165. The alignment is set before the caption, since it
        // decides which edge stays when the new caption changes the width.
        l->SetBounds(100, 5, 65, 17);
        l->SetAlignment(c.alignment);
        l->SetCaption("A much longer caption");
        EXPECT_EQ(l->Width(), TextWidthIn(*l, "A much longer caption"));
        if (c.keepsRight)
            EXPECT_EQ(l->Left() + l->Width(), 165);
        else
            EXPECT_EQ(l->Left(), 100);
        EXPECT_EQ(l->Top(), 5);
    }
}

TEST(LabelTest, ShowAccelCharDecidesWhetherAmpersandsArePrefixes)
{
    auto l = NewLabel();
    l->SetCaption("Save && &Quit");
    // The doubled ampersand shows as one and the one before Q only marks the letter, so 13
    // characters take the width of 11.
    EXPECT_EQ(l->Width(), TextWidthIn(*l, "Save & Quit"));
    // The caption is not set again: changing the property alone must refit the label.
    l->SetShowAccelChar(false);
    EXPECT_EQ(l->Width(), TextWidthIn(*l, "Save && &Quit"));
    EXPECT_TRUE(l->TextFormat() & DT_NOPREFIX);
}

TEST(LabelTest, CaptionsKeepTheirFirst255Characters)
{
    auto l = NewLabel();
    l->SetCaption(std::string(10000, 'x'));
    EXPECT_EQ(l->Caption(), std::string(255, 'x'));
    EXPECT_EQ(l->Width(), TextWidthIn(*l, std::string(255, 'x')));
    std::string accented;
    // Each of these characters takes two bytes in UTF-8, so 255 of them make 510 bytes; a cut
    // after 255 bytes would split one in half.
    for (int i = 0; i < 300; ++i)
        accented += "\xc3\xa9";
    l->SetCaption(accented);
    EXPECT_EQ(l->Caption().size(), 510u);   // characters are counted, not bytes
}

TEST(LabelTest, DisabledCaptionIsGrey)
{
    auto l = NewLabel();
    l->SetColor(clWhite);
    l->Font()->SetColor(clRed);
    l->SetCaption("WWWW");
    TBitmap b;
    PaintControl(l.get(), b);
    // The enabled label is checked for both colours, so that finding grey and no red after
    // disabling can only come from the change of state.
    EXPECT_FALSE(NearBox(b, clRed).empty());
    EXPECT_TRUE(NearBox(b, clGrayText).empty());

    l->SetEnabled(false);
    PaintControl(l.get(), b);
    EXPECT_TRUE(NearBox(b, clRed).empty());
    EXPECT_FALSE(NearBox(b, clGrayText).empty());
}

TEST(LabelTest, TransparentLabelLetsTheParentShowThrough)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    form.SetColor(clYellow);
    // The form owns the label and frees it, so there is no delete here.
    auto* l = new TLabel(&form);
    l->SetParent(&form);
    l->SetBounds(10, 10, 120, 30);
    // Turned off before the caption is set, which would otherwise shrink the label to its text and
    // leave no plain background to look at.
    l->SetAutoSize(false);
    l->SetColor(clBlue);
    l->Font()->SetColor(clRed);
    l->SetCaption("WWW");

    TBitmap b;
    PaintControl(&form, b);
    // The label covers x from 10 to 129 and y from 10 to 39, so this pixel is near its lower right
    // corner, away from the text.
    EXPECT_EQ(b.Pixel(125, 35), ColorToRGB(clBlue));
    EXPECT_EQ(InkBox(b, clYellow).left, 10);

    l->SetTransparent(true);
    EXPECT_FALSE(l->ControlStyle() & csOpaque);
    PaintControl(&form, b);
    // With no blue left, the background is not painted at all; the red text must still be there,
    // inside the label's bounds.
    EXPECT_TRUE(NearBox(b, clBlue).empty());
    const PixelBox text = NearBox(b, clRed);
    ASSERT_FALSE(text.empty());
    EXPECT_GE(text.left, 10);
    EXPECT_LT(text.bottom, 40);

    l->SetTransparent(false);
    EXPECT_TRUE(l->ControlStyle() & csOpaque);
}
