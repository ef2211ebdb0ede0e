// The effect label: construction, frame, shadow, disabled drawing, blinking
// and the order in which designed data assign its properties.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "Desktop.h"
#include "DrLabel.h"
#include "Forms.h"
#include "LabelPixels.h"
#include "TestSupport.h"

namespace {

// The label exposes no accessor for its timer here, so the tests look it up among the components
// the label owns. The defaults test asserts that one is found; the later tests use the result
// without checking it.
TTimer* BlinkTimerOf(TDRLabel& l) { return TTestAccess<TComponent>::FirstOwned<TTimer>(&l); }

// A fixed-size label with large text, far from its edges.
std::unique_ptr<TDRLabel> TextLabel(const std::string& caption = "WHW")
{
    auto l = std::make_unique<TDRLabel>(nullptr);
    // AutoSize goes off before the bounds are set, so the font and caption assigned below can't
    // change the 90 x 40 size that the pixel tests count on.
    l->SetAutoSize(false);
    l->SetBounds(0, 0, 90, 40);
    // Background, caption and shadow get three clearly different colours, so a test can find each
    // part in the picture by its colour alone: white, red and blue.
    l->SetColor(clWhite);
    l->Font()->SetName("Arial");
    l->Font()->SetHeight(-20);
    l->Font()->SetStyle(fsBold);
    l->Font()->SetColor(clRed);
    l->SetShadowColor(clBlue);
    l->SetCaption(caption);
    return l;
}

// A control's painted picture, kept by value.
struct Shot {
    // Holding the bitmap by unique_ptr makes a Shot movable but not copyable, which is enough for
    // Painted to return it by value.
    std::unique_ptr<TBitmap> bitmap = std::make_unique<TBitmap>();
    // Lets a Shot be passed wherever a const TBitmap& is wanted. A temporary Shot lives until the
    // end of the full expression, so InkBox(Painted(*l), clWhite) reads a bitmap that still
    // exists.
    operator const TBitmap&() const { return *bitmap; }
    TColor Pixel(int x, int y) const { return bitmap->Pixel(x, y); }
    int Width() const { return bitmap->Width(); }
    int Height() const { return bitmap->Height(); }
};

Shot Painted(TControl& c)
{
    Shot s;
    PaintControl(&c, *s.bitmap);
    return s;
}

// Counts the label's paints while it sits on a shown form.
class CountingLabel : public TDRLabel {
public:
    using TDRLabel::TDRLabel;
    // Counts up from construction. A test sets it back to 0 once earlier paints have been worked
    // off, then reads it after the writes it is interested in.
    int paints = 0;

protected:
    void Paint() override
    {
        ++paints;
        TDRLabel::Paint();
    }
};

}  // namespace

TEST(DRLabelTest, NewLabelHasItsDefaultsAndRoomForTheShadow)
{
    TDRLabel l(nullptr);
    EXPECT_EQ(l.Width(), 66);
    EXPECT_EQ(l.Height(), 18);
    EXPECT_EQ(l.HiColor(), clBlue);
    EXPECT_EQ(l.LoColor(), clNavy);
    EXPECT_EQ(l.Border(), boNone);
    EXPECT_TRUE(l.Ctl3D());
    EXPECT_EQ(l.BlinkInterval(), 300);
    EXPECT_EQ(l.Blink(), blNone);
    EXPECT_EQ(l.ShadowColor(), clBtnHighlight);
    EXPECT_EQ(l.Deep(), 1);
    EXPECT_TRUE(l.AutoSize());
    EXPECT_TRUE(l.ShowAccelChar());
    EXPECT_FALSE(l.Transparent());
    EXPECT_EQ(l.Font()->Color(), clWindowText);
    TTimer* t = BlinkTimerOf(l);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->Enabled());
    // The interval is a setting and is there from the start; the period is what the timer really
    // runs at, and stays 0 while the timer is disabled.
    EXPECT_EQ(t->Interval(), 300);
    EXPECT_EQ(TTestAccess<TTimer>::Period(t), 0);
}

TEST(DRLabelTest, FramesRunThroughTheSecondLastColumnAndRow)
{
    // A new label: 66 x 18, empty caption, opaque in clBtnFace.
    const struct {
        TDRBorder border;
        TColor topLeft, bottomRight;
    } cases[] = {{boRaised, clBtnHighlight, clBtnShadow},
                 {boLowered, clBtnShadow, clBtnHighlight},
                 {boSingle, clWindowFrame, clWindowFrame},
                 {boNone, clBtnFace, clBtnFace}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.border);
        TDRLabel l(nullptr);
        // The background has to be the colour that the boNone row expects, so that "no frame"
        // means a picture of clBtnFace throughout.
        l.SetColor(clBtnFace);
        l.SetBorder(c.border);
        const Shot b = Painted(l);
        ASSERT_EQ(b.Width(), 66);
        ASSERT_EQ(b.Height(), 18);
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 66; ++x) {
                // The two frame rules don't overlap: the corners (64,0) and (0,16) belong to the
                // bottom-right colour, since the top line stops at x = 63 and the left one at y =
                // 15. Column 65 and row 17 match neither rule and must keep the background.
                TColor want = clBtnFace;
                if ((x == 64 && y <= 16) || (y == 16 && x <= 64))
                    want = c.bottomRight;
                else if ((y == 0 && x <= 63) || (x == 0 && y <= 15))
                    want = c.topLeft;
                // Frame colours are system colours, while a painted pixel holds plain RGB, so the
                // expected value is resolved before comparing.
                ASSERT_EQ(b.Pixel(x, y), ColorToRGB(want)) << "pixel " << x << "," << y;
            }
    }
}

TEST(DRLabelTest, ShadowLiesDeepPixelsRightAndBelowTheCaption)
{
    auto l = TextLabel();
    // With Ctl3D off no shadow is drawn, which gives the bare caption's box as the measure for
    // both depths below.
    l->SetCtl3D(false);
    const Shot flat = Painted(*l);
    const PixelBox caption = InkBox(flat, clWhite);
    ASSERT_FALSE(caption.empty());
    EXPECT_TRUE(NearBox(flat, clBlue).empty());

    l->SetCtl3D(true);
    for (std::uint8_t deep : {1, 2}) {
        SCOPED_TRACE(deep);
        l->SetDeep(deep);
        EXPECT_EQ(l->Deep(), deep);
        const Shot b = Painted(*l);
        const PixelBox all = InkBox(b, clWhite);
        // The shadow is a second copy of the caption moved right and down by Deep, so the joint
        // box keeps its left and top and grows on the other two sides: with Deep 2 the right edge
        // is caption.right + 2.
        EXPECT_EQ(all.left, caption.left);
        EXPECT_EQ(all.top, caption.top);
        EXPECT_EQ(all.right, caption.right + deep);
        EXPECT_EQ(all.bottom, caption.bottom + deep);
        const PixelBox shadow = NearBox(b, clBlue);
        ASSERT_FALSE(shadow.empty());
        // Just an upper bound: blended pixels at a letter's edge need not count as near blue, so
        // the blue box may end sooner than the ink does.
        EXPECT_LE(shadow.right, caption.right + deep);
        EXPECT_EQ(l->Width(), 90);
        EXPECT_EQ(l->Height(), 40);
    }

    // Only 1 and 2 are taken.
    for (std::uint8_t bad : {0, 3, 255}) {
        // A refused value leaves the last accepted one in place, which is the 2 from the end of
        // the loop above. 255 is the largest value the parameter type can hold.
        l->SetDeep(bad);
        EXPECT_EQ(l->Deep(), 2);
    }
    l->SetDeep(1);
    EXPECT_EQ(l->Deep(), 1);
}

TEST(DRLabelTest, FontColourEqualToBackgroundDrawsNoText)
{
    auto l = TextLabel();
    l->SetBorder(boSingle);
    // Text in the label's own colour is left out together with its shadow. The frame is still
    // drawn, so the loop below accepts window-frame pixels on the border and white elsewhere, with
    // no blue.
    l->Font()->SetColor(clWhite);
    const Shot b = Painted(*l);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 90; ++x) {
            // In a 90 x 40 label the frame's far lines are column 88 and row 38. The two upper
            // limits matter: without them (0,39) would count as frame through x == 0, though it
            // lies below it.
            const bool frame = (x == 0 || x == 88 || y == 0 || y == 38) && x <= 88 && y <= 38;
            ASSERT_EQ(b.Pixel(x, y), ColorToRGB(frame ? clWindowFrame : clWhite)) << x << "," << y;
        }

    // Colours compare as values: a system colour is not its RGB look-alike.
    l->SetColor(clWindow);
    l->Font()->SetColor(ColorToRGB(clWindow));
    // The caption can't be seen here, being the same shade as the background, so the blue shadow
    // is the evidence that drawing took place.
    EXPECT_FALSE(NearBox(Painted(*l), clBlue).empty());
    l->Font()->SetColor(clWindow);
    EXPECT_TRUE(NearBox(Painted(*l), clBlue).empty());
}

TEST(DRLabelTest, DisabledLabelDrawsShadowAndGreyCaption)
{
    auto l = TextLabel();
    l->SetEnabled(false);
    const Shot b = Painted(*l);
    EXPECT_TRUE(NearBox(b, clRed).empty());
    const PixelBox grey = NearBox(b, clGrayText);
    const PixelBox shadow = NearBox(b, clBlue);
    ASSERT_FALSE(grey.empty());
    ASSERT_FALSE(shadow.empty());
    // The grey caption covers most of the shadow; what proves the offset is that blue reaches
    // further right and further down than grey.
    EXPECT_GT(shadow.right, grey.right);
    EXPECT_GT(shadow.bottom, grey.bottom);
}

TEST(DRLabelTest, DoubleAmpersandShowsOneUnlessShowAccelCharIsOff)
{
    auto prefixed = TextLabel("a&&b");
    auto plain = TextLabel("a&b");
    plain->SetShowAccelChar(false);
    EXPECT_TRUE(DiffBox(Painted(*prefixed), Painted(*plain)).empty());

    // Without prefix processing both ampersands show: the text grows.
    const int oneAmpersand = InkBox(Painted(*prefixed), clWhite).right;
    prefixed->SetShowAccelChar(false);
    EXPECT_GT(InkBox(Painted(*prefixed), clWhite).right, oneAmpersand);

    // A single ampersand underlines the letter after it.
    auto underlined = TextLabel("&b");
    auto bare = TextLabel("b");
    const PixelBox diff = DiffBox(Painted(*underlined), Painted(*bare));
    ASSERT_FALSE(diff.empty());
    // The pictures may differ only well below the top of the letter, by more than 10 pixels with a
    // font height of 20. That makes the difference an underline and not another glyph or a shifted
    // one.
    EXPECT_GT(diff.top, InkBox(Painted(*bare), clWhite).top + 10);
}

TEST(DRLabelTest, CaptionTextIsPlacedByAlignment)
{
    const struct {
        TAlignment alignment;
        // The ranges for the left edge of the ink don't overlap, so a caption placed by the wrong
        // alignment fails its row. They are wide enough not to depend on the exact width of the W.
        int minLeft, maxLeft;
    } cases[] = {{taLeftJustify, 0, 4}, {taCenter, 20, 45}, {taRightJustify, 46, 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        auto l = TextLabel("W");
        l->SetAlignment(c.alignment);
        const PixelBox ink = InkBox(Painted(*l), clWhite);
        ASSERT_FALSE(ink.empty());
        EXPECT_GE(ink.left, c.minLeft);
        EXPECT_LE(ink.left, c.maxLeft);
        // The text starts near the top of the 40-pixel label whatever the alignment, which acts
        // horizontally.
        EXPECT_LE(ink.top, 8);
    }
}

TEST(DRLabelTest, OddCaptionsDrawWhatTheyShow)
{
    const struct {
        std::string caption;
        // Whether any red ink is expected. A lone ampersand is a prefix with no letter to mark and
        // draws nothing, while "&&&" still shows an ampersand from its first pair.
        bool shows;
    } cases[] = {{"", false},
                 {"&", false},
                 {std::string(255, 'x'), true},
                 {std::string(10000, 'y'), true},
                 {"Supercalifragilisticexpialidocious", true},
                 {"a\tb\r\nc\rd\ne", true},
                 {"&&&", true},
                 {"\t\t\t", false},
                 {std::string(300, ' '), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption.substr(0, 40));
        for (TAlignment a : {taLeftJustify, taCenter, taRightJustify}) {
            auto l = TextLabel(c.caption);
            l->SetAlignment(a);
            EXPECT_EQ(NearBox(Painted(*l), clRed).empty(), !c.shows);
        }
        // With AutoSize the label fits what it shows of the first 255 characters.
        TDRLabel fitted(nullptr);
        fitted.SetCaption(c.caption);
        // The 10000-character caption and the 300 blanks are the rows that go past this limit. The
        // height must stay positive even for the empty caption.
        EXPECT_LE(fitted.Caption().size(), 255u);
        EXPECT_GT(fitted.Height(), 0);
    }
}

TEST(DRLabelTest, BlinkModesFollowTheirStateTable)
{
    const TColor bg = clWhite;
    // One row of a state table: the action, then the font colour and the timer state expected
    // right after it.
    struct Step {
        std::function<void(TDRLabel&)> act;
        TColor colour;
        bool timer;
    };
    // The mode is captured by value because the returned function outlives this call's parameter.
    auto blink = [](TDRBlink v) { return [v](TDRLabel& l) { l.SetBlink(v); }; };
    // Calls the step directly, so the table runs without waiting and no real timer event comes
    // between two steps.
    auto tick = [](TDRLabel& l) { l.BlinkTick(&l); };
    auto font = [](TColor c) { return [c](TDRLabel& l) { l.Font()->SetColor(c); }; };
    // Entering blBlink takes the font's current colour as the saved one; entering blHiLo puts the
    // saved one back. So red followed by blHiLo gives clWindowText, but blue followed by blBlink
    // and then blHiLo stays blue. A hi-lo step goes to LoColor if the font already has HiColor,
    // otherwise to HiColor.
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"blink hides, then shows the saved colour",
         {{font(clRed), clRed, false}, {blink(blBlink), clRed, true}, {tick, bg, true}, {tick, clRed, true},
          {tick, bg, true}}},
        {"blink with the saved colour equal to Color never shows",
         {{font(bg), bg, false}, {blink(blBlink), bg, true}, {tick, bg, true}, {tick, bg, true}}},
        {"hi-lo starts from the construction colour",
         {{font(clRed), clRed, false}, {blink(blHiLo), clWindowText, true}, {tick, clBlue, true},
          {tick, clNavy, true}, {tick, clBlue, true}}},
        {"hi-lo back to none restores the saved colour",
         {{font(clRed), clRed, false}, {blink(blHiLo), clWindowText, true}, {tick, clBlue, true},
          {blink(blNone), clWindowText, false}}},
        {"hi-lo with the saved colour already HiColor steps to LoColor",
         {{font(clBlue), clBlue, false}, {blink(blBlink), clBlue, true}, {blink(blHiLo), clBlue, true},
          {tick, clNavy, true}}},
        {"hi-lo with equal colours stays HiColor",
         {{[](TDRLabel& l) { l.SetLoColor(clBlue); }, clWindowText, false}, {blink(blHiLo), clWindowText, true},
          {tick, clBlue, true}, {tick, clBlue, true}}},
        {"blink to none restores the saved colour",
         {{font(clRed), clRed, false}, {blink(blBlink), clRed, true}, {tick, bg, true},
          {blink(blNone), clRed, false}}},
        {"setting the same mode changes nothing",
         {{font(clRed), clRed, false}, {blink(blBlink), clRed, true}, {tick, bg, true}, {blink(blBlink), bg, true},
          {tick, clRed, true}, {blink(blNone), clRed, false}, {font(clGreen), clGreen, false},
          {blink(blNone), clGreen, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh label for each case, since the saved colour carries over from one mode to the
        // next and would change the outcome of the following case.
        TDRLabel l(nullptr);
        l.SetColor(bg);
        int i = 0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(i++);
            s.act(l);
            EXPECT_EQ(l.Font()->Color(), s.colour);
            EXPECT_EQ(BlinkTimerOf(l)->Enabled(), s.timer);
        }
    }
}

TEST(DRLabelTest, TheBlinkTimerDrivesBlinkTick)
{
    TDRLabel l(nullptr);
    l.SetColor(clWhite);
    l.Font()->SetColor(clRed);
    TTimer* t = BlinkTimerOf(l);
    TickNow(t);   // disabled: no step
    EXPECT_EQ(l.Font()->Color(), clRed);
    l.SetBlink(blBlink);
    EXPECT_EQ(TTestAccess<TTimer>::Period(t), 300);
    TickNow(t);
    EXPECT_EQ(l.Font()->Color(), clWhite);
}

TEST(DRLabelTest, BlinkIntervalIsAnUnsignedCountForTheTimer)
{
    TDRLabel l(nullptr);
    TTimer* t = BlinkTimerOf(l);
    // A mode is set first because a disabled timer has period 0, and the periods below would then
    // say nothing about the interval.
    l.SetBlink(blHiLo);
    const struct {
        // The property is signed but the timer reads the same 16 bits as unsigned: -1 becomes
        // 65535 and -32768 becomes 32768. An interval of 0 gives no period, and 1 is raised to the
        // platform's minimum.
        std::int16_t value;
        std::uint16_t interval;
        int period;
    } cases[] = {{900, 900, 900}, {-1, 65535, 65535}, {-32768, 32768, 32768}, {0, 0, 0}, {1, 1, MinTimerPeriodMs},
                 {32767, 32767, 32767}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        l.SetBlinkInterval(c.value);
        EXPECT_EQ(l.BlinkInterval(), c.value);
        EXPECT_EQ(t->Interval(), c.interval);
        EXPECT_EQ(TTestAccess<TTimer>::Period(t), c.period);
    }
    // With interval 0 the mode stays set though no step comes.
    EXPECT_EQ(l.Blink(), blHiLo);
    EXPECT_TRUE(t->Enabled());
}

TEST(DRLabelTest, StoredOrderLeavesAHiLoLabelInWindowTextUntilItsFirstStep)
{
    // The about box's line, assigned as designed data are: inherited
    // properties first, then the label's own in their published order.
    TDRLabel l(nullptr);
    l.SetBounds(8, 150, 281, 16);
    l.SetAutoSize(false);
    l.SetCaption("WWW HHH");
    l.SetColor(clWhite);
    l.Font()->SetName("MS Sans Serif");
    l.Font()->SetHeight(-11);
    l.Font()->SetStyle(fsBold);
    // Maroon set here is lost when blHiLo is set below, because that mode starts from the saved
    // colour, still the one from construction. It comes back later only as LoColor.
    l.Font()->SetColor(clMaroon);
    l.SetHiColor(clRed);
    l.SetLoColor(clMaroon);
    l.SetBorder(boNone);
    l.SetCtl3D(true);
    l.SetBlinkInterval(900);
    l.SetBlink(blHiLo);
    l.SetShadowColor(clBtnHighlight);
    l.SetDeep(1);

    EXPECT_EQ(TTestAccess<TTimer>::Period(BlinkTimerOf(l)), 900);
    // Each entry is checked before the step that leads to the next: the start, then HiColor,
    // LoColor and HiColor again. The inner loop also requires that neither of the other two
    // colours is in the picture.
    const TColor expected[] = {clWindowText, clRed, clMaroon, clRed};
    for (TColor want : expected) {
        EXPECT_EQ(l.Font()->Color(), want);
        const Shot b = Painted(l);
        for (TColor other : {clWindowText, clRed, clMaroon})
            EXPECT_EQ(NearBox(b, other).empty(), other != want) << "colour " << other;
        l.BlinkTick(&l);
    }

    // Stored with blBlink, the label keeps its stored colour to return to.
    TDRLabel blinking(nullptr);
    blinking.SetColor(clWhite);
    blinking.Font()->SetColor(clMaroon);
    blinking.SetBlinkInterval(900);
    blinking.SetBlink(blBlink);
    EXPECT_EQ(blinking.Font()->Color(), clMaroon);
    blinking.BlinkTick(&blinking);
    blinking.BlinkTick(&blinking);
    EXPECT_EQ(blinking.Font()->Color(), clMaroon);
}

TEST(DRLabelTest, TransparentLabelInItsHiddenPhaseShowsTheParent)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 80);
    form.SetColor(clYellow);
    auto* l = new TDRLabel(&form);
    l->SetParent(&form);
    l->SetAutoSize(false);
    l->SetBounds(10, 10, 150, 40);
    l->SetTransparent(true);
    // Black differs from the form's yellow, so a label that filled its background or drew its
    // hidden caption in this colour would show up in the pixel loop.
    l->SetColor(clBlack);
    l->Font()->SetHeight(-20);
    l->Font()->SetColor(clRed);
    l->SetCaption("WWW");
    l->SetBlink(blBlink);

    EXPECT_FALSE(NearBox(Painted(form), clRed).empty());
    // This step gives the font the label's own colour, and text in that colour isn't drawn, shadow
    // included. The form must therefore be yellow throughout.
    l->BlinkTick(l);
    const Shot hidden = Painted(form);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(hidden.Pixel(x, y), ColorToRGB(clYellow)) << x << "," << y;
    l->BlinkTick(l);
    EXPECT_FALSE(NearBox(Painted(form), clRed).empty());
}

TEST(DRLabelTest, OnlyRealChangesRepaint)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 80);
    auto* l = new CountingLabel(&form);
    l->SetParent(&form);
    l->SetCaption("Label");
    form.Show();
    // Showing the form paints the label too. Waiting for that paint, and finishing the pass before
    // the counter is cleared, keeps it out of the count.
    ASSERT_TRUE(PumpUntil([&] { return l->paints > 0; }));

    // Each of these writes either repeats the current value or, for the depths 0, 3 and 255, is
    // refused. None may cause a paint.
    const std::function<void()> equal[] = {
        [&] { l->SetHiColor(clBlue); },        [&] { l->SetLoColor(clNavy); },
        [&] { l->SetBorder(boNone); },         [&] { l->SetCtl3D(true); },
        [&] { l->SetBlinkInterval(300); },     [&] { l->SetBlink(blNone); },
        [&] { l->SetShadowColor(clBtnHighlight); }, [&] { l->SetDeep(1); },
        [&] { l->SetDeep(0); },                [&] { l->SetDeep(3); },
        [&] { l->SetDeep(255); },
    };
    const int width = l->Width(), height = l->Height();
    const TColor colour = l->Font()->Color();
    FinishPass();
    l->paints = 0;
    for (const auto& write : equal)
        write();
    FinishPass();
    EXPECT_EQ(l->paints, 0);
    EXPECT_EQ(l->Font()->Color(), colour);
    EXPECT_EQ(l->Width(), width);
    EXPECT_EQ(l->Height(), height);

    // The order matters: interval 0 comes before blHiLo, so the timer makes no steps whose paints
    // would be counted, and BlinkTick comes last, when there is a mode to step. Shadow colour and
    // depth must repaint even though Ctl3D is already off by then.
    const std::function<void()> changes[] = {
        [&] { l->SetHiColor(clRed); },     [&] { l->SetLoColor(clMaroon); },    [&] { l->SetBorder(boRaised); },
        [&] { l->SetCtl3D(false); },       [&] { l->SetBlinkInterval(0); },     [&] { l->SetBlink(blHiLo); },
        [&] { l->SetShadowColor(clBlack); }, [&] { l->SetDeep(2); },          [&] { l->BlinkTick(l); },
    };
    int i = 0;
    for (const auto& write : changes) {
        SCOPED_TRACE(i++);
        l->paints = 0;
        write();
        FinishPass();
        EXPECT_GT(l->paints, 0);
    }
    form.Hide();
}

namespace {
// A plain label on Form, in its place and colours, with no caption yet.
TLabel* LabelOn(TForm& Form, const TRect& Place, TColor Color, TColor TextColor)
{
    // The form owns the label, so the tests hold a plain pointer and don't delete it.
    auto* l = new TLabel(&Form);
    l->SetParent(&Form);
    l->SetBounds(Place.Left, Place.Top, Place.Width(), Place.Height());
    l->SetColor(Color);
    l->Font()->SetColor(TextColor);
    return l;
}
}  // namespace

// A clock line and a start line whose captions change while they are shown:
// what the screen shows is the form as it composes, after every change.
TEST(LabelScreen, CaptionChangesShowTheComposedForm)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 420, 60);
    form.SetColor(clBlack);
    auto* clock = new TDRLabel(&form);
    clock->SetParent(&form);
    clock->SetTransparent(true);
    clock->SetAlignment(taRightJustify);
    // AutoSize keeps its default, so the 4-pixel width is a mere starting point and each caption
    // resizes the label. Being transparent, it needs the form behind it painted again wherever old
    // text stood.
    clock->SetBounds(400, 30, 4, 16);
    clock->Font()->SetName("Arial");
    clock->Font()->SetHeight(-16);
    clock->Font()->SetStyle(fsBold);
    clock->Font()->SetColor(clRed);
    clock->SetShadowColor(clBlue);
    TLabel* start = LabelOn(form, Bounds(0, 5, 4, 16), clNavy, clYellow);
    form.Show();
    Pump(50);
    int same = 0;
    for (int i = 0; i < 20; ++i) {
        clock->SetCaption("Current Time is 10:" + std::to_string(10 + i) + ":0" + std::to_string(i % 10));
        // The run of W's goes from one to seven and then drops back to one at i = 7, so the line
        // shrinks as well as grows and the strip it gives up must be repainted.
        start->SetCaption(std::string(1 + i % 7, 'W') + " started");
        Pump(1);
        const std::string wrong = ShownDiffersFromComposed(&form);
        EXPECT_EQ(wrong, "") << "change " << i;
        same += wrong.empty();
    }
    EXPECT_EQ(same, 20);
    form.Hide();
}

// A label shown in a window that is already on the screen: what the screen
// shows stays the composed form, before and after both change.
TEST(LabelScreen, ALabelShownLaterKeepsTheScreenRight)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 80);
    form.SetColor(clBlack);
    TLabel* first = LabelOn(form, Bounds(0, 5, 4, 16), clNavy, clYellow);
    first->SetCaption("First");
    form.Show();
    // The form has to be on the screen before the second label is created; otherwise both would
    // simply appear with the first full paint.
    Pump(50);
    TLabel* later = LabelOn(form, Bounds(20, 40, 4, 16), clMaroon, clWhite);
    later->SetCaption("Shown later");
    Pump(50);
    EXPECT_EQ(ShownDiffersFromComposed(&form), "");
    // Both captions change before the loop runs again, so two separate areas of the window are out
    // of date at the same time.
    first->SetCaption("First, changed");
    later->SetCaption("Later, changed");
    Pump(20);
    EXPECT_EQ(ShownDiffersFromComposed(&form), "");
    form.Hide();
}
