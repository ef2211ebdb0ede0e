#pragma once
// The toolkit's log while the program runs: a display that cannot be opened
// at the start, or a connection to it that breaks, is one line of the
// program's own on standard error and a failing exit; the rest goes on to the
// toolkit's own handler.

#include <string>

// Before the toolkit starts: its complaints are held back, a fatal one ends
// the program with the line.
void InterceptToolkitLogAtStart();
// Once the toolkit runs, named by the program's name. OnLostDisplay says why
// the program ends, just before it ends, when the display goes away; it may
// be called on the toolkit's own reader thread.
void InterceptToolkitLogWhileRunning(const std::string& ProgramName, void (*OnLostDisplay)(const char* Why));
// The toolkit's own handler again.
void RestoreToolkitLog();
// The program's name in its lines: the toolkit's application name, or QZW.
const std::string& ProgramName();
