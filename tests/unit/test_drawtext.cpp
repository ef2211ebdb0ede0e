// Text drawn in a rectangle: prefixes, line and word breaks, tab stops,
// alignment and clipping.

#include <gtest/gtest.h>

#include "Graphics.h"
#include "LabelPixels.h"

namespace {

void UseFont(TCanvas& c)
{
    c.Font()->SetName("Arial");
    c.Font()->SetHeight(-16);
    c.Font()->SetColor(clBlack);
}

// Width and height that DrawText gives the text, measured from a rectangle of the given width.
TRect Measure(const std::string& text, unsigned format, int width = 0)
{
    TCanvas c;
    UseFont(c);
    TRect r = Rect(0, 0, width, 0);
    c.DrawText(text, r, format | DT_CALCRECT);
    return r;
}

int Width(const std::string& text)
{
    TCanvas c;
    UseFont(c);
    return c.TextWidth(text);
}

int LineHeight()
{
    TCanvas c;
    UseFont(c);
    return c.TextHeight("X");
}

// A white picture with black text drawn on it.
void Blank(TBitmap& b, int w, int h)
{
    b.SetSize(w, h);
    b.Canvas()->Brush()->SetColor(clWhite);
    b.Canvas()->FillRect(Rect(0, 0, w, h));
    b.Canvas()->Brush()->SetStyle(bsClear);
    UseFont(*b.Canvas());
}

void Draw(TBitmap& b, const std::string& text, TRect r, unsigned format)
{
    Blank(b, 200, 40);
    b.Canvas()->DrawText(text, r, format);
}

void Out(TBitmap& b, const std::string& text)
{
    Blank(b, 200, 40);
    b.Canvas()->TextOut(0, 0, text);
}

struct PrefixCase {
    const char* text;
    unsigned format;
    const char* shown;   // what the text reads as on screen
    int underlined;      // index in shown of the underlined character, or -1
};

const PrefixCase prefixCases[] = {
    {"a&&b", 0, "a&b", -1},
    {"a&&b", DT_NOPREFIX, "a&&b", -1},
    {"&x", 0, "x", 0},
    {"a&bc", 0, "abc", 1},
    {"&&&x", 0, "&x", 1},
    {"&&", 0, "&", -1},
    {"x&", 0, "x", -1},
    {"&x", DT_NOPREFIX, "&x", -1},
};

}  // namespace

TEST(DrawTextTest, AmpersandHidesItselfAndUnderlinesTheNextCharacter)
{
    for (const PrefixCase& c : prefixCases) {
        SCOPED_TRACE(c.text);
        const TRect m = Measure(c.text, DT_LEFT | c.format);
        EXPECT_EQ(m.Width(), Width(c.shown));
        EXPECT_EQ(m.Height(), LineHeight());

        TBitmap drawn, plain;
        Draw(drawn, c.text, Rect(0, 0, 200, 40), DT_LEFT | c.format);
        Out(plain, c.shown);
        const PixelBox diff = DiffBox(drawn, plain);
        if (c.underlined < 0) {
            EXPECT_TRUE(diff.empty());
            continue;
        }
        // The only difference is one underline row below the character's baseline.
        const std::string before(c.shown, static_cast<size_t>(c.underlined));
        ASSERT_FALSE(diff.empty());
        EXPECT_EQ(diff.top, diff.bottom);
        EXPECT_GT(diff.top, LineHeight() / 2);
        EXPECT_GE(diff.left, Width(before));
        EXPECT_LT(diff.right, Width(before + c.shown[c.underlined]));
    }
}

TEST(DrawTextTest, EachLineBreakStartsALine)
{
    const struct {
        const char* text;
        int lines;
        const char* widest;
    } cases[] = {{"ab", 1, "ab"},         {"a\nbb", 2, "bb"},        {"aa\r\nb", 2, "aa"},  {"a\rb", 2, "a"},
                 {"a\n\nb", 3, "a"},     {"a\r\n\r\nb", 3, "a"}, {"a\n", 2, "a"},       {"\n\r", 3, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        for (unsigned wrap : {0u, DT_WORDBREAK}) {
            const TRect m = Measure(c.text, DT_LEFT | wrap, 100);
            EXPECT_EQ(m.Height(), c.lines * LineHeight());
            EXPECT_EQ(m.Width(), Width(c.widest));
        }
    }
}

TEST(DrawTextTest, WordsBreakAtBlanksAndALongWordStaysWhole)
{
    const int aaa = Width("aaa");
    const struct {
        const char* text;
        int width;
        int lines;
        int measuredWidth;
    } cases[] = {
        {"aaa bbb", aaa, 2, std::max(aaa, Width("bbb"))},
        {"aaa bbb", 1000, 1, Width("aaa bbb")},
        {"abcdefghijkl", 10, 1, Width("abcdefghijkl")},
        {"ab abcdefghijkl cd", Width("ab cd"), 3, Width("abcdefghijkl")},
        {"aaa      ", aaa, 1, aaa},
        {"aaa   bbb", aaa, 2, std::max(aaa, Width("bbb"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TRect m = Measure(c.text, DT_LEFT | DT_WORDBREAK, c.width);
        EXPECT_EQ(m.Height(), c.lines * LineHeight());
        EXPECT_EQ(m.Width(), c.measuredWidth);
    }
    // Without word breaks the text stays on one line.
    EXPECT_EQ(Measure("aaa bbb", DT_LEFT, aaa).Height(), LineHeight());
}

// Measured again and again with one text, each font keeps its own size.
TEST(DrawTextTest, EachFontMeasuresTheSameTextItsOwnWay)
{
    const std::string text = "Current Time is 12:34:56";
    const auto measure = [&](int height, TFontStyles style, const char* name) {
        TCanvas c;
        c.Font()->SetName(name);
        c.Font()->SetHeight(height);
        c.Font()->SetStyle(style);
        TRect r = Rect(0, 0, 0, 0);
        c.DrawText(text, r, DT_LEFT | DT_CALCRECT);
        return std::pair(r.Width(), r.Height());
    };
    const struct {
        int height;
        TFontStyles style;
        const char* name;
    } fonts[] = {{-16, 0, "Arial"}, {-32, 0, "Arial"}, {-16, fsBold, "Arial"}, {-16, fsItalic, "Arial"}, {-16, 0, "Courier New"}};
    std::vector<std::pair<int, int>> first;
    for (const auto& f : fonts)
        first.push_back(measure(f.height, f.style, f.name));
    EXPECT_GT(first[1].first, first[0].first);
    EXPECT_GT(first[1].second, first[0].second);
    EXPECT_GT(first[2].first, first[0].first);
    EXPECT_NE(first[4].first, first[0].first);
    for (std::size_t i = std::size(fonts); i-- > 0;) {
        SCOPED_TRACE(i);
        EXPECT_EQ(measure(fonts[i].height, fonts[i].style, fonts[i].name), first[i]);
    }
}

TEST(DrawTextTest, TabStopsComeEveryEightAverageCharacterWidths)
{
    const int x = Width("X");
    const int stop = Measure("\tX", DT_EXPANDTABS).Width() - x;
    ASSERT_GT(stop, 0);
    EXPECT_EQ(stop % 8, 0);
    EXPECT_GE(stop / 8, Width("i"));
    EXPECT_LE(stop / 8, Width("W"));
    // Not the toolkit's own stops of eight "x" advances (these differ for this face).
    EXPECT_NE(stop, 8 * Width("x"));
    EXPECT_EQ(Measure("ab\tX", DT_EXPANDTABS).Width(), stop + x);
    EXPECT_EQ(Measure("\t\tX", DT_EXPANDTABS).Width(), 2 * stop + x);
    // Tabs count from each line's own start, also after a word break:
    // "bb<tab>X" just fits on the second line.
    EXPECT_EQ(Measure("aaaaaaaaaaaa bb\tX", DT_EXPANDTABS | DT_WORDBREAK, stop + x).Height(), 2 * LineHeight());
}

TEST(DrawTextTest, LinesAreAlignedFromTheTopOfTheRectangleAndClipped)
{
    const TRect r = Rect(20, 5, 180, 40);
    const struct {
        unsigned format;
        int expectedLeft;   // of the text cell
    } cases[] = {{DT_LEFT, 20}, {DT_RIGHT, 180 - Width("Hi")}, {DT_CENTER, 20 + (160 - Width("Hi")) / 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        TBitmap b;
        Draw(b, "Hi", r, c.format | DT_WORDBREAK);
        const PixelBox ink = InkBox(b, clWhite);
        ASSERT_FALSE(ink.empty());
        EXPECT_GE(ink.left, c.expectedLeft);
        EXPECT_LE(ink.left, c.expectedLeft + 3);
        EXPECT_LE(ink.right, c.expectedLeft + Width("Hi"));
        EXPECT_GE(ink.top, 5);
        EXPECT_LT(ink.bottom, 5 + LineHeight());
    }

    // Each line of a centred text is centred on its own.
    TBitmap b;
    Draw(b, "W\nWWWWW", Rect(0, 0, 200, 40), DT_CENTER);
    PixelBox first, second;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if (b.Pixel(x, y) != clWhite)
                (y < LineHeight() ? first : second).add(x, y);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NEAR(first.left + first.right, second.left + second.right, 3);
    EXPECT_LT(second.left, first.left);

    // Nothing is drawn outside the rectangle.
    Draw(b, "abcdefghijklmnopqrstuvwxyz", Rect(10, 10, 40, 40), DT_LEFT | DT_WORDBREAK);
    const PixelBox ink = InkBox(b, clWhite);
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 39);
}

TEST(DrawTextTest, OversizedAndOddTextsDrawWithoutHarm)
{
    const std::string texts[] = {"", std::string(10000, 'x'), std::string(5000, ' ') + "a", "\t\t\t", "&", "\r\n\r",
                                 std::string(3000, '&'), "word " + std::string(2000, 'w') + " word"};
    for (const std::string& t : texts) {
        TBitmap b;
        for (unsigned f : {DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS, DT_CENTER, DT_RIGHT | DT_NOPREFIX | DT_WORDBREAK})
            Draw(b, t, Rect(0, 0, 50, 40), f);
        EXPECT_GE(Measure(t, DT_WORDBREAK, 50).Height(), LineHeight());
    }
}

// A line drawn at a point shows what the same line drawn in a rectangle
// shows, in every style and script, also once it has been drawn before and
// after many other lines have been drawn in between.
TEST(DrawTextTest, TextOutShowsWhatDrawTextShows)
{
    const std::string lines[] = {"Coming soon... We are on a mission from God", "x", "  lead and trail  ",
                                 "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D world",          // Hebrew, then Latin
                                 "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",  // accent, CJK, emoji
                                 "W\xCC\x81" "AV.ffi"};
    const unsigned styles[] = {0, fsBold, fsItalic | fsUnderline, fsBold | fsStrikeOut};
    for (int round = 0; round < 2; ++round) {
        for (unsigned style : styles) {
            for (const std::string& line : lines) {
                SCOPED_TRACE(line + " style " + std::to_string(style) + " round " + std::to_string(round));
                TBitmap at, in;
                Blank(at, 400, 40);
                at.Canvas()->Font()->SetStyle(style);
                at.Canvas()->TextOut(3, 5, line);
                Blank(in, 400, 40);
                in.Canvas()->Font()->SetStyle(style);
                TRect r = Rect(3, 5, 400, 40);
                in.Canvas()->DrawText(line, r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
                EXPECT_TRUE(DiffBox(at, in).empty());
                EXPECT_FALSE(InkBox(at, clWhite).empty());
            }
        }
        // Enough other lines to push every one of the above out of any store of recent lines.
        for (int i = 0; i < 100; ++i) {
            TBitmap b;
            Blank(b, 50, 20);
            b.Canvas()->TextOut(0, 0, "filler " + std::to_string(i));
        }
    }
}
