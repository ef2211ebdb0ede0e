#include "DisplayWay.h"

#include "WayOut.h"

bool PixelsGoStraightToDisplay() { return WayOutIsDirect(); }

void KeepToToolkitFlush() { UseToolkitFlush(); }
