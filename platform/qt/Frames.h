#pragma once
// The way to the screen. Every top-level window keeps one store (the
// toolkit's QBackingStore), which always holds what the window shows. A control marks
// damage, or paints into the store at once; once per pass of the event
// loop, before it blocks and as it wakes, every window with damage paints
// what is still due into its store, with the toolkit's own rendering of the
// region (or the Paint of the one opaque control that alone shows it), and
// hands store and region to the presenter. That hand-over is one frame.
// Platform-private.

#include <QImage>
#include <QRect>
#include <QRegion>

#include <functional>

class QWidget;

// How a frame reaches the display: one for the window system, chosen once.
class TPresenter {
public:
    virtual ~TPresenter() = default;
    // Region of Store, the pixels of all of Top's window, goes to the
    // display. Returns the part held back while the display is behind: it
    // stays in the store and goes with a later frame.
    virtual QRegion Present(QWidget* Top, const QImage& Store, const QRegion& Region) = 0;
    // Every window's frame of the pass has been handed over.
    virtual void EndPass() {}
};

// The X11 presenter, or none where the display does not take its pixels (or
// the program is built without X11).
TPresenter* NewX11Presenter();

// Adds R of W (in W's coordinates) to its window's damage.
void AddDamage(QWidget* W, const QRect& R);
// Paints R of W into its window's store now and adds it to the damage.
// False when the window has no store yet: R stays due.
bool PaintNow(QWidget* W, const QRect& R);
// Sends the frames due now, as the end of the pass does.
void SendFrames();
// The presenter chosen for this window system.
TPresenter& ThePresenter();
// Watch is called with the region (in Top's coordinates) of every frame
// handed over for Top's window from now on; none stops it.
using TFrameWatch = std::function<void(const QRegion& Region)>;
void WatchFrames(QWidget* Top, TFrameWatch Watch);

// A window seen only through another one (a scaled preview): its frames go
// to Sink, as the region painted into its store, instead of to the presenter.
using TFrameSink = std::function<void(const QRegion& Region)>;
void SetFrameSink(QWidget* Top, TFrameSink Sink);
// Calls Use with Top's store, when Top has one; a store not of the window's
// size is first made anew and painted whole.
void UseStoreUpToDate(QWidget* Top, const std::function<void(const QImage&)>& Use);
