// What a user types into a value label reaches the parameter through the label's own text
// editor, closed as Return closes it; text the number reader used to misread, or NaN, must
// never leave a parameter anywhere but where the text says or where it was.

#include "EditorTestHelpers.h"
#include "Parameters/Parameters.h"
#include "PluginProcessor.h"
#include "ScopedLocale.h"
#include "XErrorHandling.h"

#include <gtest/gtest.h>

namespace
{
    /** Types as a user does: the label is on screen (pointing at its knob shows it), a click
        opens its text editor, which takes the keyboard focus, and Return closes it.
    */
    void typeInto (juce::Label& label, const juce::String& text)
    {
        label.setVisible (true);
        label.showEditor();
        ASSERT_NE (label.getCurrentTextEditor(), nullptr);
        label.getCurrentTextEditor()->setText (text, false);
        label.hideEditor (false);
    }
}

TEST (TypedLabel, OverlongExponentsAndNaNGoWhereTheTextSays)
{
    struct Case
    {
        size_t control; // 0 threshold, 1 gain, 2 air
        const char* text;
        float expected;
    };

    const Case cases[] {
        { 2, "1e4294967297 %", 100.0f },     // an exponent past an int: was read as 10
        { 1, "-1e4294967297 dB", -36.0f },
        { 2, "5e0000000000001 %", 50.0f },   // long only by its leading zeros
        { 0, "-2.5e+0000000000000001 dB", -25.0f },
        { 2, "nan", 50.0f },                  // ignored: the knob stays where it was
        { 0, "-NaN dB", -25.0f },
        { 2, "0e400 %", 0.0f },              // zero whatever its exponent: was read as infinity
        { 0, "-0.0e999 dB", 0.0f },
    };

    ignoreXProtocolErrors();
    TavolinAudioProcessor processor;
    const EditorTestHelpers::ClientHeldEditor editor (processor);
    editor->addToDesktop (0);
    editor->setVisible (true);
    const auto controls = EditorTestHelpers::findControls (*editor);
    const juce::String ids[] { thresholdID, gainID, airID };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        ASSERT_NE (controls[c.control].label, nullptr);
        typeInto (*controls[c.control].label, c.text);
        EXPECT_NEAR (processor.parameters.getRawParameterValue (ids[c.control])->load(), c.expected, 1.0e-4f);
    }
}

TEST (TypedLabel, TextReadsTheSameInEveryLocale)
{
    // Spaces beyond ASCII are not skipped: in the C locale they never were.
    ignoreXProtocolErrors();

    for (const auto* localeName : { "C", "C.UTF-8" })
    {
        SCOPED_TRACE (localeName);
        const ScopedLocale locale (localeName);
        ASSERT_TRUE (locale.isInEffect());

        TavolinAudioProcessor processor;
        processor.parameters.getParameter (gainID)->setValueNotifyingHost (0.5f);
        const EditorTestHelpers::ClientHeldEditor editor (processor);
        editor->addToDesktop (0);
        editor->setVisible (true);
        const auto controls = EditorTestHelpers::findControls (*editor);
        ASSERT_NE (controls[1].label, nullptr);

        typeInto (*controls[1].label, juce::String::fromUTF8 ("\xe3\x80\x80-12 dB"));
        EXPECT_EQ (processor.parameters.getRawParameterValue (gainID)->load(), 0.0f);
    }
}
