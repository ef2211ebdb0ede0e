#pragma once
// What the components, forms and the watch that name TTestAccess<themselves>
// their friend open to the tests.

#include <optional>

#include "CRLabel.h"
#include "Scrn.h"
#include "TestAccess.h"
#include "WatchShell.h"

template <>
struct TTestAccess<TRunString> {
    // The picture of the text kept between steps; none until some text shows.
    static const TBitmap* TextPicture(const TRunString* Label) { return Label->FTextPicture.get(); }
};

template <>
struct TTestAccess<TScrnFrm> {
    // Where the pointer stood when the screen was last shown; empty until
    // the first pointer message where the window system could not tell.
    static std::optional<TPoint> StartPoint(const TScrnFrm* Screen) { return Screen->FStartPoint; }
    static void SetStartPoint(TScrnFrm* Screen, std::optional<TPoint> Value) { Screen->FStartPoint = Value; }
    // The black forms over the other screens (shown while this one is).
    static int CoverCount(const TScrnFrm* Screen) { return static_cast<int>(Screen->FCovers.size()); }
    static TForm* Cover(const TScrnFrm* Screen, int Index) { return Screen->FCovers.at(static_cast<size_t>(Index)).get(); }
};

template <>
struct TTestAccess<TIdleWatcher> {
    // Whether the fresh delay after a hold's end is running.
    static bool Waiting(const TIdleWatcher& Watcher) { return TTestAccess<TAlarm>::Waiting(Watcher.FAgain); }
};
