#pragma once

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstdlib>

/** Pixel comparisons for rendered images and screenshots. */
namespace PixelHelpers
{
    /** Whether every channel, alpha included, is within the tolerance. */
    inline bool isNear (juce::Colour actual, juce::Colour expected, int tolerance = 3)
    {
        const auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };
        return near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
            && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue());
    }

    inline testing::AssertionResult colourNear (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 3)
    {
        const auto actual = image.getPixelAt (x, y);

        if (isNear (actual, expected, tolerance))
            return testing::AssertionSuccess();

        return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.toDisplayString (true)
                                           << ", expected " << expected.toDisplayString (true);
    }

    /** The colour a 2:1 downscaled image shows at (x, y): the mean of the 2 x 2 source block. */
    inline juce::Colour halfScaleColourAt (const juce::Image& source, int x, int y)
    {
        int sums[4] {};

        for (int dy = 0; dy < 2; ++dy)
        {
            for (int dx = 0; dx < 2; ++dx)
            {
                const auto c = source.getPixelAt (2 * x + dx, 2 * y + dy);
                sums[0] += c.getAlpha();
                sums[1] += c.getRed();
                sums[2] += c.getGreen();
                sums[3] += c.getBlue();
            }
        }

        const auto mean = [] (int sum) { return static_cast<juce::uint8> ((sum + 2) / 4); };
        return juce::Colour (mean (sums[1]), mean (sums[2]), mean (sums[3]), mean (sums[0]));
    }

    /** The brightness-weighted centre and the equivalent diameter of the white shape inside a
        circle of the image: on a black background this finds a white dot to a fraction of a
        pixel, antialiased edges included.
    */
    struct Spot
    {
        juce::Point<float> centre;
        float diameter = 0.0f;
    };

    inline Spot findWhiteSpot (const juce::Image& image, juce::Point<float> around, float searchRadius)
    {
        double total = 0.0, sumX = 0.0, sumY = 0.0;

        for (int y = juce::jmax (0, static_cast<int> (around.y - searchRadius)); y <= juce::jmin (image.getHeight() - 1, static_cast<int> (around.y + searchRadius)); ++y)
        {
            for (int x = juce::jmax (0, static_cast<int> (around.x - searchRadius)); x <= juce::jmin (image.getWidth() - 1, static_cast<int> (around.x + searchRadius)); ++x)
            {
                const juce::Point<float> pixelCentre (static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f);

                if (pixelCentre.getDistanceFrom (around) > searchRadius)
                    continue;

                const auto weight = image.getPixelAt (x, y).getBrightness();
                total += weight;
                sumX += weight * pixelCentre.x;
                sumY += weight * pixelCentre.y;
            }
        }

        if (total <= 0.0)
            return {};

        return { { static_cast<float> (sumX / total), static_cast<float> (sumY / total) },
                 static_cast<float> (2.0 * std::sqrt (total / juce::MathConstants<double>::pi)) };
    }
}
