#pragma once
// How the desktop tells the program's windows apart: the menu entry they
// belong to, and the icon they show.

#include <string>

// The windows belong to the desktop entry of this name (its file name
// without ".desktop"): on Wayland it is their app id, and task bars show
// that entry's name and icon for them. Called before the first window.
void SetDesktopEntry(const std::string& Name);
// Every window shows the icon of this name, from the pictures built into
// the program under ":/icons/hicolor/<size>/apps/<Name>.png". The
// application object must exist.
void SetProgramIcon(const std::string& Name);
