// A paint written down, as the X11 way draws steps from pictures kept on the
// server, gives the pixels of the same paint carried out at once.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AMBncBmp.h"
#include "CRLabel.h"
#include "DisplayWay.h"
#include "Forms.h"
#include "TestSupport.h"

namespace {
// Empty when the paint written down gives the paint's pixels; "spoilt" when
// it could not be written down.
std::string RecordedDiffers(TControl* Control)
{
    TBitmap painted, carried;
    if (!PaintAndRecord(Control, painted, carried))
        return "spoilt";
    return PixelsDiffer(carried, painted);
}
}  // namespace

TEST(PaintRecord, BouncingImagesGiveThePixelsOfTheirPaint)
{
    struct Case {
        const char* name;
        bool center;
        int left, top;        // the sprite's place
        const char* caption;  // text over the picture cannot be written down
        bool spoilt;
    };
    const Case cases[] = {
        {"centred picture, sprite inside", true, 40, 30, "", false},
        {"picture from the corner, sprite over it", false, 10, 5, "", false},
        {"sprite half outside on the left and top", true, -30, -40, "", false},
        {"sprite beyond the right and bottom edges", true, 190, 130, "", false},
        {"caption over the picture", true, 40, 30, "Velmora", true},
    };
    auto background = PatternBitmap(120, 80, 7);
    auto sprite = PatternBitmap(50, 60, 3);
    sprite->Canvas()->Brush()->SetColor(clFuchsia);
    sprite->Canvas()->FillRect(Rect(0, 0, 25, 20));   // the transparent corner
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm form(nullptr);
        form.SetBounds(0, 0, 260, 200);
        auto* img = new TAMBounceImage(&form);
        img->SetParent(&form);
        img->SetBounds(0, 0, 220, 160);
        img->SetBounce(false);
        img->SetColor(clTeal);
        img->SetCenterBitmap(c.center);
        img->SetBitmap(background.get());
        img->BounceBitmap()->SetBitmap(sprite.get());
        img->BounceBitmap()->SetTransparentColor(clFuchsia);
        img->BounceBitmap()->SetLeft(static_cast<std::int16_t>(c.left));
        img->BounceBitmap()->SetTop(static_cast<std::int16_t>(c.top));
        img->SetCaption(c.caption);
        EXPECT_EQ(RecordedDiffers(img), c.spoilt ? "spoilt" : "");
    }
}

TEST(PaintRecord, RunningLabelsGiveThePixelsOfTheirPaintInEveryLook)
{
    // Italic glyphs reach out of the line's box.
    struct Case {
        TRLabelStyle style;
        int step;
        TFontStyles font;
    };
    const Case cases[] = {{rlNormal, 10, 0}, {rlRaised, 33, 0}, {rlLowered, 50, fsBold}, {rlNormal, 66, fsBold | fsItalic},
                          {rlRaised, 20, fsItalic}};
    for (const Case& c : cases) {
        SCOPED_TRACE("style " + std::to_string(static_cast<int>(c.style)) + " step " + std::to_string(c.step));
        TForm form(nullptr);
        form.SetBounds(0, 0, 400, 80);
        auto* label = new TRunLabel(&form);
        label->SetParent(&form);
        label->SetBounds(0, 0, 380, 49);
        label->SetRText("Coming soon... fjord of jiffy");
        label->SetLabelStyle(c.style);
        label->SetColor(clNavy);
        label->RFont()->SetColor(clYellow);
        label->RFont()->SetSize(14);
        label->RFont()->SetStyle(c.font);
        label->StartAt(c.step);
        label->Timer()->SetEnabled(false);
        EXPECT_EQ(RecordedDiffers(label), "");
    }
}
