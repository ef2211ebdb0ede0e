#pragma once
// The saver shell: the command line, the choice of mode and the forms.

#include <string>

enum TMode { mdConfigure, mdSaver };

// The program's arguments joined with single blanks.
std::string JoinArguments(int argc, char** argv);
// "/S" in either case as the first parameter saves; anything else configures.
TMode ModeOf(const std::string& CommandLine);

// The module's name and its description, by which a desktop lists the saver.
constexpr const char* ModuleName = "QZW";
constexpr const char* ModuleDescription = "SCRNSAVE Velmora";
// The desktop's names for it: the settings' menu entry, which QZW's windows
// belong to, and the icon of both programs.
constexpr const char* DesktopEntryName = "velmora-settings";
constexpr const char* IconName = "velmora";

// Creates the forms in the mode's order and runs the message loop. The
// application object must exist.
void RunShell(TMode Mode);
