/*
 * Installs an Xlib error handler that returns 0, so every protocol error is ignored.
 */
#include "XErrorHandling.h"

#include <X11/Xlib.h>

void ignoreXProtocolErrors()
{
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}
