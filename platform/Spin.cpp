/*
 * Implements a number field with arrows whose text is the one store of its value: Value parses the
 * text on each read, and SetValue writes the clamped number back as text. Typing passes through
 * the validator of SpinWidget, arrow steps go from stepBy to TSpinEdit::StepBy and on to SetValue,
 * and text changes come back through textChanged to OnChange. The widget holds a plain pointer to
 * its control, set in the constructor and cleared in the destructor, so its methods test it for
 * null.
 */
#include "Spin.h"

#include <QAbstractSpinBox>
#include <QLineEdit>

#include <algorithm>

#include "ControlPeer.h"
#include "QtBridge.h"
#include "SysUtils.h"
#include "WidgetLook.h"

namespace {

// Only characters that can belong to a number get in: digits after at most
// one leading sign. A number too large for 32 bits is kept as typed and reads
// as no number. Pasting other text is refused as a whole.
bool CanBelongToNumber(const QString& s)
{
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    for (; i < s.size(); ++i)
        if (s[i] < u'0' || s[i] > u'9')
            return false;
    return true;
}

class SpinWidget : public QAbstractSpinBox {
public:
    TSpinEdit* control = nullptr;

    SpinWidget()
    {
        setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        lineEdit()->setMaxLength(255);
        WheelOnlyWhenFocused(this);
    }

    QValidator::State validate(QString& input, int&) const override
    {
        // An empty field or a lone sign is accepted too, so the user can clear the field and type
        // afresh; until digits follow, Value gives FMinValue.
        return CanBelongToNumber(input) ? QValidator::Acceptable : QValidator::Invalid;
    }
    void fixup(QString&) const override {}
    QLineEdit* edit() const { return lineEdit(); }

    void stepBy(int steps) override
    {
        if (control)
            CallGuarded([&] { control->StepBy(steps); });
    }

protected:
    StepEnabled stepEnabled() const override
    {
        if (!control || !isEnabled())
            return StepNone;
        if (control->MinValue() == control->MaxValue())
            return StepUpEnabled | StepDownEnabled;
        // Text that is no number counts as FMinValue here, so with a range of 1 to 10 an empty
        // field enables just the up arrow.
        const std::int32_t v = control->Value();
        StepEnabled s = StepNone;
        if (v < control->MaxValue())
            s |= StepUpEnabled;
        if (v > control->MinValue())
            s |= StepDownEnabled;
        return s;
    }
    void focusInEvent(QFocusEvent* e) override
    {
        QAbstractSpinBox::focusInEvent(e);
        if (control && FocusMovedInWindow(e))
            TControlPeer::focusIn(control);
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QAbstractSpinBox::focusOutEvent(e);
        if (control && FocusMovedInWindow(e))
            TControlPeer::focusOut(control);
    }
};

}  // namespace

class SpinPeer : public TControlPeer {
public:
    SpinPeer() : TControlPeer(new SpinWidget) {}
    SpinWidget* spin() const { return static_cast<SpinWidget*>(widget()); }
};

static SpinWidget* SpinOf(const TSpinEdit* c) { return static_cast<SpinPeer*>(c->Peer())->spin(); }

TSpinEdit::TSpinEdit(TComponent* AOwner) : TWinControl(AOwner, std::make_unique<SpinPeer>())
{
    SpinWidget* s = SpinOf(this);
    // Set here, not when the peer is attached: only now is this a spin edit.
    s->control = this;
    QObject::connect(s->edit(), &QLineEdit::textChanged, s, [this] {
        // The arrows' enabled look follows the number.
        Invalidate();
        if (OnChange)
            CallGuarded([this] { OnChange(this); });
    });
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 121, 24);
    s->edit()->setText(QStringLiteral("0"));
    ApplyFieldLook(s, *Font(), Color());
}

TSpinEdit::~TSpinEdit()
{
    // The widget outlives this part of the object: hiding it on the way out
    // still asks it how its arrows look.
    SpinOf(this)->control = nullptr;
}

void TSpinEdit::SetMinValue(std::int32_t Value)
{
    if (Value == FMinValue)
        return;
    // The text is left alone: a number now outside the range stays until a step, SetValue or
    // leaving the field clamps it.
    FMinValue = Value;
    Invalidate();
}

void TSpinEdit::SetMaxValue(std::int32_t Value)
{
    if (Value == FMaxValue)
        return;
    FMaxValue = Value;
    Invalidate();
}

void TSpinEdit::SetIncrement(std::int32_t Value)
{
    if (Value == FIncrement)
        return;
    FIncrement = Value;
}

std::int32_t TSpinEdit::Clamped(std::int64_t Value) const
{
    // std::clamp needs the lower bound first, so reversed limits are put in order: with limits 10
    // and 1, a value of 50 becomes 10.
    if (FMinValue != FMaxValue)
        Value = std::clamp<std::int64_t>(Value, std::min(FMinValue, FMaxValue), std::max(FMinValue, FMaxValue));
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(Value, INT32_MIN, INT32_MAX));
}

std::int32_t TSpinEdit::Value() const { return TryStrToInt(Text()).value_or(FMinValue); }

void TSpinEdit::SetValue(std::int32_t Value) { SetText(IntToStr(Clamped(Value))); }

std::string TSpinEdit::Text() const { return FromQ(SpinOf(this)->edit()->text()); }

void TSpinEdit::SetText(const std::string& Value)
{
    QLineEdit* e = SpinOf(this)->edit();
    const QString v = ToQ(Value);
    if (v == e->text())
        return;
    SetFieldText(e, v);
}

void TSpinEdit::StepBy(int Steps)
{
    // The sum is taken in 64 bits so that it cannot wrap: without a range, 2147483647 plus one
    // step of 1 is 2147483648, which Clamped brings back to 2147483647.
    SetValue(Clamped(static_cast<std::int64_t>(Value()) + static_cast<std::int64_t>(Steps) * FIncrement));
    SpinOf(this)->selectAll();
}

void TSpinEdit::DoExit()
{
    // In a range of 1 to 10, a typed 50 becomes 10 through SetValue. A number already in range is
    // not rewritten, so its text stays as typed.
    if (const auto v = TryStrToInt(Text()); v && Clamped(*v) != *v)
        SetValue(*v);
    TWinControl::DoExit();
}

void TSpinEdit::FontChanged()
{
    TWinControl::FontChanged();
    ApplyFieldLook(SpinOf(this), *Font(), Color());
}

void TSpinEdit::ColorChanged()
{
    TWinControl::ColorChanged();
    ApplyFieldLook(SpinOf(this), *Font(), Color());
}
