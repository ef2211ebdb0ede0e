#include "TestInput.h"

#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QTest>
#include <QWindow>

#include "../KeyMap.h"
#include "../QtBridge.h"

namespace {
QWindow* WindowOf(TForm* Form)
{
    QWidget* w = WidgetOf(Form);
    w->winId();   // make sure the window exists
    return w->windowHandle();
}

Qt::MouseButton QtButton(TMouseButton b)
{
    switch (b) {
    case mbRight: return Qt::RightButton;
    case mbMiddle: return Qt::MiddleButton;
    default: return Qt::LeftButton;
    }
}
}  // namespace

namespace TestInput {

void MouseMove(TForm* Form, int X, int Y) { QTest::mouseMove(WindowOf(Form), QPoint(X, Y)); }

void MousePress(TForm* Form, TMouseButton Button, int X, int Y)
{
    QTest::mousePress(WindowOf(Form), QtButton(Button), Qt::NoModifier, QPoint(X, Y));
}

void MouseRelease(TForm* Form, TMouseButton Button, int X, int Y)
{
    QTest::mouseRelease(WindowOf(Form), QtButton(Button), Qt::NoModifier, QPoint(X, Y));
}

void KeyPress(TForm* Form, std::uint16_t VirtualKey)
{
    QTest::keyPress(WindowOf(Form), static_cast<Qt::Key>(QtKeyOf(VirtualKey)));
}

void KeyRelease(TForm* Form, std::uint16_t VirtualKey)
{
    QTest::keyRelease(WindowOf(Form), static_cast<Qt::Key>(QtKeyOf(VirtualKey)));
}

void PostSyntheticKey(TForm* Form, std::uint16_t VirtualKey)
{
    QCoreApplication::postEvent(WindowOf(Form), new QKeyEvent(QEvent::KeyPress, QtKeyOf(VirtualKey), Qt::NoModifier));
    QCoreApplication::processEvents();
}

void SetCursorPos(int X, int Y) { QCursor::setPos(X, Y); }

void Click(TControl* Control)
{
    QWidget* w = WidgetOf(Control);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

void TypeText(TForm* Form, const char* Utf8)
{
    QWidget* target = WidgetOf(Form)->focusWidget();
    if (!target)
        target = WidgetOf(Form);
    QTest::keyClicks(target, QString::fromUtf8(Utf8));
}

}  // namespace TestInput
