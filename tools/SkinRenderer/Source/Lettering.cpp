/*
 * Sets text lines as glyph outlines and composites them onto a LightCanvas. makePath measures the
 * typeface's cap height on "H", derives a font height and letter spacing from it, and centres the
 * path in window units. Each line is drawn into its own transparent layer, scaled up to image
 * resolution, before the canvas takes it. The outlined line also adds blurred copies of its stroke
 * as light.
 */
#include "Lettering.h"

namespace
{
    constexpr float referenceHeight = 100.0f;

    juce::Path glyphPath (const juce::Typeface::Ptr& typeface, const juce::String& text,
                          float fontHeight, float letterSpacing)
    {
        juce::GlyphArrangement glyphs;
        // The baseline sits at y = 0, so makePath can translate it straight to its target.
        glyphs.addLineOfText (SkinFonts::makeFont (typeface, fontHeight), text, 0.0f, 0.0f);

        // Only glyph i is moved, by i × spacing, so every gap widens by the same amount: with
        // spacing 2 the second glyph moves 2 and the third moves 4.
        for (int i = 1; i < glyphs.getNumGlyphs(); ++i)
            glyphs.moveRangeOfGlyphs (i, 1, (float) i * letterSpacing, 0.0f);

        juce::Path path;
        glyphs.createPath (path);
        return path;
    }

    /** Cap height per unit of font height, measured on the face's own "H". */
    float capHeightRatio (const juce::Typeface::Ptr& typeface)
    {
        // For example, if "H" measures 70 units tall at height 100, the ratio is 0.7.
        return glyphPath (typeface, "H", referenceHeight, 0.0f).getBounds().getHeight() / referenceHeight;
    }

    juce::Image newLayer()
    {
        return { juce::Image::ARGB, windowWidth * imageScale, windowHeight * imageScale, true };
    }

    juce::AffineTransform toImage()
    {
        return juce::AffineTransform::scale ((float) imageScale);
    }

    void fillLine (LightCanvas& canvas, const Lettering::Line& line, juce::Colour colour)
    {
        auto layer = newLayer();
        juce::Graphics g (layer);
        g.setColour (colour);
        g.fillPath (Lettering::makePath (line), toImage());
        canvas.paintOver (layer);
    }

    /** The product name as outlined capitals, with a faint halo so it reads as lit. */
    void outlineLine (LightCanvas& canvas, const Lettering::Line& line)
    {
        auto layer = newLayer();
        {
            juce::Graphics g (layer);
            g.setColour (juce::Colours::white);
            g.strokePath (Lettering::makePath (line), juce::PathStrokeType (1.4f), toImage());
        }

        // The two blurs, of 5 and 18 image pixels, give a tight halo and a wide one. The sharp
        // stroke is composited last so that it sits over both.
        canvas.addLight (layer, { 0.5f, 0.45f, 0.9f }, 5.0f);
        canvas.addLight (layer, { 0.3f, 0.25f, 0.6f }, 18.0f);
        canvas.paintOver (layer);
    }
}

juce::Path Lettering::makePath (const Line& line)
{
    const auto capHeight = line.baseline - line.capTop;
    // For example, "Gain" has capTop 566 and baseline 580, so its cap height is 14. At a ratio of
    // 0.7 the font height is 20 and the spacing is 0.02 × 14 = 0.28.
    const auto fontHeight = capHeight / capHeightRatio (line.typeface);
    auto spacing = line.letterSpacing * capHeight;

    if (line.width > 0.0f)
    {
        const auto naturalWidth = glyphPath (line.typeface, line.text, fontHeight, 0.0f).getBounds().getWidth();
        // The extra width is spread over the gaps: the nine letters of "THRESHOLD" share the
        // difference between 136 and their natural width across eight gaps. jmax stops a
        // one-letter or empty line from dividing by zero.
        spacing = (line.width - naturalWidth) / (float) juce::jmax (1, line.text.length() - 1);
    }

    auto path = glyphPath (line.typeface, line.text, fontHeight, spacing);
    const auto bounds = path.getBounds();
    // The ink's horizontal centre moves to centreX, and because the glyphs sit on y = 0, adding
    // baseline lands the baseline where the line asks.
    path.applyTransform (juce::AffineTransform::translation (line.centreX - bounds.getCentreX(), line.baseline));
    return path;
}

void Lettering::paint (LightCanvas& canvas, const SkinFonts& fonts)
{
    const auto white = juce::Colour::fromFloatRGBA (0.95f, 0.95f, 0.97f, 1.0f);
    const auto light = juce::Colour::fromFloatRGBA (0.86f, 0.86f, 0.9f, 1.0f);
    const auto soft = juce::Colour::fromFloatRGBA (0.74f, 0.74f, 0.8f, 1.0f);

    fillLine (canvas, { "Orvanne", fonts.medium, 30.0f, 42.0f, 250.0f, 0.55f }, white);
    outlineLine (canvas, { "TAVOLIN", fonts.display, 63.0f, 88.0f, 250.0f, 0.42f });
    fillLine (canvas, { juce::String::fromUTF8 ("Vocal Compressor \xc2\xb7 Limiter"), fonts.light, 100.5f, 112.0f, 250.0f, 0.12f }, soft);

    fillLine (canvas, { "Gain", fonts.regular, 566.0f, 580.0f, 101.0f, 0.02f }, light);
    fillLine (canvas, { "THRESHOLD", fonts.bold, 566.0f, 580.0f, 249.0f, 0.0f, 136.0f }, white);
    fillLine (canvas, { "Air", fonts.regular, 566.0f, 580.0f, 398.0f, 0.02f }, light);
}
