#pragma once
// Platform-private: how the controls that wrap a toolkit widget pass their
// font and colour on to it.

#include <QFocusEvent>
#include <QWidget>

#include "Graphics.h"

// The widget's font, its text colour from the font, and its field colour.
void ApplyFieldLook(QWidget* w, const TFont& Font, TColor Background);

// Whether the focus moved between the controls of a window, the only moves
// that count as entering and leaving a control: a window that goes to the
// background (or opens a dialog or a drop-down) leaves its focused control
// where it was.
inline bool FocusMovedInWindow(const QFocusEvent* e)
{
    return e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
}
