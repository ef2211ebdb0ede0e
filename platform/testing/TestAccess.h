#pragma once
// The one door by which tests and benchmarks see inside the platform: what
// each platform class that names TTestAccess<itself> its friend opens to
// them, and the sink that watches the sounds asked for.

#include <functional>
#include <string>
#include <vector>

#include "Application.h"
#include "Child.h"
#include "Classes.h"
#include "ExtCtrls.h"
#include "FrameMeter.h"
#include "HostWindow.h"

template <>
struct TTestAccess<TComponent> {
    // Marks Component, those it owns and those it will own as being
    // designed (no form designer exists here).
    static void SetDesigning(TComponent* Component, bool Value) { Component->SetDesigning(Value); }
    // The components that Component owns, oldest first.
    static const std::vector<TComponent*>& Owned(const TComponent* Component) { return Component->FComponents; }
    // The component of that name that Component owns, or null.
    static TComponent* Find(const TComponent* Component, const std::string& Name)
    {
        for (TComponent* c : Component->FComponents)
            if (c->Name() == Name)
                return c;
        return nullptr;
    }
    // The oldest component of type T that Component owns, or null.
    template <class T>
    static T* FirstOwned(const TComponent* Component)
    {
        for (TComponent* c : Component->FComponents)
            if (auto* t = dynamic_cast<T*>(c))
                return t;
        return nullptr;
    }
};

template <>
struct TTestAccess<TApplication> {
    // Hides a form that the application owns (its OnHide runs) and frees it.
    static void FreeForm(TApplication* App, TForm* Form) { App->FreeForm(Form); }
    // Handles the messages waiting in the queue, then returns.
    static void ProcessMessages(TApplication* App) { App->ProcessMessages(); }
    // Whether the loop has ended.
    static bool Terminated(const TApplication* App) { return App->FTerminated; }
};

template <>
struct TTestAccess<TTimer> {
    // Delivers one tick now, as the system timer would.
    static void Tick(TTimer* Timer) { Timer->Tick(); }
    // The period its ticks keep (0 when it does not tick).
    static int Period(const TTimer* Timer);
};

template <>
struct TTestAccess<TFrameMeter> {
    // Frames handed to the display since the last renewal: one for each
    // pass of the loop that sent the form's damage, through whichever
    // presenter or preview. The meter's own renewal does not count.
    static int Frames(const TFrameMeter* Meter);
    // What the corner shows now.
    static const std::string& Caption(const TFrameMeter* Meter);
    // Renews the figures now, as the meter's one-second timer does.
    static void Renew(TFrameMeter* Meter) { Meter->Renew(); }
    // Where the meter stands, in the form's client pixels.
    static TRect Bounds(const TFrameMeter* Meter);
};

template <>
struct TTestAccess<TAlarm> {
    // Whether a wait runs: started, and neither ended nor stopped since.
    static bool Waiting(const TAlarm& Alarm);
};

template <>
struct TTestAccess<THostWindow> {
    // The window system's id of the window.
    static TWindowId Id(const THostWindow& Host) { return Host.FId; }
};

// The first stop signal that a signal watch received in this process, or 0.
int StopSignalReceived();

// Called with every name handed to PlaySoundAsync, before it plays; an empty
// watcher watches nothing.
void SetSoundWatcher(std::function<void(const std::string& Name)> Watcher);

// The path of the first single-instance lock this process took, once taken.
std::string InstanceLockPath();
