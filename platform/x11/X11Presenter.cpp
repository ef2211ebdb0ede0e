// The X11 presenter: a frame's region of a window's store, put over the
// toolkit's own connection so that it takes its place among the toolkit's
// other requests, without the toolkit's flush and its wait for the server.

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

// Pixels go through shared memory when the server can reach it, in a ring of
// segments, each written again only once the server is known to have copied
// it; otherwise, and for areas too large for a segment, they go in the
// requests themselves. What the server has done is learnt from a small
// request with a reply, sent after every few images: it is answered only
// after everything sent before it, and its reply is read when it has come,
// so nothing ever waits for it.
class TX11Presenter : public TPresenter {
public:
    TX11Presenter(xcb_connection_t* C, xcb_window_t Root);
    ~TX11Presenter() override = default;   // kept for the life of the program; the server cleans up after it

    void Present(QWidget* Top, const QImage& Store, const QRegion& Region) override;
    void EndPass() override;
    const char* Name() const override { return "x11"; }

private:
    struct Segment {
        xcb_shm_seg_t Id = 0;
        std::uint8_t* Address = nullptr;
        std::size_t Size = 0;
        bool Busy = false;          // sent, and not yet known to be copied
        unsigned int Request = 0;   // the request that sent it
    };

    void Put(xcb_window_t Window, const QImage& Image, const QRect& R);
    void TakeFences();
    Segment* FreeSegment(std::size_t Bytes);
    bool Resize(Segment& S, std::size_t Bytes);
    void SendInRequests(xcb_window_t Window, const QImage& Image, const QRect& R);

    xcb_connection_t* FConnection;
    xcb_gcontext_t FGc;   // for every window of the screen's depth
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

void TX11Presenter::Present(QWidget* Top, const QImage& Store, const QRegion& Region)
{
    QWindow* window = Top->windowHandle();
    if (!window || xcb_connection_has_error(FConnection))
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    // Many small rectangles cost more in requests than the pixels between them.
    if (Region.rectCount() > 8) {
        Put(id, Store, Region.boundingRect() & Store.rect());
        return;
    }
    for (const QRect& r : Region)
        Put(id, Store, r & Store.rect());
}

void TX11Presenter::EndPass()
{
    if (!FUnsent)
        return;
    FUnsent = false;
    xcb_flush(FConnection);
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
        for (Segment& s : FSegments)
            if (s.Busy && static_cast<int>(fence - s.Request) > 0)
                s.Busy = false;
    }
}

bool TX11Presenter::Resize(Segment& S, std::size_t Bytes)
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

TX11Presenter::Segment* TX11Presenter::FreeSegment(std::size_t Bytes)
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

void TX11Presenter::SendInRequests(xcb_window_t Window, const QImage& Image, const QRect& R)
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
        xcb_put_image(FConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, Window, FGc, static_cast<std::uint16_t>(band.width()),
                      static_cast<std::uint16_t>(band.height()), static_cast<std::int16_t>(band.left()),
                      static_cast<std::int16_t>(band.top()), 0, 24, static_cast<std::uint32_t>(FRows.size()),
                      FRows.data());
    }
    // A frame of a whole large window leaves no copy of it behind.
    if (FRows.capacity() > MaxBandBytes)
        std::vector<std::uint8_t>().swap(FRows);
}

void TX11Presenter::Put(xcb_window_t Window, const QImage& Image, const QRect& R)
{
    if (R.isEmpty())
        return;
    const std::size_t bytes = static_cast<std::size_t>(R.width()) * 4 * static_cast<std::size_t>(R.height());
    if (Segment* s = FShm ? FreeSegment(bytes) : nullptr) {
        CopyRows(Image, R, s->Address);
        const auto w = static_cast<std::uint16_t>(R.width());
        const auto h = static_cast<std::uint16_t>(R.height());
        s->Request = xcb_shm_put_image(FConnection, Window, FGc, w, h, 0, 0, w, h, static_cast<std::int16_t>(R.left()),
                                       static_cast<std::int16_t>(R.top()), 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, s->Id, 0)
                         .sequence;
        s->Busy = true;
        if (++FSinceFence >= ImagesPerFence) {
            FSinceFence = 0;
            FFences.push_back(xcb_get_input_focus(FConnection).sequence);
        }
    } else {
        SendInRequests(Window, Image, R);
    }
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
