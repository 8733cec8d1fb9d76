#pragma once

#include "LightCanvas.h"

/** The vocal microphone standing in the centre: a ball-shaped wire-mesh head on a chrome
    collar and a dark satin body that runs to the bottom edge. Every part is a surface of
    revolution, shaded per pixel against the same studio lighting (a tall softbox front
    left, a soft top light, and the violet and blue bands behind), so the metal reads as
    photographed rather than drawn.
*/
namespace Microphone
{
    void paint (LightCanvas& canvas);
}
