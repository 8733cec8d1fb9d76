#pragma once

#include "LightCanvas.h"
#include "SkinFonts.h"

/** The white lettering: maker, product name and tagline at the top, and the captions
    centred under the three knobs.
*/
namespace Lettering
{
    /** A centred line of text, placed by the top of its capitals and its baseline, in
        window units. Letter spacing is a fraction of the cap height, or, when a width is
        given, whatever makes the line exactly that wide.
    */
    struct Line
    {
        juce::String text;
        juce::Typeface::Ptr typeface;
        float capTop = 0.0f;
        float baseline = 0.0f;
        float centreX = 0.0f;
        float letterSpacing = 0.0f;
        float width = 0.0f;
    };

    /** The outline of the line's glyphs, in window units. */
    juce::Path makePath (const Line& line);

    void paint (LightCanvas& canvas, const SkinFonts& fonts);
}
