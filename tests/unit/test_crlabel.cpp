/*
 * Exercises a label that moves its text across itself in timed steps, from plain property values
 * up to the pixels of its frames. Passes are mostly driven by calling the timer's tick handler
 * directly, so that counts of steps and orders of events do not depend on real time. Small
 * fixtures put a label on a form and record its events, while other helpers reduce a bitmap to the
 * bounding box of its ink or compare two bitmaps. The drawing tests set the label's own output
 * against a position worked out by RunTextOrigin, or against a frame drawn anew with
 * DrawStyledText. A pass has a fixed shape that much of the code relies on: StartAt turns the
 * timer on, each tick makes one step, and the last tick turns the timer off before OnEnd.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CRLabel.h"
#include "ProgramAccess.h"
#include "Desktop.h"
#include "Forms.h"
#include "TestSupport.h"

namespace {

// The characters of a UTF-8 text: each byte starts one, but for the
// continuation bytes of a sequence.
size_t Characters(const std::string& Text)
{
    // Continuation bytes have the top bits 10, so masking with 0xC0 gives 0x80 for them alone. F0
    // 9F 98 80 counts as one character: F0 masks to C0, the other three to 80. In broken text a
    // stray lead byte counts as one as well.
    return static_cast<size_t>(
        std::count_if(Text.begin(), Text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A label on a shown form, so that the frames of its ticks really paint.
class ShownLabel : public TRunLabel {
public:
    explicit ShownLabel(TComponent* AOwner) : TRunLabel(AOwner) {}
    int paints = 0;
    // Not owned, and may stay null, in which case paints are counted but not logged.
    std::vector<std::string>* log = nullptr;

protected:
    void Paint() override
    {
        // Counted and logged before the inherited painting, so an entry marks the start of a
        // frame.
        ++paints;
        if (log)
            log->push_back("frame");
        TRunLabel::Paint();
    }
};

struct LabelOnForm {
    std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
    // Must stay declared after form, because members are initialised in order of declaration and
    // this one needs the form as its owner.
    ShownLabel* label = new ShownLabel(form.get());   // owned by the form

    explicit LabelOnForm(bool show = false, int W = 300, int H = 60)
    {
        form->SetBounds(0, 0, W + 40, H + 40);
        label->SetParent(form.get());
        label->SetBounds(10, 10, W, H);
        // Called by hand, since building the form with make_unique does not run it the way a
        // Delphi constructor call would.
        form->AfterConstruction();
        if (show) {
            form->Show();
            Pump(50);
        }
        // Drops what was recorded before or during set-up, so that a later check for emptiness
        // speaks of the test's own actions.
        ShownErrors().clear();
    }
};

// Records the label's events, with the sender checked.
struct Recorder {
    std::vector<std::string> events;
    // The handlers capture this, so a recorder must neither move nor die while the label can still
    // fire events. It takes over all three events; a test that assigns one of them afterwards
    // replaces the recorder's handler for that event and keeps the other two.
    explicit Recorder(TRunLabel* L)
    {
        L->OnBegin = [this, L](TObject* s) { events.push_back(s == L ? "begin" : "begin?"); };
        L->OnStep = [this, L](TObject* s) { events.push_back(s == L ? "step" : "step?"); };
        L->OnEnd = [this, L](TObject* s) {
            events.push_back(s == L ? "end" : "end?");
            // Sampled inside the event because the step is reset to 0 once the handler returns,
            // and would be lost to a check made afterwards.
            endTimerEnabled = L->Timer()->Enabled();
            endStep = L->CurrentStep();
        };
    }
    bool endTimerEnabled = true;
    int endStep = -1;
    int count(const std::string& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }
};

// Ticks until the pass ends; the count of ticks made, or -1 when it never ends.
int RunPass(TRunString* L, int Limit = 100000)
{
    // The timer is looked at after the tick, so a pass that ends on its first tick gives 1, not 0.
    // A handler that restarts the pass from OnEnd leaves the timer on, and the loop then runs on
    // to Limit.
    for (int i = 1; i <= Limit; ++i) {
        L->TimerTick(L->Timer());
        if (!L->Timer()->Enabled())
            return i;
    }
    return -1;
}

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;   // inclusive; right < left when empty
    bool Empty() const { return right < left; }
    // Compares all four sides, so two empty boxes are equal only in the same form. That is why the
    // functions that return a possibly empty box turn it into Box{}.
    friend bool operator==(const Box&, const Box&) = default;
};

std::ostream& operator<<(std::ostream& os, const Box& b)
{
    // Lets GoogleTest print a box readably when a comparison fails; it is found through the
    // namespace of Box.
    return os << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom << ")";
}

// Pixels that differ from Background.
Box InkOf(const TBitmap& B, TColor Background)
{
    // Turns a system colour such as clBtnFace into its actual RGB value, which is what a pixel can
    // be compared with.
    const TColor bg = ColorToRGB(Background);
    // Starts inside out, so that the first pixel found sets all four sides through min and max.
    Box box{B.Width(), B.Height(), -1, -1};
    for (int y = 0; y < B.Height(); ++y)
        for (int x = 0; x < B.Width(); ++x)
            if (B.Pixel(x, y) != bg) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    if (box.right < 0)
        return Box{};
    return box;
}

// An empty box stays empty when shifted but no longer equals Box{}; ClippedTo brings it back to
// that form.
Box Shifted(Box b, int dx, int dy) { return Box{b.left + dx, b.top + dy, b.right + dx, b.bottom + dy}; }
Box ClippedTo(Box b, int W, int H)
{
    // With W = 300, a box from 295 to 310 is cut to 295 to 299, while one from 300 to 310 becomes
    // 300 to 299 and so counts as empty. The vertical sides need their own test below, because
    // Empty() looks at left and right alone.
    Box c{std::max(b.left, 0), std::max(b.top, 0), std::min(b.right, W - 1), std::min(b.bottom, H - 1)};
    return c.Empty() || c.bottom < c.top ? Box{} : c;
}

}  // namespace

TEST(RunLabelTest, NewLabelHasItsDesignedValues)
{
    TRunLabel label(nullptr);
    EXPECT_EQ(label.Width(), 105);
    EXPECT_EQ(label.Height(), 20);
    EXPECT_EQ(label.Color(), clBtnFace);
    EXPECT_EQ(label.Steps(), 66);
    // Half of the 66 steps, the same relation that a change of Steps keeps at design time.
    EXPECT_EQ(label.StepToView(), 33);
    EXPECT_EQ(label.Speed(), 200);
    EXPECT_EQ(label.Timer()->Interval(), 200);
    // A new label stands still until StartAt turns its timer on.
    EXPECT_FALSE(label.Timer()->Enabled());
    EXPECT_EQ(label.Timer()->Owner(), &label);
    EXPECT_EQ(label.Direction(), rdRightToLeft);
    EXPECT_EQ(label.LabelStyle(), rlNormal);
    EXPECT_EQ(label.RText(), "Running label");
    EXPECT_EQ(label.RFont()->Name(), "System");
    EXPECT_EQ(label.RFont()->Size(), 10);
    EXPECT_EQ(label.RFont()->Color(), clBlack);
    EXPECT_EQ(label.Depth(), 1);
    EXPECT_EQ(label.CurrentStep(), 0);
}

TEST(RunLabelTest, SpeedIsClampedAndReachesTheTimer)
{
    struct Case { int write, stored; };
    // The allowed range is 1 to 1000, tested on both ends and one beyond the upper one. Values
    // outside go to the nearer end: -7 and 0 to 1, 1001 and 5000 to 1000.
    const Case cases[] = {{0, 1}, {5000, 1000}, {-7, 1}, {150, 150}, {1000, 1000}, {1, 1}, {1001, 1000}, {201 - 100, 101}};
    for (const Case& c : cases) {
        // A new label for each case starts from 200 again, so no result can be left over from the
        // case before.
        TRunLabel label(nullptr);
        label.SetSpeed(c.write);
        EXPECT_EQ(label.Speed(), c.stored) << "Speed := " << c.write;
        EXPECT_EQ(label.Timer()->Interval(), c.stored) << "Speed := " << c.write;
    }
}

TEST(RunLabelTest, TextIsCutTo255Characters)
{
    TRunLabel label(nullptr);
    label.SetRText(std::string(10000, 'x'));
    EXPECT_EQ(label.RText(), std::string(255, 'x'));

    std::string emoji;
    for (int i = 0; i < 300; ++i)
        emoji += "\xF0\x9F\x98\x80";   // one character of four bytes
    label.SetRText(emoji);
    EXPECT_EQ(Characters(label.RText()), 255u);
    // The limit counts characters, not bytes: 255 emoji take 1020 bytes. A cut at 255 bytes would
    // leave 63 whole ones and a broken sequence at the end.
    EXPECT_EQ(label.RText().size(), 255u * 4);
}

TEST(RunLabelTest, FontAndTextChangesMeasureAndCentre)
{
    LabelOnForm f;
    TRunLabel* label = f.label;
    TBitmap probe(1, 1);
    const auto widthOf = [&](const std::string& s) {
        // Set again on each call, so the width is measured with the label's font as it is at that
        // moment, also after a change of size or face.
        probe.Canvas()->SetFont(label->RFont());
        return probe.Canvas()->TextWidth(s);
    };

    label->SetRText("Hi");
    // The block is two pixels wider than the bare text: one depth of 1 on either side, which makes
    // room for the copies of the raised and lowered looks.
    const int bw = widthOf("Hi") + 2;
    EXPECT_EQ(label->TextBlockWidth(), bw);
    EXPECT_EQ(label->CenterX(), (300 - bw) / 2);
    EXPECT_EQ(label->CenterY(), (60 - label->TextBlockHeight()) / 2);

    const int oldHeight = label->TextBlockHeight();
    // Writes to the font object itself and not through SetRFont, so the label has to notice
    // changes inside its own font and measure again.
    label->RFont()->SetSize(30);
    EXPECT_GT(label->TextBlockHeight(), oldHeight);
    EXPECT_EQ(label->TextBlockWidth(), widthOf("Hi") + 2);

    // A block as wide as the control, or wider, is not centred.
    label->SetRText(std::string(200, 'W'));
    // Guards the next check: it means something only if the text really is at least as wide as the
    // 300 pixel label.
    EXPECT_GE(label->TextBlockWidth(), 300);
    EXPECT_EQ(label->CenterX(), 0);
    label->RFont()->SetSize(200);
    EXPECT_EQ(label->CenterY(), 0);

    // Writing a font copies it: the caller's object stays the caller's.
    TFont mine;
    mine.SetName("Courier New");
    mine.SetSize(12);
    label->SetRFont(&mine);
    EXPECT_NE(label->RFont(), &mine);
    EXPECT_EQ(label->RFont()->Name(), "Courier New");
    EXPECT_EQ(label->TextBlockWidth(), widthOf(label->RText()) + 2);
}

TEST(RunLabelTest, OnlyLookChangesRepaint)
{
    struct Case {
        const char* what;
        std::function<void(TRunLabel*)> write;
        bool repaints;
    };
    // Each case starts from a new label, so the two "same" rows write the values the label already
    // has. A new direction, though it moves the text, does not paint by itself; it is seen with
    // the next frame.
    const Case cases[] = {
        {"Color", [](TRunLabel* l) { l->SetColor(clNavy); }, true},
        {"same Color", [](TRunLabel* l) { l->SetColor(clBtnFace); }, false},
        {"LabelStyle", [](TRunLabel* l) { l->SetLabelStyle(rlRaised); }, true},
        {"RText", [](TRunLabel* l) { l->SetRText("other"); }, true},
        {"same RText", [](TRunLabel* l) { l->SetRText("Running label"); }, false},
        {"RFont.Color", [](TRunLabel* l) { l->RFont()->SetColor(clRed); }, true},
        {"Direction", [](TRunLabel* l) { l->SetDirection(rdStatic); }, false},
        {"Steps", [](TRunLabel* l) { l->SetSteps(10); }, false},
        {"Speed", [](TRunLabel* l) { l->SetSpeed(120); }, false},
        {"StepToView", [](TRunLabel* l) { l->SetStepToView(5); }, false},
    };
    for (const Case& c : cases) {
        // The form has to be shown, since the count rises only when the label is really painted.
        LabelOnForm f(true);
        // Lets painting still due from showing the form finish, so that it is not counted as an
        // effect of the write.
        FinishPass();
        const int before = f.label->paints;
        c.write(f.label);
        FinishPass();
        // Compares only whether a paint came, not how many, so repaints may be merged.
        EXPECT_EQ(f.label->paints > before, c.repaints) << c.what;
    }
}

TEST(RunLabelTest, StepsAndStepToViewFollowTheDesignerOnly)
{
    TRunLabel label(nullptr);
    // Outside design time Steps changes alone, and a direct write to StepToView is ignored too.
    label.SetSteps(40);
    EXPECT_EQ(label.StepToView(), 33);
    label.SetStepToView(10);
    EXPECT_EQ(label.StepToView(), 33);

    // The designing state is not open to ordinary callers, so it is set through the test access
    // class.
    TTestAccess<TComponent>::SetDesigning(&label, true);
    label.SetSteps(50);
    // In the designer a write to Steps moves StepToView to the middle: 50 / 2 = 25.
    EXPECT_EQ(label.StepToView(), 25);
    // Values outside 0 to Steps are refused, not clamped: after 51 and -1 the 25 still stands,
    // while 50, equal to Steps, is accepted.
    label.SetStepToView(51);
    label.SetStepToView(-1);
    EXPECT_EQ(label.StepToView(), 25);
    label.SetStepToView(50);
    EXPECT_EQ(label.StepToView(), 50);
}

TEST(RunLabelPass, FromStepZeroEventsComeInOrder)
{
    LabelOnForm f(true);
    std::vector<std::string> log;
    bool timerAtEnd = true;
    int stepAtEnd = -1;
    f.label->log = &log;
    f.label->OnBegin = [&](TObject* s) { log.push_back(s == f.label ? "begin" : "begin?"); };
    f.label->OnStep = [&](TObject* s) {
        log.push_back(s == f.label ? "step" : "step?");
    };
    f.label->OnEnd = [&](TObject* s) {
        log.push_back(s == f.label ? "end" : "end?");
        timerAtEnd = f.label->Timer()->Enabled();
        stepAtEnd = f.label->CurrentStep();
    };

    f.label->StartAt(0);
    EXPECT_TRUE(f.label->Timer()->Enabled());
    // The last step and the end of the pass share one tick, so 66 steps take 66 ticks and not 67.
    EXPECT_EQ(RunPass(f.label), 66);

    std::vector<std::string> expected{"begin"};
    // Within each tick the frame is painted before OnStep fires, so a handler finds the step
    // already on the screen.
    for (int i = 0; i < 66; ++i) {
        expected.push_back("frame");
        expected.push_back("step");
    }
    expected.push_back("end");
    EXPECT_EQ(log, expected);
    // The timer is already off when OnEnd runs, which is what lets a handler start another pass.
    // The step still holds its last value there and goes back to 0 only afterwards.
    EXPECT_FALSE(timerAtEnd);
    EXPECT_EQ(stepAtEnd, 66);
    EXPECT_EQ(f.label->CurrentStep(), 0);

    // A tick that was queued before the pass ended changes nothing.
    log.clear();
    f.label->TimerTick(f.label->Timer());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(f.label->CurrentStep(), 0);
    EXPECT_TRUE(ShownErrors().empty());
}

TEST(RunLabelPass, StartAtChoosesTheFirstStep)
{
    struct Case { int steps, start, firstStep, ticks; bool begins; };
    // A start from 0 to Steps is kept, anything else becomes 0. StartAt(10) makes steps 11 to 66,
    // so 56 ticks, and fires no OnBegin, which belongs to a pass leaving step 0. StartAt(66) is
    // still in range: its one tick makes step 67 and ends the pass.
    const Case cases[] = {
        {66, 0, 1, 66, true},   {66, 10, 11, 56, false}, {66, 70, 1, 66, true},
        {66, -1, 1, 66, true},  {66, 66, 67, 1, false},  {66, 65, 66, 1, false},
        // A pass of no steps ends at its first tick.
        {0, 0, 1, 1, true},     {-5, 0, 1, 1, true},     {-5, 3, 1, 1, true},
    };
    for (const Case& c : cases) {
        TRunLabel label(nullptr);
        label.SetSteps(c.steps);
        Recorder rec(&label);
        int first = -1;
        // Assigned after the recorder, whose own OnStep it replaces; begin and end are still
        // recorded.
        label.OnStep = [&](TObject*) {
            if (first < 0)
                first = label.CurrentStep();
        };
        label.StartAt(c.start);
        const int ticks = RunPass(&label);
        EXPECT_EQ(first, c.firstStep) << "steps " << c.steps << ", StartAt(" << c.start << ")";
        EXPECT_EQ(ticks, c.ticks) << "steps " << c.steps << ", StartAt(" << c.start << ")";
        EXPECT_EQ(rec.count("begin"), c.begins ? 1 : 0) << "steps " << c.steps << ", StartAt(" << c.start << ")";
        EXPECT_EQ(rec.count("end"), 1);
        EXPECT_EQ(label.CurrentStep(), 0);
    }
}

TEST(RunLabelPass, StartAtDuringAPassChangesNothing)
{
    TRunLabel label(nullptr);
    label.StartAt(0);
    for (int i = 0; i < 5; ++i)
        label.TimerTick(label.Timer());
    // While the timer runs StartAt is ignored, whatever its argument. The pass stays at step 5 and
    // needs the remaining 66 - 5 = 61 ticks.
    label.StartAt(0);
    label.StartAt(20);
    EXPECT_EQ(label.CurrentStep(), 5);
    EXPECT_TRUE(label.Timer()->Enabled());
    EXPECT_EQ(RunPass(&label), 61);
}

TEST(RunLabelPass, SaverSetUpAfterStartKeepsThePassAndTheTimerSteps)
{
    LabelOnForm f(true, 632, 49);
    TRunLabel* label = f.label;
    Recorder rec(label);
    label->StartAt(0);
    // Text, speed and font are written while the pass is already running; none of them may stop
    // the timer, restart the pass or move the step.
    label->SetRText("Hello from the banner");
    label->SetSpeed(201 - 100);
    label->RFont()->SetColor(clYellow);
    label->RFont()->SetName("Arial");
    label->RFont()->SetSize(24);
    EXPECT_TRUE(label->Timer()->Enabled());
    EXPECT_EQ(label->Timer()->Interval(), 101);
    EXPECT_EQ(label->CurrentStep(), 0);

    // The real timer drives the steps.
    for (int waited = 0; label->CurrentStep() < 2 && waited < 3000; waited += 20)
        Pump(20);
    // The wait above gives up after about 3000 ms, while two steps at 101 ms need little more than
    // 200, so a slow machine has ample room.
    EXPECT_GE(label->CurrentStep(), 2);
    EXPECT_EQ(rec.count("begin"), 1);
    // Stops the pass early, because the recorder is destroyed before the form and the label's
    // handlers still point to it.
    label->Timer()->SetEnabled(false);
    EXPECT_TRUE(ShownErrors().empty());
}

TEST(RunLabelPass, StartFromOnEndBeginsAgainAtZero)
{
    TRunLabel label(nullptr);
    Recorder rec(&label);
    int restarts = 0;
    label.OnEnd = [&](TObject*) {
        rec.events.push_back("end");
        ++restarts;
        // The timer is already off here, so this call is not ignored and turns it on again. The
        // reset that follows OnEnd then overwrites the 20.
        label.StartAt(20);   // the step is reset once this returns
    };
    label.StartAt(0);
    // Tick 66 ends the pass, but the handler has restarted it, so the timer is on when RunPass
    // looks and the limit of 66 gives -1.
    EXPECT_EQ(RunPass(&label, 66), -1);
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(label.Timer()->Enabled());
    EXPECT_EQ(label.CurrentStep(), 0);
    rec.events.clear();
    label.TimerTick(label.Timer());
    // OnBegin fires again, which shows that the second pass really leaves from step 0 and not from
    // 20.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"begin", "step"}));
    EXPECT_EQ(label.CurrentStep(), 1);
}

TEST(RunLabelPass, LoweringStepsEndsThePassAtTheNextTick)
{
    TRunLabel label(nullptr);
    Recorder rec(&label);
    label.StartAt(0);
    for (int i = 0; i < 10; ++i)
        label.TimerTick(label.Timer());
    label.SetSteps(5);
    EXPECT_EQ(label.StepToView(), 33);
    // Lowering Steps below the current step does not end the pass by itself. The next tick makes
    // step 11, finds it past 5 and ends there, so OnEnd sees 11.
    EXPECT_TRUE(label.Timer()->Enabled());
    EXPECT_EQ(RunPass(&label), 1);
    EXPECT_EQ(rec.count("end"), 1);
    EXPECT_EQ(rec.endStep, 11);
    EXPECT_EQ(label.CurrentStep(), 0);
}

TEST(RunLabelFrame, PositionsFollowTheStep)
{
    struct Case { TRDirection dir; int step, steps, W, H, BW, BH; TPoint at; };
    // Two different values, so that a result shows which centre was used and on which axis.
    const int cx = 7, cy = 9;
    // Horizontally the text travels W + BW pixels between -BW and W. At step 33 of 66 that is half
    // of 732, and -100 + 366 = 266 in both directions. The distance from -BW is what gets rounded:
    // with W = 3 and BW = 2, half of 5 is 2.5, rounded to 2, which gives 0. At step 11 of 5 the
    // share is -6/5 of 732, or -878, which gives -978. A direction outside the enumeration stands
    // centred like rdStatic.
    const Case cases[] = {
        {rdRightToLeft, 0, 66, 632, 49, 100, 20, {632, cy}},
        {rdRightToLeft, 33, 66, 632, 49, 100, 20, {266, cy}},
        {rdRightToLeft, 66, 66, 632, 49, 100, 20, {-100, cy}},
        {rdLeftToRight, 0, 66, 632, 49, 100, 20, {-100, cy}},
        {rdLeftToRight, 33, 66, 632, 49, 100, 20, {266, cy}},
        {rdLeftToRight, 66, 66, 632, 49, 100, 20, {632, cy}},
        // Halves go to the even neighbour: 2.5 to 2, 3.5 to 4.
        {rdLeftToRight, 1, 2, 3, 49, 2, 20, {0, cy}},
        {rdRightToLeft, 1, 2, 3, 49, 2, 20, {0, cy}},
        {rdLeftToRight, 1, 2, 5, 49, 2, 20, {2, cy}},
        // 1/6 of 9 is 1.5 exactly, which a binary 1 - 5/6 misses.
        {rdRightToLeft, 5, 6, 7, 49, 2, 20, {0, cy}},
        // The vertical directions move the other way from their names.
        {rdTopToBottom, 0, 66, 632, 49, 100, 20, {cx, 49}},
        {rdTopToBottom, 66, 66, 632, 49, 100, 20, {cx, -20}},
        {rdBottomToTop, 0, 66, 632, 49, 100, 20, {cx, -20}},
        {rdBottomToTop, 66, 66, 632, 49, 100, 20, {cx, 49}},
        {rdBottomToTop, 33, 66, 632, 49, 100, 21, {cx, 14}},
        {rdStatic, 33, 66, 632, 49, 100, 20, {cx, cy}},
        {static_cast<TRDirection>(9), 33, 66, 632, 49, 100, 20, {cx, cy}},
        // Passes of no steps stand at step 0.
        {rdRightToLeft, 1, 0, 632, 49, 100, 20, {632, cy}},
        {rdLeftToRight, 1, -3, 632, 49, 100, 20, {-100, cy}},
        {rdTopToBottom, 1, 0, 632, 49, 100, 20, {cx, 49}},
        // A step beyond a lowered Steps runs on past the far edge.
        {rdRightToLeft, 11, 5, 632, 49, 100, 20, {-978, cy}},
    };
    for (const Case& c : cases) {
        const TPoint at = RunTextOrigin(c.dir, c.step, c.steps, c.W, c.H, c.BW, c.BH, cx, cy);
        EXPECT_EQ(at, c.at) << "direction " << int(c.dir) << ", step " << c.step << " of " << c.steps << ": got ("
                            << at.x << "," << at.y << ")";
    }
}

TEST(RunLabelFrame, TextStandsWhereTheDirectionPutsIt)
{
    const int W = 300, H = 80;
    LabelOnForm f(false, W, H);
    TRunLabel* label = f.label;
    label->SetColor(clBlue);
    label->RFont()->SetColor(clYellow);
    label->RFont()->SetHeight(-20);
    label->SetRText("Hi");

    // Where the ink of the text stands relative to the block's corner.
    TBitmap probe(200, 100);
    probe.Canvas()->Brush()->SetColor(clBlue);
    probe.Canvas()->FillRect(probe.Canvas()->ClipRect());
    // Drawn well inside the bitmap, so that ink reaching left of or above the block's corner is
    // caught too. The shift by -50 and -30 then makes the box relative to that corner.
    label->DrawStyledText(probe.Canvas(), 50, 30, "Hi");
    const Box ink = Shifted(InkOf(probe, clBlue), -50, -30);
    // Without ink each expected box would be empty, and a label that draws nothing would pass the
    // comparison.
    ASSERT_FALSE(ink.Empty());

    struct Case { TRDirection dir; int step; const char* where; };
    const Case cases[] = {
        {rdRightToLeft, 20, "right"},  {rdLeftToRight, 20, "left"}, {rdTopToBottom, 20, "low"},
        {rdBottomToTop, 20, "high"},   {rdStatic, 20, "centre"},    {rdStatic, 0, "centre"},
        {rdRightToLeft, 0, "nowhere"}, {rdLeftToRight, 66, "nowhere"}, {rdTopToBottom, 66, "nowhere"},
    };
    for (const Case& c : cases) {
        label->SetDirection(c.dir);
        // The frame of step s, taken while the step is made (the label is not
        // showing, so the tick itself draws nothing).
        TBitmap frame;
        if (c.step == 0) {
            PaintControl(label, frame);
        } else {
            // The frame is taken inside OnStep because step 66 also ends the pass, and the label
            // is back at step 0 when the tick returns.
            label->OnStep = [&](TObject*) { PaintControl(label, frame); };
            // Starting one step short makes the single tick below land on the wanted step:
            // StartAt(19) for step 20.
            label->StartAt(c.step - 1);
            label->TimerTick(label->Timer());
            label->OnStep = nullptr;
            // Has to come before StartAt(0), which is ignored while the timer runs. That call
            // turns the timer on again, hence the second switch-off.
            label->Timer()->SetEnabled(false);
            label->StartAt(0);   // back to rest for the next case
            label->Timer()->SetEnabled(false);
        }
        const Box got = InkOf(frame, clBlue);
        const TPoint at = RunTextOrigin(c.dir, c.step, 66, W, H, label->TextBlockWidth(), label->TextBlockHeight(),
                                        label->CenterX(), label->CenterY());
        const std::string what = std::string("direction ") + std::to_string(int(c.dir)) + " at step " + std::to_string(c.step);
        // The expected ink is the probe's, moved to the computed origin and cut at the label's
        // edges, so text partly or wholly outside is covered as well.
        EXPECT_EQ(got, ClippedTo(Shifted(ink, at.x, at.y), W, H)) << what;
        // And, in plain terms, on the side that the direction says.
        const int mx = (got.left + got.right) / 2, my = (got.top + got.bottom) / 2;
        const std::string where = c.where;
        // Does not use RunTextOrigin, so an error shared by the label and that function would
        // still show. Emptiness is tested before the sides, since an empty box has its middle at 0
        // and would pass for "left". The centred case allows 6 pixels in all, as the ink need not
        // lie evenly within its block.
        const bool onItsSide = where == "nowhere" ? got.Empty()
                             : got.Empty()        ? false
                             : where == "right"   ? mx > W / 2
                             : where == "left"    ? mx < W / 2
                             : where == "low"     ? my > H / 2
                             : where == "high"    ? my < H / 2
                                                  : std::abs(mx - W / 2) + std::abs(my - H / 2) <= 6;
        EXPECT_TRUE(onItsSide) << what << " should be " << where << ", ink " << got;
    }
}

namespace {
// Pixels of exactly one colour: the fully covered parts of one copy.
Box PureOf(const TBitmap& B, TColor Color)
{
    // Smoothed edge pixels are blends of two colours and do not match, so this box can be smaller
    // than the one from InkOf.
    const TColor want = ColorToRGB(Color);
    Box box{B.Width(), B.Height(), -1, -1};
    for (int y = 0; y < B.Height(); ++y)
        for (int x = 0; x < B.Width(); ++x)
            if (B.Pixel(x, y) == want) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    return box.right < 0 ? Box{} : box;
}
}  // namespace

TEST(RunLabelLook, RaisedAndLoweredCopiesStandTwoDepthsApart)
{
    TRunLabel label(nullptr);
    label.RFont()->SetHeight(-40);
    label.RFont()->SetColor(clRed);
    // Same letter, origin and background each time, so the pictures differ by the style alone.
    const auto draw = [&](TRLabelStyle Style) {
        auto b = std::make_unique<TBitmap>(70, 70);
        b->Canvas()->Brush()->SetColor(clBlue);
        b->Canvas()->FillRect(b->Canvas()->ClipRect());
        label.SetLabelStyle(Style);
        label.DrawStyledText(b->Canvas(), 5, 7, "H");
        return b;
    };
    const auto normal = draw(rlNormal);
    const Box face = PureOf(*normal, clRed);
    ASSERT_FALSE(face.Empty());
    EXPECT_TRUE(PureOf(*normal, clBtnHighlight).Empty());
    EXPECT_TRUE(PureOf(*normal, clBtnShadow).Empty());
    EXPECT_EQ(label.RFont()->Color(), clRed);

    struct Case { TRLabelStyle style; TColor upperLeft, lowerRight; };
    // The two looks are the same drawing with the colours of the copies exchanged.
    for (const Case c : {Case{rlRaised, clBtnHighlight, clBtnShadow}, Case{rlLowered, clBtnShadow, clBtnHighlight}}) {
        const auto b = draw(c.style);
        // The face is drawn last, one depth in from the origin, as in the plain look.
        EXPECT_EQ(PureOf(*b, clRed), face) << "style " << int(c.style);
        // With the origin at (5, 7) the copies stand at (5, 7) and (7, 9) and the face at (6, 8).
        // The face hides much of both, so only the outer sides of each copy are compared.
        const Box ul = PureOf(*b, c.upperLeft), lr = PureOf(*b, c.lowerRight);
        EXPECT_EQ(ul.left, face.left - 1) << "style " << int(c.style);
        EXPECT_EQ(ul.top, face.top - 1) << "style " << int(c.style);
        EXPECT_EQ(lr.right, face.right + 1) << "style " << int(c.style);
        EXPECT_EQ(lr.bottom, face.bottom + 1) << "style " << int(c.style);
        const Box all = InkOf(*b, clBlue), plain = InkOf(*normal, clBlue);
        EXPECT_EQ(all, (Box{plain.left - 1, plain.top - 1, plain.right + 1, plain.bottom + 1})) << "style " << int(c.style);
        // The text's own font never takes the colours of the copies.
        EXPECT_EQ(label.RFont()->Color(), clRed);
    }

    // A frame draws with the look too.
    LabelOnForm f(false, 120, 60);
    // Standing text is centred at whatever step, so the frame shows it without a pass being run.
    f.label->SetDirection(rdStatic);
    f.label->SetLabelStyle(rlLowered);
    f.label->RFont()->SetHeight(-40);
    f.label->SetRText("H");
    TBitmap frame;
    PaintControl(f.label, frame);
    EXPECT_FALSE(PureOf(frame, clBtnShadow).Empty());
    EXPECT_FALSE(PureOf(frame, clBtnHighlight).Empty());
}

TEST(RunLabelBadInput, FramesOfOddTextsAndFontsNeverFail)
{
    std::string mixed;
    while (mixed.size() < 10000)
        mixed += "Abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xF0\x9F\x98\x80\t\x01";
    // The letters flag marks the texts that must leave visible ink; the empty text must merely not
    // fail.
    struct Text { const char* what; std::string text; bool letters; };
    const Text texts[] = {
        {"empty", "", false},
        {"255 characters", std::string(255, 'W'), true},
        {"10000 characters", mixed, true},
        {"tabs", "a\tb\t\tc", true},
        {"control characters", std::string("\x01\x02\x1b\x7f\r\n", 6) + std::string(1, '\0') + "x", true},
        {"right to left", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 abc", true},
        {"emoji", "\xF0\x9F\x98\x80\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ok", true},
        {"broken UTF-8", "\xff\xfe\xc3 ok \xe2\x82", true},
    };
    struct Font { const char* what; std::string name; int size; };
    const Font fonts[] = {{"missing face", "No Such Face 123", 10}, {"size 0", "System", 0},
                          {"size 2000", "Arial", 2000}, {"negative size", "System", -8}};
    for (const Font& font : fonts) {
        LabelOnForm f(true, 632, 49);
        f.label->SetColor(clNavy);
        f.label->RFont()->SetColor(clYellow);
        f.label->RFont()->SetName(font.name);
        f.label->RFont()->SetSize(font.size);
        for (const Text& t : texts) {
            const std::string what = std::string(t.what) + " in " + font.what;
            f.label->SetRText(t.text);
            EXPECT_LE(Characters(f.label->RText()), 255u) << what;
            f.label->SetDirection(rdStatic);
            TBitmap frame;
            EXPECT_NO_THROW(PaintControl(f.label, frame)) << what;
            // At size 2000 the glyphs are far larger than the label, so what falls within it need
            // not contain any ink.
            if (t.letters && font.size != 2000) {
                EXPECT_FALSE(InkOf(frame, clNavy).Empty()) << what;
            }
            f.label->SetDirection(rdRightToLeft);
            f.label->SetSteps(4);
            // Works for each text in turn because the pass before has ended, leaving the timer off
            // and the step at 0.
            f.label->StartAt(0);
            int ticks = 0;
            // A limit of 10 is enough for 4 steps and turns a pass that does not end into -1
            // instead of a hang.
            EXPECT_NO_THROW(ticks = RunPass(f.label, 10)) << what;
            EXPECT_EQ(ticks, 4) << what;
        }
        EXPECT_GT(f.label->paints, 0);
        EXPECT_TRUE(ShownErrors().empty()) << font.what;
    }
}

// A step repaints only the text's old and new places; what the screen shows
// must still be the whole frame, through direction, text and colour changes,
// and with glyphs that reach out of the text's block.
TEST(RunLabelScreen, PartialStepsShowTheWholeFrame)
{
    LabelOnForm on(true, 320, 40);
    ShownLabel* label = on.label;
    label->SetColor(clNavy);
    label->RFont()->SetColor(clYellow);
    label->RFont()->SetHeight(-20);
    label->SetRText("Partial frames");
    label->StartAt(0);
    Pump(30);
    const TRDirection directions[] = {rdRightToLeft, rdLeftToRight, rdTopToBottom, rdBottomToTop, rdStatic};
    int checked = 0;
    for (int i = 0; i < 140; ++i) {
        // Fires at 29, 59, 89 and 119. The first writes the direction the label already has, and
        // the last one falls into the second pass, which starts at 110.
        if (i % 30 == 29)
            label->SetDirection(directions[(i / 30) % 5]);
        if (i == 70)
            label->SetRText("Another, longer text");
        if (i == 100)
            label->SetColor(clMaroon);
        // Italic j and f reach out of the text's block, the ring above it;
        // the first pass has ended by now.
        if (i == 110) {
            label->SetDirection(rdRightToLeft);
            label->RFont()->SetStyle(fsItalic);
            label->SetRText("jiff \xC3\x85 jiff");
            label->StartAt(0);
        }
        TickNow(label->Timer());
        // Lets pending painting reach the screen before it is compared.
        Pump(1);
        const std::string wrong = ShownDiffersFromComposed(label);
        EXPECT_EQ(wrong, "") << "step " << i;
        checked += wrong.empty();
    }
    // Holds only if the loop compared all 140 rounds and each one matched.
    EXPECT_EQ(checked, 140);
}

namespace {
// The frame of Step as drawn afresh: the label's colour, then the text with
// its look at the place its direction gives it.
void FreshFrame(TRunLabel* L, int Step, TBitmap& Frame)
{
    // Takes the step as an argument but everything else from the label as it is now, so it must be
    // called again after any change. It goes through DrawStyledText and not through the label's
    // painting, which is what makes it a reference.
    Frame.SetSize(L->Width(), L->Height());
    TCanvas* c = Frame.Canvas();
    c->Brush()->SetColor(L->Color());
    c->FillRect(c->ClipRect());
    const TPoint at = RunTextOrigin(L->Direction(), Step, L->Steps(), L->Width(), L->Height(), L->TextBlockWidth(),
                                    L->TextBlockHeight(), L->CenterX(), L->CenterY());
    L->DrawStyledText(c, at.x, at.y, L->RText());
}

// Empty when every channel of every pixel of A is within Tolerance of B's.
std::string PixelsApart(const TBitmap& A, const TBitmap& B, int Tolerance)
{
    if (Tolerance == 0)
        return PixelsDiffer(A, B);
    int count = 0;
    std::string first;
    // Walks over A's size and reads B at the same places, so both bitmaps must have the same size.
    for (int y = 0; y < A.Height(); ++y)
        for (int x = 0; x < A.Width(); ++x) {
            const TColor a = A.Pixel(x, y), b = B.Pixel(x, y);
            // The largest difference of the three channels decides: with a tolerance of 8,
            // channels of 200 and 208 agree, while 200 and 209 count as apart.
            const int d = std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                                    std::abs(GetBValue(a) - GetBValue(b))});
            // The counter rises only for pixels beyond the tolerance, and its old value of 0 picks
            // out the first of them for the message.
            if (d > Tolerance && count++ == 0)
                first = " first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    return count == 0 ? std::string() : std::to_string(count) + " pixels apart," + first;
}

std::string Words(std::size_t Length)
{
    std::string s;
    while (s.size() < Length)
        s += "Fjord jiffy, quick brown fox. ";
    // The sentence is plain ASCII, so the cut gives exactly Length characters and cannot split
    // one.
    return s.substr(0, Length);
}
}  // namespace

// Every step copies the text from a picture the label keeps; each frame must
// be the one drawn afresh, also after whatever changes how the text looks or
// where it can show, and the picture holds no more than the label can show.
TEST(RunLabelTextPicture, FramesFromTheKeptPictureAreThoseDrawnAfresh)
{
    using Change = std::function<void(TRunLabel*)>;
    struct Case {
        const char* what;
        int W, H;
        TRDirection dir;
        TRLabelStyle style;
        // Negative heights give the size of the characters without the extra leading. At 96 dots
        // per inch 2000 points are 2000 * 96 / 72, or about 2667 pixels.
        int height;   // of the font, in pixels
        TFontStyles font;
        std::string text;
        int steps;
        Change change;   // made half way through the pass
    };
    // The rows cover text that fits in the label and text much wider or taller than it, each with
    // a change that could make a kept picture stale. A null change runs the pass undisturbed.
    const Case cases[] = {
        {"short text, font colour", 300, 60, rdRightToLeft, rlNormal, -20, 0, "Hi there", 16,
         [](TRunLabel* l) { l->RFont()->SetColor(clRed); }},
        {"short text raised, label colour", 300, 60, rdLeftToRight, rlRaised, -20, 0, "Hi there", 16,
         [](TRunLabel* l) { l->SetColor(clMaroon); }},
        // Italic j and f reach out of the block on both sides, accents above it.
        {"italic lowered, font size", 300, 60, rdRightToLeft, rlLowered, -24, fsBold | fsItalic, "jig of \xC3\x85land jiff", 16,
         [](TRunLabel* l) { l->RFont()->SetSize(20); }},
        {"italic, font face and style", 300, 60, rdLeftToRight, rlNormal, -24, fsItalic, "jiff", 16,
         [](TRunLabel* l) {
             l->RFont()->SetName("Courier New");
             l->RFont()->SetStyle(fsBold);
         }},
        {"long text in small steps, text", 200, 40, rdRightToLeft, rlRaised, -20, 0, Words(120), 66,
         [](TRunLabel* l) { l->SetRText(Words(90) + "!"); }},
        {"long text in steps wider than the picture, look", 200, 40, rdRightToLeft, rlNormal, -20, 0, Words(200), 5,
         [](TRunLabel* l) { l->SetLabelStyle(rlLowered); }},
        {"long text, direction", 200, 40, rdLeftToRight, rlNormal, -20, 0, Words(150), 40,
         [](TRunLabel* l) { l->SetDirection(rdRightToLeft); }},
        {"long text, size of the label", 200, 40, rdRightToLeft, rlNormal, -20, fsItalic, Words(150), 40,
         [](TRunLabel* l) { l->SetBounds(l->Left(), l->Top(), 260, 30); }},
        {"tall text rising, its colour", 160, 30, rdTopToBottom, rlRaised, -90, 0, "Tall", 20,
         [](TRunLabel* l) { l->RFont()->SetColor(clBlue); }},
        {"tall text falling, no change", 160, 30, rdBottomToTop, rlNormal, -90, fsItalic, "\xC3\x85 jiff", 20, nullptr},
        {"accents rising", 160, 30, rdTopToBottom, rlNormal, -24, 0, "\xC3\x81\xC3\x85 \xC3\x87", 20, nullptr},
        {"wide and tall text standing, text", 120, 30, rdStatic, rlLowered, -70, 0, Words(40), 6,
         [](TRunLabel* l) { l->SetRText(Words(41)); }},
        {"255 characters at 2000 points", 632, 49, rdRightToLeft, rlRaised, -2667, 0, Words(255), 8,
         [](TRunLabel* l) { l->RFont()->SetColor(clLime); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The form is not shown, so the frames compared come from PaintControl and not from the
        // ticks.
        LabelOnForm f(false, c.W, c.H);
        TRunLabel* label = f.label;
        label->SetColor(clNavy);
        label->SetDirection(c.dir);
        label->SetLabelStyle(c.style);
        label->RFont()->SetName("Arial");
        label->RFont()->SetColor(clYellow);
        label->RFont()->SetHeight(c.height);
        label->RFont()->SetStyle(c.font);
        label->SetRText(c.text);
        label->SetSteps(c.steps);
        // Glyphs of 64 pixels and more are filled as outlines, and the same
        // outline filled at another place can differ by a few levels at a few
        // edge pixels: such frames are near the fresh one, the others equal.
        const auto check = [&](const std::string& when) {
            // Read at each check and not taken from the case, because the change half way may have
            // resized the font.
            const int tolerance = std::abs(label->RFont()->Height()) >= 64 ? 8 : 0;
            TBitmap kept, fresh;
            PaintControl(label, kept);
            FreshFrame(label, label->CurrentStep(), fresh);
            EXPECT_EQ(PixelsApart(kept, fresh, tolerance), "") << when;
            // The label may hold no picture at this moment, and then there is no size to check.
            // Otherwise the bound keeps memory small however long the text is: a label 200 pixels
            // wide keeps at most 400, even for text many times wider.
            if (const TBitmap* picture = TTestAccess<TRunString>::TextPicture(label)) {
                EXPECT_LE(picture->Width(), 2 * label->Width()) << when;
                EXPECT_LE(picture->Height(), 2 * label->Height()) << when;
            }
        };
        bool kept = false;
        label->OnStep = [&](TObject*) {
            const int step = label->CurrentStep();
            check("step " + std::to_string(step));
            // Remembers whether a picture existed at any step. Without one, the frames would match
            // without the copying having been tested at all.
            kept = kept || TTestAccess<TRunString>::TextPicture(label);
            if (step == c.steps / 2 && c.change) {
                c.change(label);
                // Checked again at the same step, so a picture left over from before the change
                // shows at once, before another step could renew it.
                check("after the change at step " + std::to_string(step));
            }
        };
        label->StartAt(0);
        // The change half way must not lengthen or shorten the pass.
        EXPECT_EQ(RunPass(label), c.steps);
        EXPECT_TRUE(kept);
        EXPECT_TRUE(ShownErrors().empty());
    }
}
