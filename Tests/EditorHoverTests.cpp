/*
 * Drives the editor with a real pointer and checks each value label's visibility, stacking and
 * text as the pointer moves between knobs, label places and the bare skin, and as a knob is
 * pressed and dragged. Each test loops over the control sets and ends each pass with the pointer
 * on openSkin, so the next pass starts with every label hidden. Parameters are set from the host
 * side before pointing, so a label's text shows whether a refresh reached it while it was shown or
 * passed it by while it was hidden.
 */
#include "EditorUnderThePointer.h"

// The value labels under a real pointer: shown while a knob or a label's place is pointed at
// or a knob is pressed, hidden otherwise.

TEST_F (EditorUnderThePointer, PointingAtAKnobShowsItsLabelWithTheKnobsValue)
{
    struct Case
    {
        size_t set;
        float value;
        const char* shown;
    };

    // Each expected text is the value with two decimals followed by its knob's unit, so -3.5 on
    // Gain reads "-3.50 dB".
    const Case cases[] {
        { 0, -12.0f, "-12.00 dB" },
        { 1, -3.5f, "-3.50 dB" },
        { 2, 62.5f, "62.50 %" },
    };

    for (const auto& c : cases)
    {
        const auto& set = controls[c.set];
        SCOPED_TRACE (set.name);

        // The value is set while nobody points at the knob, so the label must still hold its
        // initial text afterwards.
        ASSERT_TRUE (setParameterAsTheHost (c.set, c.value));
        EXPECT_EQ (viewOf (set).text, set.name) << "a hidden label whose knob nobody points at keeps its text";

        // Pointing at the knob both shows the label and refreshes it with the value set above.
        ASSERT_TRUE (pointAtCentreOf (set.knob));
        const auto shown = viewOf (set);
        EXPECT_TRUE (shown.visible);
        EXPECT_TRUE (shown.inFront);
        EXPECT_EQ (shown.text, c.shown);

        // Only the pointed-at set's label may show; the other sets stay hidden.
        for (const auto& other : controls)
        {
            if (&other != &set)
            {
                EXPECT_FALSE (viewOf (other).visible) << other.name;
            }
        }

        // Moving away hides the label but keeps the refreshed text.
        ASSERT_TRUE (pointAtEditor (openSkin));
        EXPECT_FALSE (viewOf (set).visible);
        EXPECT_EQ (viewOf (set).text, c.shown);
    }
}

TEST_F (EditorUnderThePointer, PointingAtALabelsPlaceShowsTheTextOfItsLastRefresh)
{
    struct Case
    {
        size_t set;
        float pointedAtValue, laterValue;
        const char* refreshedText;
    };

    // pointedAtValue reaches the label through a visit to the knob; laterValue is set while nobody
    // points, so its text must never appear.
    const Case cases[] {
        { 0, -20.0f, -6.0f, "-20.00 dB" },
        { 1, -9.25f, -1.0f, "-9.25 dB" },
        { 2, 40.0f, 80.0f, "40.00 %" },
    };

    for (const auto& c : cases)
    {
        const auto& set = controls[c.set];
        SCOPED_TRACE (set.name);

        // The label's place is visited first, before any refresh has written a value into the
        // label.
        ASSERT_TRUE (pointAtCentreOf (set.hoverArea));
        auto shown = viewOf (set);
        EXPECT_TRUE (shown.visible);
        EXPECT_TRUE (shown.inFront) << "in front of its hover area, so the label itself takes the pointer";
        EXPECT_EQ (shown.text, set.name) << "never refreshed yet";

        ASSERT_TRUE (pointAtEditor (openSkin));
        EXPECT_FALSE (viewOf (set).visible);

        ASSERT_TRUE (setParameterAsTheHost (c.set, c.pointedAtValue));
        ASSERT_TRUE (pointAtCentreOf (set.knob));
        EXPECT_EQ (viewOf (set).text, c.refreshedText);
        ASSERT_TRUE (pointAtEditor (openSkin));

        // The hover area only shows the label and does not refresh it, so the stale pointedAtValue
        // text is what appears.
        ASSERT_TRUE (setParameterAsTheHost (c.set, c.laterValue));
        ASSERT_TRUE (pointAtCentreOf (set.hoverArea));
        shown = viewOf (set);
        EXPECT_TRUE (shown.visible);
        EXPECT_EQ (shown.text, c.refreshedText) << "the knob has moved on since, unseen";

        ASSERT_TRUE (pointAtEditor (openSkin));
        EXPECT_FALSE (viewOf (set).visible);
    }
}

TEST_F (EditorUnderThePointer, MovingFromALabelDownOntoItsKnobHidesItThenShowsItRefreshed)
{
    // Both arrays are indexed by set, so the loop relies on controls holding exactly three sets.
    const float values[] { -15.0f, -2.5f, 25.0f };
    const char* refreshed[] { "-15.00 dB", "-2.50 dB", "25.00 %" };

    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto& set = controls[i];
        SCOPED_TRACE (set.name);
        ASSERT_TRUE (setParameterAsTheHost (i, values[i]));

        ASSERT_TRUE (pointAtCentreOf (set.hoverArea));
        EXPECT_TRUE (viewOf (set).visible);

        // The label ends 10 pixels above its knob: half-way between, the pointer is over neither.
        const auto knob = MessageThread::run ([&set] { return set.knob->getBounds(); });
        const auto labelBottom = MessageThread::run ([&set] { return set.label->getBottom(); });
        // Both probe points share the knob's centre column.
        const auto x = knob.getCentreX();

        // For Gain, whose label ends at 473 and whose knob starts at 483, this points at y 478,
        // between the two.
        ASSERT_TRUE (pointAtEditor ({ x, (labelBottom + knob.getY()) / 2 }));
        auto seen = viewOf (set);
        EXPECT_FALSE (seen.visible);
        EXPECT_EQ (seen.text, set.name) << "hidden without a refresh";

        // Four pixels into the knob (y 487 for Gain) is enough for the label to show again, now
        // refreshed.
        ASSERT_TRUE (pointAtEditor ({ x, knob.getY() + 4 }));
        seen = viewOf (set);
        EXPECT_TRUE (seen.visible);
        EXPECT_TRUE (seen.inFront);
        EXPECT_EQ (seen.text, refreshed[i]);

        ASSERT_TRUE (pointAtEditor (openSkin));
    }
}

TEST_F (EditorUnderThePointer, DraggingAKnobKeepsItsLabelCurrentAndTheReleasePlaceDecidesWhetherItStays)
{
    // Threshold and Gain start at the top of their ranges and are dragged down, Air at the
    // bottom of its range and is dragged up; the pointer leaves the knob sideways, further on.
    const int directions[] { 1, 1, -1 };

    // Every set runs twice, once for each place of release.
    for (const auto releaseOverTheKnob : { true, false })
    {
        for (size_t i = 0; i < controls.size(); ++i)
        {
            const auto& set = controls[i];
            SCOPED_TRACE (juce::String (set.name) + (releaseOverTheKnob ? ", released over the knob" : ", released outside"));
            // 0 is the top of the Threshold and Gain ranges (-36 to 0) and the bottom of Air's (0
            // to 100), so each drag direction below has room to move.
            ASSERT_TRUE (setParameterAsTheHost (i, 0.0f));

            // Screen bounds, because pointAt and dragTo here take screen points, unlike the editor
            // points given to pointAtEditor.
            const auto knob = MessageThread::run ([&set] { return set.knob->getScreenBounds(); });
            const auto start = knob.getCentre();
            const auto inside = start.translated (0, 20 * directions[i]);
            // Fifteen pixels left of the knob's edge and ten pixels beyond the inside point along
            // the drag, so the drag keeps going while the pointer is off the knob.
            const juce::Point<int> outside (knob.getX() - 15, start.y + 30 * directions[i]);

            // Besides the label's visibility and text, the knob must match the parameter at each
            // step, which shows the attachment follows the drag.
            const auto expectShownAndCurrent = [this, &set, i] (const char* when)
            {
                const auto seen = viewOf (set);
                EXPECT_TRUE (seen.visible) << when;
                EXPECT_EQ (seen.text, currentValueText (i)) << when;
                EXPECT_FLOAT_EQ (parameterValue (i), static_cast<float> (knobValue (set))) << when;
            };

            ASSERT_TRUE (pointAt (start));
            ASSERT_TRUE (press());
            expectShownAndCurrent ("pressed");
            const auto pressedAt = knobValue (set);

            // Turned down the knob's value falls; up, it rises.
            ASSERT_TRUE (dragTo (inside));
            const auto draggedTo = knobValue (set);
            // Multiplying by the direction makes both a fall and a rise positive: Gain going from
            // 0 to -3 gives (0 - -3) * 1 = 3, and Air going from 0 to 3 gives (0 - 3) * -1 = 3.
            EXPECT_GT ((pressedAt - draggedTo) * directions[i], 0.0);
            expectShownAndCurrent ("dragged inside the knob");

            ASSERT_TRUE (dragTo (outside));
            EXPECT_FALSE (MessageThread::run ([&set] { return set.knob->isMouseOver(); })) << "the pointer should be off the knob";
            const auto draggedBeyond = knobValue (set);
            EXPECT_GT ((draggedTo - draggedBeyond) * directions[i], 0.0);
            expectShownAndCurrent ("dragged beyond the knob");

            if (releaseOverTheKnob)
            {
                // Coming back reverses the last ten pixels of travel, so the value moves back
                // against the drag direction.
                ASSERT_TRUE (dragTo (inside));
                EXPECT_GT ((knobValue (set) - draggedBeyond) * directions[i], 0.0) << "dragged back";
                ASSERT_TRUE (release());
                expectShownAndCurrent ("released over the knob");

                ASSERT_TRUE (pointAtEditor (openSkin));
                EXPECT_FALSE (viewOf (set).visible) << "pointed away after the release";
            }
            else
            {
                // Released off the knob, the label hides at once but keeps the text of the last
                // refresh, which the drag kept at the current value.
                ASSERT_TRUE (release());
                const auto seen = viewOf (set);
                EXPECT_FALSE (seen.visible);
                EXPECT_EQ (seen.text, currentValueText (i));
                ASSERT_TRUE (pointAtEditor (openSkin));
            }
        }
    }
}
