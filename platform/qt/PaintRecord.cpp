#include "PaintRecord.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <utility>

#include "Graphics.h"
#include "QtBridge.h"
#include "ShapedText.h"

namespace {
TPaintRecord* Recording = nullptr;

// While one lives, canvas operations are carried out again, even inside a
// record: the pictures of text are drawn so.
struct Suspended {
    TPaintRecord* held = Recording;
    Suspended() { Recording = nullptr; }
    ~Suspended() { Recording = held; }
    Suspended(const Suspended&) = delete;
    Suspended& operator=(const Suspended&) = delete;
};

std::string FontKey(const TFont& F)
{
    return F.Name() + '\x1f' + std::to_string(F.Height()) + '\x1f' + std::to_string(F.Style()) + '\x1f' +
           std::to_string(static_cast<int>(F.Pitch())) + '\x1f' + std::to_string(static_cast<unsigned>(F.Color()));
}

// The pictures of text drawn last: a running line is the same picture at
// every step, in another place.
QImage* KeptText(const std::string& Key)
{
    static std::deque<std::pair<std::string, QImage>> kept;
    for (auto& k : kept)
        if (k.first == Key)
            return &k.second;
    if (kept.size() >= 8)
        kept.pop_front();
    kept.emplace_back(Key, QImage());
    return &kept.back().second;
}
}  // namespace

TPaintRecord::TPaintRecord(const QPoint& At) : FScreen(nullptr), FAt(At), FOuter(Recording)
{
    Recording = this;
}

TPaintRecord::~TPaintRecord() { Recording = FOuter; }

TPaintRecord* TPaintRecord::Current() { return Recording; }

void TPaintRecord::Fill(TCanvasImpl* C, const QRect& Clip, const QRect& R, QRgb Colour)
{
    const QRect to = R & Clip;
    if (!to.isEmpty())
        OpsOf(C).push_back(Op{TDrawOp{TDrawOp::Fill, to, Colour, QImage(), QPoint()}, {}});
}

void TPaintRecord::Masked(TCanvasImpl* C, const QRect& Clip, const QPoint& At, const QImage& Entry)
{
    const QRect to = QRect(At, Entry.size()) & Clip;
    if (!to.isEmpty())
        OpsOf(C).push_back(Op{TDrawOp{TDrawOp::Masked, to, 0, Entry, to.topLeft() - At}, {}});
}

void TPaintRecord::Text(TCanvasImpl* C, const QRect& Clip, int X, int Y, const std::string& Text, const TFont& Font,
                        bool Solid, QRgb Brush)
{
    // Where the line may draw: its box in the font, and half a line around
    // it for glyphs that reach out of it.
    const ShapedLine& line = ShapeLine(ToQFont(Font), ToQ(Text));
    const int m = line.Height / 2 + 2;
    const QRect reach = QRect(X, Y, line.Width, line.Height).adjusted(-m, -m, m, m);
    const QRect to = reach & Clip;
    if (to.isEmpty())
        return;
    FFonts.push_back(std::make_unique<TFont>());
    FFonts.back()->Assign(&Font);
    OpsOf(C).push_back(
        Op{TDrawOp{TDrawOp::Copy, to, 0, QImage(), QPoint()}, {TextLine{X, Y, reach, Text, FFonts.back().get(), Solid, Brush}}});
}

std::vector<TDrawOp> TPaintRecord::Resolved(TCanvasImpl* C)
{
    std::vector<TDrawOp> out;
    const std::vector<Op>& ops = OpsOf(C);
    for (std::size_t i = 0; i < ops.size(); ++i) {
        if (ops[i].Lines.empty()) {
            out.push_back(ops[i].Draw);
            continue;
        }
        // A run of lines, each wholly over the one colour filled just before.
        std::size_t end = i;
        QRect area;
        while (end < ops.size() && !ops[end].Lines.empty())
            area |= ops[end++].Draw.To;
        if (out.empty() || out.back().Kind != TDrawOp::Fill || !out.back().To.contains(area)) {
            Spoil();
            return {};
        }
        const QRgb colour = out.back().Colour;
        // The picture spans the lines' whole reach, so that it is the same
        // wherever the clip falls; only the part in the area is copied.
        QRect reach;
        std::vector<const TextLine*> lines;
        for (std::size_t k = i; k < end; ++k) {
            const TextLine& l = ops[k].Lines.front();
            reach |= l.Reach;
            lines.push_back(&l);
        }
        std::string key = std::to_string(colour) + '\x1e' + std::to_string(reach.width()) + 'x' + std::to_string(reach.height());
        for (const TextLine* l : lines)
            key += '\x1e' + std::to_string(l->X - reach.left()) + ',' + std::to_string(l->Y - reach.top()) + '\x1f' + l->Text +
                   '\x1f' + FontKey(*l->Font) + '\x1f' + (l->Solid ? std::to_string(l->Brush) : std::string("-"));
        QImage* picture = KeptText(key);
        if (picture->isNull()) {
            const Suspended drawing;
            TBitmap b(reach.width(), reach.height());
            TCanvas* c = b.Canvas();
            c->Brush()->SetColor(FromQColor(QColor::fromRgb(colour)));
            c->FillRect(Rect(0, 0, reach.width(), reach.height()));
            for (const TextLine* l : lines) {
                c->SetFont(l->Font);
                if (l->Solid)
                    c->Brush()->SetColor(FromQColor(QColor::fromRgb(l->Brush)));
                else
                    c->Brush()->SetStyle(bsClear);
                c->TextOut(l->X - reach.left(), l->Y - reach.top(), l->Text);
            }
            *picture = ImageOf(b);
        }
        out.push_back(TDrawOp{TDrawOp::Copy, area, 0, *picture, area.topLeft() - reach.topLeft()});
        i = end - 1;
    }
    return out;
}

void TPaintRecord::Copy(TCanvasImpl* C, const QRect& Clip, const QRect& Dest, TCanvasImpl* Source, const QImage& SourceImage,
                        const QPoint& SourceAt)
{
    const QRect to = Dest & Clip;
    if (to.isEmpty())
        return;
    const QPoint shift = Dest.topLeft() - SourceAt;   // from the source's coordinates to C's
    const auto written = FOps.find(Source);
    if (written == FOps.end() || written->second.empty()) {
        OpsOf(C).push_back(Op{TDrawOp{TDrawOp::Copy, to, 0, SourceImage, to.topLeft() - shift}, {}});
        return;
    }
    // What the source holds there must all have been written here: from a
    // fill over the whole area on.
    const QRect wanted = to.translated(-shift);
    std::vector<TDrawOp> ops = Resolved(Source);
    auto from = ops.end();
    for (auto it = ops.begin(); it != ops.end(); ++it)
        if (it->Kind == TDrawOp::Fill && it->To.contains(wanted))
            from = it;
    if (FSpoilt || from == ops.end()) {
        Spoil();
        return;
    }
    for (auto it = from; it != ops.end(); ++it) {
        TDrawOp op = *it;
        const QRect moved = op.To.translated(shift) & to;
        if (moved.isEmpty())
            continue;
        op.From += moved.topLeft() - op.To.translated(shift).topLeft();
        op.To = moved;
        OpsOf(C).push_back(Op{op, {}});
    }
}

TDrawList TPaintRecord::List()
{
    if (!FScreen)
        return {};
    TDrawList list = Resolved(FScreen);
    for (TDrawOp& op : list)
        op.To.translate(FAt);
    return list;
}
