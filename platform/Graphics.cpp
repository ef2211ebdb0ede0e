#include "Graphics.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "KeptValues.h"
#include "QtBridge.h"
#include "ShapedText.h"
#include "TextLayout.h"

// ---------------------------------------------------------------- helpers

QString ToQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string FromQ(const QString& s) { return s.toUtf8().toStdString(); }

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const long long p = static_cast<long long>(a) * b;
    long long q = p / c;
    const long long r = p % c;
    // Halves round away from zero.
    if (2 * std::llabs(r) >= std::llabs(static_cast<long long>(c)))
        q += ((p < 0) == (c < 0)) ? 1 : -1;
    return static_cast<int>(q);
}

TRect UnionRect(const TRect& a, const TRect& b)
{
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

TRect IntersectRect(const TRect& a, const TRect& b)
{
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
    if (r.IsEmpty())
        return TRect{};
    return r;
}

static QColor SystemColor(int index)
{
    // Index as the old desktop numbered its system colours (clXxx = -(index + 1)).
    const QPalette pal = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        ? QGuiApplication::palette()
        : QPalette(QColor(0xC0, 0xC0, 0xC0));
    switch (index) {
    case 0: return pal.color(QPalette::Mid);                          // scroll bar
    case 1: return pal.color(QPalette::Shadow);                       // desktop
    case 2: return pal.color(QPalette::Active, QPalette::Highlight);  // active caption
    case 3: return pal.color(QPalette::Mid);                          // inactive caption
    case 4: return pal.color(QPalette::Window);                       // menu
    case 5: return pal.color(QPalette::Base);                         // window
    case 6: return pal.color(QPalette::Shadow);                       // window frame
    case 7: return pal.color(QPalette::WindowText);                   // menu text
    case 8: return pal.color(QPalette::Text);                         // window text
    case 9: return pal.color(QPalette::HighlightedText);              // caption text
    case 10: case 11: return pal.color(QPalette::Window);             // borders
    case 12: return pal.color(QPalette::Mid);                         // workspace
    case 13: return pal.color(QPalette::Highlight);
    case 14: return pal.color(QPalette::HighlightedText);
    case 15: return pal.color(QPalette::Button);                      // button face
    case 16: return pal.color(QPalette::Dark);                        // button shadow
    case 17: return pal.color(QPalette::Disabled, QPalette::Text);    // grey text
    case 18: return pal.color(QPalette::ButtonText);
    case 19: return pal.color(QPalette::Disabled, QPalette::WindowText);
    case 20: return pal.color(QPalette::Light);                       // button highlight
    default: return QColor(Qt::black);
    }
}

QColor ToQColor(TColor c)
{
    if (c < 0)
        return SystemColor(-c - 1);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TColor FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

TColor ColorToRGB(TColor c) { return c < 0 ? FromQColor(ToQColor(c)) : (c & 0xFFFFFF); }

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

// ---------------------------------------------------------------- painters

CanvasPainter::CanvasPainter(TCanvasImpl* c)
{
    if (c->painter) {
        p = c->painter;
        p->save();
    } else if (c->image && !c->image->isNull()) {
        own.emplace(c->image);
        p = &*own;
    }
    if (p && c->clip)
        p->setClipRect(*c->clip, Qt::IntersectClip);
}

CanvasPainter::~CanvasPainter()
{
    if (p && !own)
        p->restore();
}

CanvasBinding::CanvasBinding(TCanvas* canvas, QPainter* painter, const QRect& bounds)
    : c(canvas->Impl()), oldPainter(c->painter), oldImage(c->image), oldBounds(c->bounds)
{
    c->painter = painter;
    c->image = nullptr;
    c->bounds = bounds;
}

CanvasBinding::~CanvasBinding()
{
    c->painter = oldPainter;
    c->image = oldImage;
    c->bounds = oldBounds;
}

// ---------------------------------------------------------------- TCanvas

static QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

TCanvas::TCanvas() : FImpl(std::make_unique<TCanvasImpl>()) {}
TCanvas::~TCanvas() = default;

TRect TCanvas::ClipRect() const
{
    QRect b = FImpl->image ? FImpl->image->rect() : FImpl->bounds;
    if (!FImpl->image && FImpl->painter && FImpl->painter->hasClipping())
        b &= FImpl->painter->clipBoundingRect().toAlignedRect();
    if (FImpl->clip)
        b &= *FImpl->clip;
    if (b.isEmpty())
        return TRect{};
    return TRect{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
}

void TCanvas::SetClipRect(const TRect& R) { FImpl->clip = ToQRect(R); }

void TCanvas::ClearClipRect() { FImpl->clip.reset(); }

void TCanvas::FillRect(const TRect& R)
{
    if (FBrush.Style() == bsClear || R.IsEmpty())
        return;
    CanvasPainter p(FImpl.get());
    if (!p.ok())
        return;
    p->fillRect(ToQRect(R), ToQColor(FBrush.Color()));
}

void TCanvas::FillAround(const TRect& R, const TRect& Hole)
{
    const TRect h = IntersectRect(R, Hole);
    if (h.IsEmpty()) {
        FillRect(R);
        return;
    }
    if (FBrush.Style() == bsClear)
        return;
    CanvasPainter p(FImpl.get());
    if (!p.ok())
        return;
    const QColor color = ToQColor(FBrush.Color());
    for (const TRect& band : {Rect(R.Left, R.Top, R.Right, h.Top), Rect(R.Left, h.Bottom, R.Right, R.Bottom),
                              Rect(R.Left, h.Top, h.Left, h.Bottom), Rect(h.Right, h.Top, R.Right, h.Bottom)})
        if (!band.IsEmpty())
            p->fillRect(ToQRect(band), color);
}

void TCanvas::FrameRect(const TRect& R)
{
    if (R.IsEmpty())
        return;
    CanvasPainter p(FImpl.get());
    if (!p.ok())
        return;
    const QColor c = ToQColor(FBrush.Color());
    p->fillRect(QRect(R.Left, R.Top, R.Width(), 1), c);
    p->fillRect(QRect(R.Left, R.Bottom - 1, R.Width(), 1), c);
    p->fillRect(QRect(R.Left, R.Top, 1, R.Height()), c);
    p->fillRect(QRect(R.Right - 1, R.Top, 1, R.Height()), c);
}

void TCanvas::Frame3D(const TRect& R, TColor TopLeft, TColor BottomRight)
{
    if (R.IsEmpty())
        return;
    CanvasPainter p(FImpl.get());
    if (!p.ok())
        return;
    const int right = R.Right - 1, bottom = R.Bottom - 1;
    const QColor tl = ToQColor(TopLeft), br = ToQColor(BottomRight);
    p->fillRect(QRect(R.Left, R.Top, right - R.Left, 1), tl);
    p->fillRect(QRect(R.Left, R.Top, 1, bottom - R.Top), tl);
    p->fillRect(QRect(right, R.Top, 1, R.Height()), br);
    p->fillRect(QRect(R.Left, bottom, R.Width(), 1), br);
}

void TCanvas::MoveTo(int X, int Y) { FPenPos = TPoint{X, Y}; }

void TCanvas::LineTo(int X, int Y)
{
    {
        CanvasPainter p(FImpl.get());
        if (p.ok()) {
            // The old call drew up to, not including, the end point.
            QPen pen(ToQColor(FPen.Color()));
            pen.setWidth(FPen.Width());
            pen.setCapStyle(Qt::FlatCap);
            p->setPen(pen);
            p->setRenderHint(QPainter::Antialiasing, false);
            const int dx = X - FPenPos.x, dy = Y - FPenPos.y;
            if (dx != 0 || dy != 0) {
                const int steps = std::max(std::abs(dx), std::abs(dy));
                for (int i = 0; i < steps; ++i) {
                    const int px = FPenPos.x + static_cast<int>(std::lround(double(dx) * i / steps));
                    const int py = FPenPos.y + static_cast<int>(std::lround(double(dy) * i / steps));
                    p->fillRect(QRect(px, py, FPen.Width(), FPen.Width()), pen.color());
                }
            }
        }
    }
    FPenPos = TPoint{X, Y};
}

void TCanvas::Polygon(const std::vector<TPoint>& Points)
{
    if (Points.size() < 2)
        return;
    CanvasPainter p(FImpl.get());
    if (!p.ok())
        return;
    QPolygon poly;
    for (const TPoint& pt : Points)
        poly << QPoint(pt.x, pt.y);
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(ToQColor(FPen.Color()));
    if (FBrush.Style() == bsClear)
        p->setBrush(Qt::NoBrush);
    else
        p->setBrush(ToQColor(FBrush.Color()));
    p->drawPolygon(poly);
}

void TCanvas::SetPixel(int X, int Y, TColor Color)
{
    if (FImpl->image && !FImpl->image->isNull()) {
        if (FImpl->image->rect().contains(X, Y) && (!FImpl->clip || FImpl->clip->contains(X, Y)))
            FImpl->image->setPixel(X, Y, ToQColor(Color).rgb());
        return;
    }
    CanvasPainter p(FImpl.get());
    if (p.ok())
        p->fillRect(QRect(X, Y, 1, 1), ToQColor(Color));
}

TColor TCanvas::Pixel(int X, int Y) const
{
    const QImage* img = FImpl->image;
    if (!img || img->isNull() || !img->rect().contains(X, Y))
        return clBlack;
    return FromQColor(QColor(img->pixel(X, Y)));
}

void TCanvas::TextOut(int X, int Y, const std::string& Text)
{
    if (Text.empty())
        return;
    CanvasPainter p(FImpl.get());
    if (!p.ok())
        return;
    const QFont f = ToQFont(FFont);
    const QString s = ToQ(Text);
    const ShapedLine& line = ShapeLine(f, s);
    if (FBrush.Style() == bsSolid)
        p->fillRect(QRect(X, Y, line.Width, line.Height), ToQColor(FBrush.Color()));
    p->setPen(ToQColor(FFont.Color()));
    // Underlined and struck-out lines go the toolkit's own way: the lines it
    // draws over kept glyph runs are not quite those it draws over text.
    if (f.underline() || f.strikeOut()) {
        p->setFont(f);
        p->drawText(QPoint(X, Y + line.Ascent), s);
        return;
    }
    for (const QGlyphRun& run : line.Runs)
        p->drawGlyphRun(QPointF(X, Y + line.RunsTop), run);
}

int TCanvas::TextWidth(const std::string& Text)
{
    if (Text.empty())
        return 0;
    return ShapeLine(ToQFont(FFont), ToQ(Text)).Width;
}

int TCanvas::TextHeight(const std::string& Text)
{
    // The font's line height, whatever the text; kept with the line, which
    // is mostly measured across too.
    return ShapeLine(ToQFont(FFont), ToQ(Text)).Height;
}

int TCanvas::DrawText(const std::string& Text, TRect& R, unsigned Format)
{
    const QFont f = ToQFont(FFont);
    const TextLayout layout = LayoutText(ToQ(Text), f, R.Width(), Format);
    if (Format & DT_CALCRECT) {
        R.Right = R.Left + layout.width;
        R.Bottom = R.Top + layout.height;
        return layout.height;
    }
    CanvasPainter p(FImpl.get());
    if (!p.ok())
        return layout.height;
    if (!(Format & DT_NOCLIP))
        p->setClipRect(ToQRect(R), Qt::IntersectClip);
    p->setPen(ToQColor(FFont.Color()));
    int top = R.Top;
    if ((Format & DT_SINGLELINE) && (Format & DT_VCENTER))
        top = R.Top + (R.Height() - layout.height) / 2;
    else if ((Format & DT_SINGLELINE) && (Format & DT_BOTTOM))
        top = R.Bottom - layout.height;
    PaintLayout(*p, layout, f, R.Left, top, R.Width(), Format, FBrush.Style() == bsSolid ? std::optional<QColor>(ToQColor(FBrush.Color())) : std::nullopt);
    return layout.height;
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Source, const TRect& SourceRect)
{
    if (!Source || !Source->FImpl->image || Source->FImpl->image->isNull() || Dest.IsEmpty())
        return;
    CanvasPainter p(FImpl.get());
    if (!p.ok())
        return;
    p->setCompositionMode(QPainter::CompositionMode_Source);
    if (Dest.Width() == SourceRect.Width() && Dest.Height() == SourceRect.Height())
        p->drawImage(QPoint(Dest.Left, Dest.Top), *Source->FImpl->image, ToQRect(SourceRect));
    else
        p->drawImage(ToQRect(Dest), *Source->FImpl->image, ToQRect(SourceRect));
}

void TCanvas::Draw(int X, int Y, const TBitmap* Bitmap)
{
    if (!Bitmap || Bitmap->Empty())
        return;
    CanvasPainter p(FImpl.get());
    if (p.ok())
        p->drawImage(QPoint(X, Y), ImageOf(*Bitmap));
}

void TCanvas::StretchDraw(const TRect& Dest, const TBitmap* Bitmap)
{
    if (!Bitmap || Bitmap->Empty() || Dest.IsEmpty())
        return;
    CanvasPainter p(FImpl.get());
    if (p.ok()) {
        p->setRenderHint(QPainter::SmoothPixmapTransform, true);
        p->drawImage(ToQRect(Dest), ImageOf(*Bitmap));
    }
}

// ---------------------------------------------------------------- TBitmap

TBitmap::TBitmap() : FImpl(std::make_unique<TBitmapImpl>()), FCanvas(std::make_unique<TCanvas>())
{
    FCanvas->Impl()->image = &FImpl->image;
}

TBitmap::TBitmap(int AWidth, int AHeight) : TBitmap() { SetSize(AWidth, AHeight); }

namespace {
// The memory of the last uncleared pictures freed. A control that composes
// each frame in a picture of its own size gets the same memory back, with
// the drawing engine already set up on it, instead of a new allocation.
std::vector<QImage>& ScratchImages()
{
    static auto* images = new std::vector<QImage>;   // emptied before the toolkit ends
    return *images;
}
constexpr std::size_t MaxScratchImages = 2;
constexpr qsizetype MaxScratchBytes = qsizetype{32} << 20;
}  // namespace

void ReleaseKeptGraphics()
{
    ScratchImages().clear();
    KeptFonts().Clear();
    ForgetShapedLines();
}

TBitmap::TBitmap(int AWidth, int AHeight, TUncleared) : TBitmap()
{
    if (AWidth <= 0 || AHeight <= 0)
        return;
    FImpl->scratch = true;
    FImpl->format = pf32bit;
    std::vector<QImage>& kept = ScratchImages();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->width() == AWidth && it->height() == AHeight) {
            FImpl->image = std::move(*it);
            kept.erase(it);
            return;
        }
    }
    FImpl->image = QImage(AWidth, AHeight, QImage::Format_RGB32);
    if (FImpl->image.isNull())
        throw Exception("Out of memory for a picture of " + std::to_string(AWidth) + " x " + std::to_string(AHeight));
}

TBitmap::~TBitmap()
{
    QImage& image = FImpl->image;
    if (!FImpl->scratch || image.isNull() || image.format() != QImage::Format_RGB32 || image.sizeInBytes() > MaxScratchBytes)
        return;
    std::vector<QImage>& kept = ScratchImages();
    if (kept.size() >= MaxScratchImages)
        kept.erase(kept.begin());
    kept.push_back(std::move(image));
}

void TBitmap::Assign(const TPersistent* Source)
{
    if (!Source) {
        FImpl->image = QImage();
        FImpl->format = pfDevice;
        return;
    }
    auto* b = dynamic_cast<const TBitmap*>(Source);
    if (!b) {
        if (auto* pic = dynamic_cast<const TPicture*>(Source)) {
            Assign(pic->Bitmap());
            return;
        }
        TPersistent::Assign(Source);
        return;
    }
    if (b == this)
        return;
    FImpl->image = b->FImpl->image;   // implicitly shared; detached on the first write
    FImpl->format = b->FImpl->format;
}

int TBitmap::Width() const { return FImpl->image.width(); }
int TBitmap::Height() const { return FImpl->image.height(); }
bool TBitmap::Empty() const { return FImpl->image.isNull() || FImpl->image.width() == 0 || FImpl->image.height() == 0; }
TCanvas* TBitmap::Canvas() { return FCanvas.get(); }
TPixelFormat TBitmap::PixelFormat() const { return FImpl->format; }

void TBitmap::SetWidth(int Value) { SetSize(Value, Height()); }
void TBitmap::SetHeight(int Value) { SetSize(Width(), Value); }

void TBitmap::SetSize(int AWidth, int AHeight)
{
    AWidth = std::max(0, AWidth);
    AHeight = std::max(0, AHeight);
    if (AWidth == Width() && AHeight == Height())
        return;
    if (AWidth == 0 || AHeight == 0) {
        FImpl->image = QImage();
        return;
    }
    QImage next(AWidth, AHeight, QImage::Format_RGB32);
    if (next.isNull())
        throw Exception("Out of memory for a picture of " + std::to_string(AWidth) + " x " + std::to_string(AHeight));
    next.fill(Qt::black);
    if (!FImpl->image.isNull()) {
        QPainter p(&next);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, FImpl->image);
    }
    FImpl->image = std::move(next);
    if (FImpl->format == pfDevice)
        FImpl->format = pf32bit;
}

TColor TBitmap::Pixel(int X, int Y) const { return FCanvas->Pixel(X, Y); }

std::int64_t TBitmap::ContentKey() const { return FImpl->image.cacheKey(); }

static TPixelFormat FormatOfDepth(int depth)
{
    switch (depth) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 16: return pf16bit;
    case 24: return pf24bit;
    case 32: return pf32bit;
    default: return pfDevice;
    }
}

// The depth a BMP file states in its header, or pfDevice for other files.
// Qt widens 4-bit BMPs to 8 bits and 16- and 32-bit ones to RGB32 when it
// reads them, so the loaded image no longer tells.
static TPixelFormat BmpFormat(const QString& path)
{
    QFile f(path);
    const QByteArray h = f.open(QIODevice::ReadOnly) ? f.read(62) : QByteArray();
    if (h.size() < 30 || !h.startsWith("BM"))
        return pfDevice;
    auto u16 = [&](int at) { return unsigned(uchar(h[at])) | unsigned(uchar(h[at + 1])) << 8; };
    const unsigned infoSize = u16(14);
    const unsigned bits = u16(infoSize == 12 ? 24 : 28);
    if (bits != 16)
        return FormatOfDepth(int(bits));
    // 16 bits hold 5-5-5 unless bit fields give green six bits.
    const bool bitFields = u16(30) == 3 && h.size() >= 62;
    return bitFields && u16(58) == 0x07E0 ? pf16bit : pf15bit;
}

void TBitmap::LoadFromFile(const std::string& FileName)
{
    QImage img(ToQ(FileName));
    if (img.isNull())
        throw Exception("Cannot read the picture " + FileName);
    const bool indexed = img.format() == QImage::Format_Indexed8 || img.colorCount() > 0;
    const TPixelFormat stated = BmpFormat(ToQ(FileName));
    FImpl->format = stated != pfDevice ? stated
                  : indexed ? (img.depth() <= 1 ? pf1bit : img.depth() <= 4 ? pf4bit : pf8bit)
                            : (img.format() == QImage::Format_RGB888 || img.format() == QImage::Format_BGR888 || img.format() == QImage::Format_RGB32) ? pf24bit
                            : FormatOfDepth(img.depth());
    // Painting from RGB32 is the fast path; convert once.
    FImpl->image = img.convertToFormat(QImage::Format_RGB32);
}

bool TBitmap::SaveToFile(const std::string& FileName) const
{
    return !FImpl->image.isNull() && FImpl->image.save(ToQ(FileName));
}

// ---------------------------------------------------------------- TPicture

TPicture::TPicture() : FBitmap(std::make_unique<TBitmap>()) {}
TPicture::~TPicture() = default;

void TPicture::Assign(const TPersistent* Source)
{
    if (auto* pic = dynamic_cast<const TPicture*>(Source))
        FBitmap->Assign(pic->Bitmap());
    else
        FBitmap->Assign(Source);
    Changed();
}
