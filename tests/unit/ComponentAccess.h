#pragma once
// What the components that name TTestAccess<themselves> their friend open
// to the tests.

#include "CRLabel.h"

template <>
struct TTestAccess<TRunString> {
    // The picture of the text kept between steps; none until some text shows.
    static const TBitmap* TextPicture(const TRunString* Label) { return Label->FTextPicture.get(); }
};
