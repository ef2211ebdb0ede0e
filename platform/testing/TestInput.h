#pragma once
// Input for tests, delivered the way the window system delivers it, to the
// window of a control's form at a point of the control (in its client
// pixels): it reaches the control under the point and passes the
// application's message hook. Also answers the font dialog through its own
// controls.

#include <cstdint>
#include <optional>
#include <string>

#include "Controls.h"
#include "Forms.h"
#include "HostWindow.h"

// Shows the form and waits until its window is the active one.
bool ShowActive(TForm* Form);
// Whether Control has the keyboard focus.
bool HasFocus(const TWinControl* Control);

// Virtual key codes of the keys that tests press.
constexpr std::uint16_t VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
                        VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_DELETE = 0x2E;

// Keys go to the control that has the focus in the form's window.
void KeyClick(TForm* Form, std::uint16_t VirtualKey, TShiftState Shift = 0);
void KeyPress(TForm* Form, std::uint16_t VirtualKey);
void KeyRelease(TForm* Form, std::uint16_t VirtualKey);
// The keyboard's auto-repeat of a held key: one more press, marked as a
// repeat, to whichever window has the focus now; when that window is hidden,
// the focus goes back to Form first, as the window system gives it back.
void KeyRepeat(TForm* Form, std::uint16_t VirtualKey);
// Printable ASCII, one key press each.
void TypeText(TForm* Form, const std::string& Text);
// Through the clipboard and Ctrl+V.
void PasteText(TForm* Form, const std::string& Text);
// A key event that the program posts to itself: never window-system input,
// so the message hook does not see it.
void PostSyntheticKey(TForm* Form, std::uint16_t VirtualKey);

void MouseMove(TControl* Control, int X, int Y);
void MousePress(TControl* Control, int X, int Y, TMouseButton Button = mbLeft);
void MouseRelease(TControl* Control, int X, int Y, TMouseButton Button = mbLeft);
void MouseClick(TControl* Control, int X, int Y, TMouseButton Button = mbLeft);
// Notches of the wheel over a point of a control, as the window system sends
// them: positive turns up (away from the user), negative down.
void MouseWheel(TControl* Control, int X, int Y, int Notches);
// A left click in the middle of the control, straight at its own widget.
void ClickControl(TControl* Control);

// The window system asks the form's window to close, as the close command of
// its system menu does.
void CloseWindow(TForm* Form);
// Shown top-level windows with this title.
int VisibleWindowsTitled(const std::string& Title);
// What the window inside Host shows (the view of a form shown scaled);
// false when it has none or nothing can be read.
bool GrabViewIn(const THostWindow& Host, TBitmap& Target);

// What to do in the next font dialog that opens; fields left empty stay as
// the dialog shows them.
struct FontDialogAnswer {
    std::optional<std::string> Face = {};   // typed over the face field
    std::optional<std::string> Size = {};   // typed over the size field
    std::optional<bool> Bold = {}, Italic = {}, Underline = {}, StrikeOut = {};
    std::optional<std::string> Color = {};  // a colour's name, picked by typing it
    bool Confirm = true;               // OK, or else Cancel
};

// What the dialog showed when it opened.
struct FontDialogSeen {
    bool Opened = false;
    std::string Face, Size, Color;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
};

void AnswerNextFontDialog(const FontDialogAnswer& Answer, FontDialogSeen* Seen = nullptr);
