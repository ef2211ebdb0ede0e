#include "Graphics.h"

#include <QFont>

#include <algorithm>
#include <mutex>

#include "KeptValues.h"
#include "QtBridge.h"
#include "ShapedText.h"
#include "TextLayout.h"

void EnsureFontSubstitutions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The old desktop's faces, mapped to fonts the run script installs.
        QFont::insertSubstitutions("System", {"Liberation Sans", "DejaVu Sans"});
        QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "DejaVu Sans"});
        QFont::insertSubstitutions("Arial", {"Liberation Sans", "DejaVu Sans"});
        QFont::insertSubstitutions("Times New Roman", {"Liberation Serif", "DejaVu Serif"});
        QFont::insertSubstitutions("Courier New", {"Liberation Mono", "DejaVu Sans Mono"});
    });
}

namespace {
QFont MakeQFont(const TFont& f)
{
    QFont q(ToQ(f.Name()));
    // A negative height is the character height; a positive one the cell
    // height, of which the character takes about four fifths.
    int px = f.Height() < 0 ? -f.Height() : (f.Height() * 4 + 2) / 5;
    px = std::clamp(px == 0 ? 13 : px, 1, 4096);
    q.setPixelSize(px);
    q.setBold(f.Style() & fsBold);
    q.setItalic(f.Style() & fsItalic);
    q.setUnderline(f.Style() & fsUnderline);
    q.setStrikeOut(f.Style() & fsStrikeOut);
    if (f.Pitch() == fpFixed)
        q.setFixedPitch(true);
    q.setKerning(false);   // the old desktop drew text without kerning
    return q;
}

struct FontKey {
    int Height = 0;
    TFontStyles Style = 0;
    TFontPitch Pitch = fpDefault;
    std::string Name;   // last: compared only when the rest agrees
    bool operator==(const FontKey&) const = default;
};

// The same few fonts are asked for frame after frame; a font kept keeps its
// loaded glyph engine, which a new one would look up again.
TKeptValues<FontKey, QFont, 16>& KeptFonts()
{
    static auto* fonts = new TKeptValues<FontKey, QFont, 16>;   // emptied before the toolkit ends
    return *fonts;
}
}  // namespace

QFont ToQFont(const TFont& f)
{
    EnsureFontSubstitutions();
    FontKey key{f.Height(), f.Style(), f.Pitch(), f.Name()};
    if (const QFont* kept = KeptFonts().Find(key))
        return *kept;
    return KeptFonts().Put(std::move(key), MakeQFont(f));
}

void ReleaseKeptGraphics()
{
    KeptFonts().Clear();
    ForgetShapedLines();
    ForgetTextLayouts();
}

// ---------------------------------------------------------------- TFont

TFont::TFont() = default;

void TFont::Assign(const TPersistent* Source)
{
    auto* f = dynamic_cast<const TFont*>(Source);
    if (!f) {
        TPersistent::Assign(Source);
        return;
    }
    FName = f->FName;
    FHeight = f->FHeight;
    FStyle = f->FStyle;
    FPitch = f->FPitch;
    FColor = f->FColor;
    Changed();
}

bool TFont::SameAs(const TFont& o) const
{
    return FName == o.FName && FHeight == o.FHeight && FStyle == o.FStyle && FPitch == o.FPitch && FColor == o.FColor;
}

void TFont::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TFont::SetName(const std::string& Value)
{
    if (Value.empty() || Value == FName)
        return;
    FName = Value;
    Changed();
}

int TFont::Size() const { return -MulDiv(FHeight, 72, PixelsPerInch); }

void TFont::SetSize(int Value) { SetHeight(-MulDiv(Value, PixelsPerInch, 72)); }

void TFont::SetHeight(int Value)
{
    if (Value == FHeight)
        return;
    FHeight = Value;
    Changed();
}

void TFont::SetStyle(TFontStyles Value)
{
    if (Value == FStyle)
        return;
    FStyle = Value;
    Changed();
}

void TFont::SetPitch(TFontPitch Value)
{
    if (Value == FPitch)
        return;
    FPitch = Value;
    Changed();
}

void TFont::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    Changed();
}
