/*
 * Carries out canvas drawing with Qt, either on a painter lent for a while or on the canvas's own
 * image. Drawing calls open a short-lived CanvasPainter, which picks the target, applies the clip
 * rectangle and undoes its settings at the end; with no target they draw nothing. Rectangles leave
 * out their right and bottom edges, and colours come from the canvas's pen, brush and font at the
 * time of the call. Text is shaped or laid out by helpers, whose results serve measuring as well
 * as drawing.
 */
#include "Graphics.h"

#include <QFontMetrics>
#include <QPolygon>

#include <algorithm>
#include <cmath>

#include "QtBridge.h"
#include "ShapedText.h"
#include "TextLayout.h"

// ---------------------------------------------------------------- painters

CanvasPainter::CanvasPainter(TCanvasImpl* c)
{
    // A lent painter comes before the image. Its state is saved here because its lender goes on
    // using it; a painter opened on the image belongs to this object alone.
    if (c->painter) {
        p = c->painter;
        p->save();
    } else if (c->image && !c->image->isNull()) {
        own.emplace(c->image);
        p = &*own;
    }
    // Intersecting can only narrow a clip that the lent painter already has.
    if (p && c->clip)
        p->setClipRect(*c->clip, Qt::IntersectClip);
}

CanvasPainter::~CanvasPainter()
{
    // Restores only a lent painter; an owned one ends when its member is destroyed.
    if (p && !own)
        p->restore();
}

CanvasBinding::CanvasBinding(TCanvas* canvas, QPainter* painter, const QRect& bounds)
    : c(canvas->Impl()), oldPainter(c->painter), oldImage(c->image), oldBounds(c->bounds)
{
    c->painter = painter;
    // Hiding the image makes ClipRect use the bounds given here. Until the old values return,
    // Pixel gives black and CopyRect from this canvas copies nothing.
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
    // Built from width and height because QRect's right() is the last column inside: left 10 and
    // width 20 must give 30, not 29.
    return TRect{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
}

// Replaces the earlier rectangle rather than narrowing it, and takes effect with the next drawing
// call.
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

// Leaves the hole's pixels untouched. For R (0, 0, 100, 50) and Hole (10, 5, 90, 45) it fills rows
// 0 to 4 and 45 to 49 in full, then columns 0 to 9 and 90 to 99 between them. A hole that misses R
// fills all of R.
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

// A frame one pixel thick just inside R, in the brush's colour and not the pen's; a clear brush
// does not stop it.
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
    // The top and left lines stop one pixel short, so the top-right and bottom-left corners take
    // the BottomRight colour.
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
            // The old desktop's line call drew up to, not including, the end point.
            QPen pen(ToQColor(FPen.Color()));
            pen.setWidth(FPen.Width());
            pen.setCapStyle(Qt::FlatCap);
            p->setPen(pen);
            p->setRenderHint(QPainter::Antialiasing, false);
            const int dx = X - FPenPos.x, dy = Y - FPenPos.y;
            if (dx != 0 || dy != 0) {
                // One step for each pixel of the longer direction, without the last point. From
                // (0, 0) to (4, 2) this fills (0, 0), (1, 1), (2, 1) and (3, 2). A wider pen makes
                // each point a square that extends right and down.
                const int steps = std::max(std::abs(dx), std::abs(dy));
                for (int i = 0; i < steps; ++i) {
                    const int px = FPenPos.x + static_cast<int>(std::lround(double(dx) * i / steps));
                    const int py = FPenPos.y + static_cast<int>(std::lround(double(dy) * i / steps));
                    p->fillRect(QRect(px, py, FPen.Width(), FPen.Width()), pen.color());
                }
            }
        }
    }
    // The position moves even when there was nothing to draw on, so a chain of lines stays
    // consistent.
    FPenPos = TPoint{X, Y};
}

// The outline closes itself, so the first point need not be repeated.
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

TColor TCanvas::Pixel(int X, int Y) const
{
    const QImage* img = FImpl->image;
    // Reads only from an image. Black is also the answer outside it, so callers cannot tell the
    // two apart.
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
        // Y is the top of the line, but drawText wants the baseline, hence the added ascent.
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

// Returns the height of the laid-out text, even where nothing is drawn. With DT_CALCRECT it
// changes R to fit the text and stops there.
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
    // Copies the source pixels as they are instead of blending them with what is there.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    // Equal sizes are copied without scaling; otherwise the source part is stretched to fill Dest.
    if (Dest.Width() == SourceRect.Width() && Dest.Height() == SourceRect.Height())
        p->drawImage(QPoint(Dest.Left, Dest.Top), *Source->FImpl->image, ToQRect(SourceRect));
    else
        p->drawImage(ToQRect(Dest), *Source->FImpl->image, ToQRect(SourceRect));
}

void TCanvas::Draw(int X, int Y, const TBitmap* Bitmap)
{
    if (!Bitmap || ImageOf(*Bitmap).isNull())
        return;
    CanvasPainter p(FImpl.get());
    if (p.ok())
        p->drawImage(QPoint(X, Y), ImageOf(*Bitmap));
}

void TCanvas::StretchDraw(const TRect& Dest, const TBitmap* Bitmap)
{
    if (!Bitmap || ImageOf(*Bitmap).isNull() || Dest.IsEmpty())
        return;
    CanvasPainter p(FImpl.get());
    if (p.ok()) {
        // Smooth scaling ends with this call, because the CanvasPainter restores or closes the
        // painter.
        p->setRenderHint(QPainter::SmoothPixmapTransform, true);
        p->drawImage(ToQRect(Dest), ImageOf(*Bitmap));
    }
}
