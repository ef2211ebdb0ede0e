#pragma once
// Rendering a control off screen, and running the loop for a while: what
// tests and benchmarks need of the toolkit without touching it.

#include "Controls.h"
#include "Graphics.h"

// Paints Control (and the controls on it) into Target, sized to the control.
void RenderControl(TControl* Control, TBitmap* Target);
// Processes events for the given number of milliseconds.
void PumpEvents(int Milliseconds);
