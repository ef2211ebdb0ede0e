// The X11 way to the display: the pixels of a window's backing store sent
// over the toolkit's own connection, so that they take their place among
// its other requests, without the toolkit's flush and its wait for the
// server.

#include <QGuiApplication>
#include <QImage>
#include <QWindow>

#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "ToolkitConnection.h"
#include "WayOut.h"

namespace {

// The 32-bit pixels of R in Image, row after row with nothing between, as
// the server takes them.
void CopyRows(const QImage& Image, const QRect& R, std::uint8_t* To)
{
    const std::size_t rowBytes = static_cast<std::size_t>(R.width()) * 4;
    for (int i = 0; i < R.height(); ++i)
        std::memcpy(To + rowBytes * static_cast<std::size_t>(i),
                    Image.constScanLine(R.top() + i) + static_cast<std::size_t>(R.left()) * 4, rowBytes);
}

// Pixels go through shared memory when the server can reach it, in a ring of
// segments, each written again only once the server is known to have copied
// it; otherwise, and for areas too large for a segment, they go in the
// requests themselves. What the server has done is learnt from a small
// request with a reply sent after every few images: it is answered only
// after everything sent before it, and its reply arrives while later images
// are sent, so nothing ever waits for it.
class TX11WayOut : public TWayOut {
public:
    explicit TX11WayOut(xcb_connection_t* C);
    ~TX11WayOut() override = default;   // kept for the life of the program; the server cleans up after it

    bool Takes(QWindow* Window) override;
    void Put(QWindow* Window, const QImage& Image, const QRect& From, const QPoint& To) override;
    bool Draw(QWindow* Window, const TDrawList& List) override;
    void Flush() override;

private:
    struct Segment {
        xcb_shm_seg_t Id = 0;
        std::uint8_t* Address = nullptr;
        std::size_t Size = 0;
        bool Busy = false;          // sent, and not yet known to be copied
        unsigned int Request = 0;   // the request that sent it
    };
    // The windows last drawn in: a saver screen, a dialog, an about box.
    struct Target {
        xcb_window_t Window = 0;
        QSize Size;
        xcb_gcontext_t Gc = 0;   // 0: the window cannot be drawn in so
    };

    // A picture kept on the server: its pixels, and for a masked one the
    // bitmap of the pixels that are drawn.
    struct Picture {
        qint64 Key = 0;
        bool Masked = false;
        xcb_pixmap_t Pixels = 0;
        xcb_pixmap_t Mask = 0;
        xcb_gcontext_t Gc = 0;   // masked: a context that holds the mask, so the server reads it once
    };

    xcb_gcontext_t ContextFor(xcb_window_t Window, const QSize& Size);
    const Picture* PictureFor(xcb_window_t Window, const QImage& Image, bool Masked);
    void TakeFences();
    Segment* FreeSegment(std::size_t Bytes);
    bool Resize(Segment& S, std::size_t Bytes);
    void SendInRequests(xcb_window_t Window, xcb_gcontext_t Gc, const QImage& Image, const QRect& From, const QPoint& To);

    xcb_connection_t* FConnection;
    bool FShm = false;
    std::deque<unsigned int> FFences;
    int FSinceFence = 0;
    static constexpr int ImagesPerFence = 4;
    // Enough for a moving sprite and a line of text, without holding
    // several copies of a whole screen.
    static constexpr std::size_t MaxSegmentBytes = std::size_t{1} << 20;
    static constexpr std::size_t MaxBandBytes = std::size_t{256} << 10;
    Segment FSegments[8];
    std::size_t FNext = 0;
    Target FTargets[4];
    std::size_t FNextTarget = 0;
    std::vector<std::uint8_t> FRows;
    bool FUnsent = false;
    // Enough for a sprite with its mask, two backgrounds and a few lines of
    // text; the oldest goes first.
    static constexpr std::size_t MaxPictures = 12;
    std::deque<Picture> FPictures;
    xcb_gcontext_t FPictureGc = 0;   // for pictures of the screen's depth
    xcb_gcontext_t FMaskGc = 0;      // for bitmaps
};

TX11WayOut::TX11WayOut(xcb_connection_t* C) : FConnection(C)
{
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(C, &xcb_shm_id);
    if (ext && ext->present) {
        // Segments passed as file descriptors came with version 1.2.
        xcb_shm_query_version_reply_t* v = xcb_shm_query_version_reply(C, xcb_shm_query_version(C), nullptr);
        FShm = v && (v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 2));
        std::free(v);
    }
}

bool TX11WayOut::Takes(QWindow* Window)
{
    if (xcb_connection_has_error(FConnection))
        return false;
    return ContextFor(static_cast<xcb_window_t>(Window->winId()), Window->size()) != 0;
}

xcb_gcontext_t TX11WayOut::ContextFor(xcb_window_t Window, const QSize& Size)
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

void TX11WayOut::Flush()
{
    if (!FUnsent)
        return;
    FUnsent = false;
    xcb_flush(FConnection);
}

void TX11WayOut::TakeFences()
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

bool TX11WayOut::Resize(Segment& S, std::size_t Bytes)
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

TX11WayOut::Segment* TX11WayOut::FreeSegment(std::size_t Bytes)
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

void TX11WayOut::SendInRequests(xcb_window_t Window, xcb_gcontext_t Gc, const QImage& Image, const QRect& R,
                                const QPoint& To)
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
                      static_cast<std::uint16_t>(band.height()), static_cast<std::int16_t>(To.x()),
                      static_cast<std::int16_t>(To.y() + (y - R.top())), 0, 24, static_cast<std::uint32_t>(FRows.size()),
                      FRows.data());
    }
}

void TX11WayOut::Put(QWindow* Window, const QImage& Image, const QRect& R, const QPoint& To)
{
    const auto window = static_cast<xcb_window_t>(Window->winId());
    const xcb_gcontext_t gc = ContextFor(window, Window->size());
    if (!gc || R.isEmpty())
        return;
    const std::size_t bytes = static_cast<std::size_t>(R.width()) * 4 * static_cast<std::size_t>(R.height());
    if (Segment* s = FShm ? FreeSegment(bytes) : nullptr) {
        CopyRows(Image, R, s->Address);
        const auto w = static_cast<std::uint16_t>(R.width());
        const auto h = static_cast<std::uint16_t>(R.height());
        s->Request = xcb_shm_put_image(FConnection, window, gc, w, h, 0, 0, w, h, static_cast<std::int16_t>(To.x()),
                                       static_cast<std::int16_t>(To.y()), 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, s->Id, 0)
                         .sequence;
        s->Busy = true;
        if (++FSinceFence >= ImagesPerFence) {
            FSinceFence = 0;
            FFences.push_back(xcb_get_input_focus(FConnection).sequence);
        }
    } else {
        SendInRequests(window, gc, Image, R, To);
    }
    FUnsent = true;
}

const TX11WayOut::Picture* TX11WayOut::PictureFor(xcb_window_t Window, const QImage& Image, bool Masked)
{
    const qint64 key = Image.cacheKey();
    for (const Picture& p : FPictures)
        if (p.Key == key && p.Masked == Masked)
            return &p;
    if (Image.isNull() || Image.width() > 32767 || Image.height() > 32767 ||
        (Image.format() != QImage::Format_RGB32 && Image.format() != QImage::Format_ARGB32_Premultiplied))
        return nullptr;
    if (FPictures.size() >= MaxPictures) {
        const Picture& old = FPictures.front();
        xcb_free_pixmap(FConnection, old.Pixels);
        if (old.Mask) {
            xcb_free_gc(FConnection, old.Gc);
            xcb_free_pixmap(FConnection, old.Mask);
        }
        FPictures.pop_front();
    }
    const auto w = static_cast<std::uint16_t>(Image.width());
    const auto h = static_cast<std::uint16_t>(Image.height());
    Picture p{key, Masked, xcb_generate_id(FConnection), 0, 0};
    xcb_create_pixmap(FConnection, 24, p.Pixels, Window, w, h);
    if (!FPictureGc) {
        FPictureGc = xcb_generate_id(FConnection);
        const std::uint32_t noExposures = 0;
        xcb_create_gc(FConnection, FPictureGc, p.Pixels, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    }
    SendInRequests(p.Pixels, FPictureGc, Image, Image.rect(), QPoint(0, 0));
    if (Masked) {
        // One bit a pixel, rows padded as the server keeps bitmaps.
        const xcb_setup_t* setup = xcb_get_setup(FConnection);
        const int pad = setup->bitmap_format_scanline_pad;
        const std::size_t stride = static_cast<std::size_t>((Image.width() + pad - 1) / pad * pad / 8);
        const bool lsb = setup->bitmap_format_bit_order == XCB_IMAGE_ORDER_LSB_FIRST;
        std::vector<std::uint8_t> bits(stride * static_cast<std::size_t>(Image.height()), 0);
        for (int y = 0; y < Image.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(Image.constScanLine(y));
            for (int x = 0; x < Image.width(); ++x)
                if (qAlpha(row[x]) == 255)
                    bits[stride * static_cast<std::size_t>(y) + static_cast<std::size_t>(x / 8)] |=
                        static_cast<std::uint8_t>(lsb ? 1u << (x % 8) : 0x80u >> (x % 8));
        }
        p.Mask = xcb_generate_id(FConnection);
        xcb_create_pixmap(FConnection, 1, p.Mask, Window, w, h);
        if (!FMaskGc) {
            FMaskGc = xcb_generate_id(FConnection);
            xcb_create_gc(FConnection, FMaskGc, p.Mask, 0, nullptr);
        }
        xcb_put_image(FConnection, XCB_IMAGE_FORMAT_XY_PIXMAP, p.Mask, FMaskGc, w, h, 0, 0, 0, 1,
                      static_cast<std::uint32_t>(bits.size()), bits.data());
        p.Gc = xcb_generate_id(FConnection);
        const std::uint32_t values[] = {0, p.Mask};   // no exposures; the mask
        xcb_create_gc(FConnection, p.Gc, Window, XCB_GC_GRAPHICS_EXPOSURES | XCB_GC_CLIP_MASK, values);
    }
    FPictures.push_back(p);
    return &FPictures.back();
}

bool TX11WayOut::Draw(QWindow* Window, const TDrawList& List)
{
    const auto window = static_cast<xcb_window_t>(Window->winId());
    const xcb_gcontext_t gc = ContextFor(window, Window->size());
    if (!gc)
        return false;
    // Every picture on the server first, so that a list is drawn whole or
    // not at all; a list of many goes in pixels, so that none of its
    // pictures makes room for another of the same list.
    if (std::count_if(List.begin(), List.end(), [](const TDrawOp& op) { return op.Kind != TDrawOp::Fill; }) >
        static_cast<std::ptrdiff_t>(MaxPictures / 2))
        return false;
    std::vector<Picture> pictures(List.size());
    for (std::size_t i = 0; i < List.size(); ++i)
        if (List[i].Kind != TDrawOp::Fill) {
            const Picture* p = PictureFor(window, List[i].Picture, List[i].Kind == TDrawOp::Masked);
            if (!p)
                return false;
            pictures[i] = *p;
        }
    for (std::size_t i = 0; i < List.size(); ++i) {
        const TDrawOp& op = List[i];
        const auto x = static_cast<std::int16_t>(op.To.left());
        const auto y = static_cast<std::int16_t>(op.To.top());
        const auto w = static_cast<std::uint16_t>(op.To.width());
        const auto h = static_cast<std::uint16_t>(op.To.height());
        if (op.Kind == TDrawOp::Fill) {
            const std::uint32_t pixel = op.Colour & 0xFFFFFFu;
            xcb_change_gc(FConnection, gc, XCB_GC_FOREGROUND, &pixel);
            const xcb_rectangle_t r{x, y, w, h};
            xcb_poly_fill_rectangle(FConnection, window, gc, 1, &r);
            continue;
        }
        const auto fromX = static_cast<std::int16_t>(op.From.x());
        const auto fromY = static_cast<std::int16_t>(op.From.y());
        xcb_gcontext_t with = gc;
        if (op.Kind == TDrawOp::Masked) {
            with = pictures[i].Gc;
            const std::uint32_t origin[] = {static_cast<std::uint32_t>(op.To.left() - op.From.x()),
                                            static_cast<std::uint32_t>(op.To.top() - op.From.y())};
            xcb_change_gc(FConnection, with, XCB_GC_CLIP_ORIGIN_X | XCB_GC_CLIP_ORIGIN_Y, origin);
        }
        xcb_copy_area(FConnection, pictures[i].Pixels, window, with, fromX, fromY, x, y, w, h);
    }
    FUnsent = true;
    return true;
}

}  // namespace

TWayOut* NewX11WayOut()
{
    xcb_connection_t* c = ToolkitConnection();
    if (!c || xcb_connection_has_error(c))
        return nullptr;
    // 32-bit pixels 0xXXRRGGBB in host order, as the backing store holds them.
    const xcb_setup_t* setup = xcb_get_setup(c);
    const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    bool format32 = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == 24)
            format32 = it.data->bits_per_pixel == 32;
    if (!format32 || setup->image_byte_order != (littleEndian ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST))
        return nullptr;
    return new TX11WayOut(c);
}
