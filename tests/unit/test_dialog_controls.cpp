// The controls that dialogs are made of, driven by real input on the
// offscreen platform.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Buttons.h"
#include "Dialogs.h"
#include "Forms.h"
#include "Panels.h"
#include "Spin.h"
#include "StdCtrls.h"
#include "TestInput.h"
#include "TestSupport.h"

namespace {

// A dialog-style form with controls placed on it, shown and active.
class DialogForm {
public:
    // The form gets no owner, so the unique_ptr alone frees it. It is not shown yet; tests place
    // their controls first and then call Show.
    DialogForm() : form(std::make_unique<TForm>(nullptr))
    {
        form->SetBorderStyle(bsDialog);
        form->SetBounds(0, 0, 353, 324);
        form->SetColor(clSilver);
    }
    // Makes a control with the form as its owner and returns a plain pointer that the caller must
    // not delete. The parent is set before the bounds, so l and t are read inside that parent.
    // Without a parent argument the control sits on the form itself.
    template <class T>
    T* Add(int l, int t, int w, int h, TWinControl* parent = nullptr)
    {
        auto* c = new T(form.get());
        c->SetParent(parent ? parent : form.get());
        c->SetBounds(l, t, w, h);
        return c;
    }
    // The form is made directly in C++, so AfterConstruction has to be called by hand before it is
    // shown. Tests check the result, because key input only means something once the form is
    // active.
    bool Show()
    {
        form->AfterConstruction();
        return ShowActive(form.get());
    }
    TForm* operator->() const { return form.get(); }
    TForm* get() const { return form.get(); }

private:
    std::unique_ptr<TForm> form;
};

// The banner speed field of the settings dialog, with an OK button that
// records what the field held when it was pressed.
struct SpinFixture {
    // The raw pointers below point at controls made for this form, so they are good only as long
    // as f lives.
    DialogForm f;
    TSpinEdit* spin = nullptr;
    TEdit* other = nullptr;
    TBitBtn* ok = nullptr;
    int okClicks = 0;
    // Lies outside the range 1 to 100 and matches no number that is typed, so a click that did not
    // happen cannot pass for a value that was read.
    std::int32_t valueAtOk = -999;
    bool spinFocusedAtOk = false;

    // The range is set before the value, since writing a value clamps it to the range in force.
    // The tab orders 0, 1 and 2 make Tab go from the spin edit to the plain edit, which the tests
    // on leaving the field rely on.
    SpinFixture()
    {
        spin = f.Add<TSpinEdit>(248, 64, 89, 31);
        spin->SetMinValue(1);
        spin->SetMaxValue(100);
        spin->SetIncrement(5);
        spin->SetValue(1);
        spin->SetTabOrder(0);
        other = f.Add<TEdit>(16, 120, 321, 57);
        other->SetTabOrder(1);
        ok = f.Add<TBitBtn>(272, 283, 73, 33);
        ok->SetKind(bkOK);
        ok->SetTabOrder(2);
        // Reads the field and the focus during the click itself, so a test can tell whether the
        // field was left, and its number clamped, before the handler ran. The lambda holds this,
        // so the fixture must stay where it was built.
        ok->OnClick = [this](TObject*) {
            ++okClicks;
            valueAtOk = spin->Value();
            spinFocusedAtOk = HasFocus(spin);
        };
    }
    // Focus is given after the form is shown, and the answer says whether it really arrived. A
    // test that went on after false would send its keys to some other control.
    bool Start()
    {
        if (!f.Show())
            return false;
        spin->SetFocus();
        return HasFocus(spin);
    }
    // Empties the field by select-all and Delete, as a user would, instead of by SetText. The keys
    // go to the form and reach whatever has the focus, so the spin edit must be focused first.
    void Clear()
    {
        KeyClick(f.get(), 'A', ssCtrl);
        KeyClick(f.get(), VK_DELETE);
    }
    // Replaces the old text instead of adding to it, which lets a loop of cases use one fixture
    // without one case leaking into the next.
    void Type(const std::string& text)
    {
        Clear();
        TypeText(f.get(), text);
    }
};

}  // namespace

// ---------------------------------------------------------------- spin edit

TEST(SpinEdit, TypingKeepsOnlyWhatCanBelongToANumber)
{
    SpinFixture s;
    ASSERT_TRUE(s.Start());
    struct Case {
        const char* typed;
        const char* shown;
    };
    // Characters are dropped one at a time: "a1b2" loses its letters and leaves "12". A sign is
    // taken only at the front, so "5-" stays "5" and the second minus of "--5" is lost. 500 is
    // above the maximum of 100 and still stands, because typing does not clamp.
    const Case cases[] = {
        {"500", "500"},  {"a1b2", "12"},   {"-5", "-5"},         {"5-", "5"},
        {"--5", "-5"},   {"+7", "+7"},     {"1 2.5", "125"},     {"x", ""},
        // Digits past what 32 bits hold are kept as typed.
        {"99999999999", "99999999999"},    {"4294967296", "4294967296"}, {"1234567890123", "1234567890123"},
        {"-2147483649", "-2147483649"},
    };
    for (const Case& c : cases) {
        s.Type(c.typed);
        EXPECT_EQ(s.spin->Text(), c.shown) << "typed: " << c.typed;
    }
}

// Pasting differs from typing: typed key by key, "12ab" would leave "12", but as a paste it leaves
// nothing. The second paste shows that the field still takes a proper number afterwards.
TEST(SpinEdit, PastingANonNumberIsRefusedWhole)
{
    SpinFixture s;
    ASSERT_TRUE(s.Start());
    s.Clear();
    PasteText(s.f.get(), "12ab");
    EXPECT_EQ(s.spin->Text(), "");
    PasteText(s.f.get(), "42");
    EXPECT_EQ(s.spin->Text(), "42");
}

TEST(SpinEdit, ValueReadsTheTextOrMinValue)
{
    // No form and no window are needed here; text and value work on a bare control.
    TSpinEdit spin(nullptr);
    spin.SetMinValue(1);
    spin.SetMaxValue(100);
    struct Case {
        const char* text;
        std::int32_t value;
    };
    // Reading does not clamp: "500" reads 500 and "-3" reads -3 although the range is 1 to 100.
    // Text that is no number reads as the MinValue of 1, including a lone "-" and an empty field.
    const Case cases[] = {
        {"42", 42}, {"500", 500}, {"+7", 7}, {"-3", -3}, {"", 1}, {"-", 1}, {"abc", 1},
        // 32 bits hold the first two; the others are no number.
        {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}, {"2147483648", 1}, {"-2147483649", 1},
        {"99999999999", 1}, {"4294967296", 1}, {"1234567890123", 1},
    };
    for (const Case& c : cases) {
        spin.SetText(c.text);
        EXPECT_EQ(spin.Value(), c.value) << "text: \"" << c.text << "\"";
    }
}

TEST(SpinEdit, WritingValueClampsOnlyWhenTheRangeIsSet)
{
    TSpinEdit spin(nullptr);
    spin.SetValue(-7);
    EXPECT_EQ(spin.Text(), "-7");   // MinValue = MaxValue: no range
    spin.SetMinValue(1);
    spin.SetMaxValue(100);
    // A value outside the range goes to the nearer end: 500 becomes 100, while -3 and INT32_MIN
    // become 1.
    const std::pair<std::int32_t, const char*> cases[] = {{500, "100"}, {-3, "1"}, {50, "50"}, {INT32_MIN, "1"}};
    for (const auto& [value, shown] : cases) {
        spin.SetValue(value);
        EXPECT_EQ(spin.Text(), shown) << value;
    }
    spin.SetText("abc");
    spin.SetValue(1);   // Value already reads 1, but the text must become the number
    EXPECT_EQ(spin.Text(), "1");
}

TEST(SpinEdit, LeavingTheFieldClampsANumberAndLeavesOtherText)
{
    SpinFixture s;
    ASSERT_TRUE(s.Start());
    struct Case {
        const char* typed;
        const char* after;
    };
    // Leaving clamps what reads as a number: 500 becomes 100, and 0 becomes 1. A lone sign, an
    // empty field and 99999999999, which does not fit in 32 bits, are no numbers and stay as
    // typed.
    const Case cases[] = {{"500", "100"}, {"-5", "1"}, {"0", "1"}, {"42", "42"}, {"-", "-"}, {"", ""}, {"99999999999", "99999999999"}};
    for (const Case& c : cases) {
        // The Tab of the pass before moved the focus to the other edit, so it has to be brought
        // back before typing.
        s.spin->SetFocus();
        s.Type(c.typed);
        KeyClick(s.f.get(), VK_TAB);
        // The focus moves on in each case, so text that is no number does not hold the user in the
        // field.
        EXPECT_TRUE(HasFocus(s.other));
        EXPECT_EQ(s.spin->Text(), c.after) << "typed: " << c.typed;
    }
}

TEST(SpinEdit, AnotherWindowComingToTheFrontIsNoLeaving)
{
    SpinFixture s;
    ASSERT_TRUE(s.Start());
    // Counts OnExit across the whole test. Losing and regaining the front must add nothing, so the
    // one exit at the end comes from the Tab key.
    int exits = 0;
    s.spin->OnExit = [&](TObject*) { ++exits; };
    s.Type("500");
    DialogForm other;
    ASSERT_TRUE(other.Show());   // as the saver screen or a dialog would
    EXPECT_EQ(s.spin->Text(), "500");
    // Coming back to the front restores the focus to the spin edit, with 500 still unclamped. The
    // Tab that follows is the first real leaving and makes it 100.
    ASSERT_TRUE(ShowActive(s.f.get()));
    EXPECT_TRUE(HasFocus(s.spin));
    KeyClick(s.f.get(), VK_TAB);
    EXPECT_EQ(s.spin->Text(), "100");
    EXPECT_EQ(exits, 1);
}

TEST(SpinEdit, EnterInTheFieldPressesTheDefaultButtonWithTheTypedNumber)
{
    SpinFixture s;
    ASSERT_TRUE(s.Start());
    s.Type("500");
    // Enter presses OK without moving the focus, so the clamping done on leaving does not run. The
    // click handler therefore sees 500 although the maximum is 100, and the text still says 500
    // afterwards.
    KeyClick(s.f.get(), VK_RETURN);
    EXPECT_EQ(s.okClicks, 1);
    EXPECT_EQ(s.valueAtOk, 500);
    EXPECT_TRUE(s.spinFocusedAtOk);
    EXPECT_EQ(s.spin->Text(), "500");

    s.Clear();
    KeyClick(s.f.get(), VK_RETURN);
    EXPECT_EQ(s.okClicks, 2);
    EXPECT_EQ(s.valueAtOk, 1);   // an emptied field reads its minimum
}

TEST(SpinEdit, UpAndDownKeysStepWithinTheRange)
{
    SpinFixture s;
    ASSERT_TRUE(s.Start());
    struct Case {
        std::int32_t from;
        std::uint16_t key;
        const char* to;
    };
    // With a step of 5, 96 up would be 101 and stops at 100, and 3 down would be -2 and stops at
    // 1. At either end a further step changes nothing.
    const Case cases[] = {
        {100, VK_UP, "100"}, {1, VK_DOWN, "1"}, {96, VK_UP, "100"}, {50, VK_UP, "55"}, {50, VK_DOWN, "45"}, {3, VK_DOWN, "1"},
    };
    for (const Case& c : cases) {
        s.spin->SetValue(c.from);
        KeyClick(s.f.get(), c.key);
        EXPECT_EQ(s.spin->Text(), c.to) << c.from << (c.key == VK_UP ? " up" : " down");
    }
    // The lone minus reads as 1, and one step of 5 makes it 6.
    s.spin->SetText("-");   // no number: steps start from MinValue
    KeyClick(s.f.get(), VK_UP);
    EXPECT_EQ(s.spin->Text(), "6");
}

TEST(SpinEdit, ArrowButtonsStep)
{
    SpinFixture s;
    ASSERT_TRUE(s.Start());
    s.spin->SetValue(50);
    // Taken from the control and not from the bounds asked for, so the clicks land on the arrows
    // even if the control settles on another size.
    const int w = s.spin->Width(), h = s.spin->Height();
    // The arrows sit at the right edge, one above the other: a quarter of the way down hits the
    // upper one, three quarters the lower one. One click up makes 55, and two down make 45.
    MouseClick(s.spin, w - 6, h / 4);
    EXPECT_EQ(s.spin->Value(), 55);
    MouseClick(s.spin, w - 6, h - h / 4);
    MouseClick(s.spin, w - 6, h - h / 4);
    EXPECT_EQ(s.spin->Value(), 45);
}

// ---------------------------------------------------------------- edit box and combo box

TEST(Edit, PastedLineBreaksKeepItOneLine)
{
    DialogForm f;
    auto* edit = f.Add<TEdit>(16, 120, 321, 57);
    ASSERT_TRUE(f.Show());
    edit->SetFocus();
    // The text holds all three kinds of line break. Each becomes one space, and the pair \r\n
    // counts as one break, so "second" and "third" are not two spaces apart. Text set by code gets
    // the same treatment.
    PasteText(f.get(), "first\nsecond\r\nthird\rfourth");
    EXPECT_EQ(edit->Text(), "first second third fourth");
    edit->SetText("set\r\nby code");
    EXPECT_EQ(edit->Text(), "set by code");
}

TEST(Edit, HoldsLongTextsWholeAndReportsChanges)
{
    DialogForm f;
    auto* edit = f.Add<TEdit>(16, 120, 321, 57);
    int changes = 0;
    edit->OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, edit);
        ++changes;
    };
    ASSERT_TRUE(f.Show());
    edit->SetFocus();
    PasteText(f.get(), std::string(10000, 'x'));
    EXPECT_EQ(edit->Text().size(), 10000u);   // cutting is the reader's business
    TypeText(f.get(), "ab");
    EXPECT_EQ(edit->Text().size(), 10002u);
    // The paste counts as one change however long it is, and the two typed letters as one each.
    EXPECT_EQ(changes, 3);
}

TEST(Edit, DrawsItsTextInItsFont)
{
    DialogForm f;
    auto* edit = f.Add<TEdit>(16, 120, 321, 57);
    // With automatic sizing the 40-pixel font could change the height of the box, which is checked
    // to stay 57 below.
    edit->SetAutoSize(false);
    edit->Font()->SetName("System");
    edit->Font()->SetHeight(-40);
    edit->Font()->SetStyle(fsBold);
    edit->Font()->SetColor(clRed);
    edit->SetText("WWW");
    ASSERT_TRUE(f.Show());
    EXPECT_EQ(edit->Height(), 57);
    TBitmap shot;
    PaintControl(edit, shot);
    // The limits start inverted, so if no red pixel is found the height worked out below is
    // negative and the check fails.
    int red = 0, top = shot.Height(), bottom = -1;
    for (int y = 0; y < shot.Height(); ++y)
        for (int x = 0; x < shot.Width(); ++x)
            if (shot.Pixel(x, y) == clRed) {
                ++red;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GT(red, 200);
    EXPECT_GE(bottom - top + 1, 25);   // letters of a 40-pixel font, not of the form's 13
}

TEST(ComboBox, KeepsItsTextWhenItemsComeAndTakesTypedText)
{
    DialogForm f;
    auto* clock = f.Add<TComboBox>(21, 232, 125, 24);
    clock->SetItemHeight(16);
    clock->SetText("clock");
    // Filling the list must not pick an item; the text set before it stays.
    clock->Items()->Add("Show Clock");
    clock->Items()->Add("Hide Clock");
    EXPECT_EQ(clock->Text(), "clock");
    int changes = 0;
    clock->OnChange = [&](TObject*) { ++changes; };
    ASSERT_TRUE(f.Show());
    clock->SetFocus();
    // Marks the old text, so the typing replaces "clock" instead of adding to it.
    KeyClick(f.get(), 'A', ssCtrl);
    // Differs from the second item in its capitals alone, so the checks would notice if the box
    // swapped the typed text for the matching item.
    TypeText(f.get(), "hide clock");
    EXPECT_EQ(clock->Text(), "hide clock");
    EXPECT_GT(changes, 0);
    KeyClick(f.get(), VK_RETURN);   // a typed text is a value, not a new item
    EXPECT_EQ(clock->Text(), "hide clock");
    EXPECT_EQ(clock->Items()->Count(), 2);
    // The caret stands at the end, so the paste is added there, and each line break becomes a
    // space, as in the edit box.
    PasteText(f.get(), "\nx\ny");
    EXPECT_EQ(clock->Text(), "hide clock x y");
}

TEST(ComboBox, ArrowKeysPickTheItems)
{
    DialogForm f;
    auto* clock = f.Add<TComboBox>(21, 232, 125, 24);
    clock->Items()->Add("Show Clock");
    clock->Items()->Add("Hide Clock");
    ASSERT_TRUE(f.Show());
    clock->SetFocus();
    // Nothing is picked at first, so the first Down takes the first item, not the second.
    KeyClick(f.get(), VK_DOWN);
    EXPECT_EQ(clock->Text(), "Show Clock");
    KeyClick(f.get(), VK_DOWN);
    EXPECT_EQ(clock->Text(), "Hide Clock");
}

// ---------------------------------------------------------------- default and cancel buttons

namespace {
struct ButtonsFixture {
    DialogForm f;
    TEdit* edit;
    TComboBox* combo;
    TSpinEdit* spin;
    TBitBtn *test, *cancel, *ok;
    // Captions of the pressed buttons in order, which lets a test compare a whole run of keys at
    // once.
    std::vector<std::string> clicks;

    ButtonsFixture()
    {
        edit = f.Add<TEdit>(16, 120, 321, 57);
        combo = f.Add<TComboBox>(21, 232, 125, 24);
        combo->Items()->Add("Show Clock");
        spin = f.Add<TSpinEdit>(208, 230, 125, 31);
        // This button gets a caption but no kind, so it is neither the default nor the cancel
        // button and is pressed only when it has the focus.
        test = f.Add<TBitBtn>(192, 283, 73, 33);
        test->SetCaption("Test");
        cancel = f.Add<TBitBtn>(8, 283, 73, 33);
        cancel->SetKind(bkCancel);
        ok = f.Add<TBitBtn>(272, 283, 73, 33);
        ok->SetKind(bkOK);
        // Each handler holds its own copy of the button pointer, because the loop variable
        // changes, and also checks that the sender is that same button. The caption is read at the
        // click.
        for (TBitBtn* b : {test, cancel, ok})
            b->OnClick = [this, b](TObject* sender) {
                EXPECT_EQ(sender, b);
                clicks.push_back(b->Caption());
            };
    }
};
}  // namespace

TEST(DialogButtons, EnterAndEscPressTheDefaultAndCancelButtons)
{
    ButtonsFixture b;
    ASSERT_TRUE(b.f.Show());
    // All three kinds of field are tried, since an edit, a combo box and a spin edit each handle
    // keys in their own way and must still let Enter and Esc through to the buttons.
    for (TWinControl* field : std::vector<TWinControl*>{b.edit, b.combo, b.spin}) {
        b.clicks.clear();
        field->SetFocus();
        KeyClick(b.f.get(), VK_RETURN);
        KeyClick(b.f.get(), VK_ESCAPE);
        EXPECT_EQ(b.clicks, (std::vector<std::string>{"OK", "Cancel"})) << field->ClassName();
        // The buttons are pressed from the field, without taking the focus away from it.
        EXPECT_TRUE(HasFocus(field)) << field->ClassName();
    }
}

TEST(DialogButtons, AFocusedButtonTakesEnterItself)
{
    ButtonsFixture b;
    ASSERT_TRUE(b.f.Show());
    b.test->SetFocus();
    KeyClick(b.f.get(), VK_RETURN);
    b.cancel->SetFocus();
    KeyClick(b.f.get(), VK_RETURN);
    KeyClick(b.f.get(), VK_ESCAPE);   // Esc is the cancel button's wherever the focus is
    b.test->SetFocus();
    KeyClick(b.f.get(), VK_SPACE);
    // "OK" is missing from the list: Enter on a focused button presses that button in place of the
    // default one.
    EXPECT_EQ(b.clicks, (std::vector<std::string>{"Test", "Cancel", "Cancel", "Test"}));
}

TEST(DialogButtons, DisabledOrHiddenButtonsAreNotPressed)
{
    ButtonsFixture b;
    ASSERT_TRUE(b.f.Show());
    b.edit->SetFocus();
    // One button is disabled and the other hidden, so both ways of being out of use are covered,
    // one for each key.
    b.ok->SetEnabled(false);
    b.cancel->SetVisible(false);
    KeyClick(b.f.get(), VK_RETURN);
    KeyClick(b.f.get(), VK_ESCAPE);
    EXPECT_TRUE(b.clicks.empty());
}

TEST(DialogButtons, KindsGiveCaptionsAndRolesButKeepACaptionOfTheirOwn)
{
    struct Case {
        TBitBtnKind kind;
        const char* caption;
        bool isDefault, isCancel;
    };
    const Case cases[] = {{bkOK, "OK", true, false}, {bkCancel, "Cancel", false, true}, {bkHelp, "&Help", false, false}};
    for (const Case& c : cases) {
        TBitBtn b(nullptr);
        b.SetKind(c.kind);
        EXPECT_EQ(b.Caption(), c.caption);
        EXPECT_EQ(b.Default(), c.isDefault);
        EXPECT_EQ(b.Cancel(), c.isCancel);
    }
    // A caption set before the kind is the button's own, so bkHelp must not replace it with
    // "&Help".
    TBitBtn about(nullptr);
    about.SetCaption("About");
    about.SetKind(bkHelp);
    EXPECT_EQ(about.Caption(), "About");
    // Here the caption "OK" came from the kind, so changing the kind replaces it. The default role
    // goes with the old kind too; otherwise the button would answer both Enter and Esc.
    TBitBtn changed(nullptr);
    changed.SetKind(bkOK);
    changed.SetKind(bkCancel);   // the old kind's caption follows the kind
    EXPECT_EQ(changed.Caption(), "Cancel");
    EXPECT_FALSE(changed.Default());
}

// ---------------------------------------------------------------- glyph button

namespace {
// Two 16 x 16 images side by side on a fuchsia ground (the bottom-left
// pixel): a red square for the normal look, a blue one for the disabled.
void MakeGlyphStrip(TBitmap& strip, int images)
{
    strip.SetSize(16 * images, 16);
    TCanvas* c = strip.Canvas();
    c->Brush()->SetColor(clFuchsia);
    c->FillRect(Rect(0, 0, 16 * images, 16));
    c->Brush()->SetColor(clRed);
    // Right and bottom edges are not filled, so the square covers 4 to 11 both ways, 8 x 8 = 64
    // pixels, the count the test expects. The second square starts at 20, which is 4 pixels into
    // the second image.
    c->FillRect(Rect(4, 4, 12, 12));
    if (images > 1) {
        c->Brush()->SetColor(clBlue);
        c->FillRect(Rect(20, 4, 28, 12));
    }
}

// Counts exact matches only, so pixels blended with a neighbouring colour are left out.
int CountColor(const TBitmap& b, TColor color)
{
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            n += b.Pixel(x, y) == color;
    return n;
}
}  // namespace

TEST(GlyphButton, DrawsTheGlyphWithoutItsTransparentColourAndTheDisabledImage)
{
    DialogForm f;
    auto* test = f.Add<TBitBtn>(192, 283, 73, 33);
    test->SetCaption("Test");
    TBitmap strip;
    MakeGlyphStrip(strip, 2);
    test->SetGlyph(&strip);
    test->SetNumGlyphs(2);
    ASSERT_TRUE(f.Show());
    TBitmap shot;
    PaintControl(test, shot);
    // The full 64 red pixels mean the image is drawn at its own size. No blue means that the
    // second image does not show, and no fuchsia that the ground was left out.
    EXPECT_EQ(CountColor(shot, clRed), 64);
    EXPECT_EQ(CountColor(shot, clBlue), 0);
    EXPECT_EQ(CountColor(shot, clFuchsia), 0);
    test->SetEnabled(false);
    PaintControl(test, shot);
    EXPECT_EQ(CountColor(shot, clRed), 0);
    EXPECT_EQ(CountColor(shot, clBlue), 64);
    EXPECT_EQ(CountColor(shot, clFuchsia), 0);

    // One image only: the disabled look is made from it, never in its colours.
    MakeGlyphStrip(strip, 1);
    // The button is still disabled from the step before, so this paint needs a disabled look
    // although the strip no longer holds one.
    test->SetGlyph(&strip);
    test->SetNumGlyphs(1);
    PaintControl(test, shot);
    EXPECT_EQ(CountColor(shot, clRed), 0);
    EXPECT_EQ(CountColor(shot, clFuchsia), 0);
}

// ---------------------------------------------------------------- speed button

namespace {
// Records the corner colour of every paint.
class RecordingSpeedButton : public TWin95SpeedButton {
public:
    using TWin95SpeedButton::TWin95SpeedButton;
    // One entry for each paint, the latest last. It is empty until the first paint, so the button
    // must have been shown and painted before back() is called.
    std::vector<TColor> painted;

protected:
    // Notes the colour just before the inherited painting uses it, so the last entry is the colour
    // of the latest paint.
    void Paint() override
    {
        painted.push_back(DogEarColor());
        TWin95SpeedButton::Paint();
    }
};

// Reads one pixel of the folded flap. For a button 117 wide with an ear of 7 that is x = 111, y =
// 5, just below the diagonal of the fold.
TColor EarColour(TControl* button, int ear)
{
    TBitmap shot;
    PaintControl(button, shot);
    return shot.Pixel(button->Width() - ear + 1, ear - 2);
}
}  // namespace

TEST(SpeedButton, FoldedCornerTurnsRedWhilePressedAndYellowBeforeTheClick)
{
    DialogForm f;
    auto* button = f.Add<RecordingSpeedButton>(18, 64, 117, 27);
    button->SetCaption("Banner Font");
    button->SetDogEar(true);
    button->SetDogEarColor(clYellow);
    button->SetDogEarSize(7);
    std::vector<std::string> events;
    // Black is neither of the ear's colours, so the checks at the end fail if the click handler
    // does not run.
    TColor shownAtClick = clBlack, paintedAtClick = clBlack;
    button->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
        events.push_back("down");
        button->SetDogEarColor(clRed);
    };
    button->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) {
        events.push_back("up");
        button->SetDogEarColor(clYellow);
    };
    button->OnClick = [&](TObject*) {
        events.push_back("click");
        // Read before EarColour paints the button into a bitmap, as that painting could add a
        // yellow entry of its own and hide that the screen was still red.
        paintedAtClick = button->painted.back();
        shownAtClick = EarColour(button, 7);
    };
    ASSERT_TRUE(f.Show());
    Pump(20);
    EXPECT_EQ(EarColour(button, 7), clYellow);

    MousePress(button, 40, 13);
    // Lets the paint asked for by the new colour happen before the recorded colours are looked at.
    Pump(20);
    EXPECT_EQ(button->painted.back(), clRed);
    EXPECT_EQ(EarColour(button, 7), clRed);
    MouseRelease(button, 40, 13);
    // The up handler runs before the click, which is why the corner can be yellow again by the
    // time the click handler starts.
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up", "click"}));
    // Painted yellow on the screen before the click ran, not only afterwards.
    EXPECT_EQ(paintedAtClick, clYellow);
    EXPECT_EQ(shownAtClick, clYellow);
}

TEST(SpeedButton, ReleasedOutsideRaisesUpButNoClickAndRightButtonNoClick)
{
    DialogForm f;
    auto* button = f.Add<TWin95SpeedButton>(18, 64, 117, 27);
    std::vector<std::string> events;
    button->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, int, int) { events.push_back(b == mbRight ? "rdown" : "down"); };
    button->OnMouseUp = [&](TObject*, TMouseButton b, TShiftState, int, int) { events.push_back(b == mbRight ? "rup" : "up"); };
    button->OnClick = [&](TObject*) { events.push_back("click"); };
    ASSERT_TRUE(f.Show());
    MousePress(button, 10, 10);
    // The button is 117 wide, so x = 200 lies outside it. It still hears of the release, but that
    // does not count as a click.
    MouseRelease(button, 200, 10);
    MouseClick(button, 10, 10, mbRight);
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up", "rdown", "rup"}));
}

TEST(SpeedButton, CornerIsCutAwayAboveTheFold)
{
    DialogForm f;
    auto* button = f.Add<TWin95SpeedButton>(18, 64, 117, 27);
    button->SetDogEar(true);
    button->SetDogEarColor(clLime);
    button->SetDogEarSize(7);
    ASSERT_TRUE(f.Show());
    TBitmap shot;
    PaintControl(button, shot);
    const int w = button->Width();
    EXPECT_EQ(shot.Pixel(w - 6, 5), clLime);            // the flap, below the fold
    EXPECT_NE(shot.Pixel(w - 2, 1), clLime);            // the cut corner shows what lies beneath
    // The cut corner must show neither the flap nor the button's face, so both colours are ruled
    // out.
    EXPECT_NE(shot.Pixel(w - 2, 1), ColorToRGB(clBtnFace));
    EXPECT_EQ(shot.Pixel(w - 20, 13), ColorToRGB(clBtnFace));
    button->SetDogEar(false);
    PaintControl(button, shot);
    EXPECT_NE(shot.Pixel(w - 6, 5), clLime);
}

// ---------------------------------------------------------------- font dialog

namespace {
void SetDesignedFont(TFontDialog& d)
{
    d.Font()->SetName("System");
    d.Font()->SetHeight(-13);
    d.Font()->SetStyle(0);
    d.Font()->SetColor(clWindowText);
}
}  // namespace

TEST(FontDialog, ConfirmedChoiceBecomesItsFontAndOpensNextTime)
{
    TFontDialog dialog(nullptr);
    SetDesignedFont(dialog);
    FontDialogSeen first;
    // The answer has to be set up before Execute, which returns only when the dialog is closed.
    // What the dialog showed on opening is put into first.
    AnswerNextFontDialog({.Face = "DejaVu Serif", .Size = "14", .Italic = true, .Underline = true, .StrikeOut = true, .Color = "Blue"},
                         &first);
    ASSERT_TRUE(dialog.Execute());
    EXPECT_TRUE(first.Opened);
    EXPECT_EQ(first.Face, "System");
    // A height of -13 at 96 pixels to the inch is 13 * 72 / 96 = 9.75 points, shown as 10.
    EXPECT_EQ(first.Size, "10");
    EXPECT_FALSE(first.Bold || first.Italic || first.Underline || first.StrikeOut);
    const TFont* f = dialog.Font();
    EXPECT_EQ(f->Name(), "DejaVu Serif");
    EXPECT_EQ(f->Size(), 14);
    EXPECT_EQ(f->Style(), fsItalic | fsUnderline | fsStrikeOut);
    EXPECT_EQ(f->Color(), clBlue);

    FontDialogSeen second;
    // Asks for another face and bold but does not confirm. The dialog must open with the choice
    // confirmed before, and Execute must return false.
    AnswerNextFontDialog({.Face = "DejaVu Sans", .Bold = true, .Confirm = false}, &second);
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(second.Face, "DejaVu Serif");
    EXPECT_EQ(second.Size, "14");
    EXPECT_TRUE(second.Italic && second.Underline && second.StrikeOut && !second.Bold);
    EXPECT_EQ(second.Color, "Blue");
    EXPECT_EQ(f->Name(), "DejaVu Serif");   // cancelled: nothing changes
    EXPECT_EQ(f->Style(), fsItalic | fsUnderline | fsStrikeOut);
}

TEST(FontDialog, ConfirmingUntouchedKeepsTheFontExactly)
{
    // Heights are compared exactly, because going through a point size would lose the difference:
    // a font set by its size gets a negative height, so the 20 could not come back.
    for (int height : {-40, 20}) {   // a character height, and a cell height
        TFontDialog dialog(nullptr);
        SetDesignedFont(dialog);
        dialog.Font()->SetHeight(height);
        dialog.Font()->SetPitch(fpVariable);
        dialog.Font()->SetStyle(fsBold);
        AnswerNextFontDialog({});
        ASSERT_TRUE(dialog.Execute());
        EXPECT_EQ(dialog.Font()->Name(), "System");
        EXPECT_EQ(dialog.Font()->Height(), height);
        EXPECT_EQ(dialog.Font()->Pitch(), fpVariable);
        EXPECT_EQ(dialog.Font()->Style(), fsBold);
        // The system colour must stay clWindowText itself and not turn into the plain colour it
        // stands for at the moment.
        EXPECT_EQ(dialog.Font()->Color(), clWindowText);
    }
}

TEST(FontDialog, UnusableAnswersStillGiveAUsableFont)
{
    struct Case {
        const char* face;
        const char* size;
        int maxSize;
        int wantSize;
    };
    // A size of "0" or an empty one falls back to the 10 points of the designed font. With a
    // maximum of 0 there is no limit, so 999 passes; with a maximum of 12, 20 is cut to 12.
    const Case cases[] = {
        {"NoSuchFace123", "0", 0, 10}, {"", "", 0, 10}, {"   ", "999", 0, 999}, {"DejaVu Sans", "20", 12, 12},
    };
    for (const Case& c : cases) {
        TFontDialog dialog(nullptr);
        SetDesignedFont(dialog);
        dialog.SetMaxFontSize(c.maxSize);
        AnswerNextFontDialog({.Face = c.face, .Size = c.size});
        ASSERT_TRUE(dialog.Execute()) << c.face;
        const TFont* f = dialog.Font();
        // Which face takes the place of an unusable one is left open; it must have a name, and not
        // that of the missing font.
        EXPECT_FALSE(f->Name().empty()) << c.face;
        EXPECT_NE(f->Name(), "NoSuchFace123");
        EXPECT_EQ(f->Size(), c.wantSize) << c.face << " / " << c.size;
    }
}

// ---------------------------------------------------------------- panel, bevel, picture holder

TEST(Panels, BevelsAreLitFromTheTopLeft)
{
    DialogForm f;
    auto* panel = f.Add<TPanel>(8, 32, 337, 153);
    // Lowered means dark at the top and left and light at the bottom and right. At a width of 2
    // the frame takes columns 0 and 1, so the silver starts at column 2.
    panel->SetBevelOuter(bvLowered);
    panel->SetBevelWidth(2);
    panel->SetColor(clSilver);
    auto* box = f.Add<TPanel>(8, 8, 281, 161);
    box->SetBevelOuter(bvLowered);
    box->SetBevelInner(bvRaised);
    box->SetColor(clSilver);
    auto* bevel = f.Add<TBevel>(194, 200, 151, 65);
    ASSERT_TRUE(f.Show());
    // Pixels hold plain colours, so the system colours are turned into those before comparing.
    const TColor shadow = ColorToRGB(clBtnShadow), light = ColorToRGB(clBtnHighlight);
    TBitmap shot;
    PaintControl(panel, shot);
    const int w = panel->Width(), h = panel->Height();
    EXPECT_EQ(shot.Pixel(0, 0), shadow);
    EXPECT_EQ(shot.Pixel(1, 40), shadow);
    EXPECT_EQ(shot.Pixel(w - 2, h - 2), light);
    EXPECT_EQ(shot.Pixel(40, h - 1), light);
    EXPECT_EQ(shot.Pixel(2, 40), clSilver);
    PaintControl(box, shot);
    EXPECT_EQ(shot.Pixel(0, 20), shadow);   // outer ring sunken,
    EXPECT_EQ(shot.Pixel(1, 20), light);    // inner ring raised
    // The second column from the right belongs to the raised inner ring, which is dark on that
    // side, the reverse of its left edge.
    EXPECT_EQ(shot.Pixel(box->Width() - 2, 20), shadow);
    EXPECT_EQ(shot.Pixel(2, 20), clSilver);
    PaintControl(bevel, shot);   // sunken frame by default
    EXPECT_EQ(shot.Pixel(0, 30), shadow);
    EXPECT_EQ(shot.Pixel(bevel->Width() - 1, 30), light);
    EXPECT_EQ(shot.Pixel(70, bevel->Height() - 1), light);
}

TEST(Panels, PictureHolderPlacesItsPicture)
{
    TPicture pic;
    pic.Bitmap()->SetSize(10, 6);
    pic.Bitmap()->Canvas()->Brush()->SetColor(clRed);
    pic.Bitmap()->Canvas()->FillRect(Rect(0, 0, 10, 6));
    struct Case {
        bool center, stretch;
        TPoint red, notRed;
    };
    // The picture is 10 x 6 in a 40 x 30 holder. Centred, it starts at (15, 12) and covers (20,
    // 15) but not (0, 0); placed plainly it is the other way round. Stretched, it reaches the last
    // pixel (39, 29), and -1 says there is no spot left to check for another colour.
    const Case cases[] = {
        {false, false, {0, 0}, {20, 15}},
        {true, false, {20, 15}, {0, 0}},
        {false, true, {39, 29}, {-1, -1}},
    };
    DialogForm f;
    auto* image = f.Add<TImage>(8, 8, 40, 30);
    image->Picture()->Assign(&pic);
    ASSERT_TRUE(f.Show());
    for (const Case& c : cases) {
        image->SetCenter(c.center);
        image->SetStretch(c.stretch);
        TBitmap shot;
        PaintControl(image, shot);
        EXPECT_EQ(shot.Pixel(c.red.x, c.red.y), clRed) << c.center << c.stretch;
        if (c.notRed.x >= 0) {
            EXPECT_NE(shot.Pixel(c.notRed.x, c.notRed.y), clRed) << c.center << c.stretch;
        }
    }
    // Turning automatic sizing on takes effect at once, shrinking the holder from 40 x 30 to the
    // picture's 10 x 6.
    image->SetAutoSize(true);
    EXPECT_EQ(image->Width(), 10);
    EXPECT_EQ(image->Height(), 6);
    pic.Bitmap()->SetSize(100, 38);
    image->Picture()->Assign(&pic);   // the holder keeps its own copy, sized to it
    EXPECT_EQ(image->Width(), 100);
    // Changes the source after it was assigned; the holder's picture must still be 100 wide.
    pic.Bitmap()->SetSize(1, 1);
    EXPECT_EQ(image->Picture()->Width(), 100);
}
