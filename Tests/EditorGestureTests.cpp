#include "EditorUnderThePointer.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

// What the host hears of the editor's changes. A host records touch automation only between a
// parameter's begin and end of gesture, so every change the editor makes must come inside one,
// and no gesture may stay open once the window has closed.

namespace
{
    /** The processor's calls to its host about parameters, in the order they came. */
    class HostView : public juce::AudioProcessorListener
    {
    public:
        enum class Kind { begin, change, end };

        struct Call
        {
            Kind kind;
            int index;
            float value; // normalised, for a change
        };

        /** The calls so far, which are then forgotten. */
        std::vector<Call> take()
        {
            const std::lock_guard<std::mutex> guard (lock);
            return std::exchange (calls, {});
        }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { note ({ Kind::change, index, value }); }
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { note ({ Kind::begin, index, 0.0f }); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { note ({ Kind::end, index, 0.0f }); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    private:
        std::mutex lock; // the host's automation calls come from the test thread, the editor's from the message thread
        std::vector<Call> calls;

        void note (Call call)
        {
            const std::lock_guard<std::mutex> guard (lock);
            calls.push_back (call);
        }
    };

    juce::String describe (const std::vector<HostView::Call>& calls)
    {
        juce::StringArray parts;

        for (const auto& c : calls)
            parts.add (c.kind == HostView::Kind::begin ? "begin " + juce::String (c.index)
                     : c.kind == HostView::Kind::end   ? "end " + juce::String (c.index)
                                                       : "change " + juce::String (c.index) + " to " + juce::String (c.value));

        return parts.isEmpty() ? juce::String ("nothing") : parts.joinIntoString (", ");
    }

    /** One gesture of one parameter: its begin, one change or more, its end, and nothing else. */
    testing::AssertionResult isOneGesture (const std::vector<HostView::Call>& calls, int index)
    {
        const auto fits = calls.size() >= 3
                       && calls.front().kind == HostView::Kind::begin
                       && calls.back().kind == HostView::Kind::end
                       && std::all_of (calls.begin(), calls.end(), [index] (const auto& c) { return c.index == index; })
                       && std::all_of (calls.begin() + 1, calls.end() - 1, [] (const auto& c) { return c.kind == HostView::Kind::change; });

        if (fits)
            return testing::AssertionSuccess();

        return testing::AssertionFailure() << "expected one gesture of parameter " << index << ", the host heard " << describe (calls);
    }

    class EditorGestures : public EditorUnderThePointer
    {
    protected:
        void SetUp() override
        {
            EditorUnderThePointer::SetUp();
            processor->addListener (&host);
        }

        void TearDown() override
        {
            // Before the processor goes, which in a Debug build checks that no gesture is open.
            if (processor != nullptr)
                processor->removeListener (&host);

            EditorUnderThePointer::TearDown();
        }

        juce::RangedAudioParameter& parameter (size_t setIndex) const
        {
            return *processor->parameters.getParameter (parameterIDs[setIndex]);
        }

        HostView host;
    };
}

TEST_F (EditorGestures, ATypedValueReachesTheHostAsOneGesture)
{
    struct Case
    {
        size_t set;
        float start;
        const char* typed;
        float expected;
    };

    const Case cases[] {
        { 0, -20.0f, "-12.5 dB", -12.5f },
        { 1, -20.0f, "-3", -3.0f },
        { 2, 30.0f, "50 %", 50.0f },
        { 2, 30.0f, "1e3", 100.0f }, // constrained to the top of the range
    };

    for (const auto& c : cases)
    {
        const auto& set = controls[c.set];
        SCOPED_TRACE (juce::String (set.name) + " typed \"" + c.typed + "\"");

        ASSERT_TRUE (pointAtEditor (openSkin));
        ASSERT_TRUE (setParameterAsTheHost (c.set, c.start));
        host.take();

        ASSERT_TRUE (openLabelEditor (set.label, set.hoverArea));
        ASSERT_TRUE (type (set.label, c.typed));
        ASSERT_TRUE (pressReturn (set.label));

        EXPECT_NEAR (parameterValue (c.set), c.expected, 1.0e-4);
        const auto calls = host.take();
        const auto gesture = isOneGesture (calls, parameter (c.set).getParameterIndex());
        EXPECT_TRUE (gesture);

        if (gesture)
        {
            EXPECT_NEAR (calls[calls.size() - 2].value, parameter (c.set).convertTo0to1 (c.expected), 1.0e-6) << "the last change";
        }
    }
}

TEST_F (EditorGestures, AKnobHeldAsItsWindowClosesEndsItsGestureAndTheNextWindowTakesThePointer)
{
    // Threshold and Gain start at the top of their ranges and are turned down, Air at the bottom
    // of its range and is turned up.
    const int directions[] { 1, 1, -1 };

    for (size_t i = 0; i < controls.size(); ++i)
    {
        SCOPED_TRACE (controls[i].name);
        const auto index = parameter (i).getParameterIndex();
        ASSERT_TRUE (setParameterAsTheHost (i, 0.0f));
        host.take();

        const auto turnTheKnob = [this, i, &directions]
        {
            const auto centre = MessageThread::run ([this, i] { return controls[i].knob->getScreenBounds().getCentre(); });
            return pointAt (centre) && press() && dragTo (centre.translated (0, 20 * directions[i]))
                && knobValue (controls[i]) * directions[i] < 0.0;
        };

        ASSERT_TRUE (turnTheKnob()) << "the knob did not turn";
        closeWindow();
        EXPECT_TRUE (isOneGesture (host.take(), index)) << "as the window closed with the button held";

        // Released where no window of the plug-in is any longer.
        input.releaseLeftButton();
        buttonHeld = false;

        ASSERT_TRUE (reopenWindow());
        ASSERT_TRUE (waitForInput ([] { return ! mainMouse().isDragging(); })) << "JUCE still takes the button as held";

        ASSERT_TRUE (turnTheKnob()) << "the knob in the new window did not turn";
        ASSERT_TRUE (release());
        EXPECT_TRUE (isOneGesture (host.take(), index)) << "in the new window";

        ASSERT_TRUE (pointAtEditor (openSkin));
    }
}
