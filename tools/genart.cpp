// Draws the forms' pictures: the saver screen's two backgrounds and its
// sprite, the about box's logo and the configuration dialog's button glyphs.
//
//   genart FORMS_DIR [PREVIEW_DIR]
//
// Writes the BMP files into FORMS_DIR/<Form>/ and, when asked, PNG copies
// (real size and four times enlarged) into PREVIEW_DIR. Every picture is
// computed from fixed shapes and fixed font files, so the output is the same
// byte for byte on every run.

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// ------------------------------------------------------------------ fonts

// Fonts are loaded from their files so that no font-matching choice of the
// machine can change a picture.
QString LoadFont(const char* fileName)
{
    // The directories are tried in order, and the first file that yields a font family wins. A
    // file that exists but that Qt cannot load gives an empty family list, so the search goes on
    // to the next directory.
    static const char* const dirs[] = {"/usr/share/fonts/truetype/dejavu/",
                                       "/usr/share/fonts/truetype/liberation2/"};
    for (const char* dir : dirs) {
        const QString path = QString::fromLatin1(dir) + QString::fromLatin1(fileName);
        if (!QFile::exists(path))
            continue;
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            return families.first();
    }
    // A missing font does not stop the run: the message goes to stderr and the pictures are drawn
    // with whatever face the machine maps this name to.
    std::fprintf(stderr, "genart: %s not found, using the default sans serif face\n", fileName);
    return QStringLiteral("Sans Serif");
}

// Family names as LoadFont returned them, not fonts; FontOf turns one into a font at the size a
// picture needs.
struct Faces {
    QString sansBold, serifBold, narrowSerifBold;
};

// Sizes are whole pixels, rounded to the nearest and never below 1, since Qt refuses a pixel size
// of zero. A caller stepping by half pixels therefore gets the same font twice: 21.5 and 22 both
// give 22.
QFont FontOf(const QString& family, double pixels, bool bold, bool italic = false)
{
    QFont f(family);
    f.setPixelSize(std::max(1, int(std::lround(pixels))));
    f.setBold(bold);
    f.setItalic(italic);
    // Without hinting the outlines keep their designed shape instead of being bent to the pixel
    // grid, which suits text that is used as a path.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

// An outline of a text line whose ink box is centred on (cx, cy).
// Letter spacing is added between glyphs, in pixels.
QPainterPath TextPath(const QString& text, const QFont& font, double cx, double cy, double spacing = 0)
{
    QPainterPath path;
    // Without extra spacing the line is laid out in one piece, so the font's own advances and
    // kerning apply. With spacing each character is placed alone and kerning has no part in it.
    if (spacing == 0) {
        path.addText(0, 0, font, text);
    } else {
        double x = 0;
        for (const QChar c : text) {
            QPainterPath g;
            g.addText(x, 0, font, QString(c));
            path.addPath(g);
            QPainterPath adv;
            // The glyph is outlined a second time at the origin, so that its right edge is a
            // distance from its own starting point and not from the start of the line.
            adv.addText(0, 0, font, QString(c));
            // Advance by the ink width so narrow letters keep their rhythm.
            const QRectF r = adv.boundingRect();
            // A space has no ink to measure, so it moves on by half the font size: 7 pixels at
            // size 14. The letter before it has already added its own spacing, so with 3.2 the
            // words stand 10.2 pixels apart, plus the next letter's left bearing.
            x += (c == ' ' ? font.pixelSize() * 0.5 : r.right() + spacing);
        }
    }
    // The text was built on a baseline at y = 0; only here does it reach its place. Centring uses
    // the ink, not the font's line height, so capitals sit in the true middle.
    const QRectF box = path.boundingRect();
    return path.translated(cx - box.center().x(), cy - box.center().y());
}

// ------------------------------------------------------------ scalar fields

struct Field {
    // A grid of floats stored row by row from the top, so (x, y) is at y * w + x. The at methods
    // do not check their arguments; callers keep x within 0..w-1 and y within 0..h-1.
    int w = 0, h = 0;
    std::vector<float> v;
    Field(int W, int H) : w(W), h(H), v(size_t(W) * size_t(H), 0.f) {}
    float& at(int x, int y) { return v[size_t(y) * size_t(w) + size_t(x)]; }
    float at(int x, int y) const { return v[size_t(y) * size_t(w) + size_t(x)]; }
};

// Coverage (0..1) of a filled path, anti-aliased.
Field Coverage(int w, int h, const QPainterPath& path, double penWidth = 0)
{
    // The path is drawn in white on a transparent image and only the alpha is read back, so an
    // edge pixel half covered by the shape comes out near 0.5.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read below.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen width above zero draws just the outline, as for the tube in DoNotDisturb; zero
        // fills the shape, as for lettering.
        if (penWidth > 0) {
            p.setPen(QPen(Qt::white, penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
        }
        p.drawPath(path);
    }
    Field f(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            f.at(x, y) = float(qAlpha(img.pixel(x, y))) / 255.f;
    return f;
}

// Separable Gaussian blur; outside the picture counts as empty.
Field Blur(const Field& in, float sigma)
{
    // The kernel reaches three sigmas to each side, where the curve has fallen to about 1% of its
    // peak. Sigma 2 gives r = 6 and 13 weights. Sigma must be above zero, as it is a divisor
    // below.
    const int r = int(std::ceil(sigma * 3));
    std::vector<float> k(size_t(2 * r + 1));
    float sum = 0;
    for (int i = -r; i <= r; ++i)
        sum += k[size_t(i + r)] = std::exp(-float(i * i) / (2 * sigma * sigma));
    // Scaling the weights to a sum of 1 keeps the level inside a large even area unchanged.
    for (float& x : k)
        x /= sum;
    // Rows are blurred into tmp, then the columns of tmp into out. For 13 weights that is 26
    // products per pixel instead of 169. The second pass needs the whole of tmp, so the loops
    // cannot be merged.
    Field tmp(in.w, in.h), out(in.w, in.h);
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x) {
            float s = 0;
            // Samples beyond the border are skipped without rescaling the rest, so brightness
            // drops towards the edges of the picture.
            for (int i = -r; i <= r; ++i)
                if (x + i >= 0 && x + i < in.w)
                    s += k[size_t(i + r)] * in.at(x + i, y);
            tmp.at(x, y) = s;
        }
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x) {
            float s = 0;
            for (int i = -r; i <= r; ++i)
                if (y + i >= 0 && y + i < in.h)
                    s += k[size_t(i + r)] * tmp.at(x, y + i);
            out.at(x, y) = s;
        }
    return out;
}

// One colour of a gradient at position t. Ramp relies on the stops being in strictly rising order
// of t, with the first at 0.
struct Stop { float t; int r, g, b; };

// Finds the first stop at or above t and mixes it with the one before. With the red stops of
// ProductName, t = 0.06 lies halfway between 0.00 and 0.12, so u is 0.5 and red becomes 17. The
// list must not be empty.
QRgb Ramp(const std::vector<Stop>& stops, float t)
{
    t = std::clamp(t, 0.f, 1.f);
    for (size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].t) {
            const Stop& a = stops[i - 1];
            const Stop& b = stops[i];
            const float u = (t - a.t) / (b.t - a.t);
            auto mix = [u](int p, int q) { return int(std::lround(p + (q - p) * u)); };
            return qRgb(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b));
        }
    }
    // Reached when t lies beyond the last stop, or when there is just one stop.
    return qRgb(stops.back().r, stops.back().g, stops.back().b);
}

// Neon brightness of lettering: the stroke glows hottest along its middle,
// its edge is the full colour, and a soft halo fades out into black.
Field NeonBrightness(const Field& ink, float haloSigma, float haloStrength, float heat = 0.34f)
{
    // Three blurs of the same ink: a narrow one to tell a stroke's middle from its edge, and two
    // wider ones for the light around it.
    const Field inner = Blur(ink, 2.0f);
    const Field halo = Blur(ink, haloSigma);
    const Field haze = Blur(ink, haloSigma * 2.2f);
    Field t(ink.w, ink.h);
    for (size_t i = 0; i < t.v.size(); ++i) {
        const float core = ink.v[i];
        // Cubing pulls the edge down much faster than the middle. Where the blurred ink is 0.5 the
        // result is 0.125, so with heat 0.34 the letter's brightness is about 0.70 there, against
        // 1.0 deep inside a broad stroke.
        const float hot = inner.v[i] * inner.v[i] * inner.v[i];
        const float letter = 1.0f - heat + heat * hot;
        // The power of 0.8 lifts the faint outer part of the halo, so it fades more slowly; the
        // haze adds a wider and weaker glow.
        const float glow = haloStrength * (0.75f * std::pow(halo.v[i], 0.8f) + 0.45f * haze.v[i]);
        // Coverage blends letter and glow, so anti-aliased edges pass smoothly from one to the
        // other. The cap of 0.58 keeps the glow under 0.66, the least a letter has at the default
        // heat, even where halos of neighbouring letters add up.
        t.v[i] = std::clamp(core * letter + (1 - core) * std::min(glow, 0.58f), 0.f, 1.f);
        // The halo ends in true black, not in a haze one step above it.
        if (t.v[i] < 0.015f)
            t.v[i] = 0;
    }
    return t;
}

// ------------------------------------------------------------------- BMP out

void Put16(std::vector<uint8_t>& b, unsigned v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
// Low half first, and Put16 writes the low byte first, so the file is little-endian on any
// machine: 3780 becomes C4 0E 00 00.
void Put32(std::vector<uint8_t>& b, uint32_t v) { Put16(b, v & 0xFFFF); Put16(b, v >> 16); }

// A Windows bitmap file with a 40-byte info header, stored bottom-up.
// rowBytes(y) yields the packed pixel bytes of row y (top-down numbering).
template <class RowFn>
void WriteBmp(const QString& path, int w, int h, int bits, const std::vector<QRgb>& palette, RowFn rowBytes)
{
    // Each row is padded to a multiple of four bytes, as the format demands. 150 pixels at 24 bits
    // are 450 bytes and take 452; 250 pixels at 8 bits take 252. The sum assumes whole bytes per
    // pixel, which holds for the 8 and 24 used here.
    const uint32_t stride = uint32_t((w * bits / 8 + 3) & ~3);
    const uint32_t paletteBytes = uint32_t(palette.size() * 4);
    // The pixels start after the 14-byte file header, the 40-byte info header and the palette:
    // byte 54 without a palette, byte 1078 with 256 entries.
    const uint32_t offset = 14 + 40 + paletteBytes;
    const uint32_t imageBytes = stride * uint32_t(h);
    std::vector<uint8_t> b;
    b.reserve(offset + imageBytes);
    b.push_back('B'); b.push_back('M');
    // From here on the order of the calls is the file layout. These are the file size, a reserved
    // field and the pixel offset.
    Put32(b, offset + imageBytes); Put32(b, 0); Put32(b, offset);
    // Info header size, width and height. A positive height declares the rows bottom-up, which the
    // pixel loop below must match.
    Put32(b, 40); Put32(b, uint32_t(w)); Put32(b, uint32_t(h));
    // One plane, the bit depth, no compression, and the size of the padded pixel data.
    Put16(b, 1); Put16(b, unsigned(bits)); Put32(b, 0); Put32(b, imageBytes);
    Put32(b, 3780); Put32(b, 3780);   // 96 pixels per inch
    // The number of palette entries, zero for 24-bit pictures; the zero after it means that all
    // colours count as important.
    Put32(b, uint32_t(palette.size())); Put32(b, 0);
    for (QRgb c : palette) {
        // Palette entries are stored blue, green, red and a zero byte.
        b.push_back(uint8_t(qBlue(c))); b.push_back(uint8_t(qGreen(c))); b.push_back(uint8_t(qRed(c))); b.push_back(0);
    }
    for (int y = h - 1; y >= 0; --y) {
        std::vector<uint8_t> row = rowBytes(y);
        // Fills the row up to the stride with zeros; rowBytes need not know about padding, but
        // must not return more than stride bytes, as the surplus would be cut off.
        row.resize(stride, 0);
        b.insert(b.end(), row.begin(), row.end());
    }
    QFile f(path);
    // The file goes out in a single write, and a short write counts as a failure too. Opening does
    // not create directories, so the form's folder must already exist. The exception ends in main
    // with exit status 1.
    if (!f.open(QIODevice::WriteOnly) || f.write(reinterpret_cast<const char*>(b.data()), qint64(b.size())) != qint64(b.size()))
        throw std::runtime_error("cannot write " + path.toStdString());
}

// An empty palette makes this a true-colour file. Pixels are packed as blue, green, red, the order
// the format uses.
void WriteBmp24(const QString& path, const QImage& img)
{
    WriteBmp(path, img.width(), img.height(), 24, {}, [&](int y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            row.push_back(uint8_t(qBlue(c))); row.push_back(uint8_t(qGreen(c))); row.push_back(uint8_t(qRed(c)));
        }
        return row;
    });
}

// A picture of one palette index per pixel, row by row from the top. With 256 palette entries
// every possible index byte is valid, so lookups need no check.
struct Indexed {
    int w = 0, h = 0;
    std::vector<uint8_t> index;
    std::vector<QRgb> palette;   // always 256 entries
    QImage toImage() const
    {
        QImage img(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, palette[index[size_t(y) * size_t(w) + size_t(x)]]);
        return img;
    }
};

// Hands out each row as a slice of the index array; WriteBmp turns the order round and adds the
// padding.
void WriteBmp8(const QString& path, const Indexed& pic)
{
    WriteBmp(path, pic.w, pic.h, 8, pic.palette, [&](int y) {
        const auto* first = pic.index.data() + size_t(y) * size_t(pic.w);
        return std::vector<uint8_t>(first, first + pic.w);
    });
}

// Median cut down to 256 colours, then every pixel to its nearest entry.
Indexed Quantize(const QImage& img)
{
    // Alpha is forced to opaque so that one colour has one key. The lookup at the end applies the
    // same mask; without it a key could be missing and would quietly be inserted as index 0.
    std::map<QRgb, int> histogram;   // ordered: the result never depends on hashing
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ++histogram[img.pixel(x, y) | 0xFF000000u];
    using Entry = std::pair<QRgb, int>;
    // All colours start in one box, which is split until there are 256 or nothing is left to
    // split. A box holds distinct colours with their pixel counts and is never empty, provided the
    // image has at least one pixel.
    std::vector<std::vector<Entry>> boxes(1, std::vector<Entry>(histogram.begin(), histogram.end()));
    auto channel = [](QRgb c, int ch) { return ch == 0 ? qRed(c) : ch == 1 ? qGreen(c) : qBlue(c); };
    // Returns the channel with the greatest spread and reports that spread in range. On a tie the
    // earlier of red, green, blue wins. Starting at -1 lets a box of one colour report 0.
    auto widest = [&](const std::vector<Entry>& box, int& range) {
        int best = 0;
        range = -1;
        for (int ch = 0; ch < 3; ++ch) {
            int lo = 255, hi = 0;
            for (const Entry& e : box) { lo = std::min(lo, channel(e.first, ch)); hi = std::max(hi, channel(e.first, ch)); }
            if (hi - lo > range) { range = hi - lo; best = ch; }
        }
        return best;
    };
    while (boxes.size() < 256) {
        size_t pick = boxes.size();
        long bestScore = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            // A box with a single colour cannot be divided.
            if (boxes[i].size() < 2)
                continue;
            int range = 0;
            widest(boxes[i], range);
            long count = 0;
            for (const Entry& e : boxes[i]) count += e.second;
            // Wide boxes go first, and pixel count weighs in by its square root so that large flat
            // areas do not take all the entries. A spread of 100 over 400 pixels scores 100 * 21 =
            // 2100 and beats a spread of 40 over 2500 pixels with 40 * 51 = 2040.
            const long score = long(range) * long(std::sqrt(double(count)) + 1);
            if (score > bestScore) { bestScore = score; pick = i; }
        }
        // Two distinct colours always score above zero, so no pick means that each box is down to
        // one colour: the picture has fewer than 256 colours and keeps them all exactly.
        if (pick == boxes.size())
            break;
        std::vector<Entry>& box = boxes[pick];
        int range = 0;
        const int ch = widest(box, range);
        // A stable sort leaves colours with an equal channel value in their earlier order, so the
        // cut falls in the same place with any standard library.
        std::stable_sort(box.begin(), box.end(), [&](const Entry& a, const Entry& b) { return channel(a.first, ch) < channel(b.first, ch); });
        long total = 0;
        for (const Entry& e : box) total += e.second;
        long run = 0;
        size_t cut = 1;
        // The cut comes where half the pixels are reached. The loop stops short of the last entry,
        // so both sides keep at least one colour: counts 5, 1, 1 cut after the first, counts 1, 1,
        // 5 after the second.
        for (size_t i = 0; i + 1 < box.size(); ++i) {
            run += box[i].second;
            cut = i + 1;
            if (run * 2 >= total)
                break;
        }
        // The upper part is copied out before the box shrinks. The push_back may move the boxes in
        // memory, so the reference box must not be used after it.
        std::vector<Entry> upper(box.begin() + long(cut), box.end());
        box.resize(cut);
        boxes.push_back(std::move(upper));
    }
    Indexed out;
    out.w = img.width();
    out.h = img.height();
    for (const auto& box : boxes) {
        // A box's colour is the mean of its colours weighted by their pixels, so frequent colours
        // pull the entry towards themselves.
        double r = 0, g = 0, b = 0, n = 0;
        for (const Entry& e : box) { r += qRed(e.first) * double(e.second); g += qGreen(e.first) * double(e.second); b += qBlue(e.first) * double(e.second); n += e.second; }
        out.palette.push_back(qRgb(int(std::lround(r / n)), int(std::lround(g / n)), int(std::lround(b / n))));
    }
    // Sorted from dark to light, with the colour value deciding between equal greys. This must
    // come before the indices are worked out, since sorting renumbers the entries.
    std::sort(out.palette.begin(), out.palette.end(), [](QRgb a, QRgb b) { return qGray(a) < qGray(b) || (qGray(a) == qGray(b) && a < b); });
    // Filled up with black to the 256 entries that Indexed promises.
    out.palette.resize(256, qRgb(0, 0, 0));
    std::map<QRgb, uint8_t> nearest;
    // The search runs once per distinct colour, not once per pixel.
    for (const auto& [c, n] : histogram) {
        (void)n;
        long best = -1;
        uint8_t bestIndex = 0;
        for (size_t i = 0; i < out.palette.size(); ++i) {
            const long dr = qRed(c) - qRed(out.palette[i]), dg = qGreen(c) - qGreen(out.palette[i]), db = qBlue(c) - qBlue(out.palette[i]);
            // A weighted distance in which green counts most and blue least: a difference of 10
            // costs 400 in green, 300 in red and 200 in blue. On a tie the lower index wins.
            const long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            if (best < 0 || d < best) { best = d; bestIndex = uint8_t(i); }
        }
        nearest[c] = bestIndex;
    }
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x)
            out.index.push_back(nearest[img.pixel(x, y) | 0xFF000000u]);
    return out;
}

// ----------------------------------------------------------------- previews

QString gPreviewDir;

// Does nothing unless main was given a preview directory. The enlarged copy uses the fast
// transformation, which repeats pixels without blending, so each one can be inspected as a clean 4
// x 4 block.
void Preview(const QString& name, const QImage& img)
{
    if (gPreviewDir.isEmpty())
        return;
    img.save(gPreviewDir + "/" + name + ".png");
    img.scaled(img.width() * 4, img.height() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .save(gPreviewDir + "/" + name + "_x4.png");
}

// ------------------------------------------------------------------- Image1

Indexed ProductName(const Faces& faces)
{
    const int w = 250, h = 100;
    QPainterPath ink = TextPath("Velmora", FontOf(faces.serifBold, 50, true), w / 2.0, 39);
    ink.addPath(TextPath("SCREEN SAVER", FontOf(faces.sansBold, 14, true), w / 2.0, 80, 3.2));
    // More heat than the default: the strokes' edges start from 0.54 instead of 0.66, which leaves
    // a greater step up to the hot middle.
    const Field t = NeonBrightness(Coverage(w, h, ink), 3.4f, 1.05f, 0.46f);

    const std::vector<Stop> red = {
        {0.00f, 0, 0, 0}, {0.12f, 34, 0, 0}, {0.30f, 105, 0, 4}, {0.50f, 180, 6, 10},
        {0.64f, 236, 18, 16}, {0.84f, 255, 64, 48}, {1.00f, 255, 176, 156}};
    Indexed pic;
    pic.w = w;
    pic.h = h;
    // The palette is the colour ramp itself, entry i standing for brightness i / 255. The index
    // can thus be the brightness and no quantizing is needed; other colours would change the
    // palette and leave the indices alone.
    for (int i = 0; i < 256; ++i)
        pic.palette.push_back(Ramp(red, float(i) / 255.f));
    // NeonBrightness keeps to 0..1, so the rounded index fits a byte: 0.5 gives 128.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pic.index.push_back(uint8_t(std::lround(t.at(x, y) * 255.f)));
    return pic;
}

// ------------------------------------------------------------------- Image2

QImage DoNotDisturb(const Faces& faces)
{
    const int w = 400, h = 50;
    QPainterPath ink = TextPath("DO NOT DISTURB", FontOf(faces.sansBold, 26, true), w / 2.0, h / 2.0, 2.6);
    const Field letters = NeonBrightness(Coverage(w, h, ink), 3.0f, 1.0f);

    // A thin neon tube round the notice, dimmer than the letters.
    QPainterPath frame;
    frame.addRoundedRect(QRectF(6.5, 5.5, w - 13, h - 11), 9, 9);
    // A crescent moon at either end, in the same tube.
    for (const double cx : {32.0, w - 32.0}) {
        QPainterPath moon;
        moon.addEllipse(QPointF(cx, h / 2.0), 11, 11);
        QPainterPath bite;
        // The bite is shifted towards the middle of the picture, right for the left moon and left
        // for the right one, so the two crescents mirror each other.
        bite.addEllipse(QPointF(cx + (cx < w / 2.0 ? 6 : -6), h / 2.0 - 4), 9.5, 9.5);
        frame.addPath(moon.subtracted(bite));
    }
    // Frame and moons are stroked, not filled, and go through the same neon treatment with a
    // tighter halo.
    const Field tube = NeonBrightness(Coverage(w, h, frame, 1.6), 2.4f, 0.8f);

    const std::vector<Stop> green = {
        {0.00f, 0, 0, 0}, {0.12f, 0, 30, 6}, {0.30f, 0, 92, 22}, {0.50f, 8, 170, 40},
        {0.66f, 30, 236, 60}, {0.82f, 110, 255, 130}, {1.00f, 220, 255, 224}};
    QImage img(w, h, QImage::Format_RGB32);
    // The brighter of the two light sources wins. Adding them would bleach the places where the
    // glow of the letters meets that of the tube. The factor 0.78 is what makes the tube dimmer.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, Ramp(green, std::max(letters.at(x, y), 0.78f * tube.at(x, y))));
    return img;
}

// ------------------------------------------------------------------- Sprite

QImage SleepyMonitor(const Faces& faces)
{
    const int w = 150, h = 176;
    QImage img(w, h, QImage::Format_RGB32);
    // The surroundings must stay exactly black, since that is the colour treated as transparent;
    // the silhouette pass at the end relies on it.
    img.fill(qRgb(0, 0, 0));

    const QColor outline(12, 64, 26);
    const QRectF body(5.5, 6.5, 139, 121);
    const QRectF screen(19, 19, 112, 88);
    QPainterPath neck;
    neck.moveTo(57, 126); neck.lineTo(93, 126); neck.lineTo(100, 149); neck.lineTo(50, 149); neck.closeSubpath();
    QPainterPath base;
    base.addRoundedRect(QRectF(18.5, 146.5, 113, 24), 11, 11);
    QPainterPath bodyPath;
    bodyPath.addRoundedRect(body, 20, 20);

    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // Stand first, so the body overlaps the top of the neck.
    QLinearGradient standFill(0, 126, 0, 171);
    standFill.setColorAt(0, QColor(34, 128, 50));
    standFill.setColorAt(1, QColor(70, 178, 74));
    p.setPen(QPen(outline, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(standFill);
    p.drawPath(neck);
    QLinearGradient baseFill(0, 147, 0, 171);
    baseFill.setColorAt(0, QColor(120, 222, 104));
    baseFill.setColorAt(0.45, QColor(72, 184, 76));
    baseFill.setColorAt(1, QColor(40, 136, 56));
    p.setBrush(baseFill);
    p.drawPath(base);
    // A soft highlight along the base's top edge.
    p.setPen(QPen(QColor(176, 248, 150), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(32, 151), QPointF(118, 151));

    // The case.
    QLinearGradient caseFill(0, 6, 0, 128);
    caseFill.setColorAt(0, QColor(136, 232, 110));
    caseFill.setColorAt(0.5, QColor(84, 200, 82));
    caseFill.setColorAt(1, QColor(44, 150, 58));
    p.setPen(QPen(outline, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(caseFill);
    p.drawPath(bodyPath);
    // Rim light on the upper left of the case.
    p.setPen(QPen(QColor(196, 255, 170), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. This one
    // runs from 100 to 165 degrees, round the upper left corner.
    p.drawArc(QRectF(9.5, 10.5, 40, 40), 100 * 16, 65 * 16);
    p.drawLine(QPointF(30, 11), QPointF(104, 11));

    // The glass: deep green, lit faintly from the middle.
    QPainterPath glass;
    glass.addRoundedRect(screen, 12, 12);
    QRadialGradient glassFill(screen.center() + QPointF(0, 4), 70);
    glassFill.setColorAt(0, QColor(16, 70, 46));
    glassFill.setColorAt(1, QColor(6, 30, 22));
    p.setPen(QPen(QColor(20, 92, 38), 3));
    p.setBrush(glassFill);
    p.drawPath(glass);
    // Set only after the glass is painted, so its border is drawn at full width. Until clipping is
    // switched off, everything from the scan lines to the snore is confined to the glass.
    p.setClipPath(glass);
    // Faint scan lines.
    p.setPen(QPen(QColor(0, 0, 0, 28), 1));
    // The half pixel puts a line of width 1 squarely on one pixel row; on a whole number
    // anti-aliasing would smear it over two.
    for (int y = 21; y < 107; y += 3)
        p.drawLine(QPointF(19, y + 0.5), QPointF(131, y + 0.5));
    // Glare.
    QPainterPath glare;
    glare.moveTo(24, 24); glare.lineTo(62, 24); glare.lineTo(30, 62); glare.lineTo(24, 62); glare.closeSubpath();
    QLinearGradient glareFill(24, 24, 46, 46);
    glareFill.setColorAt(0, QColor(210, 255, 225, 44));
    glareFill.setColorAt(1, QColor(210, 255, 225, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glareFill);
    p.drawPath(glare);

    const QColor phosphor(150, 255, 160);
    // Closed, contented eyes and a little snoring mouth.
    p.setPen(QPen(phosphor, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // From 200 to 340 degrees is the lower part of the ellipse, which gives lids that curve
    // downwards.
    p.drawArc(QRectF(31, 60, 20, 14), 200 * 16, 140 * 16);
    p.drawArc(QRectF(61, 60, 20, 14), 200 * 16, 140 * 16);
    p.setPen(QPen(phosphor, 2.6));
    p.drawEllipse(QRectF(51, 82, 10, 9));
    // Rosy cheeks.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(80, 190, 120, 120));
    p.drawEllipse(QRectF(25, 77, 10, 6));
    p.drawEllipse(QRectF(77, 77, 10, 6));

    // The snore, growing as it drifts up and away.
    struct Z { const char* s; double px, x, y; };
    const Z zs[] = {{"z", 13, 97, 74}, {"z", 18, 107, 54}, {"Z", 26, 117, 32}};
    for (const Z& z : zs) {
        const QPainterPath path = TextPath(z.s, FontOf(faces.sansBold, z.px, true), z.x, z.y);
        // The wide translucent outline goes down first and the solid letter over it, leaving a
        // glow round the edge.
        p.setPen(QPen(QColor(60, 200, 100, 110), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        p.setPen(Qt::NoPen);
        p.setBrush(phosphor);
        p.drawPath(path);
    }
    // The power light and the vents lie at y = 117 and below, under the glass, which ends at 107;
    // with the clip still on they would not appear.
    p.setClipping(false);

    // The power light, amber: asleep, not off.
    QRadialGradient led(QPointF(124, 117), 5);
    led.setColorAt(0, QColor(255, 236, 150));
    led.setColorAt(0.5, QColor(255, 168, 40));
    led.setColorAt(1, QColor(150, 80, 10));
    p.setPen(QPen(QColor(40, 80, 20), 1));
    p.setBrush(led);
    p.drawEllipse(QPointF(124, 117), 3.6, 3.6);
    // Two vents on the chin.
    p.setPen(QPen(QColor(30, 110, 44), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(26, 117), QPointF(44, 117));
    p.drawLine(QPointF(26, 121.5), QPointF(44, 121.5));
    // Painting must be finished before the loop below reads and changes pixels directly.
    p.end();

    // Black is the sprite's transparent colour: inside the silhouette no pixel
    // may be pure black, or the background would show through the monitor.
    QPainterPath silhouette = bodyPath;
    silhouette.addPath(neck);
    silhouette.addPath(base);
    // Only pixels at least half covered count as inside, so the thin outer fringe may remain
    // black. Pure black ones inside become a very dark green that looks the same but is not the
    // transparent colour.
    const Field inside = Coverage(w, h, silhouette.simplified());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (inside.at(x, y) >= 0.5f && img.pixel(x, y) == qRgb(0, 0, 0))
                img.setPixel(x, y, qRgb(0, 12, 4));
    return img;
}

// ------------------------------------------------------------------- Logo

QImage MakerLogo(const Faces& faces)
{
    const int w = 100, h = 38;
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // A night-sky card.
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(14, 18, 58));
    sky.setColorAt(1, QColor(40, 58, 128));
    // A new QImage holds undefined pixels; this fill covers all of them before anything else is
    // drawn.
    p.fillRect(img.rect(), sky);
    p.setPen(QPen(QColor(96, 116, 196), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));

    // The mark: a crescent cut from two discs, with a star in its arms.
    QPainterPath moon;
    moon.addEllipse(QPointF(19, 19), 13, 13);
    QPainterPath bite;
    bite.addEllipse(QPointF(25.5, 15), 11, 11);
    moon = moon.subtracted(bite);
    QRadialGradient moonFill(QPointF(12, 22), 14);
    moonFill.setColorAt(0, QColor(255, 246, 190));
    moonFill.setColorAt(1, QColor(240, 190, 60));
    p.setPen(Qt::NoPen);
    p.setBrush(moonFill);
    p.drawPath(moon);
    // Eight corners, 45 degrees apart, alternate between the full radius and 0.32 of it, which
    // makes four points. The first is at -90 degrees, straight up as y grows downwards: for the
    // star at (26, 21) with radius 4.2 it is (26, 16.8). It draws with the painter's current pen,
    // here none.
    auto star = [&](double cx, double cy, double r, const QColor& c) {
        QPainterPath s;
        for (int i = 0; i < 8; ++i) {
            const double a = M_PI / 4 * i - M_PI / 2;
            const double rr = (i % 2 == 0) ? r : r * 0.32;
            const QPointF pt(cx + rr * std::cos(a), cy + rr * std::sin(a));
            i == 0 ? s.moveTo(pt) : s.lineTo(pt);
        }
        s.closeSubpath();
        p.setBrush(c);
        p.drawPath(s);
    };
    star(26, 21, 4.2, QColor(255, 250, 220));
    star(8, 7, 2.4, QColor(200, 210, 255));
    star(36, 33, 2.0, QColor(170, 184, 240));
    star(93, 7, 2.2, QColor(190, 200, 250));

    // The word, with a gold rule under it.
    // The largest size at which the word fits right of the mark.
    double px = 22;
    // Centred on x = 66.5, a word of 57 pixels spans 38 to 95 on the card of 100. The loop shrinks
    // the size by 0.5 until it fits or reaches 8; as FontOf rounds to whole pixels, some steps
    // measure the same outline again.
    QPainterPath word = TextPath("Velmora", FontOf(faces.narrowSerifBold, px, true), 66.5, 17);
    while (word.boundingRect().width() > 57 && px > 8)
        word = TextPath("Velmora", FontOf(faces.narrowSerifBold, px -= 0.5, true), 66.5, 17);
    p.setBrush(QColor(240, 242, 255));
    p.drawPath(word);
    QLinearGradient rule(40, 0, 98, 0);
    rule.setColorAt(0, QColor(240, 190, 60, 0));
    rule.setColorAt(0.3, QColor(240, 190, 60));
    rule.setColorAt(1, QColor(240, 190, 60, 0));
    p.fillRect(QRectF(40, 27, 58, 1.4), rule);
    p.end();
    return img;
}

// ------------------------------------------------------------------- glyphs

// The glyphs are drawn pixel by pixel: at 16 x 16 anti-aliasing would blend
// the shapes into the transparent colour.
const QRgb kTransparent = qRgb(128, 128, 0);

// Links a letter used in the glyph rows to its colour. The dot is reserved for transparent and
// needs no entry.
struct Ink { char key; QRgb colour; };

QImage PixelArt(const std::array<const char*, 16>& rows, const std::vector<Ink>& inks)
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(kTransparent);
    for (int y = 0; y < 16; ++y) {
        // Checked before the row is indexed, so a mistyped row stops the run instead of being read
        // past its end.
        if (std::string(rows[size_t(y)]).size() != 16)
            throw std::runtime_error("glyph row " + std::to_string(y) + " is not 16 pixels wide");
        for (int x = 0; x < 16; ++x) {
            const char k = rows[size_t(y)][x];
            if (k == '.')
                continue;
            auto it = std::find_if(inks.begin(), inks.end(), [k](const Ink& i) { return i.key == k; });
            if (it == inks.end())
                throw std::runtime_error(std::string("glyph key '") + k + "' has no colour");
            // Such an ink would turn into a hole in the button picture, so it is refused.
            if (it->colour == kTransparent)
                throw std::runtime_error("a glyph colour equals the transparent colour");
            img.setPixel(x, y, it->colour);
        }
    }
    return img;
}

// The disabled image: the darker parts of the glyph, in grey, with a white
// copy one pixel down and right so that it looks pressed into the button.
QImage DisabledOf(const QImage& glyph)
{
    QImage out(16, 16, QImage::Format_RGB32);
    out.fill(kTransparent);
    // The limit decides which inks survive. In the bulb the yellows have greys of 217 and 158 and
    // drop out, while the filament at 139 and the dark metal at 112 stay. The ink is read from the
    // glyph, never from out, so the passes do not affect each other.
    auto ink = [&](int x, int y) {
        const QRgb c = glyph.pixel(x, y);
        return c != kTransparent && qGray(c) < 150;
    };
    // The white copy must be drawn first: the grey pass then covers it wherever both fall on a
    // pixel. The other way round, white would eat into the glyph. White that would land outside
    // the 16 x 16 square is dropped.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (ink(x, y) && x + 1 < 16 && y + 1 < 16)
                out.setPixel(x + 1, y + 1, qRgb(255, 255, 255));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (ink(x, y))
                out.setPixel(x, y, qRgb(128, 128, 128));
    return out;
}

// Normal image on the left, disabled one on the right. Both are drawn at their own size, so pixels
// are copied unblended and the transparent colour stays exact.
QImage GlyphPair(const QImage& glyph)
{
    QImage pair(32, 16, QImage::Format_RGB32);
    QPainter p(&pair);
    p.drawImage(0, 0, glyph);
    p.drawImage(16, 0, DisabledOf(glyph));
    return pair;
}

QImage Bulb()
{
    return PixelArt({
        ".....KKKKKK.....",
        "...KKYYYYYYKK...",
        "..KYYWWYYYYYyK..",
        ".KYWWYYYYYYYYyK.",
        ".KYWYYYYYYYYYyK.",
        ".KYWYYoYYoYYYyK.",
        ".KYYYYoYYoYYyyK.",
        "..KYYYYooYYYyK..",
        "...KYYYoYYYyK...",
        "....KYYoYYyK....",
        "....KYYoYyyK....",
        "....KGWGGGgK....",
        "....KggggggK....",
        "....KGWGGGgK....",
        ".....KggggK.....",
        "......KKKK......",
    }, {{'K', qRgb(0, 0, 0)}, {'Y', qRgb(255, 240, 64)}, {'y', qRgb(216, 168, 0)},
        {'W', qRgb(255, 255, 224)}, {'o', qRgb(232, 120, 0)},
        {'G', qRgb(192, 192, 192)}, {'g', qRgb(112, 112, 112)}});
}

// All three greens fall below the limit of 150 in DisabledOf, the lightest at 136, so the disabled
// tick is solid.
QImage Check()
{
    return PixelArt({
        "................",
        "................",
        "................",
        "............KK..",
        "...........KGGK.",
        "..........KGGGK.",
        ".........KGGGK..",
        "..KK....KGGGK...",
        ".KlGK..KGGGK....",
        ".KlGGKKGGGK.....",
        "..KlGGGGGK......",
        "...KlGGGK.......",
        "....KlGK........",
        ".....KK.........",
        "................",
        "................",
    }, {{'K', qRgb(0, 80, 0)}, {'G', qRgb(0, 176, 0)}, {'l', qRgb(64, 208, 64)}});
}

// The light red has a grey of 145, just under the limit in DisabledOf; a slightly lighter shade
// would leave gaps in the disabled cross.
QImage Cross()
{
    return PixelArt({
        "................",
        "..KK.......KK...",
        ".KRRK.....KRRK..",
        ".KrRRK...KRRrK..",
        "..KrRRK.KRRrK...",
        "...KrRRKRRrK....",
        "....KrRRRrK.....",
        ".....KRRRK......",
        "....KRRrRRK.....",
        "...KRRrKrRRK....",
        "..KRRrK.KrRRK...",
        ".KRRrK...KrRRK..",
        ".KRrK.....KrRK..",
        "..KK.......KK...",
        "................",
        "................",
    }, {{'K', qRgb(96, 0, 0)}, {'R', qRgb(224, 24, 24)}, {'r', qRgb(248, 96, 80)}});
}

// The pale filling has a grey of 242 and vanishes in the disabled image, which leaves the bubble's
// outline and the question mark.
QImage Question()
{
    return PixelArt({
        "....KKKKKKK.....",
        "..KKwwwwwwwKK...",
        ".KwwwwBBBwwwwK..",
        "KwwwwBBwBBwwwwK.",
        "KwwwwBBwBBwwwwK.",
        "KwwwwwwwBBwwwwK.",
        "KwwwwwwBBwwwwwK.",
        "KwwwwwBBwwwwwwK.",
        ".KwwwwBBwwwwwK..",
        "..KKwwwwwwwKK...",
        "...KwwBBwKK.....",
        "..KwwwBBK.......",
        "..KwwKK.........",
        ".KwK............",
        ".KK.............",
        "................",
    }, {{'K', qRgb(0, 32, 128)}, {'w', qRgb(236, 244, 255)}, {'B', qRgb(24, 80, 224)}});
}

// The preview's name joins form and picture, as all previews share one directory.
void Save24(const QString& forms, const char* sub, const char* name, const QImage& img)
{
    WriteBmp24(forms + "/" + sub + "/" + name + ".bmp", img);
    Preview(QString(sub) + "_" + name, img);
}

// The preview is rebuilt from indices and palette, so it shows what the 8-bit file holds,
// including any loss from Quantize.
void Save8(const QString& forms, const char* sub, const char* name, const Indexed& pic)
{
    WriteBmp8(forms + "/" + sub + "/" + name + ".bmp", pic);
    Preview(QString(sub) + "_" + name, pic.toImage());
}

} // namespace

int main(int argc, char** argv)
{
    // Must exist before fonts are loaded or text is drawn. It also removes the options Qt itself
    // understands from argc and argv, which is why the arguments are counted after it.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: genart FORMS_DIR [PREVIEW_DIR]\n");
        return 2;
    }
    const QString forms = QString::fromLocal8Bit(argv[1]);
    if (argc > 2) {
        gPreviewDir = QString::fromLocal8Bit(argv[2]);
        QDir().mkpath(gPreviewDir);
    }
    // Pictures are written one after another, so an exception leaves the earlier ones in place and
    // skips the rest.
    try {
        Faces faces;
        faces.sansBold = LoadFont("DejaVuSans-Bold.ttf");
        faces.serifBold = LoadFont("DejaVuSerif-Bold.ttf");
        faces.narrowSerifBold = LoadFont("LiberationSerif-Bold.ttf");

        Save8(forms, "Scrn", "Image1", ProductName(faces));
        Save24(forms, "Scrn", "Image2", DoNotDisturb(faces));
        Save24(forms, "Scrn", "Sprite", SleepyMonitor(faces));
        // The logo is painted in full colour and needs Quantize to become an 8-bit file;
        // ProductName delivers indices directly.
        Save8(forms, "About", "Logo", Quantize(MakerLogo(faces)));
        Save24(forms, "Cfg", "Bulb", GlyphPair(Bulb()));
        Save24(forms, "Cfg", "GlyphOK", GlyphPair(Check()));
        Save24(forms, "Cfg", "GlyphCancel", GlyphPair(Cross()));
        Save24(forms, "Cfg", "GlyphHelp", GlyphPair(Question()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "genart: %s\n", e.what());
        return 1;
    }
    return 0;
}
