#pragma once
// The toolkit's own connection to the X server, for the requests that the
// toolkit has no word for; null on other window systems.

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

inline xcb_connection_t* ToolkitConnection()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}
