#pragma once
// Input for tests, delivered the way the window system delivers it: keys to
// the control that has the focus in a form's window, mouse actions at a
// point of a control. Also answers the font dialog through its own controls.

#include <cstdint>
#include <optional>
#include <string>

#include "Controls.h"
#include "HostWindow.h"

class TForm;

// Shows the form and waits until its window is the active one.
bool ShowActive(TForm* Form);

void KeyClick(TForm* Form, std::uint16_t VirtualKey, TShiftState Shift = 0);
// Printable ASCII, one key press each.
void TypeText(TForm* Form, const std::string& Text);
// Through the clipboard and Ctrl+V.
void PasteText(TForm* Form, const std::string& Text);

// Positions in the control's client pixels.
void MousePress(TControl* Control, int X, int Y, TMouseButton Button = mbLeft);
void MouseRelease(TControl* Control, int X, int Y, TMouseButton Button = mbLeft);
void MouseClick(TControl* Control, int X, int Y, TMouseButton Button = mbLeft);
// Notches of the wheel over a point of a control, as the window system sends
// them: positive turns up (away from the user), negative down.
void MouseWheel(TControl* Control, int X, int Y, int Notches);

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

// Window-system input to a form's window, in the form's client coordinates:
// it passes the message hook. A posted key is the program's own and must not.
#include "Forms.h"

namespace TestInput {
// Window-system input to the form's window, in the form's client coordinates.
void MouseMove(TForm* Form, int X, int Y);
void MousePress(TForm* Form, TMouseButton Button, int X, int Y);
void MouseRelease(TForm* Form, TMouseButton Button, int X, int Y);
void KeyPress(TForm* Form, std::uint16_t VirtualKey);
void KeyRelease(TForm* Form, std::uint16_t VirtualKey);
// The keyboard's auto-repeat of a held key: one more press, marked as a
// repeat, to whichever window has the focus now; when that window is hidden,
// the focus goes back to Form first, as the window system gives it back.
void KeyRepeat(TForm* Form, std::uint16_t VirtualKey);
// A key event that the program posts to itself: never window-system input.
void PostSyntheticKey(TForm* Form, std::uint16_t VirtualKey);
// Moves the pointer to a screen position.
void SetCursorPos(int X, int Y);
// Clicks a control with the left button, as the user would.
void Click(TControl* Control);
// The window system asks the form's window to close, as the close command of
// its system menu does.
void CloseWindow(TForm* Form);
// Types text into the widget that has the focus in Form.
void TypeText(TForm* Form, const char* Utf8);
// Shown top-level windows with this title.
int VisibleWindowsTitled(const std::string& Title);
// What the window inside the window Host shows (the view of a form shown
// scaled); false when it has none or nothing can be read.
bool GrabViewIn(TWindowId Host, TBitmap& Target);
}  // namespace TestInput
