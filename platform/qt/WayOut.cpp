#include "WayOut.h"

#include <QAbstractEventDispatcher>
#include <QBackingStore>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <map>
#include <vector>

namespace {

bool ToolkitOnly = false;

// Whether W alone draws every pixel of R (in W's coordinates): it paints
// opaquely and no child of its own and no later sibling of it or of any of
// its parents is shown over R.
bool PaintsAlone(const QWidget* W, const QRect& R)
{
    if (!W->testAttribute(Qt::WA_OpaquePaintEvent))
        return false;
    const auto over = [](const QObject* o, const QRect& r) {
        const auto* w = qobject_cast<const QWidget*>(o);
        return w && w->isVisible() && !w->isWindow() && w->geometry().intersects(r);
    };
    if (std::any_of(W->children().begin(), W->children().end(), [&](const QObject* o) { return over(o, R); }))
        return false;
    QRect r = R;
    for (const QWidget* w = W; !w->isWindow(); w = w->parentWidget()) {
        r.translate(w->pos());
        const QObjectList& siblings = w->parentWidget()->children();
        const auto later = siblings.begin() + siblings.indexOf(const_cast<QWidget*>(w)) + 1;
        if (std::any_of(later, siblings.end(), [&](const QObject* o) { return over(o, r); }))
            return false;
    }
    return true;
}

// The repaints that wait for the end of the loop's pass, and the windows
// that were sent pixels in it.
class TPass {
public:
    explicit TPass(TWayOut* Way) : FWay(Way)
    {
        // At the latest when the loop takes up its next pass, for a loop
        // kept too busy to wait.
        if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance()) {
            QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, loop, [this] { End(); });
            QObject::connect(loop, &QAbstractEventDispatcher::awake, loop, [this] { End(); });
        }
    }
    TWayOut* Way() const { return FWay; }

    void Later(QWidget* W, const QRect& Rect, TPaintSelf PaintSelf)
    {
        for (Waiting& l : FLater)
            if (l.Widget == W) {
                l.Rect = l.Rect.isNull() || Rect.isNull() ? QRect() : l.Rect | Rect;
                l.PaintSelf = std::move(PaintSelf);
                return;
            }
        FLater.push_back(Waiting{W, Rect, std::move(PaintSelf)});
    }
    void Sent(QWidget* Top)
    {
        if (std::find(FSentTo.begin(), FSentTo.end(), Top) == FSentTo.end())
            FSentTo.push_back(Top);
    }
    long Frames(const QWidget* Top) const
    {
        const auto it = FFrames.find(Top);
        return it == FFrames.end() ? 0 : it->second;
    }

    void End()
    {
        // A paint that reports an error may run a loop of its own; what is
        // asked for meanwhile waits for the next pass.
        if (FEnding)
            return;
        FEnding = true;
        std::vector<Waiting> due;
        due.swap(FLater);
        for (Waiting& l : due) {
            QWidget* w = l.Widget;
            if (!w || !w->isVisible())
                continue;
            const QRect r = l.Rect.isNull() ? w->rect() : l.Rect;
            if (!RepaintNow(w, r, l.PaintSelf))
                w->update(r);
        }
        for (const QPointer<QWidget>& top : FSentTo)
            if (top)
                ++FFrames[top.data()];
        FSentTo.clear();
        FWay->Flush();
        FEnding = false;
    }

private:
    struct Waiting {
        QPointer<QWidget> Widget;
        QRect Rect;   // null: all of the widget
        TPaintSelf PaintSelf;
    };
    TWayOut* FWay;
    std::vector<Waiting> FLater;
    std::vector<QPointer<QWidget>> FSentTo;
    std::map<const QWidget*, long> FFrames;
    bool FEnding = false;
};

// The pass of the way chosen, or none for Qt's flush.
TPass* Pass()
{
    static TPass* const pass = []() -> TPass* {
        if (ToolkitOnly || QGuiApplication::platformName() != QLatin1String("xcb"))
            return nullptr;
        TWayOut* way = NewX11WayOut();
        return way ? new TPass(way) : nullptr;   // both live as long as the program
    }();
    return pass;
}

// The windows shown through another one, with where their repaints go.
std::map<const QWidget*, std::function<void(const QRect&)>>& Redirected()
{
    static std::map<const QWidget*, std::function<void(const QRect&)>> redirected;
    return redirected;
}

// Whether Rect of W goes to the window that shows W's window; sent there if so.
bool SentElsewhere(QWidget* W, const QRect& Rect)
{
    auto& redirected = Redirected();
    if (redirected.empty())
        return false;
    QWidget* top = W->window();
    const auto it = redirected.find(top);
    if (it == redirected.end())
        return false;
    const QRect r = (Rect.isNull() ? W->rect() : Rect & W->rect()).translated(W->mapTo(top, QPoint(0, 0)));
    if (!r.isEmpty())
        it->second(r);
    return true;
}

long FromPictures = 0;

// The picture that a window without a backing store is painted in, an area
// at a time. Kept from one paint to the next while it is small, as a step's
// are; a large one, for an expose, goes after its use.
QImage& Scratch(const QSize& Size)
{
    static QImage scratch;
    if (scratch.width() < Size.width() || scratch.height() < Size.height())
        scratch = QImage(Size.expandedTo(scratch.size()), QImage::Format_RGB32);
    return scratch;
}
void EndScratch(QImage& Scratch)
{
    if (Scratch.sizeInBytes() > (qsizetype{1} << 20))
        Scratch = QImage();
}

// The window keeps a backing store again, and Qt repaints all of it there.
void HandBack(QWidget* Top)
{
    Top->setAttribute(Qt::WA_PaintOnScreen, false);
    Top->update();
}

// What Qt asks of the widgets of a window without a backing store (an
// expose, a widget's own update) is painted as the controls' repaints are.
class TStorelessPaints : public QObject {
protected:
    bool eventFilter(QObject* O, QEvent* E) override
    {
        if (E->type() == QEvent::Expose && O->isWindowType()) {
            // Qt repaints an exposed part of such a window only where no
            // child widget lies, and so only where the window's own
            // background shows: all of it is repainted here. An expose comes
            // when the window is first shown and when a window over it goes.
            auto* window = static_cast<QWindow*>(O);
            QWidget* top = window->handle() ? QWidget::find(window->winId()) : nullptr;
            if (top && top->isWindow() && PaintsWithoutStore(top) && window->isExposed())
                RepaintLater(top, QRect(), {});
            return false;
        }
        if (E->type() == QEvent::WinIdChange && O->isWidgetType()) {
            // Qt gives a widget shown later in such a window a window of its
            // own, which the server shows over the parent's pixels: the
            // window goes back to Qt's backing store, which serves both.
            auto* w = static_cast<QWidget*>(O);
            if (!w->isWindow() && PaintsWithoutStore(w->window()))
                HandBack(w->window());
            return false;
        }
        if (E->type() == QEvent::UpdateRequest && O->isWidgetType()) {
            // Qt answers a child widget's own update in such a window only
            // once it counts the widget as mapped, which it may not: the
            // whole widget is repainted here, and Qt still clears its note.
            auto* w = static_cast<QWidget*>(O);
            if (!w->isWindow() && PaintsWithoutStore(w->window()) && dynamic_cast<TServerPaintedWidget*>(w))
                RepaintLater(w, QRect(), {});
            return false;
        }
        if (E->type() != QEvent::Paint || !O->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(O);
        QWidget* top = w->window();
        if (!PaintsWithoutStore(top))
            return false;
        auto* painted = dynamic_cast<TServerPaintedWidget*>(w);
        if (painted && painted->Rendered())
            return false;   // a paint into a picture (ours, or a render of the window's)
        if (!painted) {
            // A widget that needs Qt's engine.
            HandBack(top);
            return true;
        }
        RepaintLater(w, static_cast<QPaintEvent*>(E)->rect(), {});
        return true;
    }
};

}  // namespace

QPaintEngine* TServerPaintedWidget::paintEngine() const
{
    return PaintsWithoutStore(window()) ? nullptr : QWidget::paintEngine();
}

void PaintWithoutStore(QWidget* Top)
{
    if (PaintsWithoutStore(Top) || !WayOutIsDirect() || !dynamic_cast<TServerPaintedWidget*>(Top))
        return;
    const QList<QWidget*> inside = Top->findChildren<QWidget*>();
    if (!std::all_of(inside.begin(), inside.end(), [](QWidget* w) { return dynamic_cast<TServerPaintedWidget*>(w); }))
        return;
    static TStorelessPaints* const filter = [] {
        auto* f = new TStorelessPaints;   // lives as long as the program
        QCoreApplication::instance()->installEventFilter(f);
        return f;
    }();
    (void)filter;
    Top->setAttribute(Qt::WA_PaintOnScreen);
}

bool PaintsWithoutStore(const QWidget* Top) { return Top->testAttribute(Qt::WA_PaintOnScreen); }

long RepaintsFromPictures() { return FromPictures; }

void SendRepaintsTo(const QWidget* Top, std::function<void(const QRect&)> Changed) { Redirected()[Top] = std::move(Changed); }

void StopSendingRepaints(const QWidget* Top) { Redirected().erase(Top); }

bool WayOutIsDirect() { return Pass() != nullptr; }

void UseToolkitFlush() { ToolkitOnly = true; }

bool RepaintNow(QWidget* W, const QRect& Rect, const TPaintSelf& PaintSelf)
{
    if (SentElsewhere(W, Rect))
        return true;
    TPass* pass = Pass();
    if (!pass)
        return false;
    QWidget* top = W->window();
    QWindow* window = top->windowHandle();
    const bool storeless = PaintsWithoutStore(top);
    if (!window || !window->isExposed())
        return false;
    if (window->devicePixelRatio() != 1.0 || !pass->Way()->Takes(window)) {
        // This way cannot serve the window: Qt's backing store and flush do
        // from now on.
        if (storeless)
            HandBack(top);
        return false;
    }
    const QRect inW = Rect & W->rect();
    const QPoint at = W->mapTo(top, QPoint(0, 0));
    const QRect r = inW.translated(at) & top->rect();
    if (r.isEmpty())
        return true;
    const QRect area = r.translated(-at);   // r in W's coordinates
    const bool alone = PaintSelf && PaintsAlone(W, inW);
    // Paints r into Image, whose top-left pixel is Origin of the window.
    const auto paint = [&](QImage& Image, const QPoint& Origin) {
        QPainter p(&Image);
        if (alone) {
            p.translate(at - Origin);
            p.setClipRect(area);
            PaintSelf(&p, area);
        } else {
            // The region's top-left corner lands on the offset given.
            top->render(&p, r.topLeft() - Origin, QRegion(r), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        }
    };
    // A control that paints on its own is drawn on the server from the
    // pictures kept there, when its paint can be written down so. One whose
    // paint could not is painted in pixels for a while before it is tried
    // again, so that it is not painted twice at every step.
    static std::map<const QWidget*, int> inPixels;
    int* pixelsLeft = storeless && alone ? &inPixels[W] : nullptr;
    if (pixelsLeft && *pixelsLeft > 0) {
        --*pixelsLeft;
    } else if (pixelsLeft) {
        TPaintRecord record(at);
        PaintSelf(nullptr, area);
        if (!record.Spoilt() && pass->Way()->Draw(window, record.List())) {
            pass->Sent(top);
            ++FromPictures;
            return true;
        }
        *pixelsLeft = 20;
    }
    if (storeless) {
        QImage& scratch = Scratch(r.size());
        paint(scratch, r.topLeft());
        pass->Way()->Put(window, scratch, QRect(QPoint(0, 0), r.size()), r.topLeft());
        pass->Sent(top);
        EndScratch(scratch);
        return true;
    }
    QBackingStore* store = top->backingStore();
    if (!store || store->size() != top->size())
        return false;
    store->beginPaint(QRegion(r));
    QPaintDevice* device = store->paintDevice();
    auto* image = device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
    if (!image || (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)) {
        store->endPaint();
        return false;
    }
    paint(*image, QPoint(0, 0));
    pass->Way()->Put(window, *image, r, r.topLeft());
    pass->Sent(top);
    store->endPaint();
    return true;
}

bool RepaintLater(QWidget* W, const QRect& Rect, TPaintSelf PaintSelf)
{
    if (SentElsewhere(W, Rect))
        return true;
    TPass* pass = Pass();
    if (!pass)
        return false;
    pass->Later(W, Rect, std::move(PaintSelf));
    return true;
}

void SendPainted()
{
    if (TPass* pass = Pass())
        pass->End();
}

long FramesSent(const QWidget* Top)
{
    const TPass* pass = Pass();
    return pass ? pass->Frames(Top) : 0;
}

#if !VELMORA_HAVE_X11
TWayOut* NewX11WayOut() { return nullptr; }
#endif
