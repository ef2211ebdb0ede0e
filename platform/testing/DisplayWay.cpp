#include "DisplayWay.h"

#include "Forms.h"
#include "QtBridge.h"
#include "WayOut.h"

bool PixelsGoStraightToDisplay() { return WayOutIsDirect(); }

bool KeepsNoBackingStore(const TForm* Form) { return PaintsWithoutStore(WidgetOf(Form)); }

void KeepToToolkitFlush() { UseToolkitFlush(); }
