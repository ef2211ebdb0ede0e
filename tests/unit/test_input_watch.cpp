// The input watch of the saver screen and the message hook it rides on.

#include <gtest/gtest.h>

#include <memory>

#include "Application.h"
#include "Cfg.h"
#include "ConfigDir.h"
#include "Forms.h"
#include "ProgramAccess.h"
#include "Scrn.h"
#include "TestInput.h"
#include "TestSupport.h"
#include "WinApi.h"

namespace {

// A saver screen of its own, shown as in a test run from the dialog: its
// close hides it instead of ending the program.
class InputWatch : public ConfigDirTest {
protected:
    // The dialog is built first and CfgFrm points to it before the screen exists, so the screen is
    // constructed and shown with the global already set. The two assertions at the end check what
    // each test starts from: a visible screen and an installed hook. If either fails, gtest skips
    // the test body but still runs TearDown.
    void SetUp() override
    {
        ConfigDirTest::SetUp();
        dialog.reset(new TCfgFrm(nullptr));
        CfgFrm = static_cast<TCfgFrm*>(dialog.get());
        dialog->AfterConstruction();
        dialog->Hide();
        screen.reset(new TScrnFrm(nullptr));
        screen->AfterConstruction();
        screen->Show();
        ASSERT_TRUE(screen->Visible());
        ASSERT_TRUE(static_cast<bool>(Application->OnMessage));
    }

    // The screen goes before the dialog, the reverse of SetUp. Clearing OnMessage matters because
    // some tests put their own lambda there, which would otherwise outlive the test and be met by
    // the next one.
    void TearDown() override
    {
        screen.reset();
        dialog.reset();
        CfgFrm = nullptr;
        Application->OnMessage = nullptr;
        ConfigDirTest::TearDown();
    }

    // Calls AppMessage directly instead of going through Application->OnMessage, so it needs no
    // installed hook. lParam matters for moves, where it carries the position.
    void Deliver(std::uint16_t message, std::int32_t lParam = 0)
    {
        TMsg msg;
        msg.message = message;
        msg.lParam = lParam;
        bool handled = false;
        screen->AppMessage(msg, handled);
        EXPECT_FALSE(handled) << "the watch never marks a message handled";
    }

    FormPtr<TForm> dialog;
    FormPtr<TScrnFrm> screen;
};

struct MessageCase {
    std::uint16_t message;
    // Whether a single delivery of the message must leave the screen hidden.
    bool ends;
};

// The old desktop's numbers of other messages, which the hook never makes
// but a handler must let pass.
constexpr std::uint16_t WM_NULL = 0x0000, WM_PAINT = 0x000F, WM_CHAR = 0x0102, WM_SYSCHAR = 0x0106,
                        WM_TIMER = 0x0113, WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203,
                        WM_RBUTTONUP = 0x0205, WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONUP = 0x0208,
                        WM_MBUTTONDBLCLK = 0x0209;

// Presses end the screen, while releases and double clicks do not. WM_MOUSEMOVE is left out
// because its result depends on the distance from the start point. The last two rows are the
// lowest and highest 16-bit numbers.
const MessageCase messageCases[] = {
    {WM_KEYDOWN, true},        {WM_KEYUP, true},          {WM_SYSKEYDOWN, true},    {WM_SYSKEYUP, true},
    {WM_ACTIVATE, true},       {WM_NCACTIVATE, true},     {WM_ACTIVATEAPP, true},   {WM_LBUTTONDOWN, true},
    {WM_RBUTTONDOWN, true},    {WM_MBUTTONDOWN, true},    {WM_LBUTTONUP, false},    {WM_RBUTTONUP, false},
    {WM_MBUTTONUP, false},     {WM_LBUTTONDBLCLK, false}, {WM_RBUTTONDBLCLK, false}, {WM_MBUTTONDBLCLK, false},
    {WM_CHAR, false},          {WM_SYSCHAR, false},       {WM_TIMER, false},        {WM_PAINT, false},
    {WM_NULL, false},          {0xFFFF, false},
};

}  // namespace

TEST_F(InputWatch, EndsOnTheListedMessagesOnly)
{
    for (const MessageCase& c : messageCases) {
        // The case before may have hidden the screen, so each one starts by showing it again.
        screen->Show();
        TTestAccess<TScrnFrm>::SetStartPoint(screen.get(), TPoint{0, 0});
        Deliver(c.message);
        EXPECT_EQ(!screen->Visible(), c.ends) << "message 0x" << std::hex << c.message;
    }
}

TEST_F(InputWatch, MovesEndAtSixteenPixelsAlongEitherAxis)
{
    struct Move {
        int x, y;
        bool ends;
    };
    // With the start at (100, 200), x = 115 is 15 away and stays, while 116 is 16 away and ends.
    // At (115, 215) both axes are 15 off, about 21 pixels diagonally, and the screen still stays:
    // each axis is judged by itself.
    const Move moves[] = {
        {115, 200, false}, {116, 200, true}, {85, 200, false},  {84, 200, true},
        {100, 215, false}, {100, 216, true}, {100, 185, false}, {100, 184, true},
        {115, 215, false}, {85, 185, false}, {116, 216, true},  {100, 200, false},
    };
    for (const Move& m : moves) {
        screen->Show();
        TTestAccess<TScrnFrm>::SetStartPoint(screen.get(), TPoint{100, 200});
        Deliver(WM_MOUSEMOVE, MakeLParam(m.x, m.y));
        EXPECT_EQ(!screen->Visible(), m.ends) << m.x << "," << m.y;
    }
}

TEST_F(InputWatch, AnUnknownStartPointIsTheFirstMovesPosition)
{
    // Where the window system could not tell the pointer's place at showing,
    // the first move is where it stood, however far from anything earlier.
    TTestAccess<TScrnFrm>::SetStartPoint(screen.get(), std::nullopt);
    Deliver(WM_MOUSEMOVE, MakeLParam(700, 20));
    ASSERT_TRUE(screen->Visible());
    EXPECT_EQ(TTestAccess<TScrnFrm>::StartPoint(screen.get()), (TPoint{700, 20}));
    // These two moves lie 15 pixels either side of (700, 20) on both axes, thus 30 apart. Both
    // pass only if the start point stays at the first move instead of following the pointer.
    Deliver(WM_MOUSEMOVE, MakeLParam(715, 35));
    Deliver(WM_MOUSEMOVE, MakeLParam(685, 5));
    EXPECT_TRUE(screen->Visible());
    Deliver(WM_MOUSEMOVE, MakeLParam(716, 20));
    EXPECT_FALSE(screen->Visible());
}

TEST_F(InputWatch, WanderingInsideTheSquareNeverEnds)
{
    TTestAccess<TScrnFrm>::SetStartPoint(screen.get(), TPoint{300, 300});
    // Each offset runs from -15 to 15, and 31 steps visit every value on both axes. Single steps
    // can exceed the limit, as from x = 313 at i = 4 to 289 at i = 5, so only the distance from
    // the start may count.
    for (int i = 0; i < 500; ++i)
        Deliver(WM_MOUSEMOVE, MakeLParam(300 + (i * 7) % 31 - 15, 300 + (i * 13) % 31 - 15));
    EXPECT_TRUE(screen->Visible());
}

TEST_F(InputWatch, CoordinatesAreReadAsUnsigned16Bit)
{
    // x = 0xFFFF is 65535, not -1: far from a start point at 10.
    TTestAccess<TScrnFrm>::SetStartPoint(screen.get(), TPoint{10, 10});
    Deliver(WM_MOUSEMOVE, MakeLParam(0xFFFF, 10));
    EXPECT_FALSE(screen->Visible());

    // A start point left of the screen is sign-extended; the same spot read
    // back from the message is unsigned, so it counts as far away.
    screen->Show();
    // In 16 bits -3 is 0xFFFD, read back as 65533, which is 65536 away along x. The y values
    // agree, so x alone ends the screen.
    TTestAccess<TScrnFrm>::SetStartPoint(screen.get(), TPoint{-3, 5});
    Deliver(WM_MOUSEMOVE, MakeLParam(-3, 5));
    EXPECT_FALSE(screen->Visible());
}

TEST_F(InputWatch, WindowSystemInputPassesTheHookOnceAndSyntheticNever)
{
    int keyDowns = 0, moves = 0;
    // Keeps the screen's own handler so that the counting wrapper can pass every message on to it;
    // without that the key press below would not hide the screen.
    auto watch = Application->OnMessage;
    Application->OnMessage = [&](TMsg& Msg, bool& Handled) {
        keyDowns += Msg.message == WM_KEYDOWN;
        moves += Msg.message == WM_MOUSEMOVE;
        watch(Msg, Handled);
    };
    TTestAccess<TScrnFrm>::SetStartPoint(screen.get(), TPoint{50, 50});
    // Only 5 and 2 pixels from the start point, so the move is counted but does not end the
    // screen.
    MouseMove(screen.get(), 55, 52);
    EXPECT_EQ(moves, 1);
    EXPECT_TRUE(screen->Visible());

    PostSyntheticKey(screen.get(), 'A');
    EXPECT_EQ(keyDowns, 0);
    EXPECT_TRUE(screen->Visible());

    KeyPress(screen.get(), 'A');
    EXPECT_EQ(keyDowns, 1);
    EXPECT_FALSE(screen->Visible());
    EXPECT_FALSE(static_cast<bool>(Application->OnMessage)) << "hiding removes the hook";
}

TEST_F(InputWatch, ButtonPressEndsButReleaseAloneDoesNot)
{
    TTestAccess<TScrnFrm>::SetStartPoint(screen.get(), TPoint{40, 40});
    // Both button events happen exactly at the start point, so distance cannot be what ends the
    // screen.
    MouseRelease(screen.get(), 40, 40, mbLeft);
    EXPECT_TRUE(screen->Visible());
    MousePress(screen.get(), 40, 40, mbRight);
    EXPECT_FALSE(screen->Visible());
}

TEST_F(InputWatch, HandledStopsTheDispatch)
{
    TGraphicControl target(nullptr);
    target.SetParent(screen.get());
    target.SetBounds(0, 0, 100, 100);
    int presses = 0;
    target.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++presses; };

    // Replaces the watch, so the presses here cannot hide the screen. Only the press is marked
    // handled, and the target's OnMouseDown must then not run.
    Application->OnMessage = [](TMsg& Msg, bool& Handled) { Handled = Msg.message == WM_LBUTTONDOWN; };
    MousePress(screen.get(), 10, 10, mbLeft);
    MouseRelease(screen.get(), 10, 10, mbLeft);
    EXPECT_EQ(presses, 0);

    Application->OnMessage = [](TMsg&, bool&) {};
    MousePress(screen.get(), 10, 10, mbLeft);
    MouseRelease(screen.get(), 10, 10, mbLeft);
    EXPECT_EQ(presses, 1);
    // The target is a local, destroyed before TearDown frees the screen, so it is taken off its
    // parent first.
    target.SetParent(nullptr);
}

TEST_F(InputWatch, PointerCountStaysBalancedOverManyShowings)
{
    // Reads the display count without changing it: ShowCursor(true) returns the count after adding
    // one, so one is subtracted, and the second call takes the addition back. From 0 the call
    // returns 1, c is 0 and the count ends at 0.
    auto count = [] {
        const int c = ShowCursor(true) - 1;
        ShowCursor(false);
        return c;
    };
    // Taken while the screen is visible, so hiding must give one more than this. A count that
    // slipped by one per showing would fail within the first rounds.
    const int shown = count();
    for (int i = 0; i < 50; ++i) {
        screen->Hide();
        EXPECT_EQ(count(), shown + 1);
        screen->Show();
        EXPECT_EQ(count(), shown);
    }
    screen->Hide();
    EXPECT_EQ(count(), shown + 1);
}
