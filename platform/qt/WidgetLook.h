#pragma once
// Platform-private: how the controls that wrap a toolkit widget pass their
// font and colour on to it, take texts from the program and take the wheel.

#include <QFocusEvent>
#include <QWidget>

#include "Graphics.h"

class QLineEdit;
class QString;

// The widget's font, its text colour from the font, and its field colour.
void ApplyFieldLook(QWidget* w, const TFont& Font, TColor Background);

// A text that the program puts into a field shows from its first character,
// with the caret before it, however long it is: the user reads a message
// from its start. Typing and the caret keys go on from there as usual.
void SetFieldText(QLineEdit* Field, const QString& Text);

// The wheel turns a field's value only while the field has the focus, and
// never gives it the focus: a wheel passing over a form changes nothing.
// Turns that the field does not take go on to its parent, as any unused
// wheel turn does.
void WheelOnlyWhenFocused(QWidget* Field);

// Whether the focus moved between the controls of a window, the only moves
// that count as entering and leaving a control: a window that goes to the
// background (or opens a dialog or a drop-down) leaves its focused control
// where it was.
inline bool FocusMovedInWindow(const QFocusEvent* e)
{
    return e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
}
