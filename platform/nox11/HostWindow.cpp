// Host windows in a build without X11: there is no other program's window
// to draw in, and the host modes end with a message.

#include "HostWindow.h"

#include "Classes.h"

class THostWindowImpl {};

bool X11Connected() { return false; }
TWindowId RootWindowId() { return 0; }
bool WindowExists(TWindowId) { return false; }

THostWindow::THostWindow(TComponent* AOwner, TWindowId) : TComponent(AOwner)
{
    throw Exception("this build of the program has no X11 support");
}

THostWindow::THostWindow(TComponent* AOwner, const std::string&, int, int) : TComponent(AOwner)
{
    throw Exception("this build of the program has no X11 support");
}

THostWindow::~THostWindow() = default;

int THostWindow::Width() const { return 0; }
int THostWindow::Height() const { return 0; }
TWindowId THostWindow::Id() const { return 0; }
void THostWindow::Embed(TForm*) {}
