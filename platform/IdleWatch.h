#pragma once
// The desktop's notifications of the user's idleness, and what may hold the
// saver back when they come: an inhibition (a video, a call, a
// presentation) or a locked screen.
//
// Everything here runs in the message loop of the application object, which
// must exist before anything is opened. Nothing polls: each source wakes the
// loop only when the desktop tells it something.

#include <functional>
#include <memory>
#include <string>
#include <vector>

// One source of the desktop's notifications of the user's idleness.
class TIdleSource {
public:
    virtual ~TIdleSource() = default;
    // For messages: "GNOME", "ext-idle-notify", "X11 screen saver", ...
    virtual std::string Name() const = 0;
    // From now on: OnIdle once the user has been idle for Ms milliseconds,
    // then OnActive at the next input after that; then again. A new call
    // replaces the delay of the one before.
    virtual void Watch(unsigned Ms) = 0;
    std::function<void()> OnIdle, OnActive;
    // The desktop's connection is gone; no more notifications come.
    std::function<void(const std::string& Why)> OnLost;
};

// Opens one kind of source; null, with Why set to one line, where the
// session lacks it.
using TIdleOpener = std::unique_ptr<TIdleSource> (*)(std::string& Why);

// The kinds of source, one each. Each returns null with a reason where the
// session does not offer it.
std::unique_ptr<TIdleSource> OpenGnomeIdle(std::string& Why);   // Mutter's idle monitor
std::unique_ptr<TIdleSource> OpenExtIdle(std::string& Why);     // ext_idle_notifier_v1
std::unique_ptr<TIdleSource> OpenKdeIdle(std::string& Why);     // org_kde_kwin_idle
std::unique_ptr<TIdleSource> OpenX11Idle(std::string& Why);     // the X server's screen-saver extension

struct TIdleChoice {
    const char* Name;    // for the reason: "GNOME", ...
    TIdleOpener Open;
};

// The first source that Choices opens, in their order; null when none does,
// with WhyNone naming each and why it was passed over ("GNOME: ...; X11:
// ...").
std::unique_ptr<TIdleSource> OpenFirstIdleSource(const std::vector<TIdleChoice>& Choices, std::string& WhyNone);

// The first source the session offers, in the order of trust: GNOME, then
// ext-idle-notify, then org_kde_kwin_idle, then X11.
std::unique_ptr<TIdleSource> OpenIdleSource(std::string& WhyNone);

// One thing that may hold the saver back just before it starts: asked each
// time, it answers at once (from state it keeps, or a bus call with a short
// timeout).
class TIdleHold {
public:
    virtual ~TIdleHold() = default;
    // Empty when it does not hold the saver back now; else one line of why:
    // "inhibited by Firefox (video is playing)", "the screen is locked".
    virtual std::string Holding() = 0;
    // Set by the watch: called when a hold that Holding reported has ended
    // (not every kind can tell; a locked screen ends with the user's input).
    std::function<void()> OnReleased;
    // Set by the watch: the bus that the hold lives on is gone, and with it
    // what the hold knew.
    std::function<void(const std::string& Why)> OnLost;
    // Set by the watch: one line for the log when the hold cannot tell (its
    // service gave no answer, or one that means nothing), said once until it
    // can tell again.
    std::function<void(const std::string& Line)> OnSay;
};

// Opens one kind of hold; null where the session has none, with Why set to
// one line where the user should hear of it (the bus is absent) and left
// empty where the desktop simply is another.
using THoldOpener = std::unique_ptr<TIdleHold> (*)(std::string& Why);

// The kinds of hold.
// org.freedesktop.ScreenSaver's Inhibit and UnInhibit, served on the session
// bus while no one else owns the name.
std::unique_ptr<TIdleHold> OpenScreenSaverService(std::string& Why);
// logind's LockedHint of the user's session, on the system bus.
std::unique_ptr<TIdleHold> OpenLogindLock(std::string& Why);
// GNOME's session manager: IsInhibited with the idle flag.
std::unique_ptr<TIdleHold> OpenGnomeInhibit(std::string& Why);
// GNOME's lock: org.gnome.ScreenSaver GetActive.
std::unique_ptr<TIdleHold> OpenGnomeLock(std::string& Why);
// Plasma's power manager, where the screen locker that owns
// org.freedesktop.ScreenSaver there hands its inhibitions on: whether
// anything inhibits changes of the screen's state.
std::unique_ptr<TIdleHold> OpenPlasmaInhibit(std::string& Why);

// Every hold the session offers. Notes gets one line for each kind that is
// passed over for a reason the user may want to know (the bus is absent).
std::vector<std::unique_ptr<TIdleHold>> OpenIdleHolds(std::vector<std::string>& Notes);

// The first hold of Holds that holds now, as its line; empty when none does.
std::string HeldBy(const std::vector<std::unique_ptr<TIdleHold>>& Holds);
