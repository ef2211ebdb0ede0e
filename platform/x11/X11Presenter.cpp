// The X11 presenter: a frame's region of a window's store, put over the
// toolkit's own connection so that it takes its place among the toolkit's
// other requests, without the toolkit's flush and its wait for the server.
// It is chosen once, at the first frame (ThePresenter), where the toolkit
// runs on xcb, every screen has a device pixel ratio of 1 (store pixels go
// one to one to window pixels) and the server takes the store's 32-bit
// pixels straight; elsewhere Qt's flush shows the frames. Frames are handed
// over when the loop is about to block and when it wakes, so a loop too
// busy to block still sends.

#include <QImage>
#include <QRegion>
#include <QWidget>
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

#include "Frames.h"
#include "ToolkitConnection.h"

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

// Pixels go through shared memory when the server can reach it: one segment,
// attached once, used as a ring. Each put takes the next free bytes of it,
// and bytes are written again only once the server is known to have copied
// them. What the server has done is learnt from a small request with a
// reply, a fence, sent after every few puts or once the ring runs low: it
// is answered only after everything sent before it, and its reply is read
// when it has come, so nothing ever waits for it. When the ring is full
// (the server is behind, or stopped), the rest of the region is held back
// and goes at a later pass, from the store as it then stands: nothing
// queues up but one region a window. Only a server that refuses shared
// memory gets the pixels inside the requests.
class TX11Presenter : public TPresenter {
public:
    TX11Presenter(xcb_connection_t* C, xcb_window_t Root);
    ~TX11Presenter() override = default;   // kept for the life of the program; the server cleans up after it

    QRegion Present(QWidget* Top, const QImage& Store, const QRegion& Region) override;
    void EndPass() override;

private:
    // A put from the ring: the request that sent it, and how far the ring
    // has been written with it.
    struct TSent {
        unsigned int Request = 0;
        std::uint64_t End = 0;
    };

    QRect PutShared(xcb_window_t Window, const QImage& Image, const QRect& R);
    void Fence();
    void TakeFences();
    bool Attach();
    void SendInRequests(xcb_window_t Window, const QImage& Image, const QRect& R);

    xcb_connection_t* FConnection;
    xcb_gcontext_t FGc;   // for every window of the screen's depth
    bool FShm = false;
    // Room for many steps between two fences, and for a whole window's
    // frame in bands over a few passes, without a copy of a large screen.
    static constexpr std::uint64_t RingBytes = std::uint64_t{4} << 20;
    static constexpr std::uint64_t MaxPutBytes = RingBytes / 2;
    static constexpr int PutsPerFence = 16;
    static constexpr std::size_t MaxBandBytes = std::size_t{256} << 10;   // of a put inside the request
    xcb_shm_seg_t FSegment = 0;
    std::uint8_t* FRing = nullptr;
    std::uint64_t FWritten = 0;   // bytes taken from the ring since the start
    std::uint64_t FCopied = 0;    // of those, known to be copied by the server
    std::deque<TSent> FSent;      // puts not yet known to be copied
    std::deque<unsigned int> FFences;
    int FSinceFence = 0;          // puts since the last fence
    std::uint64_t FFencedAt = 0;  // the ring written as far as this at the last fence
    std::vector<std::uint8_t> FRows;
    bool FUnsent = false;
};

TX11Presenter::TX11Presenter(xcb_connection_t* C, xcb_window_t Root) : FConnection(C), FGc(xcb_generate_id(C))
{
    const std::uint32_t noExposures = 0;
    xcb_create_gc(C, FGc, Root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(C, &xcb_shm_id);
    if (ext && ext->present) {
        // Segments passed as file descriptors came with version 1.2.
        xcb_shm_query_version_reply_t* v = xcb_shm_query_version_reply(C, xcb_shm_query_version(C), nullptr);
        FShm = v && (v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 2));
        std::free(v);
    }
}

QRegion TX11Presenter::Present(QWidget* Top, const QImage& Store, const QRegion& Region)
{
    QWindow* window = Top->windowHandle();
    if (!window || xcb_connection_has_error(FConnection))
        return QRegion();
    const auto id = static_cast<xcb_window_t>(window->winId());
    if (!FShm || (!FRing && !Attach())) {
        // Many small rectangles cost more in requests than the pixels between them.
        if (Region.rectCount() > 8)
            SendInRequests(id, Store, Region.boundingRect() & Store.rect());
        else
            for (const QRect& r : Region)
                SendInRequests(id, Store, r & Store.rect());
        return QRegion();
    }
    TakeFences();
    QRegion held;
    const auto put = [&](const QRect& r) { held += held.isEmpty() ? PutShared(id, Store, r) : r; };
    if (Region.rectCount() > 8)
        put(Region.boundingRect() & Store.rect());
    else
        for (const QRect& r : Region)
            put(r & Store.rect());
    return held;
}

void TX11Presenter::EndPass()
{
    // Whatever was put and is not yet fenced gets a fence once the ring has
    // less than half left, so that a full ring always has an answer coming.
    if (!FSent.empty() && FSent.back().End > FFencedAt && FWritten - FCopied > RingBytes / 2)
        Fence();
    if (!FUnsent)
        return;
    FUnsent = false;
    xcb_flush(FConnection);
}

void TX11Presenter::Fence()
{
    FSinceFence = 0;
    FFencedAt = FWritten;
    FFences.push_back(xcb_get_input_focus(FConnection).sequence);
    FUnsent = true;
}

void TX11Presenter::TakeFences()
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
        while (!FSent.empty() && static_cast<int>(fence - FSent.front().Request) > 0) {
            FCopied = FSent.front().End;
            FSent.pop_front();
        }
    }
}

bool TX11Presenter::Attach()
{
    // The memory goes to the server as a file descriptor over the local
    // socket, so it can only ever be shared with a server on this machine.
    // The one request here that waits for the server: once, at the first frame.
    const int fd = memfd_create("velmora-frames", MFD_CLOEXEC);
    void* address = MAP_FAILED;
    if (fd >= 0 && ftruncate(fd, static_cast<off_t>(RingBytes)) == 0)
        address = mmap(nullptr, RingBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (address == MAP_FAILED) {
        if (fd >= 0)
            close(fd);
        FShm = false;
        return false;
    }
    const xcb_shm_seg_t seg = xcb_generate_id(FConnection);
    // The request takes the descriptor and closes it once sent.
    xcb_generic_error_t* error = xcb_request_check(FConnection, xcb_shm_attach_fd_checked(FConnection, seg, fd, 1));
    if (error) {
        std::free(error);
        munmap(address, RingBytes);
        FShm = false;   // the server cannot reach our memory: send in requests
        return false;
    }
    FSegment = seg;
    FRing = static_cast<std::uint8_t*>(address);
    return true;
}

// R in bands of rows that each fit a put, every band at the next free
// bytes of the ring, as far as the ring has room; returns the rows held back.
QRect TX11Presenter::PutShared(xcb_window_t Window, const QImage& Image, const QRect& R)
{
    if (R.isEmpty())
        return QRect();
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(R.width()) * 4;
    const int bandRows = static_cast<int>(std::max<std::uint64_t>(1, MaxPutBytes / rowBytes));
    for (int y = R.top(); y <= R.bottom(); y += bandRows) {
        const QRect band(R.left(), y, R.width(), std::min(bandRows, R.bottom() + 1 - y));
        const std::uint64_t bytes = rowBytes * static_cast<std::uint64_t>(band.height());
        // A band never wraps round the ring's end: it starts again at the front.
        std::uint64_t at = FWritten;
        const std::uint64_t left = RingBytes - at % RingBytes;
        if (left < bytes)
            at += left;
        if (at + bytes - FCopied > RingBytes) {
            if (FSent.empty() || FSent.back().End > FFencedAt)
                Fence();   // the answer that frees the ring
            return QRect(R.left(), y, R.width(), R.bottom() + 1 - y);
        }
        CopyRows(Image, band, FRing + at % RingBytes);
        FWritten = at + bytes;
        const auto w = static_cast<std::uint16_t>(band.width());
        const auto h = static_cast<std::uint16_t>(band.height());
        const unsigned int request =
            xcb_shm_put_image(FConnection, Window, FGc, w, h, 0, 0, w, h, static_cast<std::int16_t>(band.left()),
                              static_cast<std::int16_t>(band.top()), 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, FSegment,
                              static_cast<std::uint32_t>(at % RingBytes))
                .sequence;
        FSent.push_back(TSent{request, FWritten});
        FUnsent = true;
        if (++FSinceFence >= PutsPerFence)
            Fence();
    }
    return QRect();
}

void TX11Presenter::SendInRequests(xcb_window_t Window, const QImage& Image, const QRect& R)
{
    if (R.isEmpty())
        return;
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
        xcb_put_image(FConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, Window, FGc, static_cast<std::uint16_t>(band.width()),
                      static_cast<std::uint16_t>(band.height()), static_cast<std::int16_t>(band.left()),
                      static_cast<std::int16_t>(band.top()), 0, 24, static_cast<std::uint32_t>(FRows.size()),
                      FRows.data());
    }
    // A frame of a whole large window leaves no copy of it behind.
    if (FRows.capacity() > MaxBandBytes)
        std::vector<std::uint8_t>().swap(FRows);
    FUnsent = true;
}

}  // namespace

TPresenter* NewX11Presenter()
{
    xcb_connection_t* c = ToolkitConnection();
    if (!c || xcb_connection_has_error(c))
        return nullptr;
    // The store's 32-bit pixels 0xXXRRGGBB in host order, on a screen of
    // depth 24, as the server takes them straight.
    const xcb_setup_t* setup = xcb_get_setup(c);
    const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    bool format32 = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == 24)
            format32 = it.data->bits_per_pixel == 32;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    if (!format32 || !screen || screen->root_depth != 24 ||
        setup->image_byte_order != (littleEndian ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST))
        return nullptr;
    return new TX11Presenter(c, screen->root);
}
