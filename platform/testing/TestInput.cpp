/*
 * Plays the user to a form: keys, mouse, wheel, paste, a close request and answers to the font
 * dialog. Most input enters at the top-level QWindow that WindowOf gives, at positions from
 * InWindow, so the toolkit's own routing picks the widget that receives it. ClickControl and the
 * font dialog's helpers send to widgets directly. AnswerNextFontDialog is called before the dialog
 * opens, since it only starts a timer whose callback finds the dialog.
 */
#include "TestInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <cstdlib>
#include <memory>

#include "Frames.h"
#include "QtBridge.h"
#include "ScaledView.h"
#include "TestAccess.h"

// The toolkit's key for a virtual key code, from the same table as
// VirtualKeyOf (platform/qt/KeyMap.cpp).
int QtKeyOf(std::uint16_t VirtualKey);

namespace {

Qt::KeyboardModifiers ModifiersOf(TShiftState s)
{
    Qt::KeyboardModifiers m;
    if (s & ssShift) m |= Qt::ShiftModifier;
    if (s & ssCtrl) m |= Qt::ControlModifier;
    if (s & ssAlt) m |= Qt::AltModifier;
    return m;
}

Qt::MouseButton QtButton(TMouseButton b)
{
    return b == mbRight ? Qt::RightButton : b == mbMiddle ? Qt::MiddleButton : Qt::LeftButton;
}

// Climbs to the top-level widget first, so a control at any depth will do; windowHandle is null
// until winId has created the native window.
QWindow* WindowOf(const TControl* c)
{
    QWidget* w = WidgetOf(c)->window();
    w->winId();   // make sure the window exists
    return w->windowHandle();
}

// For a control at (20, 30) in its window, the point (5, 5) becomes (25, 35), however many parents
// lie between.
QPoint InWindow(const TControl* c, int x, int y)
{
    QWidget* w = WidgetOf(c);
    return w->mapTo(w->window(), QPoint(x, y));
}

}  // namespace

bool ShowActive(TForm* Form)
{
    Form->Show();
    return QTest::qWaitForWindowActive(WidgetOf(Form));
}

bool HasFocus(const TWinControl* Control) { return WidgetOf(Control)->hasFocus(); }

void KeyClick(TForm* Form, std::uint16_t VirtualKey, TShiftState Shift)
{
    QTest::keyClick(WindowOf(Form), static_cast<Qt::Key>(QtKeyOf(VirtualKey)), ModifiersOf(Shift));
}

void TypeText(TForm* Form, const std::string& Text)
{
    for (char ch : Text)
        QTest::keyClick(WindowOf(Form), ch);
}

// The text replaces what the clipboard held and stays there afterwards.
void PasteText(TForm* Form, const std::string& Text)
{
    QGuiApplication::clipboard()->setText(ToQ(Text));
    QTest::keyClick(WindowOf(Form), Qt::Key_V, Qt::ControlModifier);
}

void MouseMove(TControl* Control, int X, int Y) { QTest::mouseMove(WindowOf(Control), InWindow(Control, X, Y)); }

void MousePress(TControl* Control, int X, int Y, TMouseButton Button)
{
    QTest::mousePress(WindowOf(Control), QtButton(Button), Qt::NoModifier, InWindow(Control, X, Y));
}

void MouseRelease(TControl* Control, int X, int Y, TMouseButton Button)
{
    QTest::mouseRelease(WindowOf(Control), QtButton(Button), Qt::NoModifier, InWindow(Control, X, Y));
}

void MouseClick(TControl* Control, int X, int Y, TMouseButton Button)
{
    MousePress(Control, X, Y, Button);
    MouseRelease(Control, X, Y, Button);
}

void MouseWheel(TControl* Control, int X, int Y, int Notches)
{
    QWindow* window = WindowOf(Control);
    const QPointF at = InWindow(Control, X, Y);
    // One event for each notch: -3 sends three turns of -120, and 0 sends nothing.
    for (int i = 0; i < std::abs(Notches); ++i) {
        // As from the window system (sendEvent would mark it the program's
        // own), so the toolkit routes it as it routes a real turn: to the
        // widget under the pointer, then up to its parents, giving the focus
        // to one that takes it by the wheel.
        QWheelEvent e(at, window->mapToGlobal(at), QPoint(), QPoint(0, Notches > 0 ? 120 : -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&e);
        qApp->notify(window, &e);
    }
}

namespace {

// Selects all and deletes before typing, so the old text goes even when the new one is empty.
void TypeOver(QLineEdit* edit, const std::string& text)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, ToQ(text));
}

// A click toggles, so it is sent only when the box differs from the wanted state; with no wanted
// value the box stays as it is. The click lands near the left edge because a check box reacts on
// its indicator and label, not on blank space beyond them.
void SetChecked(QCheckBox* box, std::optional<bool> wanted)
{
    if (wanted && *wanted != box->isChecked())
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
}

void Answer(QWidget* dialog, const FontDialogAnswer& a, FontDialogSeen* seen)
{
    auto* face = dialog->findChild<QComboBox*>(QStringLiteral("face"));
    auto* size = dialog->findChild<QComboBox*>(QStringLiteral("size"));
    auto* color = dialog->findChild<QComboBox*>(QStringLiteral("color"));
    auto* bold = dialog->findChild<QCheckBox*>(QStringLiteral("bold"));
    auto* italic = dialog->findChild<QCheckBox*>(QStringLiteral("italic"));
    auto* underline = dialog->findChild<QCheckBox*>(QStringLiteral("underline"));
    auto* strikeOut = dialog->findChild<QCheckBox*>(QStringLiteral("strikeout"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttons"));
    // Read before the edits below, so these are the values the dialog opened with.
    if (seen) {
        seen->Opened = true;
        seen->Face = FromQ(face->currentText());
        seen->Size = FromQ(size->currentText());
        seen->Color = FromQ(color->currentText());
        seen->Bold = bold->isChecked();
        seen->Italic = italic->isChecked();
        seen->Underline = underline->isChecked();
        seen->StrikeOut = strikeOut->isChecked();
    }
    if (a.Face)
        TypeOver(face->lineEdit(), *a.Face);
    if (a.Size)
        TypeOver(size->lineEdit(), *a.Size);
    SetChecked(bold, a.Bold);
    SetChecked(italic, a.Italic);
    SetChecked(underline, a.Underline);
    SetChecked(strikeOut, a.StrikeOut);
    // Keys go to the combo box itself here; one that is not editable selects the entry starting
    // with the typed text.
    if (a.Color) {
        color->setFocus();
        QTest::keyClicks(color, ToQ(*a.Color));
    }
    // The button comes last, so a cancelled answer has still made its edits first.
    QPushButton* b = buttons->button(a.Confirm ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
    QTest::mouseClick(b, Qt::LeftButton);
}

}  // namespace

// Returns at once. Answer_ is copied into the callback, but Seen is kept as a pointer and must
// stay valid until the dialog is answered or the search gives up.
void AnswerNextFontDialog(const FontDialogAnswer& Answer_, FontDialogSeen* Seen)
{
    // The dialog runs its own loop; look for it from inside that loop.
    auto* timer = new QTimer(qApp);
    // Counts the misses; at 10 ms a tick, the 501st ends the search after about five seconds and
    // leaves Seen untouched.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, Answer_, Seen] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == QStringLiteral("FontChooser") && modal->isVisible()) {
            // Stopped before Answer runs, so that events handled during the answer cannot start a
            // second one; deleteLater, because the timer is still delivering this very signal.
            timer->stop();
            timer->deleteLater();
            Answer(modal, Answer_, Seen);
        } else if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

void KeyPress(TForm* Form, std::uint16_t VirtualKey)
{
    QTest::keyPress(WindowOf(Form), static_cast<Qt::Key>(QtKeyOf(VirtualKey)));
}

void KeyRelease(TForm* Form, std::uint16_t VirtualKey)
{
    QTest::keyRelease(WindowOf(Form), static_cast<Qt::Key>(QtKeyOf(VirtualKey)));
}

// Sends one press marked as auto-repeat, with no release, to whichever window has the focus, which
// may be a dialog rather than Form.
void KeyRepeat(TForm* Form, std::uint16_t VirtualKey)
{
    // A window that hides gives the focus back, as the window system does,
    // to the form.
    QWindow* window = QGuiApplication::focusWindow();
    if (!window || !window->isVisible()) {
        window = WindowOf(Form);
        window->requestActivate();
        // A window that stays inactive shows in the test's own checks.
        (void)QTest::qWaitForWindowActive(window);
    }
    const int key = QtKeyOf(VirtualKey);
    // Enter and Escape carry their control characters as text, as real presses do; other keys
    // carry none, so a repeated letter types nothing.
    const QString text = key == Qt::Key_Return || key == Qt::Key_Enter ? QStringLiteral("\r")
                         : key == Qt::Key_Escape                       ? QStringLiteral("\x1b")
                                                                       : QString();
    qt_handleKeyEvent(window, QEvent::KeyPress, key, Qt::NoModifier, text, true);
    QCoreApplication::processEvents();
}

// A posted event is not marked spontaneous, which tells it from the keys that QTest sends as if
// from the window system. The queue owns the event, and processEvents delivers it before the
// return.
void PostSyntheticKey(TForm* Form, std::uint16_t VirtualKey)
{
    QCoreApplication::postEvent(WindowOf(Form), new QKeyEvent(QEvent::KeyPress, QtKeyOf(VirtualKey), Qt::NoModifier));
    QCoreApplication::processEvents();
}

// The centre comes from whole pixels: a control of 100 by 40 is clicked at (49, 19).
void ClickControl(TControl* Control)
{
    QWidget* w = WidgetOf(Control);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

void CloseWindow(TForm* Form)
{
    // What the window system's close request does; QWindow::close would be
    // the program's own close instead.
    QCloseEvent e;
    QCoreApplication::sendEvent(WindowOf(Form), &e);
}

namespace {
// Finds a visible window whose parent has the id Host; null when no view stands in the host yet.
QWindow* ViewIn(TWindowId Host)
{
    for (QWindow* w : QGuiApplication::allWindows())
        if (w->parent() && static_cast<TWindowId>(w->parent()->winId()) == Host && w->isVisible())
            return w;
    return nullptr;
}
}  // namespace

bool GrabViewIn(const THostWindow& Host, TBitmap& Target)
{
    QWindow* view = ViewIn(TTestAccess<THostWindow>::Id(Host));
    if (!view || !view->screen())
        return false;
    SendFrames();
    const QImage shown = view->screen()->grabWindow(view->winId()).toImage();
    if (shown.isNull())
        return false;
    ImageOf(Target) = shown.convertToFormat(QImage::Format_RGB32);
    return true;
}

int VisibleWindowsTitled(const std::string& Title)
{
    int n = 0;
    // Each comparison adds 0 or 1; hidden windows do not count, and the title must match exactly,
    // case included.
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w->isVisible() && w->windowTitle() == QString::fromStdString(Title);
    return n;
}

