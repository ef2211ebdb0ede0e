#pragma once
// Pointer, sound and single-instance services of the window system.

#include <functional>
#include <string>

#include "Types.h"

// The pointer's display count: shown while it is 0 or more. Returns the new count.
int ShowCursor(bool Show);
// The pointer's position in screen pixels; false when it cannot be read.
bool GetCursorPos(TPoint& Point);

// Plays a sound asynchronously: a sound-theme event name or a file name. A
// sound still playing is cut off; a name that cannot be played gives the
// default event sound. Returns at once.
void PlaySoundAsync(const std::string& Name);

// Whether another instance of this program already runs for this user. The
// first caller takes a lock that it holds for the life of the process: one
// lock per program name, all in the same folder, the same for every start
// of this user's. Raises Exception, with the reason, where no folder safe
// from other users can hold the lock.
bool PreviousInstanceRunning(const std::string& ProgramName);
