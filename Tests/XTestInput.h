#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

/** The X display's pointer and keyboard, driven through the server's XTest extension: the
    events are the server's own, so they reach whichever window lies under the pointer or holds
    the keyboard focus, exactly as a user's would, and JUCE dispatches them through its usual
    paths. Every call returns once the server has handled the request; when JUCE has handled the
    events in turn is for the caller to wait for.

    It keeps a connection of its own, separate from JUCE's, and is meant for one thread.
*/
class XTestInput
{
public:
    /** Connects to the display named by DISPLAY. */
    XTestInput();
    ~XTestInput();

    /** Whether the display could be opened and offers XTest. */
    bool isAvailable() const noexcept;

    void movePointerTo (juce::Point<int> screenPosition);
    void pressLeftButton();
    void releaseLeftButton();

    /** Types printable ASCII text key by key, holding Shift where the keyboard map needs it. */
    void typeText (const juce::String& text);
    void pressReturn();
    void pressEscape();

    /** Sends a window an event that it ignores, only so that it hears from the server.

        JUCE reads its X events when its connection has news for it. An X call that JUCE makes
        elsewhere (finishing a repaint, for one) may already have taken the waiting events off
        the connection into Xlib's queue, where they stay until the next news arrives; this is
        such news. Give it the native handle of the window's JUCE peer.
    */
    void nudge (void* nativeWindow);

private:
    struct Connection;
    std::unique_ptr<Connection> connection;

    void tapKey (unsigned long keySymbol);

    JUCE_DECLARE_NON_COPYABLE (XTestInput)
};
