#pragma once
// A paint written down instead of carried out: the areas it fills with one
// colour and the parts of pictures it copies, as the window receives them,
// for a way out that draws them on the display server from pictures it
// keeps there. Paints into the controls' own off-screen pictures are
// followed: a copy of such a picture onto the control becomes the fills and
// copies that made it. Lines of text over one colour become a picture of
// their own, drawn once by the same text drawing. Any other operation
// spoils the record, and the paint is then carried out in pixels.
// Platform-private.

#include <QImage>
#include <QPoint>
#include <QRect>

#include <map>
#include <memory>
#include <string>
#include <vector>

class TCanvasImpl;
class TFont;

struct TDrawOp {
    enum TKind { Fill, Copy, Masked };
    TKind Kind = Fill;
    QRect To;          // in the window, already clipped
    QRgb Colour = 0;   // Fill
    QImage Picture;    // Copy; Masked: opaque where alpha is 255, untouched where it is 0
    QPoint From;       // the picture's pixel drawn at To's top-left corner
};
using TDrawList = std::vector<TDrawOp>;

// While one is alive, the canvas operations of the thread's paint are
// written down in it, not carried out.
class TPaintRecord {
public:
    // At: where the origin of the control being painted lies in the window;
    // its canvas is the first bound to a painter meanwhile.
    explicit TPaintRecord(const QPoint& At);
    ~TPaintRecord();
    TPaintRecord(const TPaintRecord&) = delete;
    TPaintRecord& operator=(const TPaintRecord&) = delete;

    static TPaintRecord* Current();

    bool Spoilt() const { return FSpoilt; }
    // What the screen received, in the window's coordinates; once the paint is over.
    TDrawList List();

    // The operations that can be written down; Clip is the canvas's clip at
    // the time, in its own coordinates.
    void Fill(TCanvasImpl* C, const QRect& Clip, const QRect& R, QRgb Colour);
    // Dest of C gets, pixel for pixel, the area of Source (or of the picture
    // SourceImage, when Source holds nothing written here) whose top-left
    // corner is SourceAt.
    void Copy(TCanvasImpl* C, const QRect& Clip, const QRect& Dest, TCanvasImpl* Source, const QImage& SourceImage,
              const QPoint& SourceAt);
    void Masked(TCanvasImpl* C, const QRect& Clip, const QPoint& At, const QImage& Entry);
    void Text(TCanvasImpl* C, const QRect& Clip, int X, int Y, const std::string& Text, const TFont& Font, bool Solid,
              QRgb Brush);
    void Spoil() { FSpoilt = true; }
    // A canvas bound for the control's paint: the first is the screen's.
    void Bound(TCanvasImpl* C)
    {
        if (!FScreen)
            FScreen = C;
    }

private:
    struct TextLine {
        int X = 0, Y = 0;
        QRect Reach;   // where the line may draw: its box in the font, and more around it
        std::string Text;
        const TFont* Font = nullptr;   // a copy owned by the record
        bool Solid = false;
        QRgb Brush = 0;
    };
    struct Op {
        TDrawOp Draw;
        std::vector<TextLine> Lines;   // a text op: lines over the fill just before it
    };
    std::vector<Op>& OpsOf(TCanvasImpl* C)
    {
        auto [at, added] = FOps.try_emplace(C);
        if (added)
            at->second.reserve(4);   // a control's paint is a handful of operations
        return at->second;
    }
    // C's operations with each run of text lines made a copy of a picture.
    std::vector<TDrawOp> Resolved(TCanvasImpl* C);

    TCanvasImpl* FScreen;
    QPoint FAt;
    bool FSpoilt = false;
    std::map<TCanvasImpl*, std::vector<Op>> FOps;
    std::vector<std::unique_ptr<TFont>> FFonts;
    TPaintRecord* FOuter;
};
