/*
 * Drives a bouncing-sprite control tick by tick and checks where the sprite goes, which events and
 * sounds it raises, and what ends up on the screen. The pixel tests share one path: Picture builds
 * test bitmaps, the control steps or paints, Expected works out the same frame from the control's
 * state, and Differences reports the first mismatch. Host puts a control on a visible form with
 * its timer off, so that BounceTick calls from the test decide when it moves. Recorder logs events
 * and sound requests into one list, which makes their order testable. The sound watcher, the
 * screen cursor and the list of shown errors are global, so tests reset them around their use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AMBncBmp.h"
#include "Desktop.h"
#include "Forms.h"
#include "TestSupport.h"
#include "WinApi.h"

namespace {

// Calls color once per pixel, row by row from the top, and hands the bitmap to the caller. Tests
// often pass the result of .get() on a temporary, which dies at the end of that statement, so the
// receiver has to take a copy.
std::unique_ptr<TBitmap> Picture(int w, int h, const std::function<TColor(int, int)>& color)
{
    auto b = std::make_unique<TBitmap>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPixel(*b, x, y, color(x, y));
    return b;
}

// A sprite with a black frame and black holes (its bottom-left pixel is
// black) and colours one step away from black, which must be drawn.
std::unique_ptr<TBitmap> Sprite(int w, int h)
{
    // The bottom-left pixel meets x == 0 and is therefore black for every size, which matters
    // because SetBitmap takes the transparent colour from there. The top row has no frame of its
    // own: x * y is 0 in it, so its pixels that are not black fall to the next case and get RGB(0,
    // 0, 1).
    return Picture(w, h, [w, h](int x, int y) -> TColor {
        if (x == 0 || y == h - 1 || x == w - 1 || (x + y) % 7 == 0)
            return clBlack;
        // Differs from black by one in a single channel. A paint that compared colours loosely
        // would drop these pixels along with the black ones, and the frame comparison would show
        // it.
        if ((x * y) % 11 == 0)
            return RGB(0, 0, 1);
        if ((x * y) % 13 == 0)
            return RGB(1, 0, 0);
        return RGB(40 + x * 3, 90 + y * 2, 200 - x);
    });
}

// The seed shifts red and blue, so two backgrounds can be told apart: pixel (0, 0) is RGB(0, 0, 0)
// for seed 0 and RGB(9, 0, 27) for seed 9.
std::unique_ptr<TBitmap> Gradient(int w, int h, int seed)
{
    return Picture(w, h, [seed](int x, int y) { return RGB(x * 7 + seed, y * 5, (x + y + seed) * 3); });
}

// The frame a full paint must show, worked out pixel by pixel from the
// control's state (no caption).
std::vector<TColor> Expected(const TAMBounceImage& img)
{
    const int W = img.Width(), H = img.Height();
    // The layers go on in paint order, each overwriting the one before: fill colour, background,
    // then sprite. The result is stored row by row, pixel (x, y) at y * W + x, the layout
    // Differences and PixelsOf use too.
    std::vector<TColor> out(static_cast<size_t>(W) * H, ColorToRGB(img.Color()));
    const TBitmap& bg = *img.Bitmap();
    if (!bg.Empty()) {
        // Integer division cuts toward zero, also for a picture larger than the control: (100 -
        // 105) / 2 is -2, not -3. Rounding down instead would shift such a background by one
        // pixel.
        const int ox = img.CenterBitmap() ? (W - bg.Width()) / 2 : 0;
        const int oy = img.CenterBitmap() ? (H - bg.Height()) / 2 : 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (x - ox >= 0 && x - ox < bg.Width() && y - oy >= 0 && y - oy < bg.Height())
                    out[static_cast<size_t>(y) * W + x] = bg.Pixel(x - ox, y - oy);
    }
    const TBounceBitmap& s = *img.BounceBitmap();
    const TBitmap& sp = *s.Bitmap();
    for (int y = 0; y < sp.Height(); ++y)
        for (int x = 0; x < sp.Width(); ++x) {
            // The sprite may lie partly or wholly outside the control, so each pixel is clipped on
            // its own. The transparent colour must match exactly to be skipped.
            const int tx = s.Left() + x, ty = s.Top() + y;
            const TColor c = sp.Pixel(x, y);
            if (tx >= 0 && tx < W && ty >= 0 && ty < H && c != s.TransparentColor())
                out[static_cast<size_t>(ty) * W + tx] = c;
        }
    return out;
}

// Empty when the picture shows exactly the expected frame, else where not.
std::string Differences(const TBitmap& shown, const std::vector<TColor>& expected, int W, int H)
{
    // Comes first because the loops below index both pictures with W and H; a different size would
    // pair the wrong pixels or read past the edge.
    if (shown.Width() != W || shown.Height() != H)
        return "size " + std::to_string(shown.Width()) + " x " + std::to_string(shown.Height());
    int count = 0;
    std::string first;
    // count++ is reached only for a differing pixel, since && stops before it otherwise. Its old
    // value is 0 just once, so first keeps the topmost, leftmost mismatch while count goes on.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (shown.Pixel(x, y) != expected[static_cast<size_t>(y) * W + x] && count++ == 0)
                first = "first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ, " + first;
}

// Gives the pixels in the same row order as Expected, so a grabbed or painted bitmap can stand in
// as the expected frame in Differences.
std::vector<TColor> PixelsOf(const TBitmap& b)
{
    std::vector<TColor> out;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            out.push_back(b.Pixel(x, y));
    return out;
}

// A control on a shown form, stepped by hand.
template <class T = TAMBounceImage>
struct Host {
    // The form owns the control created below and destroys it, which is why img is a plain pointer
    // and must not be deleted or used after the host is gone.
    std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
    T* img = nullptr;

    Host(int w, int h)
    {
        form->SetBorderStyle(bsNone);
        form->SetColor(clNavy);
        // Leaves at least 10 pixels around the control, which sits at (10, 10). The floor of 400 x
        // 300 also gives room to grow: a 100 x 100 control still gets a 400 x 300 form.
        form->SetBounds(0, 0, std::max(w + 20, 400), std::max(h + 20, 300));
        img = new T(form.get());
        img->SetParent(form.get());
        img->SetBounds(10, 10, w, h);
        // Stops the timer before the form is shown, so that no step slips in between a test's own
        // ticks.
        img->SetBounce(false);
        form->AfterConstruction();
        form->Show();
        Pump(20);
    }

    // Reads back what is really on the screen rather than asking the control to paint again, so
    // missing repaints become visible. EXPECT_TRUE is used because the ASSERT macros return
    // without a value and cannot stand in a function that returns a bitmap.
    std::unique_ptr<TBitmap> Shown() const
    {
        auto b = std::make_unique<TBitmap>();
        EXPECT_TRUE(GrabShownPixels(img, *b));
        return b;
    }
};

// Records the events of a control and the sound requests, in order.
struct Recorder {
    std::vector<std::string> log;
    int bounces = 0, moves = 0;
    explicit Recorder(TAMBounceImage& img)
    {
        img.OnBounced = [this](TObject*, TDirections d) {
            ++bounces;
            log.push_back("bounced " + std::to_string(d));
        };
        img.OnMoved = [this](TObject*) {
            ++moves;
            log.push_back("moved");
        };
        SetSoundWatcher([this](const std::string& name) { log.push_back("sound " + name); });
    }
    // The watcher belongs to no control and would outlive the recorder with a dangling pointer if
    // it were not reset.
    ~Recorder() { SetSoundWatcher(nullptr); }
};

}  // namespace

TEST(BounceImageTest, StateAfterConstruction)
{
    TAMBounceImage img(nullptr);
    EXPECT_EQ(img.MoveBy(), 1);
    EXPECT_EQ(img.Direction(), up_right);
    // The control and its timer each report an interval, and the two can differ: after
    // SetInterval(65535) the control reads -1 while the timer reads 65535. Hence the separate
    // checks, plus one for the period the timer really runs at.
    EXPECT_EQ(img.Interval(), 100);
    EXPECT_EQ(img.BounceTimer()->Interval(), 100);
    EXPECT_EQ(TTestAccess<TTimer>::Period(img.BounceTimer()), 100);
    EXPECT_TRUE(img.BounceTimer()->Enabled());
    EXPECT_TRUE(img.Bounce());
    EXPECT_TRUE(img.CenterBitmap());
    EXPECT_FALSE(img.AutoHideCursor());
    EXPECT_FALSE(img.AutoScrCapt());
    EXPECT_TRUE(img.Bitmap()->Empty());
    EXPECT_TRUE(img.BounceBitmap()->Bitmap()->Empty());
    EXPECT_EQ(img.BounceBitmap()->Left(), 0);
    EXPECT_EQ(img.BounceBitmap()->Top(), 0);
    EXPECT_EQ(img.BounceBitmap()->TransparentColor(), clOlive);
    EXPECT_EQ(img.BounceBitmap()->OwnerImage(), &img);
    EXPECT_TRUE(img.BounceSound().empty());
    EXPECT_EQ(img.Width(), 100);
    EXPECT_EQ(img.Height(), 100);
    EXPECT_TRUE(img.ControlStyle() & csOpaque);
    EXPECT_TRUE(img.ParentColor());
}

namespace {
// The state expected after one tick. When bounced is set, OnBounced must have fired exactly once
// and passed dir, the direction after the turn.
struct After {
    int left, top;
    TDirections dir;
    bool bounced;
};
// One start position and the two ticks that follow it. The second tick goes on from the first, so
// it also shows that the new direction is the one used.
struct StepCase {
    const char* name;
    int W, H, w, h;   // area, sprite (0 x 0: none)
    int moveBy;
    TDirections dir;
    int left, top;
    After first, second;
};
// A step moves first and then tests only the edges it is heading for; touching counts. With area
// 200 and sprite 50, top 125 + 25 = 150 reaches 200 and turns, while 124 + 25 = 149 reaches 199
// and does not. In a corner only the horizontal turn is made: (125, 25) going up_right lands on
// (150, 0) and becomes up_left, so the next step overshoots to -25 and then turns down. Positions
// are not clamped, and in the first row a top of 0 while moving down is no bounce.
const StepCase stepCases[] = {
    {"from construction", 100, 100, 0, 0, 25, up_right, 0, 0, {25, -25, down_right, true}, {50, 0, down_right, false}},
    {"top-right corner", 200, 200, 50, 50, 25, up_right, 125, 25, {150, 0, up_left, true}, {125, -25, down_left, true}},
    {"bottom-right corner", 200, 200, 50, 50, 25, down_right, 125, 125, {150, 150, down_left, true}, {125, 175, up_left, true}},
    {"bottom-left corner", 200, 200, 50, 50, 25, down_left, 25, 125, {0, 150, down_right, true}, {25, 175, up_right, true}},
    {"top-left corner", 200, 200, 50, 50, 25, up_left, 25, 25, {0, 0, up_right, true}, {25, -25, down_right, true}},
    {"bottom edge exactly", 200, 200, 50, 50, 25, down_right, 50, 125, {75, 150, up_right, true}, {100, 125, up_right, false}},
    {"one short of the bottom", 200, 200, 50, 50, 25, down_right, 50, 124, {75, 149, down_right, false}, {100, 174, up_right, true}},
    {"left edge exactly", 200, 200, 50, 50, 25, down_left, 25, 50, {0, 75, down_right, true}, {25, 100, down_right, false}},
    {"wider than the area", 100, 100, 150, 20, 10, down_right, 0, 40, {10, 50, down_left, true}, {0, 60, down_right, true}},
    {"taller than the area", 100, 100, 20, 150, 10, up_right, 40, 0, {50, -10, down_right, true}, {60, 0, up_right, true}},
    {"empty sprite as a point", 100, 100, 0, 0, 30, down_right, 60, 60, {90, 90, down_right, false}, {120, 120, down_left, true}},
};
}  // namespace

TEST(BounceStepTest, MovesAndTurnsAsTheTableSays)
{
    for (const StepCase& c : stepCases) {
        SCOPED_TRACE(c.name);
        TAMBounceImage img(nullptr);
        img.SetBounds(0, 0, c.W, c.H);
        // A width of 0 leaves the sprite empty, so it moves as a point: at 90 + 30 = 120 it is
        // past the edge of 100 and turns.
        if (c.w > 0)
            img.BounceBitmap()->ReadStoredBitmap(*Picture(c.w, c.h, [](int, int) { return clWhite; }));
        img.SetMoveBy(c.moveBy);
        img.SetDirection(c.dir);
        img.BounceBitmap()->SetLeft(static_cast<std::int16_t>(c.left));
        img.BounceBitmap()->SetTop(static_cast<std::int16_t>(c.top));
        std::vector<TDirections> reported;
        img.OnBounced = [&](TObject* sender, TDirections d) {
            EXPECT_EQ(sender, &img);
            reported.push_back(d);
        };
        for (const After& a : {c.first, c.second}) {
            reported.clear();
            img.BounceTick();
            EXPECT_EQ(img.BounceBitmap()->Left(), a.left);
            EXPECT_EQ(img.BounceBitmap()->Top(), a.top);
            EXPECT_EQ(img.Direction(), a.dir);
            // Must be the fatal kind, because reported[0] is read right after it and an empty
            // vector has no such element.
            ASSERT_EQ(reported.size(), a.bounced ? 1u : 0u);
            if (a.bounced) {
                EXPECT_EQ(reported[0], a.dir);
            }
        }
    }
}

TEST(BounceStepTest, MoveByIsASignedByteAndPositionsWrapIn16Bits)
{
    struct Case {
        int moveBy;
        int stored;
        int left, expected;
    };
    // The stored value reads back as 0 to 255, but the step takes the same byte as signed: 200
    // counts as 200 - 256 = -56, so 1000 becomes 944. 256 keeps its low byte, 0, and the sprite
    // stands still. Positions are signed 16-bit: 32760 + 10 = 32770 wraps to 32770 - 65536 =
    // -32766.
    const Case cases[] = {
        {100, 100, 1000, 1100}, {127, 127, 1000, 1127}, {128, 128, 1000, 872}, {200, 200, 1000, 944},
        {255, 255, 1000, 999},  {256, 0, 1000, 1000},   {257, 1, 1000, 1001},  {10, 10, 32760, -32766},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moveBy);
        TAMBounceImage img(nullptr);
        // The largest 16-bit extent, so that the rows starting at 1000 stay clear of every edge.
        img.SetBounds(0, 0, 32767, 32767);
        img.SetMoveBy(c.moveBy);
        EXPECT_EQ(img.MoveBy(), c.stored);
        img.SetDirection(down_right);
        img.BounceBitmap()->SetLeft(static_cast<std::int16_t>(c.left));
        img.BounceBitmap()->SetTop(1000);
        img.BounceTick();
        EXPECT_EQ(img.BounceBitmap()->Left(), c.expected);
    }
}

TEST(BounceStepTest, OneSoundAndOneBouncePerStepAfterTheRepaint)
{
    Host<> host(200, 200);
    TAMBounceImage& img = *host.img;
    img.BounceBitmap()->SetBitmap(Sprite(50, 50).get());
    img.SetMoveBy(25);
    img.BounceBitmap()->SetLeft(125);
    img.BounceBitmap()->SetTop(25);
    img.SetBounceSound(std::string(1000, 'x'));
    Recorder rec(img);
    std::string shownAtBounce;
    // Set after the Recorder, whose constructor would overwrite it. It adds its own entry to the
    // same log, so the order against the sound and OnMoved is still recorded, and grabs the screen
    // while the step is under way.
    img.OnBounced = [&](TObject*, TDirections d) {
        rec.log.push_back("bounced " + std::to_string(d));
        shownAtBounce = Differences(*host.Shown(), Expected(img), 200, 200);
    };

    // From (125, 25) the sprite lands on (150, 0): its right side is at 150 + 50 = 200 and its top
    // at 0. Two edges still give one sound, one bounce and one turn. The sound name arrives cut to
    // 79 characters.
    img.BounceTick();   // the top and the right edge in one step
    const std::vector<std::string> expected = {"sound " + std::string(79, 'x'), "bounced " + std::to_string(up_left), "moved"};
    EXPECT_EQ(rec.log, expected);
    EXPECT_EQ(shownAtBounce, "") << "the step's frame is on the screen before OnBounced";

    rec.log.clear();
    img.SetDirection(down_right);
    img.BounceBitmap()->SetLeft(50);
    img.BounceBitmap()->SetTop(50);
    img.BounceTick();   // no edge: no sound, no bounce
    EXPECT_EQ(rec.log, std::vector<std::string>{"moved"});
}

TEST(BounceStepTest, StepsGoOnWhileHiddenAndTwoControlsKeepTheirOwnState)
{
    Host<> a(100, 100);
    TAMBounceImage b(nullptr);
    a.img->SetVisible(false);
    a.img->SetMoveBy(3);
    b.SetMoveBy(5);
    // The hidden control goes (3, -3), (6, 0), (9, 3), (12, 6): it turns down on the first step,
    // then meets no edge. That gives one bounce and a left of 12, while the other control, at 5
    // per step, reaches 20.
    Recorder rec(*a.img);
    for (int i = 0; i < 4; ++i) {
        a.img->BounceTick();
        b.BounceTick();
    }
    EXPECT_EQ(rec.moves, 4);
    EXPECT_EQ(rec.bounces, 1);
    EXPECT_EQ(a.img->BounceBitmap()->Left(), 12);
    EXPECT_EQ(b.BounceBitmap()->Left(), 20);
}

TEST(BounceWriteTest, BackgroundIsCopiedAndFitsOnlyWhenNotCentred)
{
    TAMBounceImage img(nullptr);
    img.SetBounds(0, 0, 659, 454);
    auto pic = Gradient(250, 100, 0);
    img.SetBitmap(pic.get());
    EXPECT_EQ(img.Width(), 659);
    EXPECT_EQ(img.Height(), 454);
    // Changing the source after the write tells a copy from a shared bitmap.
    SetPixel(*pic, 0, 0, clRed);
    EXPECT_NE(img.Bitmap()->Pixel(0, 0), clRed) << "the control holds a copy";

    img.SetCenterBitmap(false);
    EXPECT_EQ(img.Width(), 659) << "CenterBitmap is a plain store";
    // The resize comes from writing a picture while CenterBitmap is off; switching the flag alone
    // left the size at 659 x 454. The same picture is written again for that reason.
    img.SetBitmap(pic.get());
    EXPECT_EQ(img.Width(), 250);
    EXPECT_EQ(img.Height(), 100);

    img.SetBitmap(nullptr);
    EXPECT_TRUE(img.Bitmap()->Empty());
    EXPECT_EQ(img.Width(), 250);

    // CenterBitmap is still off here, so SetBitmap would resize the control to 250 x 100.
    // ReadStoredBitmap takes the picture and leaves the size alone.
    img.SetBounds(0, 0, 10, 10);
    img.ReadStoredBitmap(*pic);
    EXPECT_EQ(img.Width(), 10) << "stored data never resize";
    EXPECT_FALSE(img.Bitmap()->Empty());
}

TEST(BounceWriteTest, PlainWritesShowOnlyAtTheNextStep)
{
    Host<> host(120, 90);
    TAMBounceImage& img = *host.img;
    img.BounceBitmap()->SetBitmap(Sprite(20, 20).get());
    img.BounceBitmap()->SetLeft(30);
    img.BounceBitmap()->SetTop(30);
    img.Repaint();
    const auto before = host.Shown();

    auto bg = Gradient(60, 40, 9);
    // Has to come before CenterBitmap is switched off. In the other order the control would shrink
    // to 60 x 40 and the comparisons at 120 x 90 would no longer fit.
    img.SetBitmap(bg.get());
    img.SetCenterBitmap(false);
    img.SetMoveBy(7);
    img.SetDirection(down_left);
    img.BounceBitmap()->SetLeft(50);
    img.BounceBitmap()->SetTop(10);
    // Guards the next check: if the writes left the frame as it was, an unchanged screen would
    // prove nothing.
    ASSERT_NE(Differences(*before, Expected(img), 120, 90), "") << "the writes change the frame";
    EXPECT_EQ(Differences(*host.Shown(), PixelsOf(*before), 120, 90), "") << "yet none of them repainted";

    // Moves 7 to the left and down, from (50, 10) to (43, 17). The comparison covers the whole
    // control, so this step must also bring up the new background and not just the sprite's two
    // places.
    img.BounceTick();
    EXPECT_EQ(img.BounceBitmap()->Left(), 43);
    EXPECT_EQ(img.BounceBitmap()->Top(), 17);
    EXPECT_EQ(Differences(*host.Shown(), Expected(img), 120, 90), "");
}

TEST(BounceWriteTest, TransparentColorFollowsTheSpritePicture)
{
    Host<> host(80, 80);
    TBounceBitmap& s = *host.img->BounceBitmap();
    auto sprite = Sprite(30, 30);   // bottom-left pixel black

    s.SetTransparentColor(clRed);
    EXPECT_EQ(s.TransparentColor(), clOlive) << "lost while the sprite is empty";
    s.ReadStoredBitmap(*sprite);
    EXPECT_EQ(s.TransparentColor(), clOlive) << "stored data keep the colour";
    s.SetTransparentColor(clRed);
    EXPECT_EQ(s.TransparentColor(), clRed);

    // If the held picture were treated as a new one, the colour would be taken from its
    // bottom-left pixel and turn black.
    s.SetBitmap(s.Bitmap());
    EXPECT_EQ(s.TransparentColor(), clRed) << "writing the held picture changes nothing";
    s.SetBitmap(sprite.get());
    EXPECT_EQ(s.TransparentColor(), clBlack) << "a written picture gives its bottom-left colour";
    EXPECT_EQ(Differences(*host.Shown(), Expected(*host.img), 80, 80), "") << "and repaints at once";

    // Sprite contains this colour, so the frame really changes: those pixels vanish and the black
    // ones, transparent until now, appear.
    s.SetTransparentColor(RGB(0, 0, 1));
    EXPECT_EQ(Differences(*host.Shown(), Expected(*host.img), 80, 80), "") << "a new colour repaints at once";

    // Emptying the sprite leaves the last colour in place, as there is no bottom-left pixel to
    // take one from.
    s.SetBitmap(nullptr);
    EXPECT_TRUE(s.Bitmap()->Empty());
    EXPECT_EQ(s.TransparentColor(), RGB(0, 0, 1));
}

TEST(BounceWriteTest, TimerFollowsIntervalAndBounce)
{
    TAMBounceImage img(nullptr);
    TTimer* t = img.BounceTimer();
    img.SetInterval(100);
    EXPECT_EQ(TTestAccess<TTimer>::Period(t), 100);
    // A short interval is kept as written, but the timer runs no faster than MinTimerPeriodMs.
    img.SetInterval(1);
    EXPECT_EQ(TTestAccess<TTimer>::Period(t), MinTimerPeriodMs) << "the pace of the old desktop's clock tick";
    // The control's interval reads back as a signed 16-bit number, where 65535 is -1. The timer
    // still gets the full 65535.
    img.SetInterval(65535);
    EXPECT_EQ(img.Interval(), -1);
    EXPECT_EQ(t->Interval(), 65535);
    // The period drops to 0 while Bounce stays true: the interval and the switch are stored apart.
    img.SetInterval(0);
    EXPECT_EQ(TTestAccess<TTimer>::Period(t), 0);
    EXPECT_TRUE(img.Bounce());

    img.SetInterval(1);
    int moves = 0;
    img.OnMoved = [&](TObject*) { ++moves; };
    EXPECT_TRUE(PumpUntil([&] { return moves >= 1; })) << "the timer drives the steps";
    img.SetBounce(false);
    EXPECT_FALSE(t->Enabled());
    // Cleared after the stop, so that steps made while the timer still ran do not count.
    moves = 0;
    // A timer of its pace ticks; the stopped one does not.
    WitnessTimer same(1);
    // Waiting for three ticks of a second timer with the same interval shows that enough time has
    // passed for the stopped one to have ticked. A fixed delay could pass on a slow machine
    // without showing that.
    ASSERT_TRUE(same.WaitTicks(3));
    EXPECT_EQ(moves, 0);
    img.SetBounce(true);
    EXPECT_TRUE(t->Enabled());

    TComponent designer(nullptr);
    // Must be set before the control is created with this owner, because its constructor already
    // decides whether the timer starts.
    TTestAccess<TComponent>::SetDesigning(&designer, true);
    TAMBounceImage designed(&designer);
    EXPECT_FALSE(designed.BounceTimer()->Enabled()) << "never enabled in design mode";
    designed.SetBounce(false);
    designed.SetBounce(true);
    EXPECT_FALSE(designed.BounceTimer()->Enabled());
}

TEST(BounceWriteTest, SoundNameKeeps79CharactersAndSpriteHolderRefusesWholeWrites)
{
    TAMBounceImage img(nullptr);
    img.SetBounceSound(std::string(100, 'a'));
    EXPECT_EQ(img.BounceSound(), std::string(79, 'a'));
    std::string wide;
    for (int i = 0; i < 100; ++i)
        wide += "\xc3\xa9";   // two bytes each
    // The limit counts characters, not bytes: 79 characters of two bytes make 158. Cutting at 79
    // bytes would keep 39 characters and half of the 40th.
    img.SetBounceSound(wide);
    EXPECT_EQ(img.BounceSound(), wide.substr(0, 158));

    // The holder belongs to the control and cannot be replaced as a whole; its picture, position
    // and colour are written through BounceBitmap() instead.
    TBounceBitmap other;
    try {
        img.SetBounceBitmap(&other);
        FAIL() << "the write was taken";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a TBounceBitmap to a TBounceBitmap");
    }
}

namespace {
// A control of W x H with a background of bw x bh. The landing point is written out by hand, so it
// also checks the centring that Expected computes for itself.
struct FrameCase {
    int W, H, bw, bh;
    bool center;
    int x, y;   // where the background's top-left pixel lands
};
// The offsets are half the difference, cut toward zero: (659 - 250) / 2 = 204 and (454 - 100) / 2
// = 177; (100 - 131) / 2 = -15 and (60 - 97) / 2 = -18. Uncentred pictures start at (0, 0)
// whatever their size.
const FrameCase frameCases[] = {
    {659, 454, 250, 100, true, 204, 177},
    {100, 100, 105, 100, true, -2, 0},    // 2 columns cut off on the left, 3 on the right
    {100, 60, 131, 97, true, -15, -18},
    {100, 80, 40, 30, false, 0, 0},       // fill colour beyond the picture
    {100, 80, 300, 200, false, 0, 0},
};
}  // namespace

TEST(BouncePaintTest, ComposedFrameMatchesPixelForPixel)
{
    for (const FrameCase& c : frameCases) {
        SCOPED_TRACE(std::to_string(c.W) + " x " + std::to_string(c.H) + " with " + std::to_string(c.bw) + " x " + std::to_string(c.bh));
        TAMBounceImage img(nullptr);
        img.SetColor(clTeal);
        img.SetBounds(0, 0, c.W, c.H);
        auto bg = Gradient(c.bw, c.bh, 3);
        // Stored data do not resize the control, so the size from the table holds also for the
        // uncentred rows.
        img.ReadStoredBitmap(*bg);
        img.SetCenterBitmap(c.center);
        img.BounceBitmap()->SetBitmap(Sprite(40, 30).get());
        // Cuts the 40 x 30 sprite at two sides: 7 columns are lost on the left and 10 rows at the
        // bottom.
        img.BounceBitmap()->SetLeft(-7);
        img.BounceBitmap()->SetTop(static_cast<std::int16_t>(c.H - 20));
        TBitmap shown;
        PaintControl(&img, shown);
        EXPECT_EQ(Differences(shown, Expected(img), c.W, c.H), "");
        // Picks a visible background pixel one step inside its top-left corner, clear of the
        // sprite at the bottom. For x = -2 the control's column 1 must show the picture's column
        // 3; for x = 204 column 205 shows column 1.
        const int px = std::max(c.x, 0) + 1, py = std::max(c.y, 0) + 1;
        EXPECT_EQ(shown.Pixel(px, py), bg->Pixel(px - c.x, py - c.y)) << "background placed at (" << c.x << ", " << c.y << ")";
    }
}

TEST(BouncePaintTest, EmptySpritePaintsNothingAndCaptionHasNoBox)
{
    TAMBounceImage img(nullptr);
    img.SetBounds(0, 0, 120, 60);
    img.SetColor(clLime);
    TBitmap target(120, 60);
    // A colour the control does not use, so any painting with the sprite still empty would show.
    target.Canvas()->Brush()->SetColor(clFuchsia);
    target.Canvas()->FillRect(Rect(0, 0, 120, 60));
    PaintControl(&img, target);
    EXPECT_EQ(target.Pixel(0, 0), clFuchsia);
    EXPECT_EQ(target.Pixel(60, 30), clFuchsia);

    img.BounceBitmap()->SetBitmap(Sprite(10, 10).get());
    // The sprite must be present for the control to paint at all, but at 200 it lies beyond the
    // width of 120 and adds no pixels to the counts.
    img.BounceBitmap()->SetLeft(200);   // out of sight
    img.Font()->SetColor(clRed);
    img.Font()->SetHeight(-20);
    img.SetCaption("WWWW");
    PaintControl(&img, target);
    int red = 0, lime = 0, other = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x) {
            // Pixels that are neither pure text nor pure fill, such as smoothed glyph edges, go to
            // other and are not judged.
            const TColor p = target.Pixel(x, y);
            (p == clRed ? red : p == clLime ? lime : other)++;
        }
    EXPECT_GT(red, 20) << "the caption is drawn";
    EXPECT_GT(lime, 120 * 60 / 2) << "with no box behind it";
    // Centred: the text's middle column lies near the control's.
    long sum = 0;
    // Averages the columns of all red pixels. The caption is made of equal, nearly symmetric
    // letters, so the average should fall within 3 of the middle, 60.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x)
            if (target.Pixel(x, y) == clRed)
                sum += x;
    EXPECT_NEAR(static_cast<double>(sum) / red, 60.0, 3.0);
}

namespace {
// Records the area each paint was asked for.
class ProbeImage : public TAMBounceImage {
public:
    using TAMBounceImage::TAMBounceImage;
    // One clip rectangle per paint, in order. Tests clear it just before the action they want to
    // measure.
    std::vector<TRect> asked;

protected:
    void Paint() override
    {
        // The clip rectangle tells which part was asked for; the base class then paints as usual,
        // so the screen stays comparable.
        asked.push_back(Canvas()->ClipRect());
        TAMBounceImage::Paint();
    }
};
}  // namespace

TEST(BounceRepaintTest, LongRunShowsExactlyTheFullFrameWhileRepaintingOnlyTheSprite)
{
    constexpr int W = 240, H = 180;
    Host<ProbeImage> host(W, H);
    ProbeImage& img = *host.img;
    auto small = Gradient(90, 50, 1);
    auto large = Gradient(300, 220, 77);   // larger than the control: cut off on all sides
    img.SetBitmap(small.get());
    img.BounceBitmap()->SetBitmap(Sprite(45, 52).get());
    img.SetMoveBy(9);
    // As the saver does: another background every third bounce. The frame
    // on the screen is checked after each step, so the swap that a bounce
    // asks for is written just after the step, before the next one.
    int bounces = 0;
    // Set by the handler during a tick and used up at the top of the next round. The handler
    // writes it on every bounce, and the loop clears it before ticking, so each third bounce leads
    // to one swap.
    bool swap = false;
    img.OnBounced = [&](TObject*, TDirections) { swap = ++bounces % 3 == 0; };
    // The part of the sprite that can be seen. 45 and 52 repeat the size of the sprite made above
    // and must change with it.
    const auto spriteRect = [&] {
        return IntersectRect(Bounds(img.BounceBitmap()->Left(), img.BounceBitmap()->Top(), 45, 52), img.ClientRect());
    };

    // Every step counts as exactly one of full, pictures or partial; split and hidden count cases
    // within partial.
    int partial = 0, full = 0, pictures = 0, split = 0, hidden = 0;
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // Taken before any write below, because a jump moves the sprite and the old place must
        // still be repainted.
        const TRect was = spriteRect();
        const auto pictureRect = [&] {
            const TBitmap* b = img.Bitmap();
            const int x = img.CenterBitmap() ? (img.Width() - b->Width()) / 2 : 0;
            const int y = img.CenterBitmap() ? (img.Height() - b->Height()) / 2 : 0;
            return IntersectRect(Bounds(x, y, b->Width(), b->Height()), img.ClientRect());
        };
        // A new picture of a centred background repaints where either
        // picture stands, then the sprite's places outside that.
        std::optional<TRect> expectPictures;
        // Without centring a swap also resizes the control, so the whole of it is due instead of
        // the picture areas.
        bool expectFull = swap && !img.CenterBitmap();
        if (swap) {
            // Must be read before SetBitmap, which replaces the picture it is worked out from.
            const TRect old = pictureRect();
            // Swaps come at bounces 3, 6, 9 and so on, which alternate between odd and even, so
            // the pictures alternate too, starting with the large one.
            img.SetBitmap(bounces % 2 ? large.get() : small.get());
            if (img.CenterBitmap())
                expectPictures = UnionRect(old, pictureRect());
        }
        swap = false;
        if (step == 120) {
            img.SetColor(clMaroon);
            expectFull = true;
        }
        if (step == 200) {
            img.SetCenterBitmap(false);   // from now on every swap also resizes
            expectFull = true;
        }
        if (step == 260) {
            img.BounceBitmap()->SetLeft(2);   // a jump: old and new place lie apart
            img.BounceBitmap()->SetTop(static_cast<std::int16_t>(img.Height() - 60));
        }
        if (step == 300) {
            img.SetBounds(img.Left(), img.Top(), img.Width() - 30, img.Height() - 20);
            expectFull = true;
        }
        if (step == 340) {
            // Drawn on in place, then shown only in one corner by the platform:
            // the rest of the screen still has the old picture.
            img.Bitmap()->Canvas()->Brush()->SetColor(clOlive);
            img.Bitmap()->Canvas()->FillRect(Rect(0, 0, 40, 40));
            // This paint happens before the tick and covers 8 x 8 of the 40 x 40 pixels just
            // changed. The step that follows must not take the picture for shown and has to
            // repaint everything.
            img.RepaintRect(Rect(0, 0, 8, 8));
            expectFull = true;
        }
        // Drops the paints caused by the writes above, so that what is judged below was asked for
        // by the step itself.
        img.asked.clear();
        img.BounceTick();
        const TRect now = spriteRect();

        // Tested first because a forced full repaint can fall on the same step as a picture swap,
        // and then the whole control is what counts.
        if (expectFull) {
            ++full;
            EXPECT_EQ(img.asked, std::vector<TRect>{img.ClientRect()});
        } else if (expectPictures) {
            ++pictures;
            ASSERT_FALSE(img.asked.empty());
            EXPECT_EQ(img.asked.front(), *expectPictures);
            TRect covered{};
            for (const TRect& r : img.asked)
                covered = UnionRect(covered, r);
            EXPECT_EQ(covered, UnionRect(*expectPictures, UnionRect(was, now)));
            // The first entry is the picture area. A later one whose intersection with that area
            // equals itself lies wholly inside it and would be painted a second time.
            for (std::size_t i = 1; i < img.asked.size(); ++i)
                EXPECT_TRUE(IntersectRect(img.asked[i], *expectPictures) != img.asked[i]) << "a sprite place painted twice";
        } else {
            ++partial;
            split += img.asked.size() == 2;
            hidden += img.asked.empty();
            TRect covered{};
            for (const TRect& r : img.asked)
                covered = UnionRect(covered, r);
            // Compares the box around all painted parts, so one joined rectangle and two separate
            // ones both pass; split tells them apart.
            EXPECT_EQ(covered, UnionRect(was, now)) << "a plain step shows only the sprite's old and new places (none while out of sight)";
        }
        // Checks the whole control, not just the repainted part, so a place wrongly left out shows
        // up at the step that caused it.
        ASSERT_EQ(Differences(*host.Shown(), Expected(img), img.Width(), img.Height()), "");
    }
    // These floors make sure the run really met each kind of step; without them the checks above
    // could pass by not being reached. The 4 full repaints are the ones forced at steps 120, 200,
    // 300 and 340.
    EXPECT_GT(bounces, 20);
    EXPECT_GT(partial, 300);
    EXPECT_GE(full, 4);
    EXPECT_GE(pictures, 4) << "swaps of a centred picture";
    EXPECT_GE(split, 1) << "a jump shows the two places apart";
    std::printf("[          ] %d full, %d picture swaps, %d partial (%d in two pieces, %d with the sprite out of sight)\n", full, pictures, partial, split, hidden);

    // Steps drawn while another window lay over the control: once it is
    // gone, the screen shows the frame of now, not one from before.
    TForm cover(nullptr);
    cover.SetBorderStyle(bsNone);
    // The form stands at (0, 0) as well, so the cover hides it completely.
    cover.SetBounds(0, 0, host.form->Width(), host.form->Height());
    cover.AfterConstruction();
    cover.Show();
    Pump(100);
    for (int step = 0; step < 30; ++step)
        img.BounceTick();
    cover.Hide();
    Pump(100);
    EXPECT_EQ(Differences(*host.Shown(), Expected(img), img.Width(), img.Height()), "");
}

TEST(BounceRepaintTest, CaptionAndFontChangesShowAtOnceAndStepsKeepTheCaptionWhole)
{
    Host<ProbeImage> host(160, 100);
    ProbeImage& img = *host.img;
    img.BounceBitmap()->SetBitmap(Sprite(30, 30).get());
    img.SetBitmap(Gradient(100, 60, 5).get());
    img.SetMoveBy(4);
    img.Font()->SetHeight(-24);
    img.Font()->SetColor(clWhite);
    img.Repaint();

    // Every paint asked of it at once covers the whole control.
    const auto wholeAtOnce = [&] {
        // all_of is true for an empty list, so a change that caused no paint at all would pass
        // without the first test.
        return !img.asked.empty() && std::all_of(img.asked.begin(), img.asked.end(), [&](const TRect& r) {
            return r == img.ClientRect();
        });
    };
    img.asked.clear();
    img.SetCaption("Velmora");
    EXPECT_TRUE(wholeAtOnce()) << "the caption repaints at once";
    EXPECT_TRUE(img.ControlStyle() & csOpaque);
    img.asked.clear();
    img.Font()->SetColor(clYellow);
    EXPECT_TRUE(wholeAtOnce()) << "so does the font";

    // The sprite crosses the caption: partly recomposed frames must still
    // draw each glyph once, as a full paint does.
    img.BounceBitmap()->SetLeft(10);
    img.BounceBitmap()->SetTop(30);
    img.SetDirection(down_right);
    for (int i = 0; i < 60; ++i)
        img.BounceTick();
    const auto shown = host.Shown();
    TBitmap full;
    // Expected knows nothing of captions, so a complete paint into a separate bitmap is the
    // reference here.
    PaintControl(&img, full);
    EXPECT_EQ(Differences(*shown, PixelsOf(full), 160, 100), "");
    // Shows that the caption is in the reference; two frames that both lack it would match as
    // well.
    int yellow = 0;
    for (TColor c : PixelsOf(full))
        yellow += c == clYellow;
    EXPECT_GT(yellow, 30);
}

TEST(BounceFailureTest, AnErrorEndsOnlyItsStep)
{
    Host<> host(100, 80);
    TAMBounceImage& img = *host.img;
    // Bounce has to be on for the timer to be live, and the long interval keeps it from firing by
    // itself. TickNow goes through the timer, so an error takes the path a real tick would use and
    // lands in ShownErrors.
    img.SetInterval(30000);   // ticks come from the test only
    img.SetBounce(true);
    img.BounceBitmap()->SetBitmap(Sprite(20, 20).get());
    img.BounceBitmap()->SetLeft(40);
    img.BounceBitmap()->SetTop(3);
    img.SetMoveBy(5);
    Recorder rec(img);
    img.OnBounced = [](TObject*, TDirections) { throw Exception("handler failed"); };
    ShownErrors().clear();

    // Top 3 - 5 = -2 meets the top edge while moving up_right. The exception leaves the step
    // before OnMoved, so moves stays 0.
    TickNow(img.BounceTimer());   // hits the top: the handler fails
    EXPECT_EQ(ShownErrors(), std::vector<std::string>{"handler failed"});
    EXPECT_EQ(rec.moves, 0);
    // Goes from -2 to 3 without a bounce, which works because the turn to down_right was stored
    // before the handler threw. With the old direction the handler would run and fail again.
    TickNow(img.BounceTimer());
    EXPECT_EQ(rec.moves, 1) << "the next step runs";

    // A control far larger than its window composes only what is repainted:
    // no picture of its own size is made, so the step does not fail.
    ShownErrors().clear();
    img.OnBounced = nullptr;
    img.SetBounds(10, 10, 100000000, 80);
    TickNow(img.BounceTimer());
    EXPECT_EQ(ShownErrors(), std::vector<std::string>{});
    EXPECT_EQ(rec.moves, 2);
    // Back to the size the host was made with, so that the grabbed picture can be compared with a
    // full frame again.
    img.SetBounds(10, 10, 100, 80);
    TickNow(img.BounceTimer());
    EXPECT_EQ(rec.moves, 3);
    EXPECT_EQ(Differences(*host.Shown(), Expected(img), 100, 80), "");
}

TEST(BounceLoadTest, ScreenCaptureBecomesTheBackground)
{
    TForm cover(nullptr);
    cover.SetBorderStyle(bsNone);
    cover.SetWindowState(wsMaximized);
    cover.SetBounds(0, 0, Screen->Width(), Screen->Height());
    // Fills the screen with one known colour, so the captured picture can be checked whatever the
    // desktop shows.
    cover.SetColor(clTeal);
    cover.AfterConstruction();
    cover.Show();
    Pump(30);

    TForm form(nullptr);
    auto* img = new TAMBounceImage(&form);
    img->SetAutoScrCapt(true);
    // The capture runs when the form finishes construction, so AutoScrCapt has to be set before
    // this call.
    form.AfterConstruction();
    // Fatal, because the pixel checks below read up to the last column and row of a screen-sized
    // picture.
    ASSERT_EQ(img->Bitmap()->Width(), Screen->Width());
    ASSERT_EQ(img->Bitmap()->Height(), Screen->Height());
    EXPECT_EQ(img->Bitmap()->Pixel(3, 3), clTeal);
    EXPECT_EQ(img->Bitmap()->Pixel(Screen->Width() - 1, Screen->Height() - 1), clTeal);
    EXPECT_EQ(img->Width(), 100) << "the captured picture is centred like any other";
    EXPECT_FALSE(form.Visible());

    TForm designed(nullptr);
    TTestAccess<TComponent>::SetDesigning(&designed, true);
    auto* quiet = new TAMBounceImage(&designed);
    quiet->SetAutoScrCapt(true);
    designed.AfterConstruction();
    EXPECT_TRUE(quiet->Bitmap()->Empty()) << "no capture in design mode";
}

TEST(BounceLoadTest, CaptureNeedsAFormAndThePointerStaysHiddenUntilDestruction)
{
    {
        TComponent owner(nullptr);
        auto* img = new TAMBounceImage(&owner);
        img->SetAutoScrCapt(true);
        // A plain component is no form, so loading is started and ended by hand. The capture then
        // fails on its cast to a form, and EndLoad passes the error on.
        owner.BeginLoad();
        try {
            owner.EndLoad();
            ADD_FAILURE() << "loaded without a form";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Invalid class typecast");
        }
    }
    {
        TForm form(nullptr);
        auto* img = new TAMBounceImage(&form);
        img->SetAutoHideCursor(true);
        // Setting the property does not touch the pointer yet; it disappears once the form has
        // loaded.
        EXPECT_EQ(Screen->Cursor(), crDefault);
        form.AfterConstruction();
        EXPECT_EQ(Screen->Cursor(), crNone);
    }
    EXPECT_EQ(Screen->Cursor(), crDefault);

    // Hidden by the test itself, since a control that was never loaded does not hide it. The check
    // after the block therefore sees the destructor's work alone.
    Screen->SetCursor(crNone);
    {
        TAMBounceImage unloaded(nullptr);
        unloaded.SetAutoHideCursor(true);
    }
    EXPECT_EQ(Screen->Cursor(), crDefault) << "destruction restores the pointer even when never loaded";
}

TEST(SoundTest, BadNamesAreHandedOverWithoutFailing)
{
    const ScratchDir scratch;
    const std::string dir = scratch.Path().string();
    const std::string text = dir + "/not-a-sound.wav";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // name is played.
    std::ofstream(text) << "plain text, no sound\n";
    const std::vector<std::string> names = {
        std::string(1000, 'a'), dir + "/missing.wav", text, dir, "\xff\xfe\x80", "../../etc/passwd", std::string(5000, '/'),
    };
    std::vector<std::string> seen;
    SetSoundWatcher([&](const std::string& n) { seen.push_back(n); });
    for (const std::string& n : names)
        EXPECT_NO_THROW(PlaySoundAsync(n));
    // Must come before seen goes out of scope, as the watcher refers to it. The names arrive at
    // full length, even those of 1000 and 5000 characters: the cut to 79 belongs to
    // SetBounceSound.
    SetSoundWatcher(nullptr);
    EXPECT_EQ(seen, names);
}

TEST(BounceBadInputTest, OversizedSpriteZeroSizedAreaAndUnknownDirection)
{
    // A sprite larger than the screen turns on both axes at every step and
    // is drawn cut off at the control's edges.
    Host<> host(200, 150);
    TAMBounceImage& img = *host.img;
    img.BounceBitmap()->SetBitmap(Sprite(1000, 900).get());
    img.SetMoveBy(20);
    Recorder rec(img);
    // The steps land on (20, -20), (0, -40) and (20, -60). The right side, the left side and the
    // right side again are met in turn, one bounce per step.
    for (int i = 0; i < 3; ++i) {
        img.BounceTick();
        EXPECT_EQ(Differences(*host.Shown(), Expected(img), 200, 150), "");
    }
    EXPECT_EQ(rec.bounces, 3);

    TAMBounceImage empty(nullptr);
    // With no area every edge is met at once: by steps of 1 the sprite swings between left 1 and
    // left 0 and bounces each time. Painting such a control must give an empty picture rather than
    // fail.
    empty.SetBounds(0, 0, 0, 0);
    empty.BounceBitmap()->SetBitmap(Sprite(10, 10).get());
    int bounces = 0;
    empty.OnBounced = [&](TObject*, TDirections) { ++bounces; };
    for (int i = 0; i < 3; ++i)
        empty.BounceTick();
    TBitmap shown;
    PaintControl(&empty, shown);
    EXPECT_EQ(bounces, 3);
    EXPECT_TRUE(shown.Empty());

    // Kept because the three steps have already moved the sprite; the tick with the odd direction
    // must leave it there and add no bounce to the 3.
    const std::int16_t left = empty.BounceBitmap()->Left(), top = empty.BounceBitmap()->Top();
    empty.SetDirection(static_cast<TDirections>(7));
    empty.BounceTick();
    EXPECT_EQ(empty.BounceBitmap()->Left(), left) << "no direction, no move";
    EXPECT_EQ(empty.BounceBitmap()->Top(), top);
    EXPECT_EQ(bounces, 3);
}
