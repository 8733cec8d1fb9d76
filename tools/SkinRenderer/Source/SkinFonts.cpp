/*
 * Loads five Inter typefaces from one fixed system directory and builds sized fonts from them.
 * loadTypeface reads a whole file into memory and turns it into a typeface, throwing
 * std::runtime_error with the full path if the read or the parse fails. As a result, load either
 * returns all five faces or none. makeFont picks the Font constructor by JUCE major version.
 */
#include "SkinFonts.h"

#include <stdexcept>

namespace
{
    const juce::File interDirectory { "/usr/share/fonts/opentype/inter" };

    juce::Typeface::Ptr loadTypeface (const juce::String& fileName)
    {
        const auto file = interDirectory.getChildFile (fileName);
        juce::MemoryBlock data;

        if (! file.loadFileAsData (data))
            throw std::runtime_error ("cannot read " + file.getFullPathName().toStdString());

        auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());

        if (typeface == nullptr)
            throw std::runtime_error ("cannot load " + file.getFullPathName().toStdString());

        return typeface;
    }
}

SkinFonts SkinFonts::load()
{
    // Braced initialisers fill the members in declaration order (light, regular, medium, bold,
    // display) and are evaluated left to right, so this file list must stay in that order.
    return { loadTypeface ("Inter-Light.otf"),
             loadTypeface ("Inter-Regular.otf"),
             loadTypeface ("Inter-Medium.otf"),
             loadTypeface ("Inter-Bold.otf"),
             loadTypeface ("InterDisplay-Bold.otf") };
}

juce::Font SkinFonts::makeFont (const juce::Typeface::Ptr& typeface, float height)
{
   #if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (typeface)).withHeight (height);
   #else
    return juce::Font (typeface).withHeight (height);
   #endif
}
