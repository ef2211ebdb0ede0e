// The saver screen: its layout on screens of any size, what showing it takes
// from the dialog, the picture cycle, and what it leaves behind.

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>

#include "Application.h"
#include "Cfg.h"
#include "ConfigDir.h"
#include "FrameMeter.h"
#include "Forms.h"
#include "ProgramAccess.h"
#include "Scrn.h"
#include "SysUtils.h"
#include "TestInput.h"
#include "TestSupport.h"
#include "WinApi.h"

namespace {


template <class F>
FormPtr<F> MakeForm(F*& Global)
{
    FormPtr<F> f(new F(nullptr));
    Global = f.get();
    f->AfterConstruction();
    return f;
}

// A dialog with its settings from an empty configuration, and a saver
// screen laid out for the given screen size.
class SaverScreen : public ConfigDirTest {
protected:
    void Make(int Width, int Height)
    {
        Screen->SetLayoutSize(Width, Height);
        dialog = MakeForm(CfgFrm);
        dialog->Hide();
        screen = MakeForm(ScrnFrm);
    }
    void TearDown() override
    {
        Reset();
        ConfigDirTest::TearDown();
    }
    void Reset()
    {
        screen.reset();
        dialog.reset();
        ScrnFrm = nullptr;
        CfgFrm = nullptr;
        Screen->SetLayoutSize(0, 0);
        Application->OnMessage = nullptr;
    }
    int PointerCount()
    {
        const int c = ShowCursor(true) - 1;
        ShowCursor(false);
        return c;
    }

    FormPtr<TCfgFrm> dialog;
    FormPtr<TScrnFrm> screen;
};

}  // namespace

TEST_F(SaverScreen, LayoutScalesByScreenWidth)
{
    struct Case {
        int w, h;
        int clockTop, clockLeft, bannerHeight, bannerWidth, areaHeight;
    };
    // The clock row keeps its designed distance from the bottom where the
    // width's scale would put it off the screen; the bouncing area is 100
    // pixels shorter than the screen and ends above the clock row.
    const Case cases[] = {
        {640, 480, 460, 475, 49, 632, 380},   {640, 350, 330, 475, 49, 632, 250},
        {800, 600, 575, 594, 61, 790, 500},   {1920, 1080, 1020, 1425, 147, 1896, 873},
        {1280, 1024, 920, 950, 98, 1264, 822}, {1920, 1200, 1140, 1425, 147, 1896, 993},
    };
    for (const Case& c : cases) {
        Make(c.w, c.h);
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(screen->DRLabel1->Top(), c.clockTop);
        EXPECT_EQ(screen->DRLabel1->Left(), c.clockLeft);
        EXPECT_LE(screen->DRLabel1->Top() + screen->DRLabel1->Height(), c.h);
        EXPECT_EQ(screen->Banner1->Height(), c.bannerHeight);
        EXPECT_EQ(screen->Banner1->Width(), c.bannerWidth);
        EXPECT_EQ(screen->Bounce->BoundsRect(),
                  Bounds(0, screen->Banner1->Top() + screen->Banner1->Height(), c.w, c.areaHeight));
        Reset();
    }
}

// A screen that takes a new size while it saves gets the layout that
// creation at that size gives; what it shows and where its motion stands go
// on, the sprite moved only where the smaller area would leave it outside.
TEST_F(SaverScreen, ANewScreenSizeLaysOutAsCreationDoesAndGoesOn)
{
    Make(1920, 1080);
    dialog->clock->SetText("Show Clock");
    screen->Show();
    screen->Bounce->SetBounce(false);
    for (int i = 0; i < 5; ++i)
        TickNow(screen->Banner1->Timer());
    for (int i = 0; i < 4; ++i)
        screen->BounceBounced(screen->Bounce, up_left);
    TickNow(screen->tmrTick);
    TBounceBitmap* sprite = screen->Bounce->BounceBitmap();
    sprite->SetLeft(1700);
    sprite->SetTop(600);
    const std::string start = screen->Label1->Caption(), clock = screen->DRLabel1->Caption();
    const std::int64_t picture = screen->Bounce->Bitmap()->ContentKey();
    const int pointer = PointerCount();

    struct Case {
        int w, h;
        TPoint sprite;
    };
    const Case cases[] = {
        {1280, 720, {1130, 406}},   // both ways outside the new area
        {640, 350, {490, 74}},
        {801, 600, {490, 74}},      // a larger area keeps it where it is
        {1920, 1080, {490, 74}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Screen->SetLayoutSize(c.w, c.h);
        EXPECT_EQ(screen->Label1->Caption(), start);
        // The clock as it was, or renewed by its own timer meanwhile.
        const std::string now = screen->DRLabel1->Caption();
        EXPECT_TRUE(now == clock || now == "Current Time is " + TimeToStrNow()) << now;
        EXPECT_EQ(screen->Bounce->Tag(), 4);
        EXPECT_EQ(screen->Bounce->Bitmap()->ContentKey(), picture);
        EXPECT_EQ(screen->Banner1->CurrentStep(), 5);
        EXPECT_TRUE(screen->Banner1->Timer()->Enabled());
        EXPECT_TRUE(screen->tmrTick->Enabled());
        EXPECT_EQ(PointerCount(), pointer);
        EXPECT_TRUE(static_cast<bool>(Application->OnMessage));
        EXPECT_EQ((TPoint{sprite->Left(), sprite->Top()}), c.sprite);

        FormPtr<TScrnFrm> created(new TScrnFrm(nullptr));
        created->AfterConstruction();
        for (TScrnFrm* f : {screen.get(), created.get()})
            f->tmrTickTimer(f->tmrTick);
        created->Label1->SetCaption(start);
        for (int i = 0; i < screen->ControlCount(); ++i) {
            TControl* now = screen->Controls(i);
            TControl* made = created->Controls(i);
            EXPECT_EQ(now->Font()->Size(), made->Font()->Size()) << now->Name();
            if (now != screen->Label1) {
                EXPECT_EQ(now->BoundsRect(), made->BoundsRect()) << now->Name();
            }
        }
        // The start line stands where showing puts it, on the clock's row.
        EXPECT_EQ(screen->Label1->BoundsRect(), Bounds(0, screen->DRLabel1->Top(), created->Label1->Width(),
                                                       created->Label1->Height()));
        EXPECT_LE(screen->DRLabel1->Left() + screen->DRLabel1->Width(), c.w);
        EXPECT_LE(screen->DRLabel1->Top() + screen->DRLabel1->Height(), c.h);
    }
    screen->Hide();
}

TEST_F(SaverScreen, ScaledFontsKeepTheirLook)
{
    Make(1280, 1024);
    // 10 points at 640 become 20 at twice the width; still bold red.
    EXPECT_EQ(screen->DRLabel1->Font()->Size(), 20);
    EXPECT_EQ(screen->DRLabel1->Font()->Style(), fsBold);
    EXPECT_EQ(screen->DRLabel1->Font()->Color(), clRed);
    EXPECT_EQ(screen->Label1->Font()->Size(), 20);
}

TEST_F(SaverScreen, ShowingTakesTheDialogsCurrentValues)
{
    Make(640, 480);
    dialog->Edit1->SetText("Edited but not saved");
    TFont chosen;
    chosen.SetName("Arial");
    chosen.SetSize(14);
    chosen.SetStyle(fsItalic | fsUnderline);
    chosen.SetColor(clBlue);
    dialog->Edit1->SetFont(&chosen);
    dialog->BounceEdit1->SetValue(7);

    struct Case {
        int banner;
        int speed;
        const char* clock;
        bool clockShown;
    };
    const Case cases[] = {
        {1, 200, "Show Clock", true}, {100, 101, "Hide Clock", false}, {50, 151, "show clock", false},
        {50, 151, "clock", false},    {50, 151, "", false},            {50, 151, "Show Clock ", false},
    };
    for (const Case& c : cases) {
        dialog->spnBanner->SetValue(c.banner);
        dialog->clock->SetText(c.clock);
        screen->Show();
        EXPECT_EQ(screen->Banner1->Speed(), c.speed);
        EXPECT_EQ(screen->DRLabel1->Visible(), c.clockShown) << '"' << c.clock << '"';
        screen->Hide();
    }
    EXPECT_EQ(screen->Bounce->MoveBy(), 7);
    EXPECT_EQ(screen->Banner1->RText(), "Edited but not saved");
    // Colour, face and size carry over; the banner stays bold and upright.
    const TFont* f = screen->Banner1->RFont();
    EXPECT_EQ(f->Color(), clBlue);
    EXPECT_EQ(f->Name(), "Arial");
    EXPECT_EQ(f->Size(), 14);
    EXPECT_EQ(f->Style(), fsBold);
}

TEST_F(SaverScreen, ANonNumberStepReadsAsTheMinimum)
{
    Make(640, 480);
    dialog->BounceEdit1->SetText("");
    dialog->spnBanner->SetText("-");
    screen->Show();
    EXPECT_EQ(screen->Bounce->MoveBy(), 1);
    EXPECT_EQ(screen->Banner1->Speed(), 200);
}

TEST_F(SaverScreen, StartLineAndClockLine)
{
    Make(800, 600);
    screen->Show();
    const std::string& start = screen->Label1->Caption();
    EXPECT_EQ(start.rfind("Sleeping started at ", 0), 0u) << start;
    EXPECT_NE(start.find(" on "), std::string::npos);
    EXPECT_EQ(screen->Label1->Left(), 0);
    EXPECT_EQ(screen->Label1->Top(), screen->DRLabel1->Top());
    EXPECT_EQ(screen->tmrTick->Interval(), 1000);
    EXPECT_TRUE(screen->tmrTick->Enabled());
    TickNow(screen->tmrTick);
    EXPECT_EQ(screen->DRLabel1->Caption().rfind("Current Time is ", 0), 0u);
    screen->Hide();
    EXPECT_FALSE(screen->tmrTick->Enabled());
}

TEST_F(SaverScreen, AClockLineTooLongForItsPlaceMovesLeftJustEnough)
{
    // A 12-hour clock's "PM", or a larger face, makes the line longer than
    // the room right of its designed place.
    Make(640, 480);
    screen->Show();
    const int designed = screen->DRLabel1->Left();
    ASSERT_EQ(designed, 475);
    screen->DRLabel1->Font()->SetSize(20);
    TickNow(screen->tmrTick);
    ASSERT_GT(screen->DRLabel1->Width(), 640 - designed);
    EXPECT_EQ(screen->DRLabel1->Left() + screen->DRLabel1->Width(), 640);
    // Short again: back at its place.
    screen->DRLabel1->Font()->SetSize(5);
    TickNow(screen->tmrTick);
    ASSERT_LT(screen->DRLabel1->Width(), 640 - designed);
    EXPECT_EQ(screen->DRLabel1->Left(), designed);
    screen->Hide();
}

TEST_F(SaverScreen, TheBannerKeepsItsPassAcrossShowings)
{
    Make(640, 480);
    screen->Show();
    EXPECT_TRUE(screen->Banner1->Timer()->Enabled()) << "started before its text was set";
    for (int i = 0; i < 5; ++i)
        TickNow(screen->Banner1->Timer());
    screen->Hide();
    screen->Show();
    EXPECT_EQ(screen->Banner1->CurrentStep(), 5);
    // At the end of a pass the next one starts at step 0.
    for (int i = 5; i < screen->Banner1->Steps(); ++i)
        TickNow(screen->Banner1->Timer());
    EXPECT_EQ(screen->Banner1->CurrentStep(), 0);
    EXPECT_TRUE(screen->Banner1->Timer()->Enabled());
}

TEST_F(SaverScreen, SevenBounceCycleOfBackgrounds)
{
    Make(640, 480);
    const TBitmap* name = screen->Image1->Picture()->Bitmap();
    const TBitmap* notice = screen->Image2->Picture()->Bitmap();
    ASSERT_EQ(name->Width(), 250);
    ASSERT_EQ(notice->Width(), 400);
    // Designed: the name picture before the first bounce.
    EXPECT_EQ(screen->Bounce->Bitmap()->Width(), 250);

    const int tags[] = {1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 6, 0};
    const int widths[] = {250, 250, 250, 400, 400, 400, 400, 250, 250, 250, 400, 400, 400, 400};
    for (int i = 0; i < 14; ++i) {
        screen->BounceBounced(screen->Bounce, up_left);
        EXPECT_EQ(screen->Bounce->Tag(), tags[i]) << "bounce " << i + 1;
        EXPECT_EQ(screen->Bounce->Bitmap()->Width(), widths[i]) << "bounce " << i + 1;
    }
    // Showing and hiding does not reset the count.
    screen->BounceBounced(screen->Bounce, up_left);
    screen->BounceBounced(screen->Bounce, up_left);
    screen->Show();
    screen->Hide();
    screen->Show();
    EXPECT_EQ(screen->Bounce->Tag(), 2);
    screen->BounceBounced(screen->Bounce, up_left);
    EXPECT_EQ(screen->Bounce->Tag(), 3);
}

TEST_F(SaverScreen, TheCountDrivesTheRealBounces)
{
    Make(640, 480);
    screen->Bounce->SetMoveBy(30);
    int bounces = 0;
    auto designed = screen->Bounce->OnBounced;
    screen->Bounce->OnBounced = [&](TObject* s, TDirections d) {
        ++bounces;
        designed(s, d);
    };
    for (int i = 0; i < 400 && bounces < 9; ++i)
        TickNow(screen->Bounce->BounceTimer());
    ASSERT_GE(bounces, 9);
    EXPECT_EQ(screen->Bounce->Tag(), bounces % 7);
}

TEST_F(SaverScreen, PointerCountBalancedOverManyTestRuns)
{
    Make(640, 480);
    const int before = PointerCount();
    for (int i = 0; i < 30; ++i) {
        screen->Show();
        EXPECT_EQ(PointerCount(), before - 1);
        screen->Hide();
    }
    EXPECT_EQ(PointerCount(), before);
    EXPECT_FALSE(static_cast<bool>(Application->OnMessage));
}

TEST_F(SaverScreen, OddScreensAndMessagesNeverFail)
{
    ShownErrors().clear();
    const std::pair<int, int> sizes[] = {{320, 200}, {7680, 4320}, {100, 75}, {1, 1}};
    for (auto [w, h] : sizes) {
        Make(w, h);
        dialog->Edit1->SetText(std::string(255, 'W'));
        TFont huge;
        huge.SetName("No Such Face At All");
        huge.SetSize(72);
        dialog->Edit1->SetFont(&huge);
        screen->Show();
        for (int i = 0; i < 5; ++i) {
            TickNow(screen->Bounce->BounceTimer());
            TickNow(screen->Banner1->Timer());
        }
        screen->Hide();
        Reset();
    }
    EXPECT_TRUE(ShownErrors().empty()) << ShownErrors().front();
}

// Run with two screens (see tests/CMakeLists.txt): the saver screen stays on
// the primary one, the other is covered black, and input there counts too.
class TwoScreens : public ConfigDirTest {};

TEST_F(TwoScreens, TheOtherScreenIsCoveredAndWatched)
{
    if (Screen->OtherScreens().empty())
        GTEST_SKIP() << "needs the two-screen offscreen platform";
    FormPtr<TCfgFrm> dialog(new TCfgFrm(nullptr));
    CfgFrm = dialog.get();
    dialog->AfterConstruction();
    dialog->Hide();
    FormPtr<TScrnFrm> screen(new TScrnFrm(nullptr));
    ScrnFrm = screen.get();
    screen->AfterConstruction();
    screen->Show();
    ASSERT_EQ(TTestAccess<TScrnFrm>::CoverCount(screen.get()), 1);
    TForm* cover = TTestAccess<TScrnFrm>::Cover(screen.get(), 0);
    EXPECT_TRUE(cover->Visible());
    EXPECT_EQ(cover->BoundsRect(), Bounds(800, 0, 640, 480));
    EXPECT_EQ(cover->Color(), clBlack);

    // Moves over the cover are measured from the saver screen's origin.
    TTestAccess<TScrnFrm>::SetStartPoint(screen.get(), TPoint{790, 300});
    MouseMove(cover, 2, 300);
    EXPECT_TRUE(screen->Visible()) << "12 pixels to the right of the start";
    MouseMove(cover, 10, 300);
    EXPECT_FALSE(screen->Visible()) << "20 pixels to the right of the start";
    EXPECT_FALSE(cover->Visible()) << "hiding takes the cover away";

    screen->Show();
    ASSERT_EQ(TTestAccess<TScrnFrm>::CoverCount(screen.get()), 1);
    EXPECT_TRUE(TTestAccess<TScrnFrm>::Cover(screen.get(), 0)->Visible());
    KeyPress(TTestAccess<TScrnFrm>::Cover(screen.get(), 0), 'A');
    EXPECT_FALSE(screen->Visible());
    EXPECT_FALSE(TTestAccess<TScrnFrm>::Cover(screen.get(), 0)->Visible());
    Application->OnMessage = nullptr;
    screen.reset();
    dialog.reset();
    ScrnFrm = nullptr;
    CfgFrm = nullptr;
}

// -fps in a host's window of any size: the figures stand where they hide
// neither the sprite's area nor the lines, and read at their size even
// where a small preview shows the screen scaled down.
TEST_F(SaverScreen, TheFrameMeterKeepsClearOfTheMotionAndReadsInAPreview)
{
    struct Case {
        int width, height;
        double shown;      // the scale the host shows the screen at
        bool aboveLine;    // room above the start line, in the bottom-left corner
        double least;      // the box's least height on the screen
    };
    // Larger layouts than the test's screen of 800 x 800 are looked at on X11.
    const Case cases[] = {
        {640, 480, 1.0, true, 12}, {796, 596, 1.0, false, 12}, {800, 600, 1.0, false, 12},
        {640, 480, 0.5, true, 12},   // a 320 x 240 preview
        {640, 480, 0.3125, true, 8}, // 200 x 150: smaller letters, still clear
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " shown at " +
                                 std::to_string(c.shown);
        Make(c.width, c.height);
        dialog->clock->SetText("Show Clock");
        auto* meter = new TFrameMeter(screen.get());   // the screen's to free
        meter->SetAbove(screen->Label1, screen->Bounce);
        meter->SetShownScale(c.shown);
        screen->Show();
        Pump(20);
        TTestAccess<TFrameMeter>::Renew(meter);
        Pump(20);
        const TRect m = TTestAccess<TFrameMeter>::Bounds(meter);
        EXPECT_GE(m.Left, 0) << what;
        EXPECT_GE(m.Top, 0) << what;
        EXPECT_LE(m.Right, c.width) << what;
        EXPECT_LE(m.Bottom, c.height) << what;
        const auto clearOf = [&](const TControl* other) {
            return IntersectRect(m, other->BoundsRect()).IsEmpty();
        };
        EXPECT_TRUE(clearOf(screen->Bounce)) << what << ": over the sprite's area";
        EXPECT_TRUE(clearOf(screen->Label1)) << what << ": over the start line";
        EXPECT_TRUE(clearOf(screen->DRLabel1)) << what << ": over the clock line";
        // Letters of 10 to 12 pixels on the screen, in a box of their height.
        EXPECT_GE((m.Bottom - m.Top) * c.shown, c.least) << what;
        EXPECT_LE((m.Bottom - m.Top) * c.shown, 17) << what;
        EXPECT_EQ(m.Bottom == screen->Label1->Top() - 2 && m.Left == 4, c.aboveLine) << what;
        screen->Hide();
        Reset();
    }
}

// What the screen shows is the whole screen as it composes, step after step,
// through bounces and picture swaps, a new caption, a new colour and size, a
// new size of the screen, a new banner text, controls hidden, shown, moved
// and restacked, and an exposure; -fps counts every frame that reached it.
TEST_F(SaverScreen, TheScreenShowsItsCompositionThroughALongRun)
{
    if (const char* expected = std::getenv("VELMORA_EXPECT_PRESENTER")) {
        EXPECT_EQ(PresenterName(), expected);
    }
    Make(640, 480);
    dialog->BounceEdit1->SetValue(30);
    dialog->clock->SetText("Show Clock");
    TFrameMeter meter(screen.get());   // as velmora -fps makes it: before the screen shows
    screen->Show();
    // Ticks come from the test, one to a pass of the loop.
    screen->Bounce->SetBounce(false);
    screen->Banner1->SetSpeed(1000);
    Pump(50);
    int frames = 0, counted = 0;   // over the steps, not over the checks' own paints

    int bounces = 0, checked = 0, steps = 0;
    bool swapped = false;
    screen->Bounce->OnMoved = [&](TObject*) { ++steps; };
    const auto bounced = screen->Bounce->OnBounced;
    screen->Bounce->OnBounced = [&](TObject* Sender, TDirections Direction) {
        ++bounces;
        const std::int64_t before = screen->Bounce->Bitmap()->ContentKey();
        bounced(Sender, Direction);
        swapped = screen->Bounce->Bitmap()->ContentKey() != before;
    };
    TForm cover(nullptr);
    cover.SetBorderStyle(bsNone);
    cover.SetColor(clTeal);
    cover.SetBounds(100, 100, 200, 150);
    cover.AfterConstruction();
    for (int i = 0; i < 240; ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        swapped = false;
        const int framesBefore = TTestAccess<TFrameMeter>::Frames(&meter);
        screen->Bounce->BounceTick();
        if (i % 2 == 0)
            TickNow(screen->Banner1->Timer());
        if (i % 40 == 5)
            screen->tmrTickTimer(screen->tmrTick);
        if (i == 60)
            screen->Bounce->SetColor(clMaroon);
        if (i == 90)
            screen->Bounce->SetCaption("Velmora");
        if (i == 120)
            screen->Bounce->SetBounds(screen->Bounce->Left() + 20, screen->Bounce->Top(), screen->Bounce->Width() - 80,
                                      screen->Bounce->Height() - 40);
        if (i == 135)
            Screen->SetLayoutSize(800, 600);   // the screen changes size between two steps
        if (i == 165)
            Screen->SetLayoutSize(640, 480);
        if (i == 150)
            screen->Banner1->SetRText("A longer text, in another colour");
        if (i == 151)
            screen->Banner1->RFont()->SetColor(clYellow);
        if (i == 180)
            screen->Bounce->SetCaption("");
        // Controls hidden, shown, moved and restacked between a step and its frame.
        if (i == 100)
            screen->DRLabel1->SetVisible(false);
        if (i == 104)
            screen->DRLabel1->SetVisible(true);
        if (i == 110)
            screen->Label1->SetLeft(screen->Label1->Left() + 37);
        if (i == 185)
            screen->Label1->BringToFront();
        if (i == 190)
            screen->Bounce->BringToFront();
        if (i == 200)
            cover.Show();
        if (i == 210) {
            cover.Hide();
            // The window system tells the screen that the place is bare
            // again, and the screen answers from its store once that comes:
            // on a busy X server, a round trip later.
            PumpUntil([&] { return ShownDiffersFromComposed(screen.get()).empty(); }, 10000);
        }
        // The step's pass ends here, its frame sent, however slow the
        // machine: the next step's damage is a pass of its own.
        FinishPass();
        // The meter starts again from 0 at every renewal, once a second.
        if (TTestAccess<TFrameMeter>::Frames(&meter) >= framesBefore) {
            frames += TTestAccess<TFrameMeter>::Frames(&meter) - framesBefore;
            ++counted;
        }
        // A picture swapped in a bounce shows from the next step on; the
        // cover shows over the screen while it is up.
        if (swapped || (i >= 200 && i < 210))
            continue;
        const std::string wrong = ShownDiffersFromComposed(screen.get());
        ASSERT_EQ(wrong, "");
        ++checked;
        Pump(1);
    }
    EXPECT_GE(checked, 200);
    EXPECT_GE(bounces, 8) << "the pictures swapped";
    EXPECT_EQ(steps, 240);
    // Every step reached the screen in a pass of its own.
    EXPECT_GE(counted, 200);
    EXPECT_GE(frames, counted);
    EXPECT_LE(frames, counted + 40);
    screen->Hide();
}

// Two saver screens in one process: stepping one leaves the other as it
// stands, and the same steps give both the same frames.
TEST_F(SaverScreen, TwoScreensKeepToThemselves)
{
    Make(640, 480);
    FormPtr<TScrnFrm> second(new TScrnFrm(nullptr));
    ScrnFrm = second.get();
    second->AfterConstruction();
    for (TScrnFrm* s : {screen.get(), second.get()}) {
        s->Bounce->SetBounce(false);
        s->Bounce->SetMoveBy(17);
    }
    const TPoint start{second->Bounce->BounceBitmap()->Left(), second->Bounce->BounceBitmap()->Top()};
    for (int i = 0; i < 60; ++i) {
        screen->Bounce->BounceTick();
        screen->Banner1->StartAt(0);
        TickNow(screen->Banner1->Timer());
    }
    EXPECT_EQ((TPoint{second->Bounce->BounceBitmap()->Left(), second->Bounce->BounceBitmap()->Top()}), start);
    EXPECT_EQ(second->Bounce->Tag(), 0);
    EXPECT_EQ(second->Banner1->CurrentStep(), 0);
    for (int i = 0; i < 60; ++i) {
        second->Bounce->BounceTick();
        second->Banner1->StartAt(0);
        TickNow(second->Banner1->Timer());
    }
    EXPECT_EQ(second->Bounce->BounceBitmap()->Left(), screen->Bounce->BounceBitmap()->Left());
    EXPECT_EQ(second->Bounce->BounceBitmap()->Top(), screen->Bounce->BounceBitmap()->Top());
    EXPECT_EQ(second->Bounce->Tag(), screen->Bounce->Tag());
    EXPECT_EQ(second->Banner1->CurrentStep(), screen->Banner1->CurrentStep());
    for (TControl* c : std::initializer_list<TControl*>{screen->Bounce, screen->Banner1}) {
        TControl* other = c == screen->Bounce ? static_cast<TControl*>(second->Bounce) : second->Banner1;
        TBitmap a, b;
        PaintControl(c, a);
        PaintControl(other, b);
        ASSERT_EQ(a.Width(), b.Width());
        int differ = 0;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                differ += a.Pixel(x, y) != b.Pixel(x, y);
        EXPECT_EQ(differ, 0) << c->ClassName();
    }
    second.reset();
    ScrnFrm = screen.get();
}
