#pragma once
// The screen: the desktop's size and screens, or a host's window standing
// in for them, and the program's pointer shape.

#include <functional>
#include <utility>
#include <vector>

#include "Types.h"

enum TCursor : int { crDefault = 0, crNone = -1, crArrow = -2 };

class TScreen {
public:
    int Width() const;
    int Height() const;
    // Every screen but the primary one, as rectangles in desktop pixels.
    std::vector<TRect> OtherScreens() const;
    // A host's window standing in for the screen: while set (both above 0)
    // Width and Height report it, there are no other screens,
    // and a maximised borderless form that is embedded in the host's window
    // fills it. 0, 0 goes back to the screen. A new size is a change of the
    // screens to every form, told before this returns (through the handler
    // that the application sets).
    void SetLayoutSize(int AWidth, int AHeight);
    // Told when the layout size changes.
    void SetOnLayoutChange(std::function<void()> Handler) { FOnLayoutChange = std::move(Handler); }
    bool HasLayoutSize() const { return FLayoutWidth > 0 && FLayoutHeight > 0; }
    // The application-wide pointer shape: crNone hides the pointer over the
    // program's windows.
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    // Whether the window system keeps a stay-on-top form above the others
    // (X11); a Wayland compositor stacks windows as it sees fit, and may put
    // a window shown before a full-screen form above it.
    bool KeepsFormsOnTop() const;

private:
    TCursor FCursor = crDefault;
    int FLayoutWidth = 0;
    int FLayoutHeight = 0;
    std::function<void()> FOnLayoutChange;
};

extern TScreen* Screen;
