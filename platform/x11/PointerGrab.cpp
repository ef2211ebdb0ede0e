/*
 * Asks the server for the pointer and waits for its answer, while giving it back is sent without
 * waiting.
 */
#include "PointerGrab.h"

#include <cstdlib>

#include "ToolkitConnection.h"

bool GrabPointerFor(std::uint32_t Window)
{
    xcb_connection_t* c = ToolkitConnection();
    if (!c || !Window)
        return false;
    const std::uint16_t mask = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                               XCB_EVENT_MASK_POINTER_MOTION;
    auto* reply = xcb_grab_pointer_reply(
        c, xcb_grab_pointer(c, 1, Window, mask, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                            XCB_CURRENT_TIME),
        nullptr);
    // A null reply means the request itself failed; a refusal arrives as a reply with another
    // status.
    const bool held = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    return held;
}

void UngrabPointer()
{
    if (xcb_connection_t* c = ToolkitConnection()) {
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        // No reply is awaited here, so without this the release could linger in the output buffer.
        xcb_flush(c);
    }
}
