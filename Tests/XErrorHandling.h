#pragma once

/** Makes X protocol errors harmless for this process, as every X11 host does.

    Xlib's default handler ends the process on any protocol error, and JUCE replaces it only in
    apps that JUCE itself starts, not in a test executable with a main() of its own. On a test
    display without a window manager, JUCE asks for window-manager properties whose names the
    server has never heard of, which Xlib reports as errors that a real host shrugs off.
*/
void ignoreXProtocolErrors();
