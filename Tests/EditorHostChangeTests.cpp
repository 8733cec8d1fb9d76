/*
 * Checks that an open editor follows parameter changes made from outside the message thread, as
 * host automation or project loading would make them, and that a NaN from the host changes
 * nothing. The fixture builds and destroys the processor and editor on the message thread through
 * MessageThread::run, while the tests set values from their own thread. Updates reach the editor
 * later, so the tests poll with MessageThread::waitUntil. A label made visible should show the
 * formatted value, while a hidden label should keep its name.
 */
#include "EditorTestHelpers.h"
#include "JuceAssertions.h"
#include "MessageThread.h"
#include "Parameters/Parameters.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    /** An open editor on the message thread, while the test itself plays the host's other
        threads (automation, project loading).
    */
    class EditorBesideTheHost : public testing::Test
    {
    protected:
        // The processor is made first because the editor is built on it, and the controls can only
        // be found once the editor exists.
        void SetUp() override
        {
            MessageThread::run ([this]
            {
                processor = std::make_unique<TavolinAudioProcessor>();
                editor = std::make_unique<EditorTestHelpers::ClientHeldEditor> (*processor);
                controls = EditorTestHelpers::findControls (**editor);
            });
        }

        void TearDown() override
        {
            MessageThread::run ([this]
            {
                // Reverses the construction order: the editor was built on *processor, so it goes
                // before it.
                editor.reset();
                processor.reset();
            });
        }

        // Takes a plain value in the parameter's own range, such as -12 dB, and converts it to
        // 0..1 for the host call. The id must name an existing parameter, since the result is not
        // checked.
        void setParameter (const juce::String& id, float value)
        {
            auto* parameter = processor->parameters.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        std::unique_ptr<TavolinAudioProcessor> processor;
        std::unique_ptr<EditorTestHelpers::ClientHeldEditor> editor;
        std::array<EditorTestHelpers::ControlSet, 3> controls;
    };
}

TEST_F (EditorBesideTheHost, AutomationFromTheHostsThreadTurnsTheKnobAndRefreshesLabelsInView)
{
    // Only the threshold label is shown, so its refresh and the hidden gain label can be told
    // apart.
    MessageThread::run ([this] { controls[0].label->setVisible (true); });

    // Called from the test thread, as the host's automation thread would call it.
    setParameter (thresholdID, -12.0f);

    EXPECT_TRUE (MessageThread::waitUntil ([this] { return controls[0].label->getText() == "-12.00 dB"; }))
        << MessageThread::run ([this] { return controls[0].label->getText(); });

    MessageThread::run ([this]
    {
        EXPECT_NEAR (controls[0].knob->getValue(), -12.0, 1.0e-4);
        EXPECT_EQ (controls[1].label->getText(), "Gain") << "hidden labels keep their text";
    });

    // The air label stays hidden, so the wait is on its knob, and afterwards the label must still
    // read its name.
    setParameter (airID, 62.5f);

    EXPECT_TRUE (MessageThread::waitUntil ([this] { return std::abs (controls[2].knob->getValue() - 62.5) < 1.0e-4; }));
    MessageThread::run ([this]
    {
        EXPECT_EQ (controls[0].label->getText(), "-12.00 dB");
        EXPECT_EQ (controls[2].label->getText(), "Air");
    });
}

TEST_F (EditorBesideTheHost, RestoredStateTurnsTheKnobsAndRefreshesLabelsInView)
{
    juce::MemoryBlock project;

    // Saves the chosen values and then zeroes every parameter, so the restore has to move all
    // three knobs and labels.
    MessageThread::run ([this, &project]
    {
        setParameter (thresholdID, -30.0f);
        setParameter (gainID, -3.0f);
        setParameter (airID, 75.0f);
        processor->getStateInformation (project);

        setParameter (thresholdID, 0.0f);
        setParameter (gainID, 0.0f);
        setParameter (airID, 0.0f);

        for (const auto& set : controls)
            set.label->setVisible (true);
    });

    // Runs off the message thread, as a host loading a project would.
    processor->setStateInformation (project.getData(), static_cast<int> (project.getSize()));

    const char* expected[] { "-30.00 dB", "-3.00 dB", "75.00 %" };

    for (size_t i = 0; i < controls.size(); ++i)
    {
        SCOPED_TRACE (controls[i].name);
        EXPECT_TRUE (MessageThread::waitUntil ([this, i, &expected] { return controls[i].label->getText() == expected[i]; }))
            << MessageThread::run ([this, i] { return controls[i].label->getText(); });
    }

    MessageThread::run ([this]
    {
        EXPECT_NEAR (controls[0].knob->getValue(), -30.0, 1.0e-4);
        EXPECT_NEAR (controls[1].knob->getValue(), -3.0, 1.0e-4);
        EXPECT_NEAR (controls[2].knob->getValue(), 75.0, 1.0e-4);
    });
}

TEST_F (EditorBesideTheHost, ANotANumberFromTheHostLeavesEveryKnobAndLabelAtTheValueInEffect)
{
    // JUCE's range conversions object to NaN on their way to the parameter and to the knob.
    const JuceAssertions::Allowance rangeObjects ("juce_NormalisableRange.h", "a host hands a parameter NaN as its normalised value");

    const juce::String ids[] { thresholdID, gainID, airID };
    const float inEffect[] { -20.0f, -6.5f, 40.0f };
    const char* shown[] { "-20.00 dB", "-6.50 dB", "40.00 %" };

    for (size_t i = 0; i < controls.size(); ++i)
    {
        SCOPED_TRACE (controls[i].name);

        // A known value is put in effect first, for example -20 dB on threshold, which should read
        // "-20.00 dB".
        MessageThread::run ([this, &ids, &inEffect, i]
        {
            setParameter (ids[i], inEffect[i]);
            controls[i].label->setVisible (true);

            // As JUCE's VST3 client hands the host's value on, after its clamp let NaN through.
            processor->parameters.getParameter (ids[i])->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
        });

        // A separate message-thread call after the NaN: the knob and label must still hold the
        // value set just before it.
        MessageThread::run ([this, &inEffect, &shown, i]
        {
            EXPECT_NEAR (controls[i].knob->getValue(), inEffect[i], 1.0e-4);
            EXPECT_EQ (controls[i].label->getText(), shown[i]);
        });
    }
}
