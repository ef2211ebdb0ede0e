// The configuration dialog as the user meets it: its designed data, the
// settings it loads and saves, and its buttons, driven by real input.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "About.h"
#include "Application.h"
#include "Cfg.h"
#include "ConfigDir.h"
#include "IniFiles.h"
#include "Scrn.h"
#include "Settings.h"
#include "TestInput.h"
#include "TestSupport.h"
#include "TextUtil.h"

namespace fs = std::filesystem;

namespace {


// A private settings directory and the dialog created as the program creates
// it: reference set first, then the creation handler loads the settings and
// the designed visibility shows it.
class ConfigDialog : public ConfigDirTest {
protected:
    // ShownErrors outlives a single test, so it is emptied here; otherwise a message from an
    // earlier test would fail the checks for an empty or exact list.
    void SetUp() override
    {
        ConfigDirTest::SetUp();
        ShownErrors().clear();
    }

    // The dialog goes before the base class takes down the settings directory, and the global is
    // cleared because it would point at the destroyed form.
    void TearDown() override
    {
        dialog.reset();
        CfgFrm = nullptr;
        ConfigDirTest::TearDown();
    }

    // Each call builds a new form, which reads the settings file as it stands at that moment, so a
    // test writes the file first. The old form, if still held, is destroyed only after the new one
    // is constructed; tests that reopen therefore call dialog.reset() beforehand. The checks are
    // EXPECT and not ASSERT because ASSERT cannot be used in a function that returns a value.
    TCfgFrm* Open()
    {
        dialog.reset(new TCfgFrm(nullptr));
        CfgFrm = dialog.get();
        dialog->AfterConstruction();
        EXPECT_TRUE(dialog->Visible());
        EXPECT_TRUE(ShowActive(dialog.get()));
        return dialog.get();
    }

    // The key is addressed to the dialog, not to a control, so the focus decides which field or
    // button gets it. Set the focus first.
    void Key(std::uint16_t key, TShiftState shift = 0) { KeyClick(dialog.get(), key, shift); }
    // Replaces the text of the focused field by typing.
    void TypeOver(TWinControl* field, const std::string& text)
    {
        // Ctrl+A selects the old text and Delete removes it before any typing, so an empty text
        // leaves the field empty. The spin edit cases rely on that.
        field->SetFocus();
        Key('A', ssCtrl);
        Key(VK_DELETE);
        TypeText(dialog.get(), text);
    }
    void PasteOver(TWinControl* field, const std::string& text)
    {
        // The paste itself replaces the selection, so no Delete is needed. Unlike typing, this
        // brings in the whole text at once, line breaks included.
        field->SetFocus();
        Key('A', ssCtrl);
        PasteText(dialog.get(), text);
    }

    static std::string Stored(const char* key)
    {
        return ReadString(TIniFile(SettingsFileName), SettingsSection, key, "<none>");
    }
    // The keys of the file, in the order they stand.
    std::vector<std::string> StoredKeys() const
    {
        // Takes what stands before the first '=' of a line, so "Edit1=a=b" yields just "Edit1";
        // lines without '=', such as a section header, are skipped. Sections are not told apart: a
        // key that slipped into another section would be listed too.
        std::vector<std::string> keys;
        std::istringstream in(ReadIni());
        for (std::string line; std::getline(in, line);)
            if (const auto eq = line.find('='); eq != std::string::npos)
                keys.push_back(line.substr(0, eq));
        return keys;
    }

    // Owns the form. The plain pointer that Open returns is good only until the next reset or
    // Open.
    FormPtr<TCfgFrm> dialog;
};

// The order in which OK writes a new file. Tests compare the whole list, so a missing, extra or
// moved key fails them.
const std::vector<std::string> EightKeys = {"Edit1", "Banner", "Bounce", "Clock", "Copyright", "FCol", "FSize", "FName"};

}  // namespace

// ---------------------------------------------------------------- designed data

TEST_F(ConfigDialog, ControlsStandWhereDesignedInZOrder)
{
    TCfgFrm* f = Open();
    EXPECT_EQ(f->Caption(), "Velmora Screensaver - Configuration");
    EXPECT_EQ(f->BorderStyle(), bsDialog);
    EXPECT_EQ(f->BorderIcons(), TBorderIcons(biSystemMenu));
    EXPECT_EQ(f->Position(), poScreenCenter);
    EXPECT_EQ(f->Color(), clSilver);
    EXPECT_EQ(f->ClientWidth(), 353);
    EXPECT_EQ(f->ClientHeight(), 324);

    // The position is relative to the parent: Label2 at 195, 36 is measured from the corner of
    // Panel3, not from the form.
    struct Case {
        TControl* control;
        const char* name;
        const char* kind;
        TWinControl* parent;
        int left, top, width, height;
        const char* caption;
    };
    // The order of the rows is itself tested: within each parent it must be the z-order, lowest
    // first. A new control needs its row at the right place, not just anywhere in the table.
    const Case cases[] = {
        {f->DRLabel1, "DRLabel1", "TDRLabel", f, 24, 0, 305, 25, "Velmora Screensaver"},
        {f->Bevel1, "Bevel1", "TBevel", f, 194, 200, 151, 65, ""},
        {f->Label3, "Label3", "TLabel", f, 207, 210, 126, 31, "Bounce Speed"},
        {f->Bevel2, "Bevel2", "TBevel", f, 8, 200, 151, 65, ""},
        {f->Label5, "Label5", "TLabel", f, 21, 210, 126, 31, "Enable Clock"},
        {f->Panel3, "Panel3", "TPanel", f, 8, 32, 337, 153, ""},
        {f->BitBtn1, "BitBtn1", "TBitBtn", f, 192, 283, 73, 33, "Test"},
        {f->BitBtn2, "BitBtn2", "TBitBtn", f, 8, 283, 73, 33, "Cancel"},
        {f->btnOK, "btnOK", "TBitBtn", f, 272, 283, 73, 33, "OK"},
        {f->spnBanner, "spnBanner", "TSpinEdit", f, 248, 64, 89, 31, ""},
        {f->Edit1, "Edit1", "TEdit", f, 16, 120, 321, 57, ""},
        {f->clock, "clock", "TComboBox", f, 21, 232, 125, 24, ""},
        {f->FontBtn, "FontBtn", "TWin95SpeedButton", f, 18, 64, 117, 27, "Banner Font"},
        {f->BitBtn3, "BitBtn3", "TBitBtn", f, 87, 283, 73, 33, "About"},
        {f->BounceEdit1, "BounceEdit1", "TSpinEdit", f, 208, 230, 125, 31, ""},
        // Inside the panel, placed relative to it.
        {f->Label2, "Label2", "TLabel", f->Panel3, 195, 36, 102, 25, "Speed"},
        {f->Label1, "Label1", "TLabel", f->Panel3, 8, 4, 321, 17, "Scrolling Banner Controls"},
        {f->Label4, "Label4", "TLabel", f->Panel3, 8, 64, 321, 33, "Enter Here Your Scrolling Message:"},
    };
    // The rows are split by parent, because each parent numbers its own children from 0.
    std::vector<TControl*> onForm, onPanel;
    for (const Case& c : cases) {
        // Stops the test here, since the checks below go through the pointer.
        ASSERT_NE(c.control, nullptr) << c.name;
        (c.parent == f ? onForm : onPanel).push_back(c.control);
        EXPECT_EQ(c.control->Name(), c.name);
        EXPECT_EQ(c.control->ClassName(), c.kind) << c.name;
        EXPECT_EQ(c.control->Parent(), c.parent) << c.name;
        EXPECT_EQ(c.control->BoundsRect(), Bounds(c.left, c.top, c.width, c.height)) << c.name;
        EXPECT_EQ(c.control->Caption(), c.caption) << c.name;
        EXPECT_TRUE(c.control->Visible() && c.control->Enabled()) << c.name;
    }
    // The counts must agree before the loop starts: an undeclared extra control is caught here,
    // and the index cannot run past the end of the expected list.
    ASSERT_EQ(f->ControlCount(), int(onForm.size()));
    for (int i = 0; i < f->ControlCount(); ++i)
        EXPECT_EQ(f->Controls(i), onForm[size_t(i)]) << "z-order place " << i;
    ASSERT_EQ(f->Panel3->ControlCount(), int(onPanel.size()));
    for (int i = 0; i < f->Panel3->ControlCount(); ++i)
        EXPECT_EQ(f->Panel3->Controls(i), onPanel[size_t(i)]) << "panel z-order place " << i;
}

TEST_F(ConfigDialog, LabelsKeepTheirDesignedLook)
{
    TCfgFrm* f = Open();
    struct Case {
        TLabel* label;
        TAlignment alignment;
        TColor color;
        const char* face;
        int height;
        TFontStyles style;
        TColor fontColor;
    };
    // Colours are written blue, green, red from the high byte down: 0x008080FF has red 255, green
    // 128 and blue 128, a light red, and 0x00FFFF80 is a light cyan. A negative height is the
    // character height in pixels without the leading, and a style of 0 is the empty set.
    const Case cases[] = {
        {f->DRLabel1, taCenter, clSilver, "Arial", -19, fsBold, clWindowText},
        {f->Label3, taCenter, clGray, "MS Sans Serif", -12, fsBold, 0x008080FF},
        {f->Label5, taCenter, clGray, "MS Sans Serif", -12, fsBold, 0x00FFFF80},
        {f->Label2, taLeftJustify, clSilver, "System", -13, fsBold, clWhite},
        {f->Label1, taCenter, clGray, "System", -13, fsBold, clYellow},
        {f->Label4, taCenter, clGray, "System", -13, 0, 0x0080FF80},
    };
    for (const Case& c : cases) {
        const std::string name = c.label->Name();
        // With AutoSize on, a label would fit itself to its caption and lose its designed
        // rectangle.
        EXPECT_FALSE(c.label->AutoSize()) << name;
        EXPECT_EQ(c.label->Alignment(), c.alignment) << name;
        EXPECT_EQ(c.label->Color(), c.color) << name;
        EXPECT_EQ(c.label->Font()->Name(), c.face) << name;
        EXPECT_EQ(c.label->Font()->Height(), c.height) << name;
        EXPECT_EQ(c.label->Font()->Style(), c.style) << name;
        EXPECT_EQ(c.label->Font()->Color(), c.fontColor) << name;
    }
    // The title label has properties the plain labels lack, so they are read through its own type
    // and not through the table.
    const TDRLabel* title = f->DRLabel1;
    EXPECT_EQ(title->HiColor(), clBlue);
    EXPECT_EQ(title->LoColor(), clNavy);
    EXPECT_EQ(title->Border(), boNone);
    EXPECT_TRUE(title->Ctl3D());
    EXPECT_EQ(title->BlinkInterval(), 1000);
    EXPECT_EQ(title->Blink(), blNone);
    EXPECT_EQ(title->Deep(), 1);
    EXPECT_EQ(title->ShadowColor(), clBtnHighlight);
}

TEST_F(ConfigDialog, FieldsAndButtonsCarryTheirSettings)
{
    TCfgFrm* f = Open();
    struct Spin {
        TSpinEdit* spin;
        int min, max, increment;
    };
    // These limits and steps are what the loading, key and wheel tests count with; a change here
    // changes their expected numbers too.
    for (const Spin& s : {Spin{f->spnBanner, 1, 100, 5}, Spin{f->BounceEdit1, 1, 30, 1}}) {
        EXPECT_EQ(s.spin->MinValue(), s.min) << s.spin->Name();
        EXPECT_EQ(s.spin->MaxValue(), s.max) << s.spin->Name();
        EXPECT_EQ(s.spin->Increment(), s.increment) << s.spin->Name();
    }
    // An edit that sizes itself takes its height from its font. With AutoSize off, the 57 pixels
    // hold even after loading has set the message font.
    EXPECT_FALSE(f->Edit1->AutoSize());
    EXPECT_EQ(f->Edit1->Height(), 57);
    EXPECT_EQ(f->Edit1->Font()->Style(), fsBold);
    EXPECT_EQ(f->Edit1->Font()->Pitch(), fpVariable);
    // The count is settled first, because the next lines index the items.
    ASSERT_EQ(f->clock->Items()->Count(), 2);
    EXPECT_EQ(f->clock->Items()->Strings(0), "Show Clock");
    EXPECT_EQ(f->clock->Items()->Strings(1), "Hide Clock");
    EXPECT_EQ(f->clock->ItemHeight(), 16);
    EXPECT_TRUE(f->FontBtn->DogEar());
    EXPECT_EQ(f->FontBtn->DogEarColor(), clYellow);
    EXPECT_EQ(f->FontBtn->DogEarSize(), 7);
    EXPECT_EQ(f->FontDialog1->Font()->Name(), "System");
    EXPECT_EQ(f->FontDialog1->Font()->Height(), -13);
    EXPECT_EQ(f->FontDialog1->MinFontSize(), 0);
    EXPECT_EQ(f->FontDialog1->MaxFontSize(), 0);

    struct Button {
        TBitBtn* button;
        TBitBtnKind kind;
        bool isDefault, isCancel;
    };
    // Just one button is the default and one the cancel button. The tests that press Enter in a
    // field or Esc reach OK and Cancel through these two flags.
    const Button buttons[] = {
        {f->BitBtn1, bkCustom, false, false}, {f->BitBtn2, bkCancel, false, true},
        {f->btnOK, bkOK, true, false},        {f->BitBtn3, bkHelp, false, false},
    };
    for (const Button& b : buttons) {
        EXPECT_EQ(b.button->Kind(), b.kind) << b.button->Name();
        EXPECT_EQ(b.button->Default(), b.isDefault) << b.button->Name();
        EXPECT_EQ(b.button->Cancel(), b.isCancel) << b.button->Name();
        // A 16 x 16 picture with its disabled image beside it.
        EXPECT_EQ(b.button->Glyph()->Width(), 32) << b.button->Name();
        EXPECT_EQ(b.button->Glyph()->Height(), 16) << b.button->Name();
        EXPECT_EQ(b.button->NumGlyphs(), 2) << b.button->Name();
    }
}

TEST_F(ConfigDialog, TabWalksTheDesignedOrder)
{
    TCfgFrm* f = Open();
    // The first button stands again at the end, so the walk also proves that Tab wraps around. The
    // font button is not in the list: Tab has to pass over it.
    const std::vector<TWinControl*> order = {f->BitBtn1, f->BitBtn2, f->btnOK,   f->spnBanner,   f->Edit1,
                                             f->clock,   f->BitBtn3, f->BounceEdit1, f->BitBtn1};
    EXPECT_TRUE(HasFocus(f->BitBtn1)) << "the first in tab order has the focus when the dialog opens";
    // Gives the walk a fixed start even if the check above has failed.
    f->BitBtn1->SetFocus();
    for (size_t i = 1; i < order.size(); ++i) {
        Key(VK_TAB);
        EXPECT_TRUE(HasFocus(order[i])) << "after " << order[i - 1]->Name() << " comes " << order[i]->Name();
    }
}

// ---------------------------------------------------------------- loading

TEST_F(ConfigDialog, NoFileShowsTheDefaults)
{
    TCfgFrm* f = Open();
    // The two leading blanks belong to the default message and must survive the way into the
    // field.
    EXPECT_EQ(f->Edit1->Text(), "  Coming soon... We are on a mission from God");
    EXPECT_EQ(f->spnBanner->Text(), "100");
    EXPECT_EQ(f->BounceEdit1->Text(), "8");
    EXPECT_EQ(f->clock->Text(), "Show Clock");
    EXPECT_EQ(f->Edit1->Font()->Color(), clWhite);
    EXPECT_EQ(f->Edit1->Font()->Size(), 10);
    // Lower case, unlike the "System" designed into the font dialog. The comparison minds the
    // case, and the save test expects the same spelling in the file.
    EXPECT_EQ(f->Edit1->Font()->Name(), "system");
    EXPECT_EQ(f->Edit1->Font()->Style(), fsBold);
    EXPECT_FALSE(fs::exists(IniPath())) << "loading writes nothing";
}

TEST_F(ConfigDialog, StoredValuesReachTheControlsWithinTheirRanges)
{
    // Banner 500 comes down to its maximum 100 and Bounce 0 goes up to its minimum 1. $FF0000 is
    // hexadecimal with blue in the high byte, hence clBlue. FSize 65546 is 65536 + 10 and has to
    // show as 10. The clock text keeps the case it has in the file.
    WriteIni("[Config]\nEdit1=Hello\nBanner=500\nBounce=0\nClock=hide clock\nFCol=$FF0000\nFSize=65546\n"
             "FName=Arial\n");
    TCfgFrm* f = Open();
    EXPECT_EQ(f->Edit1->Text(), "Hello");
    EXPECT_EQ(f->spnBanner->Text(), "100");
    EXPECT_EQ(f->BounceEdit1->Text(), "1");
    EXPECT_EQ(f->clock->Text(), "hide clock");
    EXPECT_EQ(f->Edit1->Font()->Color(), clBlue);
    EXPECT_EQ(f->Edit1->Font()->Size(), 10);
    EXPECT_EQ(f->Edit1->Font()->Name(), "Arial");
    EXPECT_EQ(f->Edit1->Font()->Style(), fsBold);

    // The second file tries the opposite ends: -7 is raised to 1 and 31 lowered to 30. It must be
    // written before Open, which does the reading.
    dialog.reset();
    WriteIni("[Config]\nBanner=-7\nBounce=31\n");
    f = Open();
    EXPECT_EQ(f->spnBanner->Text(), "1");
    EXPECT_EQ(f->BounceEdit1->Text(), "30");
}

// The message is drawn in its font's colour, white unless chosen otherwise:
// the field behind it must not be white as well.
TEST_F(ConfigDialog, MessageStaysReadableInAnyColour)
{
    // No single field colour can pass for the whole list: against silver, brightness 192, the
    // field must be 67 or darker, while against red, brightness 76, it must be 201 or lighter. The
    // field colour therefore has to follow the text colour.
    for (TColor colour : {clWhite, clYellow, clRed, clBlack, clNavy, clSilver}) {
        WriteIni("[Config]\nFCol=" + std::to_string(colour) + "\n");
        TCfgFrm* f = Open();
        TBitmap shot;
        PaintControl(f->Edit1, shot);
        // Counts exact matches only, so blended pixels at the edges of letters do not help. A
        // field in the text's own colour would pass this count with ease, which is why the
        // contrast is checked separately below.
        int inText = 0;
        for (int y = 0; y < shot.Height(); ++y)
            for (int x = 0; x < shot.Width(); ++x)
                inText += shot.Pixel(x, y) == colour;
        EXPECT_GT(inText, 100) << "colour " << colour;
        // The field may carry a system colour constant, whose number is no colour value; it has to
        // be resolved before its channels are taken apart.
        const TColor field = ColorToRGB(f->Edit1->Color());
        // The weights add up to 1000, so the result runs from 0 to 255. Red is the low byte.
        // Yellow, for example, gives (255 * 299 + 255 * 587) / 1000 = 225.
        auto brightness = [](TColor c) { return ((c & 0xFF) * 299 + ((c >> 8) & 0xFF) * 587 + ((c >> 16) & 0xFF) * 114) / 1000; };
        EXPECT_GE(std::abs(brightness(field) - brightness(colour)), 125) << "colour " << colour;
        dialog.reset();
    }
}

// ---------------------------------------------------------------- saving

TEST_F(ConfigDialog, OkSavesEveryEditInKeyOrderAndCloses)
{
    TCfgFrm* f = Open();
    TypeOver(f->Edit1, "Gone fishing");
    TypeOver(f->spnBanner, "42");
    TypeOver(f->BounceEdit1, "12");
    TypeOver(f->clock, "Hide Clock");
    MouseClick(f->btnOK, 10, 10);
    EXPECT_FALSE(f->Visible());
    EXPECT_TRUE(ShownErrors().empty());
    EXPECT_EQ(StoredKeys(), EightKeys);
    EXPECT_EQ(Stored("Edit1"), "Gone fishing");
    EXPECT_EQ(Stored("Banner"), "42");
    EXPECT_EQ(Stored("Bounce"), "12");
    EXPECT_EQ(Stored("Clock"), "Hide Clock");
    // No control of the dialog shows this value; OK writes it along with the edits.
    EXPECT_EQ(Stored("Copyright"), CopyrightNotice);
    // The font was not touched, so its defaults are written out. Colours are stored in decimal:
    // white, 0xFFFFFF, is 16777215.
    EXPECT_EQ(Stored("FCol"), "16777215");
    EXPECT_EQ(Stored("FSize"), "10");
    EXPECT_EQ(Stored("FName"), "system");

    dialog.reset();
    f = Open();   // the next start
    EXPECT_EQ(f->Edit1->Text(), "Gone fishing");
    EXPECT_EQ(f->spnBanner->Value(), 42);
    EXPECT_EQ(f->BounceEdit1->Value(), 12);
    EXPECT_EQ(f->clock->Text(), "Hide Clock");
}

TEST_F(ConfigDialog, EscAndTheSystemMenuCancelWithoutWriting)
{
    // The comment line and the lone old key make any rewrite visible, as the whole text of the
    // file is compared and not just its values.
    const std::string before = "; mine\n[Config]\nEdit1=old\n";
    // The runs without a file must come first: they expect that not even the directory exists, and
    // WriteIni in the later runs creates it.
    for (bool fileExists : {false, true}) {
        for (bool systemMenu : {false, true}) {
            if (fileExists)
                WriteIni(before);
            TCfgFrm* f = Open();
            TypeOver(f->Edit1, "discard me");
            TypeOver(f->spnBanner, "7");
            // Two different ways out: the system menu closes the window itself, while Esc goes
            // through the button marked as Cancel.
            if (systemMenu)
                CloseWindow(f);
            else
                Key(VK_ESCAPE);
            EXPECT_FALSE(f->Visible()) << (systemMenu ? "system menu" : "Esc");
            if (fileExists)
                EXPECT_EQ(ReadIni(), before);
            else
                EXPECT_FALSE(fs::exists(Config)) << "not even the directory is made";
            dialog.reset();
        }
    }
}

TEST_F(ConfigDialog, CancelButtonClosesWithoutWriting)
{
    TCfgFrm* f = Open();
    TypeOver(f->Edit1, "discard me");
    MouseClick(f->BitBtn2, 10, 10);
    EXPECT_FALSE(f->Visible());
    EXPECT_FALSE(fs::exists(IniPath()));
}

TEST_F(ConfigDialog, FailedSaveKeepsTheDialogAndTheEdits)
{
    // A directory bearing the file's name makes opening the file for writing fail. It stays empty,
    // so fs::remove can take it away later.
    fs::create_directories(IniPath());   // the file's place is taken
    TCfgFrm* f = Open();
    TypeOver(f->Edit1, "keep me");
    TypeOver(f->spnBanner, "55");
    // The focus is in the spin edit, so Enter goes to the default button, OK, without leaving the
    // field. The later check of the focus builds on this.
    Key(VK_RETURN);
    // Comparing the whole list also proves that the failure is reported once and not twice.
    EXPECT_EQ(ShownErrors(), std::vector<std::string>{"Unable to write to NOXIDLE.INI"});
    EXPECT_TRUE(f->Visible());
    EXPECT_EQ(f->Edit1->Text(), "keep me");
    EXPECT_EQ(f->spnBanner->Text(), "55");
    EXPECT_TRUE(HasFocus(f->spnBanner));

    // Once the place is free, OK again saves and closes.
    fs::remove(IniPath());
    Key(VK_RETURN);
    EXPECT_FALSE(f->Visible());
    EXPECT_EQ(Stored("Edit1"), "keep me");
    EXPECT_EQ(Stored("Banner"), "55");
}

// ---------------------------------------------------------------- spin edits

TEST_F(ConfigDialog, SpinEditsSaveWhatTheyHoldWhenOkIsPressed)
{
    // "shown" is the text in the field just before OK, "stored" the text found in the file
    // afterwards.
    struct Case {
        const char* typed;
        bool leaveFirst;   // Tab out of the field before OK
        const char* shown;
        const char* stored;
    };
    // Leaving the field is what brings a number into range: 500 becomes 100 after Tab, but Enter
    // saves it as 500. Letters are refused while typing, signs and digits are taken, so "abc"
    // leaves the field empty. Text that is no number is saved as the minimum 1 and is not
    // corrected on leaving either, as the row with eleven nines and a Tab shows.
    const Case cases[] = {
        {"500", true, "100", "100"},
        {"", false, "", "1"},           // an emptied field reads its minimum
        {"abc", false, "", "1"},
        {"-", false, "-", "1"},
        {"-20", false, "-20", "-20"},
        {"+3", false, "+3", "3"},
        {"99999999999", false, "99999999999", "1"},   // past 32 bits: no number
        {"99999999999", true, "99999999999", "1"},
        {"500", false, "500", "500"},   // Enter presses OK without leaving the field
    };
    for (const Case& c : cases) {
        TCfgFrm* f = Open();
        TypeOver(f->spnBanner, c.typed);
        if (c.leaveFirst) {
            Key(VK_TAB);
            EXPECT_FALSE(HasFocus(f->spnBanner));
        }
        EXPECT_EQ(f->spnBanner->Text(), c.shown) << c.typed;
        // After the Tab the focus is in the next field. It is brought back so that Enter is
        // pressed from the spin edit in each case.
        f->spnBanner->SetFocus();
        Key(VK_RETURN);
        EXPECT_FALSE(f->Visible()) << c.typed;
        EXPECT_EQ(Stored("Banner"), c.stored) << c.typed;
        dialog.reset();
    }
    // What was stored out of range comes back within it.
    TCfgFrm* f = Open();
    // The file still holds the 500 of the last row above, so that row has to stay last, or at
    // least the last one must store a number over 100.
    EXPECT_EQ(f->spnBanner->Text(), "100");
}

TEST_F(ConfigDialog, SpinKeysStayWithinTheRange)
{
    TCfgFrm* f = Open();
    struct Case {
        TSpinEdit* spin;
        const char* from;
        std::uint16_t key;
        const char* to;
    };
    // A step that would overshoot stops at the limit: 96 + 5 is 101 and gives 100. At a limit the
    // value stays put and does not wrap around to the other end.
    const Case cases[] = {
        {f->spnBanner, "100", VK_UP, "100"},  {f->spnBanner, "1", VK_DOWN, "1"},
        {f->spnBanner, "96", VK_UP, "100"},   {f->spnBanner, "50", VK_DOWN, "45"},
        {f->BounceEdit1, "30", VK_UP, "30"},  {f->BounceEdit1, "1", VK_DOWN, "1"},
        {f->BounceEdit1, "8", VK_UP, "9"},
    };
    for (const Case& c : cases) {
        // The field is not left between typing and the arrow key, so the step has to start from
        // the text just typed.
        TypeOver(c.spin, c.from);
        Key(c.key);
        EXPECT_EQ(c.spin->Text(), c.to) << c.spin->Name() << " from " << c.from;
    }
}

// The wheel turns a field only while the field has the focus; over any other
// field it changes nothing and leaves the focus where it was.
TEST_F(ConfigDialog, WheelTurnsOnlyTheFocusedField)
{
    // The values serve as indexes into both keys and fields below; the three must keep the same
    // order.
    enum Field { Clock, Banner, Bounce };
    struct Case {
        Field field;
        bool focused;
        int notches;   // up when positive
        const char* stored;
    };
    // From Banner 50 (steps of 5), Bounce 10 (steps of 1), and the clock on
    // "Show Clock" for a turn down, "Hide Clock" for a turn up.
    const Case cases[] = {
        {Clock, true, -1, "Hide Clock"},  {Clock, true, +1, "Show Clock"},
        {Clock, false, -1, "Show Clock"}, {Clock, false, +1, "Hide Clock"},
        {Banner, true, +1, "55"},         {Banner, true, -1, "45"},
        {Banner, false, +1, "50"},        {Banner, false, -1, "50"},
        {Bounce, true, +1, "11"},         {Bounce, true, -1, "9"},
        {Bounce, false, +3, "10"},        {Bounce, false, -3, "10"},
    };
    const char* keys[] = {"Clock", "Banner", "Bounce"};
    for (const Case& c : cases) {
        const std::string what = std::string(keys[c.field]) + (c.focused ? " focused" : " unfocused") +
                                 (c.notches > 0 ? " up" : " down");
        WriteIni("[Config]\nBanner=50\nBounce=10\nClock=Show Clock\n");
        TCfgFrm* f = Open();
        TWinControl* fields[] = {f->clock, f->spnBanner, f->BounceEdit1};
        TWinControl* field = fields[c.field];
        if (c.field == Clock) {
            // Picked from the list, so that the wheel has an item to go on from.
            f->clock->SetFocus();
            // The text loaded from the file selects no list item, so the first Down picks item 0,
            // "Show Clock".
            Key(VK_DOWN);
            // A turn up needs an item above the current one, so the selection moves on to item 1,
            // "Hide Clock".
            if (c.notches > 0)
                Key(VK_DOWN);
        }
        // For the unfocused cases a button holds the focus, so a wheel turn that went to the
        // focused control would change no field either.
        TWinControl* focus = c.focused ? field : f->BitBtn1;
        focus->SetFocus();
        ASSERT_TRUE(HasFocus(focus)) << what;
        MouseWheel(field, field->Width() / 3, field->Height() / 2, c.notches);
        EXPECT_TRUE(HasFocus(focus)) << what << ": the wheel moved the focus";
        // The outcome is read from the file after OK, which shows that the turned value is the one
        // that gets saved and not merely the one displayed.
        MouseClick(f->btnOK, 10, 10);
        EXPECT_FALSE(f->Visible()) << what;
        EXPECT_EQ(Stored(keys[c.field]), c.stored) << what;
        dialog.reset();
    }
}

// ---------------------------------------------------------------- message text

TEST_F(ConfigDialog, LongAndBrokenMessagesSaveAsOneLineOf255Characters)
{
    struct Case {
        std::string pasted;
        std::string stored;
    };
    std::string accents;
    for (int i = 0; i < 300; ++i)
        accents += "\xc3\xa9";   // two bytes each
    // The first two rows pass the limit, with one-byte and two-byte letters. 255 is odd, so a cut
    // after 255 bytes would split the 128th accented letter. In the third row LF, CR LF and CR
    // each turn into one blank; written raw, they would start a Banner line and a section of their
    // own.
    const Case cases[] = {
        {std::string(10000, 'x'), std::string(255, 'x')},
        {accents, Utf8Left(accents, 255)},
        {"one\nBanner=7\r\n[Other]\rtwo", "one Banner=7 [Other] two"},   // CR LF is one break
    };
    for (const Case& c : cases) {
        TCfgFrm* f = Open();
        PasteOver(f->Edit1, c.pasted);
        MouseClick(f->btnOK, 10, 10);
        EXPECT_FALSE(f->Visible());
        // The line breaks on both sides pin the entire line: without the last one, a message that
        // was stored too long would still match.
        EXPECT_NE(ReadIni().find("\nEdit1=" + c.stored + "\n"), std::string::npos) << "the whole line as written";
        EXPECT_EQ(StoredKeys(), EightKeys) << "a message never adds keys or sections";
        // The pasted "Banner=7" must remain text of the message, so the banner speed keeps its
        // default.
        EXPECT_EQ(Stored("Banner"), "100");
        dialog.reset();
        f = Open();
        EXPECT_EQ(f->Edit1->Text(), c.stored);
        dialog.reset();
    }
}

// ---------------------------------------------------------------- font

TEST_F(ConfigDialog, FontDialogOpensWithItsOwnFontAndCopiesAConfirmedChoice)
{
    // The stored font differs from both the designed one and the one picked below, so each check
    // can tell where a value came from.
    WriteIni("[Config]\nFName=Liberation Serif\nFSize=20\nFCol=255\n");
    TCfgFrm* f = Open();
    FontDialogSeen first;
    // The answer has to be arranged before the click, because the click returns only once the font
    // dialog has been answered. By then "first" holds what the dialog showed on opening.
    AnswerNextFontDialog({.Face = "Arial", .Size = "14", .Italic = true, .Color = "Blue"}, &first);
    MouseClick(f->FontBtn, 40, 13);
    ASSERT_TRUE(first.Opened);
    // Its designed font, not the message's font from the file.
    EXPECT_EQ(first.Face, "System");
    // The designed height of -13 at 96 dots per inch is 13 * 72 / 96 = 9.75 points, rounded to 10.
    EXPECT_EQ(first.Size, "10");
    EXPECT_FALSE(first.Bold || first.Italic);
    const TFont* font = f->Edit1->Font();
    EXPECT_EQ(font->Name(), "Arial");
    EXPECT_EQ(font->Size(), 14);
    // The style is taken over as a whole: the designed bold is gone, not joined with the italic.
    EXPECT_EQ(font->Style(), fsItalic);
    EXPECT_EQ(font->Color(), clBlue);

    // Cancelled: the message keeps its font; the next opening shows the last confirmed one.
    FontDialogSeen second;
    // Face, size and style all differ from the confirmed choice, so copying any one of them after
    // a cancel would show.
    AnswerNextFontDialog({.Face = "DejaVu Serif", .Size = "30", .Bold = true, .Confirm = false}, &second);
    MouseClick(f->FontBtn, 40, 13);
    ASSERT_TRUE(second.Opened);
    EXPECT_EQ(second.Face, "Arial");
    EXPECT_EQ(second.Size, "14");
    EXPECT_TRUE(second.Italic);
    EXPECT_EQ(font->Name(), "Arial");
    EXPECT_EQ(font->Size(), 14);
    EXPECT_EQ(font->Style(), fsItalic);

    MouseClick(f->btnOK, 10, 10);
    EXPECT_EQ(Stored("FCol"), std::to_string(clBlue));
    EXPECT_EQ(Stored("FSize"), "14");
    EXPECT_EQ(Stored("FName"), "Arial");
    dialog.reset();
    f = Open();   // the next start: the stored attributes with the designed bold style
    EXPECT_EQ(f->Edit1->Font()->Name(), "Arial");
    EXPECT_EQ(f->Edit1->Font()->Size(), 14);
    EXPECT_EQ(f->Edit1->Font()->Color(), clBlue);
    // None of the eight keys holds a style, so the italic is not carried over to the next start.
    EXPECT_EQ(f->Edit1->Font()->Style(), fsBold);
}

namespace {

// Whether the text box shows its text from Start on: at its left, its pixels
// are those of the box holding Start alone (a start that fits the box and
// ends before a blank of the text).
::testing::AssertionResult ShowsFromStart(TEdit* edit, const std::string& start)
{
    // Painted first, because setting the text below moves the view back to the start and would
    // hide the very fault being looked for.
    TBitmap shown, alone;
    PaintControl(edit, shown);
    const std::string text = edit->Text();
    // The same box is painted with the short text, so font, colours and frame are equal in both
    // pictures. The text is put back afterwards, but the caret and the scroll position are not.
    edit->SetText(start);
    PaintControl(edit, alone);
    edit->SetText(text);
    const TColor field = ColorToRGB(edit->Color());
    // The right end of Start's letters, clear of the box's frame.
    int inkEnd = -1;
    for (int y = 4; y < alone.Height() - 4; ++y)
        for (int x = 4; x < alone.Width() - 8; ++x)
            if (alone.Pixel(x, y) != field)
                inkEnd = std::max(inkEnd, x);
    // If the short text left no ink, there would be next to nothing to compare and the check would
    // pass for no reason, so this counts as a failure.
    if (inkEnd < 20)
        return ::testing::AssertionFailure() << "\"" << start << "\" drew nothing";
    int differ = 0;
    for (int y = 0; y < shown.Height(); ++y)
        for (int x = 0; x <= inkEnd; ++x)
            differ += shown.Pixel(x, y) != alone.Pixel(x, y);
    if (differ > 0)
        return ::testing::AssertionFailure() << differ << " pixels left of x=" << inkEnd << " are not \"" << start << "\"";
    return ::testing::AssertionSuccess();
}

// The rows below look for its opening words "START of a", which a blank follows as ShowsFromStart
// requires. Change the two together, and keep the text wider than the box at each size tested.
const char LongMessage[] =
    "START of a long message that does not fit into the box at all, it goes on and on until the END";

}  // namespace

// A message set by the program shows from its first character, however long,
// when loaded and after another font is picked; the caret stands before it.
TEST_F(ConfigDialog, MessageShowsFromItsStartAfterLoadAndAFontChange)
{
    struct Case {
        const char* stored;   // nullptr: the default message
        const char* start;
        const char* pickedSize;   // nullptr: no font picked
    };
    const Case cases[] = {
        {LongMessage, "START of a", nullptr},
        {LongMessage, "START of a", "10"},
        {LongMessage, "START of a", "14"},
        {nullptr, "  Coming", "14"},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.stored ? "long" : "default") + " message, " +
                                 (c.pickedSize ? std::string("Arial ") + c.pickedSize : std::string("as loaded"));
        // The file of the row before is still there, so the default message only appears once it
        // is removed.
        if (c.stored)
            WriteIni(std::string("[Config]\nEdit1=") + c.stored + "\n");
        else
            fs::remove(IniPath());
        TCfgFrm* f = Open();
        if (c.pickedSize) {
            AnswerNextFontDialog({.Face = "Arial", .Size = c.pickedSize});
            MouseClick(f->FontBtn, 40, 13);
            // Makes sure the new font has arrived; otherwise the check below would only repeat the
            // one for a freshly loaded message.
            ASSERT_EQ(f->Edit1->Font()->Size(), std::stoi(c.pickedSize)) << what;
        }
        EXPECT_TRUE(ShowsFromStart(f->Edit1, c.start)) << what;
        dialog.reset();
    }

    // Typing goes in before the first character, and the caret keys move on
    // from there.
    WriteIni(std::string("[Config]\nEdit1=") + LongMessage + "\n");
    TCfgFrm* f = Open();
    // Taking the focus must neither select the text nor move the caret: with a selection, the
    // typed character would replace the message.
    f->Edit1->SetFocus();
    TypeText(f, ">");
    constexpr std::uint16_t VkEnd = 0x23;
    Key(VkEnd);
    TypeText(f, "<");
    EXPECT_EQ(f->Edit1->Text(), std::string(">") + LongMessage + "<");
    // End has scrolled the box, so its start is out of view. This also shows that ShowsFromStart
    // can tell a scrolled box from one at its start.
    EXPECT_FALSE(ShowsFromStart(f->Edit1, ">START of")) << "the end of the text follows the caret";
}

TEST_F(ConfigDialog, UnusableFontAnswersLeaveSaneSettings)
{
    TCfgFrm* f = Open();
    AnswerNextFontDialog({.Face = "NoSuchFace123", .Size = "0"});
    MouseClick(f->FontBtn, 40, 13);
    const TFont* font = f->Edit1->Font();
    // The face that stands in depends on the fonts installed, so it is not named here: it must
    // exist, differ from the one asked for, and be stored under the same name.
    EXPECT_FALSE(font->Name().empty());
    EXPECT_NE(font->Name(), "NoSuchFace123");
    EXPECT_EQ(font->Size(), 10);
    MouseClick(f->btnOK, 10, 10);
    EXPECT_EQ(Stored("FSize"), "10");
    EXPECT_EQ(Stored("FName"), font->Name());
}

TEST_F(ConfigDialog, FoldedCornerIsRedWhilePressedWithAnyButton)
{
    TCfgFrm* f = Open();
    TWin95SpeedButton* b = f->FontBtn;
    // Samples one pixel inside the 7-pixel corner: with a width of 117 that is x = 111, y = 5.
    // Painting anew on each call shows the current state.
    auto earShown = [b] {
        TBitmap shot;
        PaintControl(b, shot);
        return shot.Pixel(b->Width() - 6, 5);
    };
    EXPECT_EQ(earShown(), clYellow);
    for (TMouseButton button : {mbLeft, mbRight}) {
        // Property and painted pixel are checked apart, since the one could change without the
        // other. The release happens at x = 200, well past the button's width of 117.
        MousePress(b, 40, 13, button);
        EXPECT_EQ(b->DogEarColor(), clRed);
        EXPECT_EQ(earShown(), clRed);
        MouseRelease(b, 200, 13, button);   // off the button: no click, no font dialog
        EXPECT_EQ(b->DogEarColor(), clYellow);
        EXPECT_EQ(earShown(), clYellow);
    }
    // A full click: yellow again by the time the font dialog is up.
    TColor atClick = clBlack;
    // Wraps the dialog's own handler: it notes the colour, then passes the click on. Black is
    // neither of the two ear colours, so a handler that never ran fails the check. The lambda
    // refers to locals and must not be called after the test body ends.
    b->OnClick = [&](TObject* s) {
        atClick = b->DogEarColor();
        f->FontBtnClick(s);
    };
    AnswerNextFontDialog({.Confirm = false});
    MouseClick(b, 40, 13);
    EXPECT_EQ(atClick, clYellow);
}

// ---------------------------------------------------------------- other forms

// The saver screen and the about box, made as the program makes them, for
// the dialog's Test and About buttons; their references go with them.
struct OtherForms {
    // Each form's global is set before its AfterConstruction runs, the same order as in Open.
    OtherForms() : screen(new TScrnFrm(nullptr))
    {
        ScrnFrm = screen.get();
        screen->AfterConstruction();
        about.reset(new TAboutBox(nullptr));
        AboutBox = about.get();
        about->AfterConstruction();
    }
    ~OtherForms()
    {
        // The globals are cleared in the destructor body, which runs before the two members
        // destroy their forms.
        ScrnFrm = nullptr;
        AboutBox = nullptr;
        // Application lives on after the forms, so a message handler belonging to one of them must
        // not stay behind for the next test.
        Application->OnMessage = nullptr;
    }
    FormPtr<TScrnFrm> screen;
    FormPtr<TAboutBox> about;
};

TEST_F(ConfigDialog, TestShowsTheSaverScreenAndAboutShowsOneAboutBox)
{
    // A local of the test body, so both forms are gone before TearDown destroys the dialog.
    OtherForms forms;
    TScrnFrm* screen = forms.screen.get();
    TAboutBox* about = forms.about.get();

    TCfgFrm* f = Open();
    TypeOver(f->Edit1, "unsaved");
    // Space presses the focused button, so the test starts from the keyboard and without OK coming
    // into play.
    f->BitBtn1->SetFocus();
    Key(VK_SPACE);
    EXPECT_TRUE(screen->Visible());
    screen->Close();   // as the first input would
    EXPECT_FALSE(screen->Visible());
    EXPECT_TRUE(f->Visible());
    EXPECT_EQ(f->Edit1->Text(), "unsaved");
    EXPECT_FALSE(fs::exists(IniPath())) << "a test run saves nothing";

    // The other window has been in front; the dialog must be active again before it can take the
    // click.
    ASSERT_TRUE(ShowActive(f));
    MouseClick(f->BitBtn3, 10, 10);
    EXPECT_TRUE(about->Visible());
    ASSERT_TRUE(ShowActive(f));
    MouseClick(f->BitBtn3, 10, 10);   // again: the same box, brought forward
    EXPECT_TRUE(about->Visible());
    EXPECT_TRUE(f->Visible()) << "not modal: the dialog stays";
    EXPECT_TRUE(ShownErrors().empty());
}

TEST_F(ConfigDialog, AHeldEnterPressesOnlyTheButtonItWentDownOn)
{
    OtherForms forms;
    TScrnFrm* screen = forms.screen.get();
    TAboutBox* about = forms.about.get();

    // The first press runs the focused button; its repeats come on while the
    // test run or the about box opens and closes, and none may reach OK, the
    // dialog's default, nor the about box's own button.
    struct Case {
        const char* what;
        // A pointer to the member and not to a button, because each pass creates a new dialog with
        // new buttons.
        TBitBtn* TCfgFrm::*button;
        std::uint16_t key;
        bool aboutShown;
    };
    const Case cases[] = {
        {"Enter on Test", &TCfgFrm::BitBtn1, VK_RETURN, false},
        {"Enter on About", &TCfgFrm::BitBtn3, VK_RETURN, true},
    };
    for (const Case& c : cases) {
        TCfgFrm* f = Open();
        TypeOver(f->Edit1, "unsaved");
        (f->*c.button)->SetFocus();
        KeyPress(f, c.key);
        // Enter works on the press, so a window has to be up although the key is still down.
        if (c.key == VK_RETURN) {
            EXPECT_TRUE(screen->Visible() || about->Visible()) << c.what << ": the first press runs the button";
        }
        for (int i = 0; i < 6; ++i)
            KeyRepeat(f, c.key);
        KeyRelease(f, c.key);
        // The saver screen was up after the first press; the repeats and the release are input,
        // and input ends it. The about box is not closed by them.
        EXPECT_FALSE(screen->Visible()) << c.what;
        EXPECT_EQ(about->Visible(), c.aboutShown) << c.what;
        EXPECT_TRUE(f->Visible()) << c.what << ": a repeat pressed OK or Cancel";
        EXPECT_EQ(f->Edit1->Text(), "unsaved") << c.what;
        EXPECT_FALSE(fs::exists(IniPath())) << c.what << ": nothing is saved";
        // Both forms serve all rows. A box left open would satisfy the visibility check of a
        // following row even if its button did nothing.
        about->Hide();
        dialog.reset();
        CfgFrm = nullptr;
    }
    EXPECT_TRUE(ShownErrors().empty());
}
