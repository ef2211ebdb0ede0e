/*
 * Prepares toolkit fields for use as controls by setting their palette, caret and wheel handling.
 */
#include "WidgetLook.h"

#include <QEvent>
#include <QLineEdit>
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
    // The disabled text colour is left as the palette had it, so a disabled field keeps its own
    // look.
    pal.setColor(QPalette::Disabled, QPalette::Base, base);
    w->setPalette(pal);
}

void SetFieldText(QLineEdit* Field, const QString& Text)
{
    Field->setText(Text);
    Field->setCursorPosition(0);
}

namespace {

class FocusedWheelOnly : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::Wheel || static_cast<QWidget*>(watched)->hasFocus())
            return false;
        // Returning true keeps the turn from the field, and the ignored mark has Qt offer it to
        // the parent.
        e->ignore();
        return true;
    }
};

}  // namespace

void WheelOnlyWhenFocused(QWidget* Field)
{
    // Qt gives focus by the wheel before a filter runs, so the policy must change too.
    if (Field->focusPolicy() == Qt::WheelFocus)
        Field->setFocusPolicy(Qt::StrongFocus);
    Field->installEventFilter(new FocusedWheelOnly(Field));
}
