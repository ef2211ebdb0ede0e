/*
 * Runs a modal font picker and copies a confirmed choice into the component's font. Execute builds
 * the chooser on the current font, and the chooser fills its fields from it once. After that the
 * fields hold the state: the same routine turns them into a font for the live sample and for the
 * final answer, so both follow the same face and size rules. The component's font stays untouched
 * until the user confirms.
 */
#include "Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>

#include "Controls.h"
#include "QtBridge.h"
#include "SysUtils.h"
#include "TextUtil.h"
#include "WidgetLook.h"

namespace {

// Bounds both what the size field accepts and what result() finally sets.
constexpr int LargestSize = 999;

struct NamedColor {
    const char* name;
    TColor color;
};
// Listed in the order the user sees. Colours are matched by value, so a font colour that is absent
// here shows up as an extra "Custom" entry.
constexpr NamedColor Colors[] = {
    {"Black", clBlack}, {"Maroon", clMaroon}, {"Green", clGreen},   {"Olive", clOlive},
    {"Navy", clNavy},   {"Purple", clPurple}, {"Teal", clTeal},     {"Gray", clGray},
    {"Silver", clSilver}, {"Red", clRed},     {"Lime", clLime},     {"Yellow", clYellow},
    {"Blue", clBlue},   {"Fuchsia", clFuchsia}, {"Aqua", clAqua},   {"White", clWhite},
};

QIcon Swatch(TColor c)
{
    QPixmap pm(24, 14);
    pm.fill(ToQColor(c));
    return QIcon(pm);
}

// The face the user means: the old name when it was left alone, an
// installed family in its own spelling, a face the program knows by its old
// name, or else the family the desktop would really draw with.
std::string ChosenFace(const QString& typed, const std::string& start)
{
    // Outer blanks go and inner runs shrink to one, so "  Courier   New " is looked up as "Courier
    // New".
    const QString face = typed.simplified();
    if (face.isEmpty() || face == ToQ(start))
        return start;
    for (const QString& family : QFontDatabase::families())
        if (family.compare(face, Qt::CaseInsensitive) == 0)
            return FromQ(family);
    // This test must precede the QFontInfo lookup, which would answer with the substitute's family
    // and lose the name the user asked for.
    if (!QFont::substitutes(face).isEmpty())
        return Utf8Left(FromQ(face), 255);
    const QString drawn = QFontInfo(QFont(face)).family();
    return drawn.isEmpty() ? start : FromQ(drawn);
}

class FontChooser : public QDialog {
public:
    FontChooser(QWidget* parent, const TFont& start, int minSize, int maxSize)
        : QDialog(parent), start(start), minSize(minSize), maxSize(maxSize)
    {
        setObjectName(QStringLiteral("FontChooser"));
        setWindowTitle(QStringLiteral("Font"));
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

        face = new QFontComboBox(this);
        face->setObjectName(QStringLiteral("face"));
        face->setEditable(true);
        // Without this, pressing Enter would add the typed text to the list as a new entry.
        face->setInsertPolicy(QComboBox::NoInsert);
        face->lineEdit()->setMaxLength(255);
        size = new QComboBox(this);
        size->setObjectName(QStringLiteral("size"));
        size->setEditable(true);
        size->setInsertPolicy(QComboBox::NoInsert);
        // These are only suggestions and ignore the caller's limits; result() applies those, so
        // picking 72 with a maximum of 48 gives 48.
        for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
            size->addItem(QString::number(s));
        // Keeps out signs and letters while typing, but an empty field or 0 can still be there
        // when the font is read.
        size->setValidator(new QIntValidator(0, LargestSize, size));
        bold = new QCheckBox(QStringLiteral("&Bold"), this);
        bold->setObjectName(QStringLiteral("bold"));
        italic = new QCheckBox(QStringLiteral("&Italic"), this);
        italic->setObjectName(QStringLiteral("italic"));
        underline = new QCheckBox(QStringLiteral("&Underline"), this);
        underline->setObjectName(QStringLiteral("underline"));
        strikeOut = new QCheckBox(QStringLiteral("Stri&keout"), this);
        strikeOut->setObjectName(QStringLiteral("strikeout"));
        color = new QComboBox(this);
        color->setObjectName(QStringLiteral("color"));
        // Each entry carries its colour value as item data; the name is only a label and is not
        // read back.
        for (const NamedColor& c : Colors)
            color->addItem(Swatch(c.color), QString::fromLatin1(c.name), QVariant(c.color));
        sample = new QLabel(QStringLiteral("AaBbYyZz"), this);
        sample->setObjectName(QStringLiteral("sample"));
        sample->setAlignment(Qt::AlignCenter);
        sample->setFrameShape(QFrame::StyledPanel);
        sample->setFixedHeight(64);
        sample->setAutoFillBackground(true);

        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->setObjectName(QStringLiteral("buttons"));
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("&Font:"), face);
        form->addRow(QStringLiteral("&Size:"), size);
        auto* styles = new QHBoxLayout;
        styles->addWidget(bold);
        styles->addWidget(italic);
        styles->addStretch();
        form->addRow(QStringLiteral("Style:"), styles);
        auto* effects = new QHBoxLayout;
        effects->addWidget(strikeOut);
        effects->addWidget(underline);
        effects->addStretch();
        form->addRow(QStringLiteral("Effects:"), effects);
        form->addRow(QStringLiteral("&Color:"), color);
        auto* sampleBox = new QGroupBox(QStringLiteral("Sample"), this);
        auto* sampleLayout = new QVBoxLayout(sampleBox);
        sampleLayout->addWidget(sample);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(sampleBox);
        layout->addWidget(buttons);
        setMinimumWidth(360);

        // The fields are filled before the signals are connected, so the sample is built once by
        // the call below rather than after each field. The colour list must already be complete,
        // because display() searches it.
        display(start);
        for (QCheckBox* box : {bold, italic, underline, strikeOut})
            connect(box, &QCheckBox::toggled, this, &FontChooser::updateSample);
        connect(face, &QComboBox::editTextChanged, this, &FontChooser::updateSample);
        connect(size, &QComboBox::editTextChanged, this, &FontChooser::updateSample);
        connect(color, &QComboBox::currentIndexChanged, this, &FontChooser::updateSample);
        updateSample();
        for (QComboBox* field : {static_cast<QComboBox*>(face), size, color})
            WheelOnlyWhenFocused(field);
    }

    void result(TFont& f) const
    {
        // Starting from a full copy keeps whatever the dialog has no field for.
        f.Assign(&start);
        const std::string name = ChosenFace(face->currentText(), start.Name());
        // The pitch belonged to the old face, so it is reset only when the face really changes.
        if (name != start.Name()) {
            f.SetName(name);
            f.SetPitch(fpDefault);
        }
        // A size left as shown keeps the exact height; one that is no
        // positive number keeps it too.
        const QString typed = size->currentText().trimmed();
        // Zero stands for "leave the height alone". The comparison is by text: with "10" shown,
        // "10" changes nothing, while "010" is parsed and sets size 10.
        int points = typed == shownSize ? 0 : TryStrToInt(FromQ(typed)).value_or(0);
        if (points > 0) {
            // The maximum is applied after the minimum and wins if they cross. With limits 8 and
            // 20, a typed 5 becomes 8 and 30 becomes 20; with 30 and 20, any typed size becomes
            // 20. An untouched size is not limited.
            if (minSize > 0)
                points = std::max(points, minSize);
            if (maxSize > 0)
                points = std::min(points, maxSize);
            f.SetSize(std::min(points, LargestSize));
        }
        TFontStyles style = 0;
        if (bold->isChecked()) style |= fsBold;
        if (italic->isChecked()) style |= fsItalic;
        if (underline->isChecked()) style |= fsUnderline;
        if (strikeOut->isChecked()) style |= fsStrikeOut;
        f.SetStyle(style);
        f.SetColor(color->currentData().toInt());
    }

private:
    void display(const TFont& f)
    {
        face->setEditText(ToQ(f.Name()));
        // A positive height (the cell's) gives a negative size; show its amount.
        shownSize = QString::number(std::abs(f.Size()));
        // The text is remembered in shownSize so that result() can tell an untouched size from a
        // typed one.
        size->setEditText(shownSize);
        bold->setChecked(f.Style() & fsBold);
        italic->setChecked(f.Style() & fsItalic);
        underline->setChecked(f.Style() & fsUnderline);
        strikeOut->setChecked(f.Style() & fsStrikeOut);
        // The search is by value, and -1 means that the colour is not in the table. The extra
        // entry goes in at the top, which is why the index becomes 0.
        int index = color->findData(QVariant(f.Color()));
        if (index < 0) {
            // A colour of its own (or a desktop colour) is offered as it stands.
            color->insertItem(0, Swatch(f.Color()), QStringLiteral("Custom"), QVariant(f.Color()));
            index = 0;
        }
        color->setCurrentIndex(index);
    }

    void updateSample()
    {
        // Runs on every change, including each keystroke in the face field. A half-typed name is
        // resolved for the sample only; nothing is written back to the field, so typing is not
        // disturbed.
        TFont chosen;
        result(chosen);
        const QFont q = ToQFont(chosen);
        QPalette pal = sample->palette();
        // A QFont carries no colour, so the text colour goes through the label's palette.
        pal.setColor(QPalette::WindowText, ToQColor(color->currentData().toInt()));
        sample->setPalette(pal);
        sample->setFont(q);
    }

    // A reference, not a copy: the font passed in must outlive the dialog and stay unchanged while
    // it is open, since result() compares against it each time.
    const TFont& start;
    int minSize, maxSize;
    QString shownSize;
    QFontComboBox* face;
    QComboBox* size;
    QCheckBox *bold, *italic, *underline, *strikeOut;
    QComboBox* color;
    QLabel* sample;
};

// The window the dialog belongs to: the one of the form that owns it.
QWidget* OwnerWindow(const TComponent* c)
{
    // Climbs the owner chain from the component itself and stops at the first control that has a
    // widget. With none, the active window serves, and that may be null, which leaves the dialog
    // without a parent.
    for (; c; c = c->Owner())
        if (auto* control = dynamic_cast<const TControl*>(c))
            if (QWidget* w = WidgetOf(control))
                return w->window();
    return QApplication::activeWindow();
}

}  // namespace

TFontDialog::TFontDialog(TComponent* AOwner) : TComponent(AOwner) {}

bool TFontDialog::Execute()
{
    FontChooser dialog(OwnerWindow(this), FFont, FMinFontSize, FMaxFontSize);
    // Cancel, Esc and the close button all end here, with FFont as it was.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The chooser still refers to FFont as its starting font, so the choice is gathered in a
    // separate font and assigned once complete.
    TFont chosen;
    dialog.result(chosen);
    FFont.Assign(&chosen);
    return true;
}
