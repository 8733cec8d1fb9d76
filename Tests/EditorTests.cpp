/*
 * Tests the editor held directly on a processor, with no pointer: the static value formatter, the
 * children's order, bounds and setup, how knob and host changes reach labels and parameters,
 * reopening, the teardown order of look-and-feels, and the painted skin. EditorOnProcessor opens
 * the editor through ClientHeldEditor as it is built, so each TEST_F starts with a fresh editor
 * over default parameter values; tests that need other starting values close it, set parameters
 * and reopen. Controls are found with findControls, so indexes 0, 1 and 2 mean Threshold, Gain and
 * Air whatever the stacking order.
 */
#include "BinaryData.h"
#include "EditorTestHelpers.h"
#include "Parameters/Parameters.h"
#include "PixelHelpers.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
    using EditorTestHelpers::findControls;

    /** An editor opened the way a host's client opens it. */
    class EditorOnProcessor : public testing::Test
    {
    protected:
        // Converts a real value to the parameter's 0 to 1 range before setting it, so 40 for air,
        // ranged 0 to 100, becomes 0.4; the id must name an existing parameter, since the pointer
        // is used without a check.
        void setParameter (const juce::String& id, float value)
        {
            auto* parameter = processor.parameters.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        // Reads the raw value in the parameter's own units, not normalised, so it can be compared
        // directly with knob values.
        float parameterValue (const juce::String& id) const
        {
            return processor.parameters.getRawParameterValue (id)->load();
        }

        // Declared before the editor, so it exists when the editor's initialiser opens on it and
        // is destroyed only after the editor has been closed.
        TavolinAudioProcessor processor;
        EditorTestHelpers::ClientHeldEditor editor { processor };
    };

    /** Makes a look-and-feel the default for as long as it lives, so that a test can see
        which components fall back to the default.
    */
    struct ScopedDefaultLookAndFeel
    {
        // Passing nullptr on destruction stops the given look-and-feel from being the default
        // before it goes.
        explicit ScopedDefaultLookAndFeel (juce::LookAndFeel& lookAndFeel) { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
        ~ScopedDefaultLookAndFeel() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    };
}

TEST (EditorValueText, FormatsTwoDecimalsAndNeverANegativeZero)
{
    struct Case
    {
        float value;
        const char* text;
    };

    // Small negatives such as -0.004 round to zero and must print without a minus sign, as must
    // -0.0 itself.
    const Case cases[] {
        { -36.0f, "-36.00" },
        { -35.99f, "-35.99" },
        { -0.01f, "-0.01" },
        { -0.004f, "0.00" },
        { 0.0f, "0.00" },
        { -0.0f, "0.00" },
        { 0.004f, "0.00" },
        { 0.005f, "0.00" }, // 0.005f is 0.004999999888, just below the rounding point
        { 0.006f, "0.01" },
        { 12.345f, "12.35" }, // 12.345f is 12.345000267
        { 100.0f, "100.00" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        EXPECT_EQ (TavolinAudioProcessorEditor::formatValue (c.value), c.text);
    }
}

TEST_F (EditorOnProcessor, OpensAsAFixed500By700WindowWithNineChildrenInOrder)
{
    ASSERT_NE (dynamic_cast<TavolinAudioProcessorEditor*> (editor.get()), nullptr);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getActiveEditor(), editor.get());
    EXPECT_EQ (editor->getWidth(), 500);
    EXPECT_EQ (editor->getHeight(), 700);
    EXPECT_FALSE (editor->isResizable());
    // A fixed size means no resizer corner is created either.
    EXPECT_EQ (editor->resizableCorner, nullptr);

    enum Kind { knob, label, hoverArea };

    struct Expected
    {
        const char* name;
        Kind kind;
        juce::Rectangle<int> bounds;
    };

    // Back to front: each hover area lies in front of its label, so a hidden label's place
    // still answers the pointer.
    const Expected children[] {
        { "threshold knob", knob, { 181, 408, 138, 138 } },
        { "threshold label", label, { 181, 378, 138, 20 } },
        { "threshold hover area", hoverArea, { 181, 378, 138, 20 } },
        { "gain knob", knob, { 70, 483, 63, 63 } },
        { "gain label", label, { 70, 453, 63, 20 } },
        { "gain hover area", hoverArea, { 70, 453, 63, 20 } },
        { "air knob", knob, { 367, 483, 63, 63 } },
        { "air label", label, { 367, 453, 63, 20 } },
        { "air hover area", hoverArea, { 367, 453, 63, 20 } },
    };

    // Three sets of knob, label and hover area.
    ASSERT_EQ (editor->getNumChildComponents(), 9);

    for (int i = 0; i < 9; ++i)
    {
        const auto& e = children[i];
        SCOPED_TRACE (e.name);
        // Child indexes follow stacking from back to front, so this loop checks order as well as
        // bounds.
        auto* child = editor->getChildComponent (i);

        EXPECT_EQ (child->getBounds(), e.bounds);
        EXPECT_EQ (dynamic_cast<juce::Slider*> (child) != nullptr, e.kind == knob);
        EXPECT_EQ (dynamic_cast<juce::Label*> (child) != nullptr, e.kind == label);
        EXPECT_EQ (child->isVisible(), e.kind != label) << "only the labels start hidden";
    }
}

TEST_F (EditorOnProcessor, KnobsAndLabelsAreSetUpForTheirParameters)
{
    struct Expected
    {
        const char* id;
        double minimum, maximum;
        const char* suffix;
        bool largeKnob;
        const char* labelText;
    };

    // Listed in findControls order; both dB knobs share the range -36 to 0.
    const Expected expected[] {
        { "threshold", -36.0, 0.0, " dB", true, "Threshold" },
        { "gain", -36.0, 0.0, " dB", false, "Gain" },
        { "air", 0.0, 100.0, " %", false, "Air" },
    };

    const auto sets = findControls (*editor);

    for (size_t i = 0; i < sets.size(); ++i)
    {
        const auto& e = expected[i];
        const auto& set = sets[i];
        SCOPED_TRACE (set.name);
        ASSERT_NE (set.knob, nullptr);
        ASSERT_NE (set.label, nullptr);

        auto& knob = *set.knob;
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (knob.getTextValueSuffix(), e.suffix);
        EXPECT_EQ (knob.findColour (juce::Slider::textBoxOutlineColourId), juce::Colours::transparentWhite);
        EXPECT_DOUBLE_EQ (knob.getMinimum(), e.minimum);
        EXPECT_DOUBLE_EQ (knob.getMaximum(), e.maximum);
        // A step of 0.01 matches the two decimals the labels show.
        EXPECT_NEAR (knob.getInterval(), 0.01, 1.0e-6);
        EXPECT_TRUE (knob.isDoubleClickReturnEnabled());
        // A double-click sends every knob to 0, the top of the dB ranges and the bottom of Air's.
        EXPECT_DOUBLE_EQ (knob.getDoubleClickReturnValue(), 0.0);
        EXPECT_EQ (dynamic_cast<LargeKnobLookAndFeel*> (&knob.getLookAndFeel()) != nullptr, e.largeKnob);
        EXPECT_EQ (dynamic_cast<SmallKnobLookAndFeel*> (&knob.getLookAndFeel()) != nullptr, ! e.largeKnob);

        auto& label = *set.label;
        EXPECT_EQ (label.getText(), e.labelText);
        EXPECT_EQ (label.getJustificationType(), juce::Justification (juce::Justification::centred));
        EXPECT_TRUE (label.isEditableOnSingleClick());
        EXPECT_TRUE (label.isEditableOnDoubleClick());
        // Losing focus keeps what was typed, so a click elsewhere applies the edit instead of
        // dropping it.
        EXPECT_FALSE (label.doesLossOfFocusDiscardChanges());
        EXPECT_EQ (label.findColour (juce::Label::backgroundColourId), juce::Colour (0xb2000000));
        EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (0xffffffff));
    }
}

TEST_F (EditorOnProcessor, KnobsStartAtTheParametersValuesAndTurnThem)
{
    // The values are set while no editor exists, so the new knobs must read them when they are
    // built.
    editor.close();
    setParameter (thresholdID, -12.0f);
    setParameter (gainID, -6.5f);
    setParameter (airID, 40.0f);
    editor.open();

    const auto sets = findControls (*editor);
    EXPECT_NEAR (sets[0].knob->getValue(), -12.0, 1.0e-4);
    EXPECT_NEAR (sets[1].knob->getValue(), -6.5, 1.0e-4);
    EXPECT_NEAR (sets[2].knob->getValue(), 40.0, 1.0e-4);

    // A turn goes through the attachment to the parameter, snapped to its 0.01 step.
    sets[0].knob->setValue (-20.004, juce::sendNotificationSync);
    // Each value lies at an edge of its range, so no clamping can hide a failed update.
    sets[1].knob->setValue (-36.0, juce::sendNotificationSync);
    sets[2].knob->setValue (100.0, juce::sendNotificationSync);
    // -20.004 snaps to the 0.01 step and arrives as -20.00.
    EXPECT_NEAR (parameterValue (thresholdID), -20.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (parameterValue (gainID), -36.0f);
    EXPECT_FLOAT_EQ (parameterValue (airID), 100.0f);
}

TEST_F (EditorOnProcessor, AKnobChangeRefreshesOnlyTheLabelsInView)
{
    const auto sets = findControls (*editor);
    // Shown by hand to stand in for a pointer resting on the Gain label's place.
    sets[1].label->setVisible (true); // the gain label, as if pointed at

    // A Threshold change refreshes every shown label, each with its own knob's value: Gain still
    // reads its default 0.
    sets[0].knob->setValue (-20.0, juce::sendNotificationSync);

    EXPECT_EQ (sets[0].label->getText(), "Threshold") << "hidden, and its knob neither pointed at nor pressed";
    EXPECT_EQ (sets[1].label->getText(), "0.00 dB") << "visible: refreshed with its own knob's value";
    EXPECT_EQ (sets[2].label->getText(), "Air");

    sets[2].label->setVisible (true);
    setParameter (airID, 33.3f); // a host change made on the message thread reaches the knob at once

    EXPECT_NEAR (sets[2].knob->getValue(), 33.3, 1.0e-4);
    EXPECT_EQ (sets[2].label->getText(), "33.30 %");
    EXPECT_EQ (sets[0].label->getText(), "Threshold");
}

TEST_F (EditorOnProcessor, ReopeningBuildsAFreshEditorFromTheParameters)
{
    EXPECT_EQ (processor.createEditorIfNeeded(), editor.get()) << "an open editor is reused";

    auto sets = findControls (*editor);
    sets[0].label->setVisible (true);
    sets[0].knob->setValue (-10.0, juce::sendNotificationSync);
    // Shown, so the knob change has refreshed it.
    ASSERT_EQ (sets[0].label->getText(), "-10.00 dB");

    editor.close();
    EXPECT_EQ (processor.getActiveEditor(), nullptr);

    editor.open();
    ASSERT_NE (editor.get(), nullptr);
    EXPECT_EQ (processor.getActiveEditor(), editor.get());
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 500, 700));

    // Found again, since the earlier pointers belonged to the editor that was destroyed.
    sets = findControls (*editor);
    const char* initialTexts[] { "Threshold", "Gain", "Air" };

    for (size_t i = 0; i < sets.size(); ++i)
    {
        SCOPED_TRACE (sets[i].name);
        EXPECT_FALSE (sets[i].label->isVisible());
        EXPECT_EQ (sets[i].label->getText(), initialTexts[i]);
    }

    // The knob value survives the reopen because it lives in the parameter, while the label texts
    // do not.
    EXPECT_NEAR (sets[0].knob->getValue(), -10.0, 1.0e-4);
}

TEST_F (EditorOnProcessor, ClosingHandsEveryKnobBackBeforeItsLookAndFeelGoes)
{
    // A knob whose look-and-feel is taken away falls back to the default one and lays itself
    // out with it; a knob left on a destroyed look-and-feel would never do that.
    struct DefaultLookAndFeelProbe : public juce::LookAndFeel_V4
    {
        // Records each slider that lays itself out with this look-and-feel while it is the
        // default.
        juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override
        {
            laidOut.push_back (&slider);
            return juce::LookAndFeel_V4::getSliderLayout (slider);
        }

        // Held as void pointers, so the destroyed sliders are only compared and never used.
        std::vector<const void*> laidOut;
    };

    std::vector<const void*> knobs;

    for (const auto& set : findControls (*editor))
        knobs.push_back (set.knob);

    DefaultLookAndFeelProbe probe;

    {
        // The probe is the default only while the editor closes, and stops being so before it is
        // read below.
        const ScopedDefaultLookAndFeel useProbe (probe);
        editor.close();
    }

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        SCOPED_TRACE (i);
        // Each knob must have laid itself out with the probe at least once during the close.
        EXPECT_NE (std::find (probe.laidOut.begin(), probe.laidOut.end(), knobs[i]), probe.laidOut.end());
    }
}

TEST_F (EditorOnProcessor, PaintsTheSkinStretchedOverTheWholeWindow)
{
    const auto skin = juce::ImageFileFormat::loadFrom (BinaryData::Tavolin_Skin_png,
                                                       static_cast<size_t> (BinaryData::Tavolin_Skin_pngSize));
    // The skin is twice the window's size, which is why expected colours are taken at half scale.
    ASSERT_EQ (skin.getBounds(), juce::Rectangle<int> (0, 0, 1000, 1400));

    // The snapshot includes the children, so the knobs appear in it too.
    const auto window = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    juce::RectangleList<int> knobs;

    for (const auto& set : findControls (*editor))
        knobs.add (set.knob->getBounds());

    int checked = 0, mismatches = 0;

    // A grid over the whole window, edges included; only the knobs cover the skin (the labels
    // are hidden and the hover areas draw nothing).
    for (int y = 0; y < 700; y = (y == 693 ? 699 : y + 7))
    {
        // Steps of 7 up to 497 and then 499 give 73 columns, and 0 to 693 then 699 give 101 rows:
        // 7373 points before the knobs are taken out.
        for (int x = 0; x < 500; x = (x == 497 ? 499 : x + 7))
        {
            // The knobs are the only children that paint over the skin here, so their areas are
            // left out.
            if (knobs.containsPoint ({ x, y }))
                continue;

            ++checked;
            const auto expected = PixelHelpers::halfScaleColourAt (skin, x, y);

            // Every mismatch is counted, but only the first five are reported in detail.
            if (! PixelHelpers::isNear (window.getPixelAt (x, y), expected, 4) && ++mismatches <= 5)
                ADD_FAILURE() << PixelHelpers::colourNear (window, x, y, expected, 4).message();
        }
    }

    EXPECT_EQ (mismatches, 0);
    // Ensures the grid, after skipping the knobs, still checked most of the window.
    EXPECT_GT (checked, 6000);
}

TEST (SkinResource, IsAnOpaqueNonInterlaced1000By1400Png)
{
    const auto* data = reinterpret_cast<const juce::uint8*> (BinaryData::Tavolin_Skin_png);
    // Thirty-three bytes are the 8-byte signature plus a full IHDR chunk: 4 bytes of length, 4 of
    // type, 13 of data and 4 of CRC.
    ASSERT_GT (BinaryData::Tavolin_Skin_pngSize, 33);

    const juce::uint8 signature[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    EXPECT_TRUE (std::equal (std::begin (signature), std::end (signature), data));
    // The chunk type follows the 8-byte signature and the 4-byte chunk length.
    EXPECT_EQ (juce::String (reinterpret_cast<const char*> (data + 12), 4), "IHDR");
    // Width and height are big-endian, at offsets 16 and 20, and are followed by bit depth, colour
    // type, compression, filter and interlace bytes at offsets 24 to 28.
    EXPECT_EQ (juce::ByteOrder::bigEndianInt (data + 16), 1000u);
    EXPECT_EQ (juce::ByteOrder::bigEndianInt (data + 20), 1400u);
    EXPECT_EQ (data[24], 8) << "bit depth";
    EXPECT_EQ (data[25], 2) << "colour type: RGB without alpha";
    EXPECT_EQ (data[28], 0) << "interlace method";
}
