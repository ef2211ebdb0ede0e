// The forms' embedded pictures, and the colour depth a picture reports as loaded.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Graphics.h"
#include "TestDisplay.h"

namespace {

// TColor keeps red in its lowest byte, then green, then blue, so 0x0000FF is pure red.
int Red(TColor c) { return c & 0xFF; }
int Green(TColor c) { return (c >> 8) & 0xFF; }
int Blue(TColor c) { return (c >> 16) & 0xFF; }

std::unique_ptr<TBitmap> Load(const std::string& path)
{
    auto b = std::make_unique<TBitmap>();
    b->LoadFromFile(path);
    return b;
}

// Pixels of the given colour inside columns [x0, x1) that cannot be reached
// from that strip's border through pixels of the same colour: holes, where a
// transparent colour would punch through the picture.
int EnclosedPixels(const TBitmap& b, int x0, int x1, TColor colour)
{
    const int w = x1 - x0, h = b.Height();
    std::vector<char> seen(size_t(w * h), 0);
    std::vector<std::pair<int, int>> todo;
    // The range tests come first, so neither seen nor Pixel is asked for a place outside the
    // strip. Marking a pixel as it is pushed puts it on the list at most once, which ends the loop
    // below.
    auto visit = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h || seen[size_t(y * w + x)] || b.Pixel(x0 + x, y) != colour)
            return;
        seen[size_t(y * w + x)] = 1;
        todo.emplace_back(x, y);
    };
    // The fill starts from all four edges; corners are visited twice, but the second visit finds
    // them marked.
    for (int x = 0; x < w; ++x) { visit(x, 0); visit(x, h - 1); }
    for (int y = 0; y < h; ++y) { visit(0, y); visit(w - 1, y); }
    // Steps go sideways, up and down but not diagonally, so an area that touches the outside only
    // at a corner still counts as enclosed.
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        visit(x + 1, y); visit(x - 1, y); visit(x, y + 1); visit(x, y - 1);
    }
    int enclosed = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            enclosed += !seen[size_t(y * w + x)] && b.Pixel(x0 + x, y) == colour;
    return enclosed;
}

// Columns run from x0 up to but not including x1, over the full height; each true result adds 1.
int CountOf(const TBitmap& b, int x0, int x1, bool (*test)(TColor))
{
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = x0; x < x1; ++x)
            n += test(b.Pixel(x, y));
    return n;
}

struct PictureCase {
    const char* path;
    int width, height;
    TPixelFormat format;
};

// Paths starting with ":/" name Qt resources built into the program, so no file on disk is needed.
// The glyphs are 32 wide because they hold two 16 x 16 images.
const PictureCase pictures[] = {
    {":/forms/Scrn/Image1.bmp", 250, 100, pf8bit},  {":/forms/Scrn/Image2.bmp", 400, 50, pf24bit},
    {":/forms/Scrn/Sprite.bmp", 150, 176, pf24bit}, {":/forms/About/Logo.bmp", 100, 38, pf8bit},
    {":/forms/Cfg/Bulb.bmp", 32, 16, pf24bit},      {":/forms/Cfg/GlyphOK.bmp", 32, 16, pf24bit},
    {":/forms/Cfg/GlyphCancel.bmp", 32, 16, pf24bit}, {":/forms/Cfg/GlyphHelp.bmp", 32, 16, pf24bit},
};

}  // namespace

TEST(ArtworkTest, EmbeddedPicturesHaveTheirSizeAndDepth)
{
    for (const PictureCase& c : pictures) {
        TBitmap b;
        // A picture that fails to load ends the test here, since its size and format would mean
        // nothing; wrong sizes are reported and the loop goes on.
        ASSERT_NO_THROW(b.LoadFromFile(c.path)) << c.path;
        EXPECT_EQ(b.Width(), c.width) << c.path;
        EXPECT_EQ(b.Height(), c.height) << c.path;
        EXPECT_EQ(PixelFormatOf(b), c.format) << c.path;
    }
}

// The backgrounds are lettering in one hue on black, with a halo: bright
// strokes, dim glow around them, and no pixel of another hue.
TEST(ArtworkTest, BackgroundsGlowInTheirOwnHue)
{
    struct HueCase { const char* path; int (*hue)(TColor); int (*other1)(TColor); int (*other2)(TColor); };
    const HueCase cases[] = {
        {":/forms/Scrn/Image1.bmp", Red, Green, Blue},
        {":/forms/Scrn/Image2.bmp", Green, Red, Blue},
    };
    for (const HueCase& c : cases) {
        const auto pic = Load(c.path);
        const TBitmap& b = *pic;
        const int w = b.Width(), h = b.Height();
        for (const auto& [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
            EXPECT_EQ(b.Pixel(x, y), clBlack) << c.path << " corner " << x << "," << y;
        int bright = 0, halo = 0, offHue = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const TColor p = b.Pixel(x, y);
                const int v = c.hue(p);
                // Values from 120 to 199 count as neither stroke nor halo. A pixel is off hue when
                // another channel exceeds its own, so black, with all three equal, passes.
                bright += v >= 200;
                halo += v >= 16 && v < 120;
                offHue += v < c.other1(p) || v < c.other2(p);
            }
        // Each group must fill more than a twentieth of the picture: 1250 pixels of the 250 x 100
        // one, 1000 of the 400 x 50 one.
        EXPECT_GT(bright, w * h / 20) << c.path;
        EXPECT_GT(halo, w * h / 20) << c.path;
        EXPECT_EQ(offHue, 0) << c.path;
    }
}

// Black is the sprite's transparent colour: it must surround the monitor and
// never appear inside it.
TEST(ArtworkTest, SpriteIsSurroundedByBlackAndHasNoneInside)
{
    const auto pic = Load(":/forms/Scrn/Sprite.bmp");
    const TBitmap& b = *pic;
    EXPECT_EQ(b.Pixel(0, b.Height() - 1), clBlack);
    EXPECT_EQ(EnclosedPixels(b, 0, b.Width(), clBlack), 0);
    const int solid = CountOf(b, 0, b.Width(), [](TColor c) { return c != clBlack; });
    EXPECT_GT(solid, b.Width() * b.Height() / 2);
    // Green must strictly exceed both others, so greys are not counted. The share is taken of the
    // solid pixels, leaving the black surround out of the sum.
    const int greenish = CountOf(b, 0, b.Width(), [](TColor c) { return Green(c) > Red(c) && Green(c) > Blue(c); });
    EXPECT_GT(greenish, solid * 3 / 4);
}

// Button glyphs: a normal and a disabled image side by side; the bottom-left
// pixel names the transparent colour, which also frames the disabled image
// and appears nowhere inside either glyph.
TEST(ArtworkTest, GlyphsShareOneTransparentColour)
{
    struct GlyphCase { const char* path; bool (*tint)(TColor); };
    const GlyphCase cases[] = {
        {":/forms/Cfg/Bulb.bmp", [](TColor c) { return Red(c) > 200 && Green(c) > 200 && Blue(c) < 100; }},
        {":/forms/Cfg/GlyphOK.bmp", [](TColor c) { return Green(c) > 2 * Red(c) && Green(c) > 2 * Blue(c); }},
        {":/forms/Cfg/GlyphCancel.bmp", [](TColor c) { return Red(c) > 2 * Green(c) && Red(c) > 2 * Blue(c); }},
        {":/forms/Cfg/GlyphHelp.bmp", [](TColor c) { return Blue(c) > 2 * Red(c) && Blue(c) > Green(c) + 64; }},
    };
    for (const GlyphCase& c : cases) {
        const auto pic = Load(c.path);
        const TBitmap& b = *pic;
        // Row 15 is the bottom one, and column 16 starts the second image, so both halves are
        // checked for the same colour in their bottom-left pixel.
        const TColor clear = b.Pixel(0, 15);
        EXPECT_EQ(b.Pixel(16, 15), clear) << c.path;
        for (const int x0 : {0, 16}) {
            int drawn = 0, tinted = 0, grey = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = x0; x < x0 + 16; ++x) {
                    const TColor p = b.Pixel(x, y);
                    if (p == clear)
                        continue;
                    ++drawn;
                    tinted += c.tint(p);
                    // Equal channels mean grey, black and white included. The count is compared
                    // with drawn below, so a single coloured pixel in the disabled half fails the
                    // test.
                    grey += Red(p) == Green(p) && Green(p) == Blue(p);
                }
            EXPECT_GE(drawn, 24) << c.path << " half at " << x0;
            // The disabled image may leave the inside of an outline open.
            if (x0 == 0) {
                EXPECT_EQ(EnclosedPixels(b, 0, 16, clear), 0) << c.path;
                EXPECT_GE(tinted, 12) << c.path;
            } else
                EXPECT_EQ(grey, drawn) << c.path << ": the disabled image is grey only";
        }
    }
}

// A BMP reports the depth its file states, also where Qt widens the pixels
// on reading (4 bits to 8, 16 and 32 bits to RGB32).
TEST(ArtworkTest, LoadedBmpReportsTheDepthOfItsFile)
{
    struct DepthCase { int bits; unsigned compression; unsigned greenMask; TPixelFormat format; };
    const DepthCase cases[] = {
        {1, 0, 0, pf1bit},       {4, 0, 0, pf4bit},   {8, 0, 0, pf8bit},   {16, 0, 0, pf15bit},
        {16, 3, 0x07E0, pf16bit}, {16, 3, 0x03E0, pf15bit}, {24, 0, 0, pf24bit}, {32, 0, 0, pf32bit},
    };
    // The process number in the name keeps test processes running side by side out of each other's
    // files.
    const auto dir = std::filesystem::temp_directory_path() / ("velmora_depth_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (const DepthCase& c : cases) {
        const int w = 3, h = 2;
        // Depths up to 8 bits need a palette of 2 to the power of bits, 256 entries for 8; deeper
        // pixels hold their colour themselves.
        const int colours = c.bits <= 8 ? 1 << c.bits : 0;
        const int masks = c.compression == 3 ? 3 : 0;
        // BMP rows are padded to whole groups of 4 bytes. Three pixels of 24 bits take 72 bits,
        // and (72 + 31) / 32 * 4 gives 12 bytes; at 1 bit the row still takes 4.
        const unsigned stride = unsigned((w * c.bits + 31) / 32 * 4);
        // Pixels follow the 14-byte file header, the 40-byte info header and 4 bytes for each
        // palette entry or mask: 1078 for 8 bits, 66 for 16 bits with masks.
        const unsigned offset = unsigned(14 + 40 + 4 * (colours + masks));
        std::string f;
        // BMP numbers are stored low byte first, so u32 writes its low half before its high half.
        auto u16 = [&](unsigned v) { f += char(v & 0xFF); f += char((v >> 8) & 0xFF); };
        auto u32 = [&](unsigned v) { u16(v & 0xFFFF); u16(v >> 16); };
        f += "BM"; u32(offset + stride * h); u32(0); u32(offset);
        u32(40); u32(w); u32(h); u16(1); u16(unsigned(c.bits)); u32(c.compression); u32(stride * h);
        u32(2835); u32(2835); u32(unsigned(colours)); u32(0);
        // Entries alternate black and white; the pixel data is all zero and so picks entry 0,
        // black.
        for (int i = 0; i < colours; ++i)
            u32(i % 2 ? 0xFFFFFF : 0);
        if (masks) {
            // Masks go in the order red, green, blue. Green 0x07E0 has six bits and pairs with red
            // 0xF800; 0x03E0 has five and pairs with 0x7C00, which is what tells pf16bit from
            // pf15bit.
            u32(c.greenMask == 0x07E0 ? 0xF800 : 0x7C00); u32(c.greenMask); u32(0x001F);
        }
        f.append(stride * h, '\x00');
        // The mask is part of the name because three cases share 16 bits: they become d16_0,
        // d16_2016 and d16_992.
        const auto path = dir / ("d" + std::to_string(c.bits) + "_" + std::to_string(c.greenMask) + ".bmp");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before LoadFromFile opens it.
        std::ofstream(path, std::ios::binary) << f;
        TBitmap b;
        ASSERT_NO_THROW(b.LoadFromFile(path.string())) << c.bits << " bits";
        EXPECT_EQ(b.Width(), w);
        EXPECT_EQ(PixelFormatOf(b), c.format) << c.bits << " bits, green mask " << c.greenMask;
    }
    std::filesystem::remove_all(dir);
}
