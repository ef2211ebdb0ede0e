#include "DirectPaint.h"

#include <QAbstractEventDispatcher>
#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <xcb/shm.h>
#include <xcb/sync.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace {

long SentCount = 0;

// The 32-bit pixels of R in Image, row after row with nothing between, as
// the server takes them.
void CopyRows(const QImage& Image, const QRect& R, std::uint8_t* To)
{
    const std::size_t rowBytes = static_cast<std::size_t>(R.width()) * 4;
    for (int i = 0; i < R.height(); ++i)
        std::memcpy(To + rowBytes * static_cast<std::size_t>(i),
                    Image.constScanLine(R.top() + i) + static_cast<std::size_t>(R.left()) * 4, rowBytes);
}

std::int16_t I16(int V) { return static_cast<std::int16_t>(V); }
std::uint16_t U16(int V) { return static_cast<std::uint16_t>(V); }

// A connection of our own to the display the toolkit uses: pixels sent on it
// wait for no other thread, and its replies and events are ours to read.
// Pixels go through shared memory when the server can reach it, in a ring
// of segments, each written again only once the server is known to have
// copied it; otherwise, and for areas too large for a segment, they go in
// the requests themselves. What the server has done is learnt from a small
// request with a reply sent after every few images: it is answered only
// after everything sent before it, and its reply arrives while later images
// are sent, so nothing ever waits for it.
class Presenter {
public:
    static Presenter* Instance()
    {
        static Presenter* const presenter = []() -> Presenter* {
            if (std::getenv("VELMORA_TOOLKIT_FLUSH") || QGuiApplication::platformName() != QLatin1String("xcb"))
                return nullptr;
            auto* p = new Presenter;
            if (!p->FConnection) {
                delete p;
                return nullptr;
            }
            return p;
        }();
        return presenter;
    }

    // The graphics context to draw in the window with, or 0 when the window
    // does not exist on this display with depth 24 and the size the toolkit
    // gave it.
    xcb_gcontext_t ContextFor(xcb_window_t Window, const QSize& Size);
    // The same for the top-level widget Top, with its window in Id.
    xcb_gcontext_t ContextFor(const QWidget* Top, xcb_window_t& Id);
    // Returns once the server has drawn everything sent so far.
    void Sync();
    // Queues the pixels of R; they leave with everything else painted in
    // this pass of the event loop, in one write, when it is about to wait.
    void Send(xcb_window_t Window, xcb_gcontext_t Gc, const QImage& Image, const QRect& R);
    // Draws Scene in Rects of the window (Rects and the scene's places in
    // the coordinates of a part whose top-left corner lies at At); false
    // when a picture cannot be kept on the server's side.
    bool Show(xcb_window_t Window, xcb_gcontext_t Gc, QPoint At, const std::vector<QRect>& Rects, const DirectScene& Scene);
    // Keeps a repaint of Rect of W (the whole of W when Rect is null) for the
    // moment the loop sends what was painted; false when nothing tells that
    // moment.
    bool PaintLater(QWidget* W, const QRect& Rect, std::function<void(QPainter&)> PaintSelf);
    // Whether the server can be asked to hold what is sent until a time.
    bool CanHold() const { return FServerTime != 0 && FFlushWhenIdle; }
    // Has the server hold what is drawn from now on in this pass until At.
    // The hold goes with the first drawing, so a pass that draws nothing
    // more sends none.
    bool HoldUntil(std::chrono::steady_clock::time_point At);
    // Whether something sent is still held, as far as our clock tells.
    bool Holding() const { return std::chrono::steady_clock::now() < FHeldUntil; }

private:
    struct Segment {
        xcb_shm_seg_t Id = 0;
        std::uint8_t* Address = nullptr;
        std::size_t Size = 0;
        bool Busy = false;            // sent, and not yet known to be copied
        unsigned int Request = 0;     // the request that sent it
    };

    Presenter();
    ~Presenter() = default;   // kept for the life of the program; the server cleans up after it
    void TakeEvents();
    void TakeFences();
    // Finds the server's clock, and how far it lies from ours.
    void FindServerTime();
    // Asks the server for its clock; the answer is taken in by TakeServerTime.
    void ReadServerTime();
    // Takes in the answer to the last reading of the server's clock: if it
    // has come, or, with Wait, once it comes.
    void TakeServerTime(bool Wait = false);
    void Flush();
    void PaintDue();
    // The repaints kept for this pass, then everything the pass painted.
    void EndPass()
    {
        PaintDue();
        Flush();
        FHold = {};
    }
    // Sends the hold asked for in this pass, before the drawing that follows it.
    void SendHold();
    // Marks requests as waiting to leave, and sends them now when nothing
    // tells when the loop is about to wait.
    void Queued();
    // A pixmap of the window's depth, or 0 when the server has no room.
    xcb_pixmap_t NewPixmap(xcb_window_t Window, QSize Size);
    // Copies R (in scene coordinates) of a picture whose top-left corner lies
    // at Origin to To, with the scene's top-left corner at At.
    void CopyPart(xcb_drawable_t From, QPoint Origin, xcb_drawable_t To, xcb_gcontext_t Gc, const QRect& R, QPoint At);
    Segment* FreeSegment(std::size_t Bytes);
    bool Resize(Segment& S, std::size_t Bytes);
    void SendInRequests(xcb_window_t Window, xcb_gcontext_t Gc, const QImage& Image, const QRect& R);
    xcb_pixmap_t PictureFor(xcb_window_t Window, xcb_gcontext_t Gc, const QImage& Image, qint64 Key);
    xcb_gcontext_t SpriteContextFor(xcb_window_t Window, const QImage& Sprite, qint64 Key, QRgb Transparent);
    // Colour over R but for Hole, with R's top-left corner drawn at At + R's.
    void FillAround(xcb_drawable_t To, xcb_gcontext_t Gc, const QRect& R, const QRect& Hole, QPoint At, QRgb Color);
    xcb_pixmap_t SpriteOnColorFor(xcb_window_t Window, xcb_gcontext_t Gc, const DirectScene& Scene, xcb_pixmap_t Sprite,
                                  xcb_gcontext_t SpriteGc);
    // The colour and the picture of Scene in R, drawn with R's top-left corner at At + R's.
    void DrawBackdrop(xcb_drawable_t To, xcb_gcontext_t Gc, const QRect& R, QPoint At, const DirectScene& Scene, xcb_pixmap_t Picture);

    xcb_connection_t* FConnection = nullptr;
    bool FShm = false;
    // Requests whose replies say that the server has done everything before them.
    std::deque<unsigned int> FFences;
    int FSinceFence = 0;
    static constexpr int ImagesPerFence = 4;
    // Enough for a moving sprite and a line of text, without holding
    // several copies of a whole screen.
    static constexpr std::size_t MaxSegmentBytes = std::size_t{1} << 20;
    static constexpr std::size_t MaxBandBytes = std::size_t{256} << 10;
    Segment FSegments[8];
    std::size_t FNext = 0;
    // The windows last drawn in: a saver screen, a dialog, an about box.
    struct Target {
        xcb_window_t Window = 0;
        QSize Size;
        xcb_gcontext_t Gc = 0;   // 0: the window cannot be drawn in so
    };
    // Pictures kept on the server's side, the least recently used one
    // given up first: a sprite, the backgrounds it moves over, a line of text.
    struct Picture {
        qint64 Key = 0;
        QSize Size;
        xcb_pixmap_t Pixmap = 0;
        unsigned long Used = 0;
    };
    Picture FPictures[6];
    unsigned long FUses = 0;
    // The sprite's shape as the clip of a graphics context of its own.
    xcb_gcontext_t FSpriteGc = 0;
    qint64 FSpriteKey = 0;
    QRgb FSpriteTransparent = 0;
    // The sprite drawn once on the backdrop's colour, with the colour
    // around it as far as a step of the sprite goes.
    static constexpr int OnColorMargin = 32;
    struct OnColor {
        qint64 SpriteKey = 0;
        QRgb Transparent = 0;
        QRgb Color = 0;
        QSize Size;
        xcb_pixmap_t Pixmap = 0;
    };
    OnColor FOnColor;
    Target FTargets[4];
    std::size_t FNextTarget = 0;
    std::vector<std::uint8_t> FRows;
    bool FUnsent = false;
    bool FFlushWhenIdle = false;
    struct Later {
        QPointer<QWidget> Widget;
        QRect Rect;   // null: all of the widget
        std::function<void(QPainter&)> PaintSelf;
    };
    std::vector<Later> FLater;
    bool FPaintingDue = false;
    // The server's clock in milliseconds, as a counter that a request can
    // wait for; 0 when the server has none.
    xcb_sync_counter_t FServerTime = 0;
    long long FServerAheadMs = 0;   // the server's clock less ours
    // The clock is read again now and then, so that a server whose clock
    // runs at another rate than ours is followed. A reading is late by the
    // time its request took to be handled, never early: the least of the
    // last few is the one kept.
    void TookReading(long long AheadMs);
    long long FReadings[4] = {};
    int FReadingsTaken = 0;
    int FHoldsSinceReading = 0;
    unsigned int FReading = 0;      // the request that reads it; 0 when none is out
    long long FReadingSentMs = 0;
    static constexpr int HoldsPerReading = 64;
    std::chrono::steady_clock::time_point FHold;        // asked for and not sent; the epoch when none
    std::chrono::steady_clock::time_point FHeldUntil;   // the latest hold sent
};

long long SteadyMs(std::chrono::steady_clock::time_point T)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(T.time_since_epoch()).count();
}

long long CounterValue(const xcb_sync_int64_t& V) { return (static_cast<long long>(V.hi) << 32) | V.lo; }

Presenter::Presenter()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return;
    }
    // 32-bit pixels 0xXXRRGGBB in host order, as the backing store holds them.
    const xcb_setup_t* setup = xcb_get_setup(c);
    const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    bool format32 = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == 24)
            format32 = it.data->bits_per_pixel == 32;
    if (!format32 || setup->image_byte_order != (littleEndian ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST)) {
        xcb_disconnect(c);
        return;
    }
    FConnection = c;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shm_id);
    if (ext && ext->present) {
        // Segments passed as file descriptors came with version 1.2.
        xcb_shm_query_version_reply_t* v = xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
        FShm = v && (v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 2));
        std::free(v);
    }
    // Sent when the loop is about to wait, and at the latest when it takes
    // up its next pass, for a loop kept too busy to wait.
    if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance()) {
        QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, loop, [this] { EndPass(); });
        QObject::connect(loop, &QAbstractEventDispatcher::awake, loop, [this] { EndPass(); });
        FFlushWhenIdle = true;
    }
    FindServerTime();
}

void Presenter::FindServerTime()
{
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(FConnection, &xcb_sync_id);
    if (!ext || !ext->present)
        return;
    xcb_sync_initialize_reply_t* version = xcb_sync_initialize_reply(FConnection, xcb_sync_initialize(FConnection, 3, 1), nullptr);
    const bool known = version && version->major_version == 3;
    std::free(version);
    if (!known)
        return;
    xcb_sync_list_system_counters_reply_t* list =
        xcb_sync_list_system_counters_reply(FConnection, xcb_sync_list_system_counters(FConnection), nullptr);
    if (!list)
        return;
    // Each entry: the counter (4 bytes), its resolution (8), the length of
    // its name (2), the name, padding to a multiple of 4. Read by hand, as
    // the entries are packed tighter than the library's structure of one.
    const auto* at = reinterpret_cast<const std::uint8_t*>(list + 1);
    const std::size_t bytes = std::size_t{list->length} * 4;
    xcb_sync_counter_t found = 0;
    std::size_t o = 0;
    for (std::uint32_t i = 0; i < list->counters_len && o + 14 <= bytes; ++i) {
        std::uint32_t id = 0;
        std::uint16_t length = 0;
        std::memcpy(&id, at + o, 4);
        std::memcpy(&length, at + o + 12, 2);
        if (o + 14 + length > bytes)
            break;
        if (length == 10 && std::memcmp(at + o + 14, "SERVERTIME", 10) == 0)
            found = id;
        o += (14 + std::size_t{length} + 3) & ~std::size_t{3};
    }
    std::free(list);
    if (!found)
        return;
    FServerTime = found;
    ReadServerTime();
    TakeServerTime(true);
    if (FReadingsTaken == 0)
        FServerTime = 0;   // the counter could not be read
}

void Presenter::TookReading(long long AheadMs)
{
    FReadings[FReadingsTaken++ % std::size(FReadings)] = AheadMs;
    const int kept = std::min<int>(FReadingsTaken, static_cast<int>(std::size(FReadings)));
    FServerAheadMs = *std::min_element(FReadings, FReadings + kept);
}

void Presenter::ReadServerTime()
{
    FReadingSentMs = SteadyMs(std::chrono::steady_clock::now());
    FReading = xcb_sync_query_counter(FConnection, FServerTime).sequence;
}

void Presenter::TakeServerTime(bool Wait)
{
    if (!FReading)
        return;
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (Wait)
        reply = xcb_wait_for_reply(FConnection, FReading, &error);
    else if (!xcb_poll_for_reply(FConnection, FReading, &reply, &error))
        return;   // not answered yet
    if (reply)
        TookReading(CounterValue(static_cast<xcb_sync_query_counter_reply_t*>(reply)->counter_value) - FReadingSentMs);
    std::free(reply);
    std::free(error);
    FReading = 0;
}

bool Presenter::HoldUntil(std::chrono::steady_clock::time_point At)
{
    if (!CanHold())
        return false;
    const auto now = std::chrono::steady_clock::now();
    if (At - now > std::chrono::seconds(1))
        return false;
    if (At > now)
        FHold = std::max(FHold, At);
    return true;   // at once when its time has come already
}

void Presenter::SendHold()
{
    if (FHold == std::chrono::steady_clock::time_point{})
        return;
    const auto at = FHold;
    FHold = {};
    TakeServerTime();
    if (!FReading && ++FHoldsSinceReading >= HoldsPerReading) {
        // Read before the hold, so that the answer tells the server's time of now.
        FHoldsSinceReading = 0;
        ReadServerTime();
    }
    xcb_sync_waitcondition_t wait{};
    wait.trigger.counter = FServerTime;
    wait.trigger.wait_type = XCB_SYNC_VALUETYPE_ABSOLUTE;
    const long long until = SteadyMs(std::chrono::ceil<std::chrono::milliseconds>(at)) + FServerAheadMs;
    wait.trigger.wait_value.hi = static_cast<std::int32_t>(until >> 32);
    wait.trigger.wait_value.lo = static_cast<std::uint32_t>(until);
    wait.trigger.test_type = XCB_SYNC_TESTTYPE_POSITIVE_COMPARISON;
    // An event when the wait ends only past the largest threshold: never.
    wait.event_threshold.hi = 0x7fffffff;
    wait.event_threshold.lo = 0xffffffffu;
    xcb_sync_await(FConnection, 1, &wait);
    FHeldUntil = std::max(FHeldUntil, at);
    Queued();
}

void Presenter::Flush()
{
    if (!FUnsent)
        return;
    FUnsent = false;
    xcb_flush(FConnection);
    TakeEvents();
}

bool Presenter::PaintLater(QWidget* W, const QRect& Rect, std::function<void(QPainter&)> PaintSelf)
{
    if (!FFlushWhenIdle)
        return false;
    for (Later& l : FLater)
        if (l.Widget == W) {
            l.Rect = l.Rect.isNull() || Rect.isNull() ? QRect() : l.Rect | Rect;
            l.PaintSelf = std::move(PaintSelf);
            return true;
        }
    FLater.push_back(Later{W, Rect, std::move(PaintSelf)});
    return true;
}

void Presenter::PaintDue()
{
    // A paint that reports an error may run a loop of its own; what is asked
    // for meanwhile waits for the next pass.
    if (FLater.empty() || FPaintingDue)
        return;
    FPaintingDue = true;
    std::vector<Later> due;
    due.swap(FLater);
    for (Later& l : due) {
        QWidget* w = l.Widget;
        if (!w || !w->isVisible())
            continue;
        const QRect r = l.Rect.isNull() ? w->rect() : l.Rect;
        if (!PaintDirect(w, r, l.PaintSelf))
            w->update(r);
    }
    FPaintingDue = false;
}

void Presenter::Queued()
{
    FUnsent = true;
    if (!FFlushWhenIdle)
        Flush();
}

xcb_gcontext_t Presenter::ContextFor(xcb_window_t Window, const QSize& Size)
{
    for (const Target& t : FTargets)
        if (t.Window == Window && t.Size == Size)
            return t.Gc;
    Target& t = FTargets[FNextTarget];
    FNextTarget = (FNextTarget + 1) % std::size(FTargets);
    if (t.Gc)
        xcb_free_gc(FConnection, t.Gc);
    t = Target{Window, Size, 0};
    xcb_generic_error_t* error = nullptr;
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(FConnection, xcb_get_geometry(FConnection, Window), &error);
    std::free(error);
    if (!g)
        return 0;
    const bool fits = g->depth == 24 && g->width == Size.width() && g->height == Size.height();
    std::free(g);
    if (!fits)
        return 0;
    t.Gc = xcb_generate_id(FConnection);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(FConnection, t.Gc, Window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    return t.Gc;
}

xcb_gcontext_t Presenter::ContextFor(const QWidget* Top, xcb_window_t& Id)
{
    Id = static_cast<xcb_window_t>(Top->winId());
    return ContextFor(Id, Top->size());
}

void Presenter::Sync()
{
    // Replies come in order: once this one is in, so are those of the fences.
    FUnsent = false;   // the request below takes everything with it
    std::free(xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
    TakeFences();
    for (Segment& s : FSegments)
        s.Busy = false;
    TakeEvents();
}

void Presenter::TakeFences()
{
    while (!FFences.empty()) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        const unsigned int fence = FFences.front();
        if (!xcb_poll_for_reply(FConnection, fence, &reply, &error))
            return;   // not answered yet
        std::free(reply);
        std::free(error);
        FFences.pop_front();
        for (Segment& s : FSegments)
            if (s.Busy && static_cast<int>(fence - s.Request) > 0)
                s.Busy = false;
    }
}

void Presenter::TakeEvents()
{
    // Nothing is asked to send events; what comes is an error about an
    // image whose window went away meanwhile, which needs nothing more.
    while (xcb_generic_event_t* e = xcb_poll_for_queued_event(FConnection))
        std::free(e);
}

bool Presenter::Resize(Segment& S, std::size_t Bytes)
{
    if (S.Address) {
        xcb_shm_detach(FConnection, S.Id);
        munmap(S.Address, S.Size);
        S = Segment{};
    }
    // The memory goes to the server as a file descriptor over the local
    // socket, so it can only ever be shared with a server on this machine.
    const int fd = memfd_create("velmora-frame", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    void* address = ftruncate(fd, static_cast<off_t>(Bytes)) == 0
                        ? mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                        : MAP_FAILED;
    if (address == MAP_FAILED) {
        close(fd);
        return false;
    }
    const xcb_shm_seg_t seg = xcb_generate_id(FConnection);
    // The request takes the descriptor and closes it once sent.
    xcb_generic_error_t* error = xcb_request_check(FConnection, xcb_shm_attach_fd_checked(FConnection, seg, fd, 1));
    if (error) {
        std::free(error);
        munmap(address, Bytes);
        return false;
    }
    S.Id = seg;
    S.Address = static_cast<std::uint8_t*>(address);
    S.Size = Bytes;
    return true;
}

Presenter::Segment* Presenter::FreeSegment(std::size_t Bytes)
{
    if (Bytes > MaxSegmentBytes)
        return nullptr;
    Segment* s = &FSegments[FNext];
    if (s->Busy)
        TakeFences();
    if (s->Busy)
        return nullptr;   // the server is behind: this image goes in requests
    FNext = (FNext + 1) % std::size(FSegments);
    if (s->Size < Bytes && !Resize(*s, std::max(Bytes, MaxSegmentBytes / 4))) {
        FShm = false;   // the server cannot reach our memory: send in requests
        return nullptr;
    }
    return s;
}

void Presenter::Send(xcb_window_t Window, xcb_gcontext_t Gc, const QImage& Image, const QRect& R)
{
    SendHold();
    const std::size_t bytes = static_cast<std::size_t>(R.width()) * 4 * static_cast<std::size_t>(R.height());
    if (Segment* s = FShm ? FreeSegment(bytes) : nullptr) {
        CopyRows(Image, R, s->Address);
        const auto w = static_cast<std::uint16_t>(R.width());
        const auto h = static_cast<std::uint16_t>(R.height());
        s->Request = xcb_shm_put_image(FConnection, Window, Gc, w, h, 0, 0, w, h, static_cast<std::int16_t>(R.left()),
                                       static_cast<std::int16_t>(R.top()), 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, s->Id, 0)
                         .sequence;
        s->Busy = true;
        if (++FSinceFence >= ImagesPerFence) {
            FSinceFence = 0;
            FFences.push_back(xcb_get_input_focus(FConnection).sequence);
        }
    } else {
        SendInRequests(Window, Gc, Image, R);
    }
    Queued();
}

xcb_pixmap_t Presenter::NewPixmap(xcb_window_t Window, QSize Size)
{
    if (Size.isEmpty() || Size.width() > 32767 || Size.height() > 32767)
        return 0;
    const xcb_pixmap_t pixmap = xcb_generate_id(FConnection);
    xcb_generic_error_t* error =
        xcb_request_check(FConnection, xcb_create_pixmap_checked(FConnection, 24, pixmap, Window, U16(Size.width()), U16(Size.height())));
    if (error) {   // the server is out of memory, or the window has gone
        std::free(error);
        return 0;
    }
    return pixmap;
}

void Presenter::CopyPart(xcb_drawable_t From, QPoint Origin, xcb_drawable_t To, xcb_gcontext_t Gc, const QRect& R, QPoint At)
{
    xcb_copy_area(FConnection, From, To, Gc, I16(R.x() - Origin.x()), I16(R.y() - Origin.y()), I16(At.x() + R.x()),
                  I16(At.y() + R.y()), U16(R.width()), U16(R.height()));
}

xcb_pixmap_t Presenter::PictureFor(xcb_window_t Window, xcb_gcontext_t Gc, const QImage& Image, qint64 Key)
{
    if (Image.isNull() || Image.format() != QImage::Format_RGB32)
        return 0;
    Picture* slot = &FPictures[0];
    for (Picture& p : FPictures) {
        if (p.Pixmap && p.Key == Key && p.Size == Image.size()) {
            p.Used = ++FUses;
            return p.Pixmap;
        }
        if (p.Used < slot->Used)
            slot = &p;
    }
    if (slot->Pixmap)
        xcb_free_pixmap(FConnection, slot->Pixmap);
    *slot = Picture{};
    const xcb_pixmap_t pixmap = NewPixmap(Window, Image.size());
    if (!pixmap)
        return 0;
    Send(pixmap, Gc, Image, Image.rect());
    *slot = Picture{Key, Image.size(), pixmap, ++FUses};
    return pixmap;
}

xcb_gcontext_t Presenter::SpriteContextFor(xcb_window_t Window, const QImage& Sprite, qint64 Key, QRgb Transparent)
{
    if (FSpriteGc && FSpriteKey == Key && FSpriteTransparent == Transparent)
        return FSpriteGc;
    if (FSpriteGc)
        xcb_free_gc(FConnection, FSpriteGc);
    FSpriteGc = 0;
    // The opaque pixels as rectangles: the runs of each row, and rows
    // with the same runs as the row above taken together with it.
    std::vector<xcb_rectangle_t> rects;
    std::vector<std::pair<int, int>> runs, above;
    std::size_t aboveFirst = 0;
    for (int y = 0; y < Sprite.height(); ++y) {
        runs.clear();
        const auto* row = reinterpret_cast<const QRgb*>(Sprite.constScanLine(y));
        for (int x = 0; x < Sprite.width();) {
            if ((row[x] & 0xFFFFFFu) == Transparent) {
                ++x;
                continue;
            }
            const int from = x;
            while (x < Sprite.width() && (row[x] & 0xFFFFFFu) != Transparent)
                ++x;
            runs.emplace_back(from, x - from);
        }
        if (y > 0 && runs == above) {
            for (std::size_t i = aboveFirst; i < rects.size(); ++i)
                ++rects[i].height;
            continue;
        }
        aboveFirst = rects.size();
        for (const auto& [from, length] : runs)
            rects.push_back({I16(from), I16(y), U16(length), 1});
        above.swap(runs);
    }
    // A shape of more pieces than one request holds is painted instead.
    if (rects.size() > (xcb_get_maximum_request_length(FConnection) * 4 - 64) / sizeof(xcb_rectangle_t))
        return 0;
    FSpriteGc = xcb_generate_id(FConnection);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(FConnection, FSpriteGc, Window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    xcb_set_clip_rectangles(FConnection, XCB_CLIP_ORDERING_UNSORTED, FSpriteGc, 0, 0, static_cast<std::uint32_t>(rects.size()),
                            rects.data());
    FSpriteKey = Key;
    FSpriteTransparent = Transparent;
    return FSpriteGc;
}

void Presenter::FillAround(xcb_drawable_t To, xcb_gcontext_t Gc, const QRect& R, const QRect& Hole, QPoint At, QRgb Color)
{
    const QRect p = R & Hole;
    std::vector<xcb_rectangle_t> fills;
    const auto fill = [&](int x, int y, int w, int h) {
        if (w > 0 && h > 0)
            fills.push_back({I16(At.x() + x), I16(At.y() + y), U16(w), U16(h)});
    };
    if (p.isEmpty()) {
        fill(R.x(), R.y(), R.width(), R.height());
    } else {
        fill(R.x(), R.y(), R.width(), p.y() - R.y());                       // above
        fill(R.x(), p.bottom() + 1, R.width(), R.bottom() - p.bottom());   // below
        fill(R.x(), p.y(), p.x() - R.x(), p.height());                     // left
        fill(p.right() + 1, p.y(), R.right() - p.right(), p.height());     // right
    }
    if (fills.empty())
        return;
    const std::uint32_t color = Color & 0xFFFFFFu;
    xcb_change_gc(FConnection, Gc, XCB_GC_FOREGROUND, &color);
    xcb_poly_fill_rectangle(FConnection, To, Gc, static_cast<std::uint32_t>(fills.size()), fills.data());
}

void Presenter::DrawBackdrop(xcb_drawable_t To, xcb_gcontext_t Gc, const QRect& R, QPoint At, const DirectScene& Scene, xcb_pixmap_t Picture)
{
    // The colour only around the picture, so no pixel is drawn twice and a
    // picture moving over the colour never blinks.
    const QRect p = Picture ? R & QRect(Scene.PictureAt, Scene.Picture->size()) : QRect();
    FillAround(To, Gc, R, p, At, Scene.Color);
    if (!p.isEmpty())
        CopyPart(Picture, Scene.PictureAt, To, Gc, p, At);
}

xcb_pixmap_t Presenter::SpriteOnColorFor(xcb_window_t Window, xcb_gcontext_t Gc, const DirectScene& Scene, xcb_pixmap_t Sprite,
                                         xcb_gcontext_t SpriteGc)
{
    const QRgb color = Scene.Color & 0xFFFFFFu;
    if (FOnColor.Pixmap && FOnColor.SpriteKey == Scene.SpriteKey && FOnColor.Transparent == Scene.Transparent
        && FOnColor.Color == color && FOnColor.Size == Scene.Sprite->size())
        return FOnColor.Pixmap;
    if (FOnColor.Pixmap)
        xcb_free_pixmap(FConnection, FOnColor.Pixmap);
    FOnColor = OnColor{};
    const QSize size = Scene.Sprite->size();
    const QSize padded = size + QSize(2 * OnColorMargin, 2 * OnColorMargin);
    const xcb_pixmap_t pixmap = NewPixmap(Window, padded);
    if (!pixmap)
        return 0;
    FillAround(pixmap, Gc, QRect(QPoint(0, 0), padded), QRect(), QPoint(0, 0), color);
    const std::int32_t origin[2] = {OnColorMargin, OnColorMargin};
    xcb_change_gc(FConnection, SpriteGc, XCB_GC_CLIP_ORIGIN_X | XCB_GC_CLIP_ORIGIN_Y, origin);
    xcb_copy_area(FConnection, Sprite, pixmap, SpriteGc, 0, 0, OnColorMargin, OnColorMargin, U16(size.width()), U16(size.height()));
    FOnColor = OnColor{Scene.SpriteKey, Scene.Transparent, color, size, pixmap};
    return pixmap;
}

bool Presenter::Show(xcb_window_t Window, xcb_gcontext_t Gc, QPoint At, const std::vector<QRect>& Rects, const DirectScene& Scene)
{
    SendHold();
    const bool withPicture = Scene.Picture && !Scene.Picture->isNull();
    const xcb_pixmap_t picture = withPicture ? PictureFor(Window, Gc, *Scene.Picture, Scene.PictureKey) : 0;
    // The sprite is used last, so making room for it keeps the picture.
    const xcb_pixmap_t sprite = Scene.Sprite ? PictureFor(Window, Gc, *Scene.Sprite, Scene.SpriteKey) : 0;
    const xcb_gcontext_t spriteGc = sprite ? SpriteContextFor(Window, *Scene.Sprite, Scene.SpriteKey, Scene.Transparent) : 0;
    if ((withPicture && !picture) || (Scene.Sprite && !spriteGc))
        return false;
    const QRect pictureRect = picture ? QRect(Scene.PictureAt, Scene.Picture->size()) : QRect();
    const QRect spriteRect = Scene.Sprite ? QRect(Scene.SpriteAt, Scene.Sprite->size()) : QRect();
    for (const QRect& r : Rects) {
        const QRect s = r & spriteRect;
        // Away from the picture, the sprite on the plain colour is a picture
        // of its own, with OnColorMargin pixels of the colour around it: a
        // step of up to that many is one copy, each row of the screen
        // written once.
        if (spriteGc && !r.intersects(pictureRect)) {
            if (const xcb_pixmap_t onColor = SpriteOnColorFor(Window, Gc, Scene, sprite, spriteGc)) {
                const QRect padded = spriteRect.adjusted(-OnColorMargin, -OnColorMargin, OnColorMargin, OnColorMargin);
                const QRect c = padded.contains(r) ? r : s;
                if (c != r)
                    FillAround(Window, Gc, r, s, At, Scene.Color);
                if (!c.isEmpty())
                    CopyPart(onColor, padded.topLeft(), Window, Gc, c, At);
                continue;
            }
        }
        if (spriteGc) {
            const std::int32_t origin[2] = {At.x() + Scene.SpriteAt.x(), At.y() + Scene.SpriteAt.y()};
            xcb_change_gc(FConnection, spriteGc, XCB_GC_CLIP_ORIGIN_X | XCB_GC_CLIP_ORIGIN_Y, origin);
        }
        DrawBackdrop(Window, Gc, r, At, Scene, picture);
        if (spriteGc && !s.isEmpty())
            CopyPart(sprite, Scene.SpriteAt, Window, spriteGc, s, At);
    }
    Queued();
    return true;
}

void Presenter::SendInRequests(xcb_window_t Window, xcb_gcontext_t Gc, const QImage& Image, const QRect& R)
{
    // A tall rectangle goes in bands of rows: requests are limited in length,
    // and a band needs a copy of its own.
    const std::size_t rowBytes = static_cast<std::size_t>(R.width()) * 4;
    const std::size_t maxBytes =
        std::min(static_cast<std::size_t>(xcb_get_maximum_request_length(FConnection)) * 4 - 64, MaxBandBytes);
    const int bandRows = static_cast<int>(std::max<std::size_t>(1, maxBytes / rowBytes));
    for (int y = R.top(); y <= R.bottom(); y += bandRows) {
        const QRect band(R.left(), y, R.width(), std::min(bandRows, R.bottom() + 1 - y));
        FRows.resize(rowBytes * static_cast<std::size_t>(band.height()));
        CopyRows(Image, band, FRows.data());
        xcb_put_image(FConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, Window, Gc, static_cast<std::uint16_t>(band.width()),
                      static_cast<std::uint16_t>(band.height()), static_cast<std::int16_t>(band.left()),
                      static_cast<std::int16_t>(band.top()), 0, 24, static_cast<std::uint32_t>(FRows.size()), FRows.data());
    }
}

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

// The window of W when it can be drawn in directly: shown, at one device
// pixel to a pixel; null otherwise.
QWindow* DirectWindow(const QWidget* W)
{
    QWindow* window = W->window()->windowHandle();
    return window && window->isExposed() && window->devicePixelRatio() == 1.0 ? window : nullptr;
}

// Controls that the server shows newer pictures of than the backing store
// holds. Where their window is exposed again, the toolkit would put back
// what the backing store holds, so they are marked for painting first.
class BehindStore : public QObject {
public:
    static BehindStore& Instance()
    {
        static BehindStore* const watch = new BehindStore;   // lives as long as the windows it watches
        return *watch;
    }
    void Add(QWidget* W, const QRect& R)
    {
        for (Entry& e : FEntries)
            if (e.Control == W) {
                e.Stale |= R;   // a bound, not a region: it never grows in pieces
                return;
            }
        FEntries.erase(std::remove_if(FEntries.begin(), FEntries.end(), [](const Entry& e) { return !e.Control || !e.Window; }),
                       FEntries.end());
        QWindow* window = W->window()->windowHandle();
        if (std::none_of(FEntries.begin(), FEntries.end(), [&](const Entry& e) { return e.Window == window; }))
            window->installEventFilter(this);
        FEntries.push_back(Entry{W, window, R});
    }

protected:
    bool eventFilter(QObject* O, QEvent* E) override
    {
        // What the server still holds back was drawn for the window as it
        // is now; it is drawn before the toolkit draws the window again.
        if (E->type() == QEvent::Expose || E->type() == QEvent::Resize)
            if (Presenter* presenter = Presenter::Instance(); presenter && presenter->Holding())
                presenter->Sync();
        if (E->type() == QEvent::Expose)
            for (Entry& e : FEntries)
                if (e.Window == O && e.Control && !e.Stale.isEmpty()) {
                    e.Control->update(e.Stale);
                    e.Stale = QRect();
                }
        return false;
    }

private:
    struct Entry {
        QPointer<QWidget> Control;
        QPointer<QWindow> Window;
        QRect Stale;
    };
    std::vector<Entry> FEntries;
};

}  // namespace

bool ShowDirect(QWidget* W, const std::vector<QRect>& Rects, const DirectScene& Scene)
{
    Presenter* presenter = Presenter::Instance();
    if (!presenter)
        return false;
    if (!DirectWindow(W))
        return false;
    for (const QRect& r : Rects)
        if (!W->rect().contains(r) || !PaintsAlone(W, r))
            return false;
    QWidget* Top = W->window();
    xcb_window_t id = 0;
    const xcb_gcontext_t gc = presenter->ContextFor(Top, id);
    const QPoint at = W->mapTo(Top, QPoint(0, 0));
    if (!gc || !presenter->Show(id, gc, at, Rects, Scene))
        return false;
    for (const QRect& r : Rects)
        BehindStore::Instance().Add(W, r);
    return true;
}

bool PaintDirect(QWidget* W, const QRect& Rect, const std::function<void(QPainter&)>& PaintSelf)
{
    Presenter* presenter = Presenter::Instance();
    if (!presenter)
        return false;
    QWidget* Top = W->window();
    QBackingStore* store = Top->backingStore();
    if (!DirectWindow(W) || !store || store->size() != Top->size())
        return false;
    const QRect inW = Rect & W->rect();
    const QPoint at = W->mapTo(Top, QPoint(0, 0));
    const QRect r = inW.translated(at) & Top->rect();
    if (r.isEmpty())
        return true;
    xcb_window_t id = 0;
    const xcb_gcontext_t gc = presenter->ContextFor(Top, id);
    if (!gc)
        return false;
    const QRegion region(r);
    store->beginPaint(region);
    QPaintDevice* device = store->paintDevice();
    auto* image = device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
    if (!image || (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)) {
        store->endPaint();
        return false;
    }
    {
        QPainter p(image);
        if (PaintsAlone(W, inW)) {
            p.translate(at);
            p.setClipRect(r.translated(-at));
            PaintSelf(p);
        } else {
            Top->render(&p, r.topLeft(), region, QWidget::DrawWindowBackground | QWidget::DrawChildren);
        }
    }
    presenter->Send(id, gc, *image, r);
    ++SentCount;
    store->endPaint();
    return true;
}

bool PaintDirectLater(QWidget* W, const QRect& Rect, std::function<void(QPainter&)> PaintSelf)
{
    Presenter* presenter = Presenter::Instance();
    return presenter && presenter->PaintLater(W, Rect, std::move(PaintSelf));
}

void SyncDirectPaint()
{
    if (Presenter* presenter = Presenter::Instance())
        presenter->Sync();
}

long DirectRepaintsSent() { return SentCount; }

bool CanDisplayLater()
{
    const Presenter* presenter = Presenter::Instance();
    return presenter && presenter->CanHold();
}

bool DisplayFrom(std::chrono::steady_clock::time_point At)
{
    Presenter* presenter = Presenter::Instance();
    return presenter && presenter->HoldUntil(At);
}
