/*
 * Paints a text label and wraps the toolkit's line edit and combo box as single-line text
 * controls. Label setters that affect the size go through AdjustBounds, which measures with the
 * same TextFormat flags that Paint draws with. For the two fields the widget holds the text: input
 * is flattened to one line by OneLineValidator, text set by the program by OneLine, and the
 * widget's change signal leads to OnChange. Each peer hands its widget the control in attach, and
 * until then the focus handlers find a null pointer and skip the control.
 */
#include "StdCtrls.h"

#include "ControlPeer.h"
#include "QtBridge.h"
#include "TextUtil.h"

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 65, 17);
    SetControlStyle(ControlStyle() | csOpaque);
}

unsigned TLabel::TextFormat() const
{
    // FAlignment indexes this table, so the order of its entries must match the values of
    // TAlignment.
    static constexpr unsigned alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    unsigned f = alignments[FAlignment] | DT_EXPANDTABS | DT_WORDBREAK;
    if (!FShowAccelChar)
        f |= DT_NOPREFIX;
    return f;
}

void TLabel::Paint()
{
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    if (!FTransparent) {
        c->Brush()->SetColor(Color());
        c->FillRect(r);
    }
    // The background is filled before this, because the clear brush is meant for the text alone,
    // which then leaves what is beneath it visible.
    c->Brush()->SetStyle(bsClear);
    c->SetFont(Font());
    // The grey is set after SetFont, which would otherwise put the label's own colour back.
    if (!Enabled())
        c->Font()->SetColor(clGrayText);
    c->DrawText(Caption(), r, TextFormat());
}

void TLabel::SetAlignment(TAlignment Value)
{
    if (Value == FAlignment)
        return;
    FAlignment = Value;
    // The measured size does not depend on the alignment, so a repaint is enough; AdjustBounds
    // uses the alignment just to choose which edge stays put.
    Invalidate();
}

void TLabel::SetAutoSize(bool Value)
{
    if (Value == FAutoSize)
        return;
    FAutoSize = Value;
    // Turning it off leaves the label at its present size, since AdjustBounds then returns at
    // once.
    AdjustBounds();
}

void TLabel::SetWordWrap(bool Value)
{
    if (Value == FWordWrap)
        return;
    FWordWrap = Value;
    AdjustBounds();
    Invalidate();
}

void TLabel::SetTransparent(bool Value)
{
    if (Value == FTransparent)
        return;
    FTransparent = Value;
    // The csOpaque flag must change together with FTransparent: Paint skips the background fill
    // for a transparent label, so the label may no longer claim to cover its whole area.
    SetControlStyle(Value ? (ControlStyle() & ~csOpaque) : (ControlStyle() | csOpaque));
    Invalidate();
}

void TLabel::SetShowAccelChar(bool Value)
{
    if (Value == FShowAccelChar)
        return;
    FShowAccelChar = Value;
    AdjustBounds();
    Invalidate();
}

void TLabel::TextChanged()
{
    AdjustBounds();
    Invalidate();
}

void TLabel::FontChanged()
{
    AdjustBounds();
    Invalidate();
}

void TLabel::AdjustBounds()
{
    if (!FAutoSize)
        return;
    TCanvas measure;
    measure.SetFont(Font());
    // An empty caption still measures as one blank, one line high.
    const std::string text = Caption().empty() ? std::string(1, ' ') : Caption();
    // With word wrap the present width is the limit and the height grows. Without it the width
    // starts at 0, so DT_WORDBREAK has to come off below, or the text would be broken to fit no
    // width at all.
    TRect r = Rect(0, 0, FWordWrap ? Width() : 0, 0);
    unsigned format = TextFormat() | DT_CALCRECT;
    if (!FWordWrap)
        format &= ~DT_WORDBREAK;
    measure.DrawText(text, r, format);
    int left = Left();
    // A right-justified label keeps its right edge: at left 100 and width 65, a text 40 wide moves
    // the left to 125, and the edge stays at 165.
    if (FAlignment == taRightJustify)
        left = Left() + Width() - r.Width();
    SetBounds(left, Top(), r.Width(), r.Height());
}

// ---------------------------------------------------------------- edit box and combo box

#include <QComboBox>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QValidator>

#include <climits>

#include "WidgetLook.h"

namespace {

// Line breaks become blanks (a CR LF pair one blank); the cursor keeps its place.
QString OneLine(const QString& s, int* pos)
{
    QString out;
    out.reserve(s.size());
    int newPos = pos ? *pos : 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') {
                // The cursor moves back one place just when it stood past the LF of the pair. For
                // a, CR, LF, b with the cursor at 3, the result is "a b" with the cursor at 2,
                // still before the b. A single break is swapped one for one and moves nothing.
                if (pos && i + 1 < *pos)
                    --newPos;
                ++i;
            }
            out += u' ';
        } else {
            out += c;
        }
    }
    if (pos)
        *pos = std::min(newPos, static_cast<int>(out.size()));
    return out;
}

// Every insertion (typing, pasting, dropping) passes here before it lands.
class OneLineValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override
    {
        // The input is rewritten in place and then accepted, so a pasted text of several lines
        // arrives as one line instead of being refused.
        if (input.contains(u'\r') || input.contains(u'\n'))
            input = OneLine(input, &pos);
        return Acceptable;
    }
};

class EditWidget : public QLineEdit {
public:
    TControl* control = nullptr;

protected:
    void focusInEvent(QFocusEvent* e) override
    {
        QLineEdit::focusInEvent(e);
        if (control && FocusMovedInWindow(e))
            TControlPeer::focusIn(control);
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QLineEdit::focusOutEvent(e);
        if (control && FocusMovedInWindow(e))
            TControlPeer::focusOut(control);
    }
};

class EditPeer : public TControlPeer {
public:
    // The validator is made with the edit as its parent, so the toolkit deletes the two together.
    EditPeer() : TControlPeer(new EditWidget) { edit()->setValidator(new OneLineValidator(edit())); }
    EditWidget* edit() const { return static_cast<EditWidget*>(widget()); }
    void attach(TControl* c) override
    {
        TControlPeer::attach(c);
        edit()->control = c;
    }
};

EditWidget* EditOf(const TControl* c) { return static_cast<EditPeer*>(c->Peer())->edit(); }

class ItemHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    int height = 16;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // Just the height is replaced; the width still comes from the item's own text and style.
        s.setHeight(height);
        return s;
    }
};

class ComboWidget : public QComboBox {
public:
    TControl* control = nullptr;
    ItemHeightDelegate* delegate = nullptr;

    ComboWidget()
    {
        // This has to come first: a combo box has no line edit until it is editable, and the lines
        // below use lineEdit().
        setEditable(true);
        // Typed texts are values, not new items.
        setInsertPolicy(QComboBox::NoInsert);
        // The user types values as they stand: no completion changes their case.
        setCompleter(nullptr);
        lineEdit()->setValidator(new OneLineValidator(lineEdit()));
        lineEdit()->setMaxLength(INT_MAX);
        delegate = new ItemHeightDelegate(this);
        setItemDelegate(delegate);
        WheelOnlyWhenFocused(this);
    }

protected:
    void focusInEvent(QFocusEvent* e) override
    {
        QComboBox::focusInEvent(e);
        if (control && FocusMovedInWindow(e))
            TControlPeer::focusIn(control);
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QComboBox::focusOutEvent(e);
        if (control && FocusMovedInWindow(e))
            TControlPeer::focusOut(control);
    }
};

class ComboPeer : public TControlPeer {
public:
    ComboPeer() : TControlPeer(new ComboWidget) {}
    ComboWidget* combo() const { return static_cast<ComboWidget*>(widget()); }
    void attach(TControl* c) override
    {
        TControlPeer::attach(c);
        combo()->control = c;
    }
};

ComboWidget* ComboOf(const TControl* c) { return static_cast<ComboPeer*>(c->Peer())->combo(); }

}  // namespace

// ---------------------------------------------------------------- TEdit

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner, std::make_unique<EditPeer>())
{
    EditWidget* e = EditOf(this);
    e->setMaxLength(INT_MAX);
    QObject::connect(e, &QLineEdit::textChanged, e, [this] {
        if (OnChange)
            CallGuarded([this] { OnChange(this); });
    });
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 121, 24);
    ApplyFieldLook(e, *Font(), Color());
}

std::string TEdit::Text() const { return FromQ(EditOf(this)->text()); }

void TEdit::SetText(const std::string& Value)
{
    // Flattening comes before the comparison, so setting two lines "a" and "b" while the field
    // shows "a b" counts as no change.
    const QString v = OneLine(ToQ(Value), nullptr);
    EditWidget* e = EditOf(this);
    if (v == e->text())
        return;
    SetFieldText(e, v);
}

void TEdit::SetAutoSize(bool Value)
{
    if (Value == FAutoSize)
        return;
    FAutoSize = Value;
    // Switching on fits the height at once, unless data is still loading; switching off keeps the
    // height as it is.
    AdjustHeight();
}

void TEdit::AdjustHeight()
{
    // While a form reads its data the designed height stands.
    if (!FAutoSize || Loading() || (Owner() && Owner()->Loading()))
        return;
    SetHeight(EditOf(this)->sizeHint().height());
}

void TEdit::Loaded()
{
    TWinControl::Loaded();
    // Makes up for the fitting that AdjustHeight held back during loading. If the owner is still
    // loading, the height is left alone here as well.
    AdjustHeight();
}

void TEdit::FontChanged()
{
    TWinControl::FontChanged();
    // The look, font included, goes on before AdjustHeight asks the widget for its size hint, so
    // that the height fits the new font.
    ApplyFieldLook(EditOf(this), *Font(), Color());
    AdjustHeight();
}

void TEdit::ColorChanged()
{
    TWinControl::ColorChanged();
    ApplyFieldLook(EditOf(this), *Font(), Color());
}

// ---------------------------------------------------------------- TComboBox

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner, std::make_unique<ComboPeer>()), FItems(std::make_unique<TStrings>())
{
    // Each change notice from the list rebuilds the widget's items through ItemsChanged, so FItems
    // is the master copy and the widget's list a mirror of it.
    FItems->OnChange = [this](TObject*) { ItemsChanged(); };
    ComboWidget* c = ComboOf(this);
    QObject::connect(c, &QComboBox::editTextChanged, c, [this] {
        if (OnChange)
            CallGuarded([this] { OnChange(this); });
    });
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 145, 24);
    ApplyFieldLook(c, *Font(), Color());
}

// The handler captures this, so it is taken off before the members go; a late notice from the list
// must not reach ItemsChanged on a half-destroyed control.
TComboBox::~TComboBox() { FItems->OnChange = nullptr; }

std::string TComboBox::Text() const { return FromQ(ComboOf(this)->currentText()); }

void TComboBox::SetText(const std::string& Value)
{
    const QString v = OneLine(ToQ(Value), nullptr);
    ComboWidget* c = ComboOf(this);
    if (v == c->currentText())
        return;
    SetFieldText(c->lineEdit(), v);
}

void TComboBox::SetItemHeight(int Value)
{
    // A height of zero or less is ignored and the former one stays.
    if (Value <= 0 || Value == FItemHeight)
        return;
    FItemHeight = Value;
    ComboOf(this)->delegate->height = Value;
}

void TComboBox::ItemsChanged()
{
    ComboWidget* c = ComboOf(this);
    // The toolkit picks the first item as the text when a list fills; the
    // text here is the user's and stays.
    const QString text = c->currentText();
    // Clearing and refilling would send editTextChanged several times and so call OnChange,
    // although the text ends up as it began. The former blocking state is kept and put back at the
    // end, so a block set by a caller survives.
    const bool blocked = c->blockSignals(true);
    c->clear();
    for (int i = 0; i < FItems->Count(); ++i)
        c->addItem(ToQ(FItems->Strings(i)));
    // Deselecting also empties the edit line, so the saved text must be put back after this and
    // not before. No item is then current, even when the text equals one of them.
    c->setCurrentIndex(-1);
    SetFieldText(c->lineEdit(), text);
    c->blockSignals(blocked);
}

void TComboBox::FontChanged()
{
    TWinControl::FontChanged();
    ApplyFieldLook(ComboOf(this), *Font(), Color());
}

void TComboBox::ColorChanged()
{
    TWinControl::ColorChanged();
    ApplyFieldLook(ComboOf(this), *Font(), Color());
}
