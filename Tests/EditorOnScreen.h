#pragma once

#include "BinaryData.h"
#include "PixelHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

/** What a freshly opened editor must show on the screen, read back from a screenshot: the
    three knobs at their places, each a black disc in a white ring with its thumb at the
    parameter's default value, over the skin, which covers everything else of the window.
*/
namespace EditorOnScreen
{
    struct Knob
    {
        const char* name;
        juce::Rectangle<int> bounds; // in the editor
        juce::Point<int> thumb;      // in the knob: Threshold and Gain start at the end of their travel, Air at the start
    };

    inline const Knob knobs[] {
        { "threshold", { 181, 408, 138, 138 }, { 98, 109 } },
        { "gain", { 70, 483, 63, 63 }, { 41, 45 } },
        { "air", { 367, 483, 63, 63 }, { 21, 45 } },
    };

    /** Whether the editor has reached the screen yet: the Threshold knob's white thumb, which
        the empty screen (black) cannot show.
    */
    inline bool hasArrived (const juce::Image& screen, juce::Point<int> editorOrigin)
    {
        const auto thumb = editorOrigin + knobs[0].bounds.getPosition() + knobs[0].thumb;
        return screen.isValid() && PixelHelpers::isNear (screen.getPixelAt (thumb.x, thumb.y), juce::Colours::white, 16);
    }

    inline void expectKnobsOverTheSkin (const juce::Image& screen, juce::Point<int> editorOrigin)
    {
        using PixelHelpers::colourNear;
        const juce::Colour black { 0xff000000 }, white { 0xffffffff };
        const juce::Colour halfWhite { 0xff808080 }; // a pixel half covered by the ring, half by the disc

        for (const auto& knob : knobs)
        {
            SCOPED_TRACE (knob.name);
            const auto area = knob.bounds + editorOrigin;
            const auto centre = area.getCentre();

            EXPECT_TRUE (colourNear (screen, centre.x, centre.y, black, 8)) << "disc";
            EXPECT_TRUE (colourNear (screen, area.getX() + 4, centre.y, black, 8)) << "disc";
            EXPECT_TRUE (colourNear (screen, area.getX() + 1, centre.y, halfWhite, 24)) << "ring, left";
            EXPECT_TRUE (colourNear (screen, area.getRight() - 2, centre.y, halfWhite, 24)) << "ring, right";
            EXPECT_TRUE (colourNear (screen, centre.x, area.getY() + 1, halfWhite, 24)) << "ring, top";
            EXPECT_TRUE (colourNear (screen, area.getX() + knob.thumb.x, area.getY() + knob.thumb.y, white, 16)) << "thumb";
        }

        const auto skin = juce::ImageFileFormat::loadFrom (BinaryData::Tavolin_Skin_png,
                                                           static_cast<size_t> (BinaryData::Tavolin_Skin_pngSize));
        ASSERT_TRUE (skin.isValid());

        int checked = 0, mismatches = 0;

        // A grid over the whole editor, edges included: nothing may cover it.
        for (int y = 0; y < 700; y = (y == 693 ? 699 : y + 7))
        {
            for (int x = 0; x < 500; x = (x == 497 ? 499 : x + 7))
            {
                if (std::any_of (std::begin (knobs), std::end (knobs), [x, y] (const auto& k) { return k.bounds.contains (x, y); }))
                    continue;

                ++checked;
                const auto onScreen = editorOrigin + juce::Point<int> (x, y);
                const auto expected = PixelHelpers::halfScaleColourAt (skin, x, y);

                if (! PixelHelpers::isNear (screen.getPixelAt (onScreen.x, onScreen.y), expected, 4) && ++mismatches <= 5)
                    ADD_FAILURE() << "skin at (" << x << ", " << y << "): "
                                  << colourNear (screen, onScreen.x, onScreen.y, expected, 4).message();
            }
        }

        EXPECT_EQ (mismatches, 0);
        EXPECT_GT (checked, 6000);
    }
}
