#include "ImgList.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <vector>

#include "QtBridge.h"

// Each entry is premultiplied ARGB whose alpha is either 0 or 255, so that
// drawing it over a picture is an exact copy of the opaque pixels: no mask
// bitmap and no raster operations are needed.
class TImageListImpl {
public:
    std::vector<QImage> entries;
};

TImageList::TImageList(int AWidth, int AHeight)
    : FWidth(std::max(0, AWidth)), FHeight(std::max(0, AHeight)), FImpl(std::make_unique<TImageListImpl>())
{
}

TImageList::~TImageList() = default;

int TImageList::Count() const { return static_cast<int>(FImpl->entries.size()); }

int TImageList::AddMasked(const TBitmap* Image, TColor MaskColor)
{
    if (!Image || Image->Empty() || FWidth == 0 || FHeight == 0)
        return -1;
    QImage entry(FWidth, FHeight, QImage::Format_ARGB32_Premultiplied);
    if (entry.isNull())
        throw Exception("Out of memory for an image list of " + std::to_string(FWidth) + " x " + std::to_string(FHeight));
    entry.fill(Qt::transparent);
    const QImage& src = ImageOf(*Image);   // always RGB32: 0xffRRGGBB
    const QRgb key = ToQColor(ColorToRGB(MaskColor)).rgb() & 0xFFFFFFu;
    const int w = std::min(FWidth, src.width());
    const int h = std::min(FHeight, src.height());
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(entry.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb rgb = in[x] & 0xFFFFFFu;
            out[x] = rgb == key ? 0u : (rgb | 0xFF000000u);
        }
    }
    FImpl->entries.push_back(std::move(entry));
    return Count() - 1;
}

void TImageList::Draw(TCanvas* Canvas, int X, int Y, int Index) const
{
    if (!Canvas || Index < 0 || Index >= Count())
        return;
    CanvasPainter p(Canvas->Impl());
    if (!p.ok())
        return;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->drawImage(QPoint(X, Y), FImpl->entries[static_cast<size_t>(Index)]);
}
