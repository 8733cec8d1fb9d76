#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

#include "ShadingMath.h"

/** A floating-point RGB picture in which light adds up without clipping; the final
    conversion rolls highlights off softly, so glowing strokes bloom toward white
    instead of flattening into solid colour.
*/
class LightCanvas
{
public:
    LightCanvas (int width, int height);

    int getWidth() const noexcept   { return width; }
    int getHeight() const noexcept  { return height; }

    /** Sets every pixel to the colour the function gives for its image coordinates. */
    template <typename ColourAt>
    void fill (ColourAt&& colourAt)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                at (x, y) = colourAt (x, y);
    }

    /** Adds colour × the layer's alpha, after a Gaussian blur of the given standard
        deviation in image pixels (0 adds the layer sharp).
    */
    void addLight (const juce::Image& layer, Vec3 colour, float blurSigma);

    /** Composites a premultiplied ARGB layer over the picture. */
    void paintOver (const juce::Image& layer);

    /** Mixes one pixel toward a colour by the given coverage. */
    void blendOver (int x, int y, Vec3 colour, float coverage) noexcept;

    /** The picture as an 8-bit RGB image, highlights rolled off and lightly dithered. */
    juce::Image toImage() const;

private:
    Vec3& at (int x, int y) noexcept              { return pixels[(size_t) (y * width + x)]; }
    const Vec3& at (int x, int y) const noexcept  { return pixels[(size_t) (y * width + x)]; }

    std::vector<float> blurredAlpha (const juce::Image& layer, float blurSigma) const;

    int width;
    int height;
    std::vector<Vec3> pixels;
};
