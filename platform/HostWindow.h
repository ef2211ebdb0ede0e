#pragma once
// Drawing inside a window that another program owns: a screen-saver host's
// window, the root window, or a plain window of the program's own that
// stands in for one.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Classes.h"

class TForm;

// An X11 window id.
using TWindowId = std::uint32_t;

// "0x" followed by hexadecimal digits, or decimal digits; nothing else, and
// never 0.
std::optional<TWindowId> ParseWindowId(const std::string& Text);
// "0x" and the id in hexadecimal, as X11 tools show it.
std::string WindowIdText(TWindowId Id);

// Whether the program talks to an X11 display.
bool X11Connected();
// The root window of the display's default screen; 0 without X11.
TWindowId RootWindowId();

class THostWindowImpl;

// The window that the program draws in. The form embedded in it fills it;
// a change of its size and its disappearance are reported as events of the
// message loop, as the window system tells of them.
class THostWindow : public TComponent {
public:
    // A window of another program (or the root window). Throws when no
    // window with this id exists.
    THostWindow(TComponent* AOwner, TWindowId Id);
    // A window of the program's own, with a frame from the window manager.
    THostWindow(TComponent* AOwner, const std::string& Title, int AWidth, int AHeight);
    ~THostWindow() override;
    std::string ClassName() const override { return "THostWindow"; }

    int Width() const;
    int Height() const;

    // Puts the form's window inside this one, before the form is first
    // shown or, for a window that changed its size, from a scaled view. The
    // form draws there and takes no input: clicks and keys go to the host,
    // and the host's window keeps the focus.
    void Embed(TForm* Form);
    // As Embed, for a window smaller than the form: the form keeps its own
    // size and draws out of sight, and this window shows it scaled down to
    // fit, centred on black, renewed at each beat of the saver's motion.
    void EmbedScaled(TForm* Form);

    // The window has a new size (Width and Height already give it).
    TNotifyEvent OnResize;
    // The window was destroyed, or its user closed it; reported once.
    TNotifyEvent OnGone;

private:
    friend struct TTestAccess<THostWindow>;

    TWindowId FId = 0;
    std::unique_ptr<THostWindowImpl> FImpl;
};
