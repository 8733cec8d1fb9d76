/*
 * Draws each knob look-and-feel onto a bare rotary Slider, snapshots it at twice its size and
 * probes single pixels. The checks cover where the white thumb lands for a given value, that the
 * black disc and one-pixel ring fill the bounds, which colours the arcs take, and how a knob wider
 * than it is tall keeps its arcs on a circle. Every coordinate handed to the image goes through
 * the render scale first.
 */
#include "LookAndFeel/LargeKnobLookAndFeel.h"
#include "LookAndFeel/SmallKnobLookAndFeel.h"
#include "PixelHelpers.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    using PixelHelpers::colourNear;

    constexpr auto pi = juce::MathConstants<float>::pi;

    /** Knobs are rendered at twice their size, as on a high-density display, so that the
        one-pixel ring covers whole pixels and the thumb's centre can be found precisely.
    */
    constexpr int renderScale = 2;

    enum class Style
    {
        large,
        small
    };

    /** A knob set up like the editor's (rotary, no text box) whose travel runs from 6 o'clock
        once round to 6 o'clock, so that a position p puts the value angle at pi + 2 pi p.
    */
    juce::Image renderKnob (Style style, int width, int height, double position,
                            const std::function<void (juce::Slider&)>& adjust = {})
    {
        // Both look-and-feels are declared before the slider, so they are destroyed after it; the
        // slider is also detached from its look-and-feel before returning.
        LargeKnobLookAndFeel large;
        SmallKnobLookAndFeel small;

        juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
        // The travel starts at pi, 6 o'clock measured clockwise from 12, and stops at its end:
        // position 0.25 gives 1.5 pi (9 o'clock) and 0.5 gives 2 pi (12 o'clock).
        knob.setRotaryParameters (pi, 3.0f * pi, true);
        knob.setRange (0.0, 1.0);
        knob.setValue (position, juce::dontSendNotification);
        knob.setLookAndFeel (style == Style::large ? static_cast<juce::LookAndFeel*> (&large) : &small);
        knob.setSize (width, height);

        if (adjust)
            adjust (knob);

        // At scale 2 a 138-pixel knob yields a 276-pixel image.
        auto image = knob.createComponentSnapshot (knob.getLocalBounds(), true, static_cast<float> (renderScale));
        knob.setLookAndFeel (nullptr);
        return image;
    }

    juce::Image renderKnob (Style style, int size, double position, const std::function<void (juce::Slider&)>& adjust = {})
    {
        return renderKnob (style, size, size, position, adjust);
    }

    /** The pixel of the rendered image that holds the knob point (x, y). */
    juce::Point<int> rendered (float x, float y)
    {
        // Truncates toward zero: (69 - 49.636364) × 2 ≈ 38.73 becomes pixel 38.
        return { static_cast<int> (x * renderScale), static_cast<int> (y * renderScale) };
    }

    const juce::Colour black { 0xff000000 };
    const juce::Colour white { 0xffffffff };
}

TEST (KnobLookAndFeel, ThumbSitsOnTheArcCircleAtTheValueAngle)
{
    struct Case
    {
        const char* name;
        Style style;
        int size;
        double position;
        juce::Point<float> centre;
        float diameter;
    };

    // These centres follow the wide-knob test's arithmetic: 138 - 20 = 118, and 118 / 2.2 ≈ 53.64;
    // less 4 that gives 49.64, so 12 o'clock sits at 69 - 49.64 = 19.36. The small thumb sits 2.4
    // in: 63 gives 43 / 2.2 - 2.4 ≈ 17.15, and 31.5 - 17.15 = 14.35.
    const Case cases[] {
        { "large 138, 12 o'clock", Style::large, 138, 0.5, { 69.0f, 19.363636f }, 17.6f },
        { "large 138, 6 o'clock", Style::large, 138, 0.0, { 69.0f, 118.636364f }, 17.6f },
        { "large 138, 9 o'clock", Style::large, 138, 0.25, { 19.363636f, 69.0f }, 17.6f },
        { "small 63, 12 o'clock", Style::small, 63, 0.5, { 31.5f, 14.354546f }, 11.2f },
        { "small 63, 6 o'clock", Style::small, 63, 0.0, { 31.5f, 48.645454f }, 11.2f },
        { "small on a 138 knob, 12 o'clock", Style::small, 138, 0.5, { 69.0f, 17.763638f }, 11.2f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = renderKnob (c.style, c.size, c.position);
        // The search radius is half the expected diameter plus 3 knob pixels, scaled to the image.
        const auto spot = PixelHelpers::findWhiteSpot (image, c.centre * static_cast<float> (renderScale),
                                                       (c.diameter * 0.5f + 3.0f) * renderScale);

        EXPECT_NEAR (spot.centre.x / renderScale, c.centre.x, 0.1f);
        EXPECT_NEAR (spot.centre.y / renderScale, c.centre.y, 0.1f);
        EXPECT_NEAR (spot.diameter / renderScale, c.diameter, 0.35f);
    }
}

TEST (KnobLookAndFeel, BlackDiscWithAOnePixelWhiteRingFillsTheKnob)
{
    struct Case
    {
        const char* name;
        Style style;
        int size;
    };

    const Case cases[] {
        { "large 138", Style::large, 138 },
        { "small 63", Style::small, 63 },
        { "small 138", Style::small, 138 },
        { "too small for arcs or a thumb", Style::large, 20 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = renderKnob (c.style, c.size, 0.5);
        // For size 138, middle is 138 and far is 275; a one-pixel stroke centred on knob pixel 1
        // covers image pixels 1 and 2, hence the ring checks at 1, 2, far - 2 and far - 1.
        const auto middle = c.size * renderScale / 2;
        const auto far = c.size * renderScale - 1;

        // The ring is the disc's outline, (1, 1) to (size - 1, size - 1), one pixel wide.
        for (const auto& ring : { juce::Point<int> (1, middle), { 2, middle }, { far - 2, middle }, { far - 1, middle },
                                  { middle, 1 }, { middle, 2 }, { middle, far - 2 }, { middle, far - 1 } })
            EXPECT_TRUE (colourNear (image, ring.x, ring.y, white, 20));

        // Image pixel 0 lies just outside that stroke, so it must be nearly transparent.
        EXPECT_LT (image.getPixelAt (0, middle).getAlpha(), 0x20) << "outside the ring";
        EXPECT_LT (image.getPixelAt (middle, far).getAlpha(), 0x20) << "outside the ring";

        // Inside: black wherever the thumb is not (it is at 12 o'clock here).
        for (const auto& inside : { juce::Point<int> (4, middle), { far - 4, middle }, { middle, far - 4 }, { middle, middle + 4 } })
            EXPECT_TRUE (colourNear (image, inside.x, inside.y, black));
    }
}

TEST (KnobLookAndFeel, ArcsShowOnlyInColoursSetOnTheKnobItself)
{
    const auto red = juce::Colours::red;
    const auto green = juce::Colour (0xff00ff00);

    struct Case
    {
        const char* name;
        juce::Colour outline, fill; // transparent: left to the look-and-feel
        bool enabled;
        juce::Colour atNineOClock;  // inside the value arc, which ends at 12 o'clock
        juce::Colour atThreeOClock; // on the background arc only
    };

    // With no colours set on the knob, both arcs vanish into the black disc. The fill shows only
    // inside the value arc, which runs clockwise from 6 o'clock through 9 to 12; the outline shows
    // on the background arc. A disabled knob leaves only the outline.
    const Case cases[] {
        { "look-and-feel colours", {}, {}, true, black, black },
        { "outline set on the knob", red, {}, true, red, red },
        { "outline and fill set", red, green, true, green, red },
        { "disabled knob draws no value arc", red, green, false, red, red },
    };

    for (const auto& style : { Style::large, Style::small })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            const auto image = renderKnob (style, 138, 0.5, [&c] (juce::Slider& knob)
            {
                if (! c.outline.isTransparent())
                    knob.setColour (juce::Slider::rotarySliderOutlineColourId, c.outline);

                if (! c.fill.isTransparent())
                    knob.setColour (juce::Slider::rotarySliderFillColourId, c.fill);

                knob.setEnabled (c.enabled);
            });

            // These are the two styles' arc radii on a 138 knob, the same as the 12 o'clock thumb
            // distances in the first test: 69 - 19.363636 and 69 - 17.763638.
            const auto arcRadius = style == Style::large ? 49.636364f : 51.236362f;
            const auto nine = rendered (69.0f - arcRadius, 69.0f);
            const auto three = rendered (69.0f + arcRadius, 69.0f);
            EXPECT_TRUE (colourNear (image, nine.x, nine.y, c.atNineOClock));
            EXPECT_TRUE (colourNear (image, three.x, three.y, c.atThreeOClock));
        }
    }
}

TEST (KnobLookAndFeel, ArcsAndThumbKeepToTheInscribedCircleOfAWideKnob)
{
    // 200 x 100: bounds (10, 10, 180, 80), radius 80 / 2.2, the disc stretched to an ellipse.
    const auto image = renderKnob (Style::large, 200, 100, 0.5);
    // The expected centre is 50 - (36.36 - 4) ≈ 17.64, so on a 200 × 100 knob the thumb follows
    // the circle inscribed in the 80-high bounds.
    const auto spot = PixelHelpers::findWhiteSpot (image, juce::Point<float> (100.0f, 18.6363636f) * static_cast<float> (renderScale),
                                                   12.0f * renderScale);

    EXPECT_NEAR (spot.centre.x / renderScale, 100.0f, 0.1f);
    EXPECT_NEAR (spot.centre.y / renderScale, 50.0f - (80.0f / 2.2f - 8.0f * 0.5f), 0.1f);
    // Image pixels 1 and 398 of the 400-wide snapshot lie on the ring at mid-height, which shows
    // the disc stretching to the full width while the thumb stays on the circle.
    EXPECT_TRUE (colourNear (image, 1, 100, white, 12));
    EXPECT_TRUE (colourNear (image, 398, 100, white, 12));
    EXPECT_TRUE (colourNear (image, 10, 100, black));
}
