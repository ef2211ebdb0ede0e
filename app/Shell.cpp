#include "Shell.h"

#include "About.h"
#include "Application.h"
#include "Cfg.h"
#include "Forms.h"
#include "Identity.h"
#include "Scrn.h"
#include "Signals.h"
#include "SysUtils.h"

std::string JoinArguments(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    return line;
}

TMode ModeOf(const std::string& CommandLine)
{
    // A parameter is a run of characters above the blank; everything at or
    // below it separates.
    auto separator = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    size_t i = 0;
    while (i < CommandLine.size() && separator(CommandLine[i]))
        ++i;
    size_t end = i;
    while (end < CommandLine.size() && !separator(CommandLine[end]))
        ++end;
    if (end == i)
        return mdConfigure;
    return UpperCase(CommandLine.substr(i, end - i)) == "/S" ? mdSaver : mdConfigure;
}

void RunShell(TMode Mode)
{
    Application->SetTitle("Velmora");
    SetDesktopEntry(DesktopEntryName);
    SetProgramIcon(IconName);
    // A session that ends, or Ctrl+C, ends the program as a close does: the
    // forms are hidden and freed, and the pointer comes back.
    new TSignalWatch(Application);
    if (Mode == mdSaver) {
        Application->CreateForm(ScrnFrm);
        Application->CreateForm(CfgFrm);
        // The dialog only holds the settings here, and lies unseen beneath
        // the saver screen. Where the window system does not keep the saver
        // on top, a compositor may stack the dialog over it: there it stays
        // hidden.
        if (!Screen->KeepsFormsOnTop())
            CfgFrm->Hide();
    } else {
        Application->CreateForm(CfgFrm);
        Application->CreateForm(ScrnFrm);
    }
    Application->CreateForm(AboutBox);
    Application->Run();
}
