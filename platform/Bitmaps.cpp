/*
 * Keeps a bitmap's pixels in one image that its canvas draws into directly, and wraps such a
 * bitmap as a picture whose assignments end in Changed(). Copies share their pixels until one side
 * writes. A size change builds a new image and draws the old one into it. New pixels go into the
 * same image member, so the canvas keeps working across copies and resizes.
 */
#include "Graphics.h"

#include "QtBridge.h"

// ---------------------------------------------------------------- TBitmap

TBitmap::TBitmap() : FImpl(std::make_unique<TBitmapImpl>()), FCanvas(std::make_unique<TCanvas>())
{
    // The canvas holds the address of the image member, not of its pixels, so replacing the image
    // later needs no new link.
    FCanvas->Impl()->image = &FImpl->image;
}

TBitmap::TBitmap(int AWidth, int AHeight) : TBitmap() { SetSize(AWidth, AHeight); }

TBitmap::~TBitmap() = default;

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

void TBitmap::SetWidth(int Value) { SetSize(Value, Height()); }
void TBitmap::SetHeight(int Value) { SetSize(Width(), Value); }

// Growing from 10 x 10 to 20 x 10 keeps the old pixels at the left and leaves columns 10 to 19
// black. A negative size counts as 0, and a 0 on either side drops the image.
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
    // A format already set, such as pf8bit, survives the resize.
    if (FImpl->format == pfDevice)
        FImpl->format = pf32bit;
}

TColor TBitmap::Pixel(int X, int Y) const { return FCanvas->Pixel(X, Y); }

std::int64_t TBitmap::ContentKey() const { return FImpl->image.cacheKey(); }

// ---------------------------------------------------------------- TPicture

TPicture::TPicture() : FBitmap(std::make_unique<TBitmap>()) {}
TPicture::~TPicture() = default;

// A null Source fails the cast too, so it reaches the bitmap's Assign and empties it.
void TPicture::Assign(const TPersistent* Source)
{
    if (auto* pic = dynamic_cast<const TPicture*>(Source))
        FBitmap->Assign(pic->Bitmap());
    else
        FBitmap->Assign(Source);
    Changed();
}
