#pragma once
// Platform-private: how the controls that wrap a toolkit widget pass their
// font and colour on to it.

#include <QWidget>

#include "Graphics.h"

// The widget's font, its text colour from the font, and its field colour.
void ApplyFieldLook(QWidget* w, const TFont& Font, TColor Background);
