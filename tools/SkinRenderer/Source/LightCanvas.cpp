/*
 * Keeps a floating-point RGB picture that other code fills, lights and paints, and converts it to
 * 8 bits at the end. Layers are juce::Images the size of the canvas. addLight reads a layer's
 * alpha, blurs it with repeated box filters if asked, and adds colour weighted by it with no
 * clamp. paintOver and blendOver instead mix pixels toward a colour by coverage. toImage spills
 * channel values above 1 into the other channels, compresses highlights and dithers before
 * rounding.
 */
#include "LightCanvas.h"

namespace
{
    std::vector<float> alphaOf (const juce::Image& layer)
    {
        const juce::Image::BitmapData data (layer, juce::Image::BitmapData::readOnly);
        // The plane is row-major at y × width + x, the same layout as the canvas pixels, so
        // addLight walks both with one index.
        std::vector<float> alpha ((size_t) (data.width * data.height));

        for (int y = 0; y < data.height; ++y)
            for (int x = 0; x < data.width; ++x)
                alpha[(size_t) (y * data.width + x)] = data.getPixelColour (x, y).getFloatAlpha();

        return alpha;
    }

    /** One pass of a running-sum box filter along rows (step 1) or columns (step = width),
        holding the edge value beyond the border so light reaching the edge stays bright.
    */
    void boxPass (std::vector<float>& plane, int count, int length, int step, int lineStep, int radius)
    {
        // The line is copied out because outputs overwrite the plane in place while the running
        // sum still needs the original samples.
        std::vector<float> line ((size_t) length);
        const auto norm = 1.0f / (float) (2 * radius + 1);

        for (int l = 0; l < count; ++l)
        {
            auto* start = plane.data() + (size_t) (l * lineStep);

            for (int i = 0; i < length; ++i)
                line[(size_t) i] = start[i * step];

            auto sample = [&] (int i) { return line[(size_t) std::clamp (i, 0, length - 1)]; };

            auto sum = 0.0f;
            for (int i = -radius; i <= radius; ++i)
                sum += sample (i);

            // Each step adds the sample entering on the right and drops the one leaving on the
            // left. With radius 1 over 1, 0, 0, the sums are 2, 1, 0, giving 2/3, 1/3, 0.
            for (int i = 0; i < length; ++i)
            {
                start[i * step] = sum * norm;
                sum += sample (i + radius + 1) - sample (i - radius);
            }
        }
    }

    /** Three box passes each way approximate a Gaussian closely enough for glow. */
    void gaussianBlur (std::vector<float>& plane, int width, int height, float sigma)
    {
        // This is the width of a box whose three passes match the variance for sigma. Sigma 5
        // gives √101 ≈ 10.05 and radius round(4.52) = 5, and sigma 18 gives radius 18.
        const auto boxWidth = std::sqrt (12.0f * sigma * sigma / 3.0f + 1.0f);
        const auto radius = std::max (1, juce::roundToInt ((boxWidth - 1.0f) * 0.5f));

        for (int pass = 0; pass < 3; ++pass)
        {
            // Rows are filtered first (height lines of width samples, stride 1), then columns
            // (width lines of height samples, stride width).
            boxPass (plane, height, width, 1, width, radius);
            boxPass (plane, width, height, width, 1, radius);
        }
    }

    float rollOff (float value) noexcept
    {
        constexpr auto knee = 0.7f;

        // Below the knee a value passes unchanged, except that negatives become 0. Above it the
        // curve starts with slope 1 and approaches 1 without reaching it, so 1.0 becomes 0.7 + 0.3
        // × (1 − e⁻¹) ≈ 0.89.
        if (value <= knee)
            return std::max (0.0f, value);

        return knee + (1.0f - knee) * (1.0f - std::exp (-(value - knee) / (1.0f - knee)));
    }
}

LightCanvas::LightCanvas (int widthToUse, int heightToUse)
    : width (widthToUse),
      height (heightToUse),
      pixels ((size_t) (widthToUse * heightToUse))
{
}

std::vector<float> LightCanvas::blurredAlpha (const juce::Image& layer, float blurSigma) const
{
    // A layer of another size would not line up with the pixels, and only debug builds check for
    // this.
    jassert (layer.getWidth() == width && layer.getHeight() == height);
    auto alpha = alphaOf (layer);

    if (blurSigma > 0.0f)
        gaussianBlur (alpha, width, height, blurSigma);

    return alpha;
}

void LightCanvas::addLight (const juce::Image& layer, Vec3 colour, float blurSigma)
{
    const auto alpha = blurredAlpha (layer, blurSigma);

    // Nothing clamps here, so overlapping light can exceed 1 until toImage rolls it off.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] += colour * alpha[i];
}

void LightCanvas::paintOver (const juce::Image& layer)
{
    const juce::Image::BitmapData data (layer, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto pixel = data.getPixelColour (x, y);
            const auto alpha = pixel.getFloatAlpha();

            if (alpha > 0.0f)
                blendOver (x, y, { pixel.getFloatRed(), pixel.getFloatGreen(), pixel.getFloatBlue() }, alpha);
        }
    }
}

void LightCanvas::blendOver (int x, int y, Vec3 colour, float coverage) noexcept
{
    auto& pixel = at (x, y);
    pixel = mix (pixel, colour, coverage);
}

juce::Image LightCanvas::toImage() const
{
    juce::Image image (juce::Image::RGB, width, height, false);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    // A fixed seed makes the dither, and so the written image, the same on every run.
    juce::Random dither (0x7a601);

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            auto light = at (x, y);

            // Light beyond white spills into the other channels, so hot cores turn white.
            const auto excess = std::max (0.0f, std::max ({ light.x, light.y, light.z }) - 1.0f);
            // For example, (1.4, 0.6, 0.2) has an excess of 0.4 and becomes (1.58, 0.78, 0.38).
            light += Vec3 { excess, excess, excess } * 0.45f;

            auto channel = [&] (float value)
            {
                // Two uniform values minus 1 give triangular noise in (−1, 1), scaled to at most
                // one 8-bit step.
                const auto noise = (dither.nextFloat() + dither.nextFloat() - 1.0f) / 255.0f;
                return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((rollOff (value) + noise) * 255.0f));
            };

            const auto red = channel (light.x);
            const auto green = channel (light.y);
            const auto blue = channel (light.z);
            data.setPixelColour (x, y, juce::Colour (red, green, blue));
        }
    }

    return image;
}
