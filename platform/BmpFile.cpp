#include "Graphics.h"

#include <QFile>

#include "QtBridge.h"

// ---------------------------------------------------------------- BMP files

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
