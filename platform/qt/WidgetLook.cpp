#include "WidgetLook.h"

#include <QPalette>

#include "QtBridge.h"

void ApplyFieldLook(QWidget* w, const TFont& Font, TColor Background)
{
    w->setFont(ToQFont(Font));
    QPalette pal = w->palette();
    const QColor text = ToQColor(Font.Color());
    const QColor base = ToQColor(Background);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(g, QPalette::Text, text);
        pal.setColor(g, QPalette::Base, base);
    }
    pal.setColor(QPalette::Disabled, QPalette::Base, base);
    w->setPalette(pal);
}
