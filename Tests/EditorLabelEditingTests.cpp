#include "EditorUnderThePointer.h"

#include <limits>
#include <vector>

// Typing into a value label with the real keyboard: the label opens on a single click, and
// what is typed goes to the knob and through its attachment to the parameter.

namespace
{
    /** Counts a knob's value changes, as any other listener of the knob would see them. */
    class KnobChanges : public juce::Slider::Listener
    {
    public:
        explicit KnobChanges (juce::Slider& knobToWatch)
            : knob (knobToWatch)
        {
            MessageThread::run ([this] { knob.addListener (this); });
        }

        ~KnobChanges() override
        {
            MessageThread::run ([this] { knob.removeListener (this); });
        }

        int count()
        {
            return MessageThread::run ([this] { return changes; });
        }

        void sliderValueChanged (juce::Slider*) override
        {
            ++changes;
        }

    private:
        juce::Slider& knob;
        int changes = 0;

        JUCE_DECLARE_NON_COPYABLE (KnobChanges)
    };

    /** Notes each time a label is shown or hidden, with the value its knob held at that moment. */
    class VisibilityChanges : public juce::ComponentListener
    {
    public:
        struct Change
        {
            bool visible;
            double knobValue;
        };

        VisibilityChanges (juce::Label& labelToWatch, const juce::Slider& itsKnob)
            : label (labelToWatch), knob (itsKnob)
        {
            MessageThread::run ([this] { label.addComponentListener (this); });
        }

        ~VisibilityChanges() override
        {
            MessageThread::run ([this] { label.removeComponentListener (this); });
        }

        std::vector<Change> get()
        {
            return MessageThread::run ([this] { return changes; });
        }

        void componentVisibilityChanged (juce::Component& component) override
        {
            changes.push_back ({ component.isVisible(), knob.getValue() });
        }

    private:
        juce::Label& label;
        const juce::Slider& knob;
        std::vector<Change> changes;

        JUCE_DECLARE_NON_COPYABLE (VisibilityChanges)
    };
}

TEST_F (EditorUnderThePointer, ASingleClickOnAShownLabelOpensItForTyping)
{
    for (const auto& set : controls)
    {
        SCOPED_TRACE (set.name);

        // The click lands on the label, which pointing at its place has brought in front; the
        // label stays shown throughout, as the pointer passes from its place to the label itself
        // and on to its open editor.
        ASSERT_TRUE (pointAtCentreOf (set.hoverArea));
        ASSERT_TRUE (viewOf (set).visible);
        VisibilityChanges visibility (*set.label, *set.knob);

        ASSERT_TRUE (openLabelEditor (set.label, set.hoverArea)) << "no editor with the keyboard focus after one click";
        EXPECT_TRUE (visibility.get().empty());
        auto seen = viewOf (set);
        EXPECT_TRUE (seen.visible);
        EXPECT_TRUE (seen.inFront);
        EXPECT_TRUE (seen.editing);
        EXPECT_EQ (MessageThread::run ([&set] { return set.label->getCurrentTextEditor()->getHighlightedText(); }), set.name)
            << "the whole text, ready to be typed over";

        ASSERT_TRUE (pressEscape (set.label));
        seen = viewOf (set);
        EXPECT_FALSE (seen.editing);
        EXPECT_TRUE (seen.visible) << "the pointer still rests on the label's place";
        EXPECT_EQ (seen.text, set.name);

        ASSERT_TRUE (pointAtEditor (openSkin));
        EXPECT_FALSE (viewOf (set).visible);
    }
}

TEST_F (EditorUnderThePointer, TypedValuesGoToTheKnobAndTheParameter)
{
    const auto unchanged = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        size_t set;
        float start;
        const char* typed;
        float expected; // unchanged: the knob keeps its start value
    };

    const Case cases[] {
        { 0, -20.0f, "-12.5", -12.5f },
        { 0, -20.0f, "-12.5 dB", -12.5f },
        { 0, -20.0f, "-12.5dB", -12.5f },  // reading stops at the d
        { 1, -20.0f, "-12.5 dB", -12.5f },
        { 2, 30.0f, "50 %", 50.0f },
        { 2, 30.0f, "  7.25  ", 7.25f },
        { 0, -20.0f, "abc", 0.0f },        // no number at the start reads as 0
        { 1, -20.0f, "abc", 0.0f },
        { 2, 30.0f, "abc", 0.0f },
        { 0, -20.0f, "1e3", 0.0f },        // the top of the range
        { 2, 30.0f, "1e3", 100.0f },
        { 0, -20.0f, "-50", -36.0f },
        { 0, -20.0f, "inf", 0.0f },
        { 0, -20.0f, "-inf", -36.0f },
        { 2, 30.0f, "inf", 100.0f },
        { 2, 30.0f, "-INF", 0.0f },
        { 0, -20.0f, "nan", unchanged },   // not a number: ignored
        { 1, -20.0f, "-NaN dB", unchanged },
        { 2, 30.0f, "nan %", unchanged },
    };

    for (const auto& c : cases)
    {
        const auto& set = controls[c.set];
        SCOPED_TRACE (juce::String (set.name) + " typed \"" + c.typed + "\"");
        const auto applies = ! std::isnan (c.expected);
        const auto expected = applies ? c.expected : c.start;

        ASSERT_TRUE (pointAtEditor (openSkin));
        ASSERT_TRUE (setParameterAsTheHost (c.set, c.start));
        KnobChanges changes (*set.knob);

        ASSERT_TRUE (openLabelEditor (set.label, set.hoverArea));
        ASSERT_TRUE (type (set.label, c.typed));
        ASSERT_TRUE (pressReturn (set.label));

        EXPECT_NEAR (knobValue (set), expected, 1.0e-4);
        EXPECT_NEAR (parameterValue (c.set), expected, 1.0e-4);
        EXPECT_EQ (changes.count(), applies ? 1 : 0);

        // The label hid as its editor closed, so the refresh passed it by; its place, under
        // the pointer, showed it again with what was typed.
        const auto seen = viewOf (set);
        EXPECT_TRUE (seen.visible);
        EXPECT_EQ (seen.text, c.typed);
    }
}

TEST_F (EditorUnderThePointer, TypingTheKnobsOwnValueChangesNothing)
{
    const auto& set = controls[0];
    ASSERT_TRUE (setParameterAsTheHost (0, -12.0f));
    ASSERT_TRUE (pointAtCentreOf (set.knob));
    ASSERT_EQ (viewOf (set).text, "-12.00 dB");

    KnobChanges changes (*set.knob);

    for (const auto* typed : { "-12", "-12 dB", "-12.001" })
    {
        SCOPED_TRACE (typed);
        ASSERT_TRUE (openLabelEditor (set.label, set.hoverArea));
        ASSERT_TRUE (type (set.label, typed));
        ASSERT_TRUE (pressReturn (set.label));

        EXPECT_EQ (changes.count(), 0);
        EXPECT_NEAR (knobValue (set), -12.0, 1.0e-4);
        EXPECT_NEAR (parameterValue (0), -12.0f, 1.0e-4);
        EXPECT_EQ (viewOf (set).text, typed) << "no refresh follows a value that did not change";
    }
}

TEST_F (EditorUnderThePointer, ClosingAnEditWithoutAChangeAppliesNothing)
{
    // The label still holds its initial text, which would read as 0 if it were applied.
    struct Case
    {
        const char* typed;
        bool escape;
    };

    const Case cases[] {
        { "", false }, // Return on the untouched text
        { "-5", true },
    };

    const auto& set = controls[0];

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.escape ? "Escape after typing" : "Return without typing");
        ASSERT_TRUE (pointAtEditor (openSkin));
        ASSERT_TRUE (setParameterAsTheHost (0, -12.0f));
        KnobChanges changes (*set.knob);

        ASSERT_TRUE (openLabelEditor (set.label, set.hoverArea));

        if (*c.typed != 0)
        {
            ASSERT_TRUE (type (set.label, c.typed));
        }

        ASSERT_TRUE (c.escape ? pressEscape (set.label) : pressReturn (set.label));

        EXPECT_EQ (changes.count(), 0);
        EXPECT_NEAR (knobValue (set), -12.0, 1.0e-4);
        EXPECT_EQ (viewOf (set).text, "Threshold");
    }
}

TEST_F (EditorUnderThePointer, AClosingEditHidesItsLabelBeforeTheValueArrivesUnlessThePointerIsOnTheLabel)
{
    const auto& set = controls[1];
    ASSERT_TRUE (setParameterAsTheHost (1, -20.0f));

    {
        SCOPED_TRACE ("pointer resting on the open editor");
        ASSERT_TRUE (openLabelEditor (set.label, set.hoverArea));
        ASSERT_TRUE (type (set.label, "-4"));
        VisibilityChanges visibility (*set.label, *set.knob);
        ASSERT_TRUE (pressReturn (set.label));

        // Over its open editor the pointer is not over the label itself, so the label goes;
        // its place, now under the pointer, shows it again.
        const auto changes = visibility.get();
        ASSERT_EQ (changes.size(), 2u);
        EXPECT_FALSE (changes[0].visible);
        EXPECT_NEAR (changes[0].knobValue, -20.0, 1.0e-4) << "hidden before the typed value reached the knob";
        EXPECT_TRUE (changes[1].visible);
        EXPECT_NEAR (changes[1].knobValue, -4.0, 1.0e-4);
        EXPECT_EQ (viewOf (set).text, "-4");
    }

    {
        SCOPED_TRACE ("pointer moved away during the edit");
        ASSERT_TRUE (openLabelEditor (set.label, set.hoverArea));
        ASSERT_TRUE (type (set.label, "-8"));
        ASSERT_TRUE (pointPastTheEditAt (editor->get()));
        EXPECT_TRUE (viewOf (set).visible) << "a label being edited stays";

        VisibilityChanges visibility (*set.label, *set.knob);
        ASSERT_TRUE (pressReturn (set.label));

        const auto changes = visibility.get();
        ASSERT_EQ (changes.size(), 1u);
        EXPECT_FALSE (changes[0].visible);
        EXPECT_NEAR (knobValue (set), -8.0, 1.0e-4);
        EXPECT_EQ (viewOf (set).text, "-8");
    }
}

TEST_F (EditorUnderThePointer, WhileALabelIsEditedTheOtherControlsShowAndHideNothing)
{
    // A click anywhere else ends the edit and applies what was typed; a knob clicked that way
    // takes the press as its own and shows its label, though the pointer came onto it unheard.
    struct Case
    {
        const char* closingClick;
        bool onTheGainKnob;
        const char* typed;
        double applied;
    };

    const Case cases[] {
        { "closing click on the skin", false, "-7", -7.0 },
        { "closing click on the Gain knob", true, "-9", -9.0 },
    };

    const auto& edited = controls[0];
    const auto& gain = controls[1];
    ASSERT_TRUE (setParameterAsTheHost (1, -3.0f));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.closingClick);
        ASSERT_TRUE (openLabelEditor (edited.label, edited.hoverArea));
        ASSERT_TRUE (type (edited.label, c.typed));

        const juce::Component* targets[] { gain.knob, gain.hoverArea, controls[2].knob, controls[2].hoverArea, edited.knob };

        for (const auto* target : targets)
        {
            SCOPED_TRACE (target == edited.knob ? "the edited label's own knob" : "another set's control");
            ASSERT_TRUE (pointPastTheEditAt (target));

            const auto seen = viewOf (edited);
            EXPECT_TRUE (seen.visible);
            EXPECT_TRUE (seen.editing);
            EXPECT_FALSE (viewOf (gain).visible);
            EXPECT_FALSE (viewOf (controls[2]).visible);
        }

        ASSERT_TRUE (pointPastTheEditAt (c.onTheGainKnob ? static_cast<const juce::Component*> (gain.knob) : editor->get()));
        ASSERT_TRUE (click());
        ASSERT_TRUE (waitUntilEditEnds (edited.label));

        EXPECT_NEAR (knobValue (edited), c.applied, 1.0e-4);
        EXPECT_NEAR (parameterValue (0), c.applied, 1.0e-4);
        EXPECT_FALSE (viewOf (edited).visible);
        EXPECT_FALSE (viewOf (controls[2]).visible);

        const auto gainLabel = viewOf (gain);
        EXPECT_EQ (gainLabel.visible, c.onTheGainKnob);
        EXPECT_EQ (gainLabel.text, c.onTheGainKnob ? "-3.00 dB" : "Gain");

        ASSERT_TRUE (pointAtEditor (openSkin));
    }
}

TEST_F (EditorUnderThePointer, AHostChangeDuringAnEditClosesItAndRefreshesTheLabel)
{
    struct Case
    {
        const char* what;
        size_t changedSet;
        float value;
        const char* shown;
        double thresholdAfter;
    };

    const Case cases[] {
        { "the edited knob's own parameter", 0, -12.0f, "-12.00 dB", -12.0 },
        { "another knob's parameter", 1, -6.0f, "-20.00 dB", -20.0 },
    };

    const auto& set = controls[0];

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (pointAtEditor (openSkin));
        ASSERT_TRUE (setParameterAsTheHost (0, -20.0f));
        ASSERT_TRUE (setParameterAsTheHost (1, 0.0f));

        ASSERT_TRUE (openLabelEditor (set.label, set.hoverArea));
        ASSERT_TRUE (type (set.label, "-5"));

        ASSERT_TRUE (setParameterAsTheHost (c.changedSet, c.value));
        ASSERT_TRUE (waitUntilEditEnds (set.label));

        // The refresh closed the editor and dropped what was typed; the label, hidden as its
        // editor closed, was shown again by its place under the pointer.
        const auto seen = viewOf (set);
        EXPECT_TRUE (seen.visible);
        EXPECT_EQ (seen.text, c.shown);
        EXPECT_NEAR (knobValue (set), c.thresholdAfter, 1.0e-4);
        EXPECT_NEAR (parameterValue (0), c.thresholdAfter, 1.0e-4);
        EXPECT_FALSE (viewOf (controls[1]).visible);
    }
}
