#include "BinaryData.h"
#include "EditorTestHelpers.h"
#include "Parameters/Parameters.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

// This suite links the plug-in's code with the skin resource replaced by bytes that no image
// decoder accepts, which is how a damaged asset would reach the window. The definition here
// takes the place of the compiled-in image; the real one is then never linked in.
namespace BinaryData
{
    namespace
    {
        const char undecodableSkin[Tavolin_Skin_pngSize] {};
    }

    const char* Tavolin_Skin_png = undecodableSkin;
}

TEST (EditorWithAnUndecodableSkin, LeavesTheBackgroundUndrawnAndKeepsWorking)
{
    ASSERT_FALSE (juce::ImageCache::getFromMemory (BinaryData::Tavolin_Skin_png, BinaryData::Tavolin_Skin_pngSize).isValid());

    TavolinAudioProcessor processor;
    EditorTestHelpers::ClientHeldEditor editor (processor);
    ASSERT_NE (editor.get(), nullptr);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 500, 700));

    const auto window = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    const auto sets = EditorTestHelpers::findControls (*editor);
    juce::RectangleList<int> knobs;

    for (const auto& set : sets)
    {
        ASSERT_NE (set.knob, nullptr);
        knobs.add (set.knob->getBounds());
        const auto centre = set.knob->getBounds().getCentre();
        EXPECT_EQ (window.getPixelAt (centre.x, centre.y), juce::Colour (0xff000000)) << set.name << " knob still drawn";
    }

    int painted = 0;

    for (int y = 0; y < 700; y += 5)
        for (int x = 0; x < 500; x += 5)
            if (! knobs.containsPoint ({ x, y }) && window.getPixelAt (x, y).getAlpha() != 0)
                ++painted;

    EXPECT_EQ (painted, 0) << "nothing but the knobs may be drawn";

    sets[2].knob->setValue (60.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (airID)->load(), 60.0f);
}
