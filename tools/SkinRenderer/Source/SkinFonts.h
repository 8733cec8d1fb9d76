#pragma once

#include <juce_graphics/juce_graphics.h>

/** The typefaces of the lettering, read straight from the font files that the set-up's
    Debian packages install, so the result does not depend on what fontconfig would pick.
*/
struct SkinFonts
{
    /** Loads every face; a missing file throws std::runtime_error naming it. */
    static SkinFonts load();

    /** A font of the typeface at the given height; the only place that differs between
        JUCE 7 and JUCE 8, whose Font constructors moved to FontOptions.
    */
    static juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height);

    juce::Typeface::Ptr light;
    juce::Typeface::Ptr regular;
    juce::Typeface::Ptr medium;
    juce::Typeface::Ptr bold;
    juce::Typeface::Ptr display;
};
