#pragma once

#include "LightCanvas.h"

/** The luminous bands of light that sweep in from the sides toward the microphone:
    violet on the left, blue on the right, each made of translucent strands whose
    glow adds up where they bunch together.
*/
namespace WaveBands
{
    void paint (LightCanvas& canvas);
}
