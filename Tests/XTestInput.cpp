/*
 * Drives the display's pointer and keyboard with XTest fake events sent over an Xlib connection
 * that the object opens itself. The constructor keeps that connection only when the server offers
 * XTest, and otherwise every input method returns without doing anything. Each input method queues
 * its events and then calls Connection::sendAndWait, so it returns only after the server has
 * processed them. Keys are given as key symbols, and tapKey turns each one into a key code and
 * adds Shift where the keyboard map needs it.
 */
#include "XTestInput.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

struct XTestInput::Connection
{
    Display* display = nullptr;

    void sendAndWait() const
    {
        // The server has handled every fake event once it answers the round trip.
        XSync (display, False);
    }
};

XTestInput::XTestInput()
    : connection (std::make_unique<Connection>())
{
    connection->display = XOpenDisplay (nullptr);

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    if (connection->display != nullptr
        && ! XTestQueryExtension (connection->display, &eventBase, &errorBase, &major, &minor))
    {
        // Leaving display null makes isAvailable false for the object's whole lifetime.
        XCloseDisplay (connection->display);
        connection->display = nullptr;
    }
}

XTestInput::~XTestInput()
{
    if (connection->display != nullptr)
        XCloseDisplay (connection->display);
}

bool XTestInput::isAvailable() const noexcept
{
    return connection->display != nullptr;
}

void XTestInput::movePointerTo (juce::Point<int> screenPosition)
{
    if (! isAvailable())
        return;

    // Screen -1 means the screen the pointer is already on, and CurrentTime sends the event
    // without delay.
    XTestFakeMotionEvent (connection->display, -1, screenPosition.x, screenPosition.y, CurrentTime);
    connection->sendAndWait();
}

void XTestInput::pressLeftButton()
{
    if (! isAvailable())
        return;

    XTestFakeButtonEvent (connection->display, Button1, True, CurrentTime);
    connection->sendAndWait();
}

void XTestInput::releaseLeftButton()
{
    if (! isAvailable())
        return;

    XTestFakeButtonEvent (connection->display, Button1, False, CurrentTime);
    connection->sendAndWait();
}

void XTestInput::typeText (const juce::String& text)
{
    for (const auto character : text)
    {
        // Printable ASCII characters share their codes with their key symbols.
        jassert (character >= 0x20 && character < 0x7f);
        // For example, 'A' is key symbol 0x41, which tapKey types with Shift held.
        tapKey (static_cast<unsigned long> (character));
    }
}

void XTestInput::pressReturn()
{
    tapKey (XK_Return);
}

void XTestInput::pressEscape()
{
    tapKey (XK_Escape);
}

void XTestInput::nudge (void* nativeWindow)
{
    if (! isAvailable() || nativeWindow == nullptr)
        return;

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window> (reinterpret_cast<juce::pointer_sized_uint> (nativeWindow));
    event.xclient.message_type = XInternAtom (connection->display, "TAVOLIN_TEST_NUDGE", False);
    event.xclient.format = 32;

    // With propagate False and an empty event mask, the server delivers the event to the client
    // that created the window, which is JUCE's connection when the window belongs to a JUCE peer.
    XSendEvent (connection->display, event.xclient.window, False, NoEventMask, &event);
    connection->sendAndWait();
}

void XTestInput::tapKey (unsigned long keySymbol)
{
    if (! isAvailable())
        return;

    auto* display = connection->display;
    // A key code of 0 means no key on the current map produces this symbol, so nothing is typed.
    const auto keyCode = XKeysymToKeycode (display, keySymbol);

    if (keyCode == 0)
        return;

    // Shift is needed only when the symbol is absent from the key's unshifted level but present on
    // its shifted level in group 0. For 'a' level 0 already matches, while 'A' on the same key
    // matches only at level 1.
    const auto needsShift = XkbKeycodeToKeysym (display, keyCode, 0, 0) != keySymbol
                         && XkbKeycodeToKeysym (display, keyCode, 0, 1) == keySymbol;
    const auto shiftCode = XKeysymToKeycode (display, XK_Shift_L);

    if (needsShift)
        XTestFakeKeyEvent (display, shiftCode, True, CurrentTime);

    XTestFakeKeyEvent (display, keyCode, True, CurrentTime);
    XTestFakeKeyEvent (display, keyCode, False, CurrentTime);

    if (needsShift)
        XTestFakeKeyEvent (display, shiftCode, False, CurrentTime);

    // A single sync covers every key event queued above.
    connection->sendAndWait();
}
