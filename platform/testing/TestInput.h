#pragma once
// Input for tests, delivered the way the window system delivers it: keys to
// the control that has the focus in a form's window, mouse actions at a
// point of a control. Also answers the font dialog through its own controls.

#include <cstdint>
#include <optional>
#include <string>

#include "Controls.h"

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
