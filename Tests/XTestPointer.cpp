/*
 * Moves and presses the X pointer with XTest fake events on an Xlib connection that the
 * constructor opens. If the display cannot be opened or lacks XTest, the connection is dropped,
 * isAvailable reports false, and moveTo, press and release do nothing.
 */
#include "XTestPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

struct XTestPointer::Connection
{
    Display* display = nullptr;
};

XTestPointer::XTestPointer() : connection (std::make_unique<Connection>())
{
    connection->display = XOpenDisplay (nullptr);

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    if (connection->display != nullptr && ! XTestQueryExtension (connection->display, &eventBase, &errorBase, &major, &minor))
    {
        XCloseDisplay (connection->display);
        connection->display = nullptr;
    }
}

XTestPointer::~XTestPointer()
{
    if (connection->display != nullptr)
        XCloseDisplay (connection->display);
}

bool XTestPointer::isAvailable() const noexcept
{
    return connection->display != nullptr;
}

void XTestPointer::moveTo (int screenX, int screenY)
{
    if (connection->display == nullptr)
        return;

    XTestFakeMotionEvent (connection->display, -1, screenX, screenY, CurrentTime);
    // XFlush only sends the request, so the server may not have handled the event yet when this
    // returns.
    XFlush (connection->display);
}

void XTestPointer::press()
{
    if (connection->display == nullptr)
        return;

    // Button 1 is the left button, and it stays down until release sends False.
    XTestFakeButtonEvent (connection->display, 1, True, CurrentTime);
    XFlush (connection->display);
}

void XTestPointer::release()
{
    if (connection->display == nullptr)
        return;

    XTestFakeButtonEvent (connection->display, 1, False, CurrentTime);
    XFlush (connection->display);
}
