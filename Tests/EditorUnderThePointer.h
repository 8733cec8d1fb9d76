#pragma once

#include "EditorTestHelpers.h"
#include "MessageThread.h"
#include "Parameters/Parameters.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "XTestInput.h"

#include <gtest/gtest.h>

#include <cmath>

/** The editor in a window of its own on the X display, with the display's pointer and keyboard
    driven through the X server, so that every event reaches the controls through JUCE's own
    dispatch (what is under the pointer, which button is held, which component is modal) as a
    user's would. The test thread plays the user and the host; the components live on the
    message thread, where every check reads them.

    Each step waits until JUCE has handled what it caused, by polling a condition with a
    generous limit: a loaded machine may take its time, but nothing depends on how long.
*/
class EditorUnderThePointer : public testing::Test
{
protected:
    static constexpr int patience = 20000; // milliseconds

    /** What a user sees of one value label. */
    struct LabelView
    {
        bool visible = false;
        bool inFront = false;
        bool editing = false;
        juce::String text;
    };

    /** Where JUCE last delivered a pointer event to the editor or one of its children. A
        component that a modal one blocks is delivered nothing.
    */
    class DeliveredPointer : public juce::MouseListener
    {
    public:
        juce::Point<int> position { -1, -1 }; // on the message thread only

        void mouseEnter (const juce::MouseEvent& event) override { note (event); }
        void mouseExit (const juce::MouseEvent& event) override { note (event); }
        void mouseMove (const juce::MouseEvent& event) override { note (event); }
        void mouseDown (const juce::MouseEvent& event) override { note (event); }
        void mouseDrag (const juce::MouseEvent& event) override { note (event); }
        void mouseUp (const juce::MouseEvent& event) override { note (event); }

    private:
        void note (const juce::MouseEvent& event) { position = event.getScreenPosition(); }
    };

    void SetUp() override
    {
        ASSERT_TRUE (input.isAvailable()) << "no X display with the XTest extension";
        input.movePointerTo (awayFromTheWindow);

        MessageThread::run ([this]
        {
            processor = std::make_unique<TavolinAudioProcessor>();
            editor = std::make_unique<EditorTestHelpers::ClientHeldEditor> (*processor);
            putOnScreen();
        });

        ASSERT_TRUE (pointerReachesTheWindow()) << "the window never took the pointer";
    }

    void TearDown() override
    {
        if (buttonHeld)
            input.releaseLeftButton();

        input.movePointerTo (awayFromTheWindow);

        MessageThread::run ([this]
        {
            if (editor != nullptr && editor->get() != nullptr)
                (*editor)->removeMouseListener (&delivered);

            editor.reset();
            processor.reset();
        });
    }

    /** Shows the open editor as a host shows it: in a window of its own, on top of any other.
        Runs on the message thread.
    */
    void putOnScreen()
    {
        controls = EditorTestHelpers::findControls (**editor);
        delivered.position = { -1, -1 };
        (*editor)->addMouseListener (&delivered, true);

        (*editor)->setTopLeftPosition (windowPlace);
        (*editor)->addToDesktop (0);
        (*editor)->setVisible (true);
        window = (*editor)->getPeer()->getNativeHandle();
    }

    /** Closes the window as a host does, whatever the pointer is doing, and waits for nothing. */
    void closeWindow()
    {
        MessageThread::run ([this]
        {
            (*editor)->removeMouseListener (&delivered);
            editor->close();
        });
    }

    /** Opens a new window for the same processor, and waits until it takes the pointer. */
    testing::AssertionResult reopenWindow()
    {
        MessageThread::run ([this]
        {
            editor->open();
            putOnScreen();
        });

        if (pointerReachesTheWindow())
            return testing::AssertionSuccess();

        return testing::AssertionFailure() << "the new window never took the pointer: " << MessageThread::run ([this] { return describePointer(); });
    }

    //==============================================================================
    /** Moves the pointer and waits until JUCE has delivered the move to the component under
        it, with everything the component did about it.

        JUCE decides which component is under the pointer when a pointer event arrives: a
        label shown in front of its place by that very event takes the pointer only with the
        next one, as it would once a user's hand moves on.
    */
    testing::AssertionResult pointAt (juce::Point<int> screenPosition)
    {
        pointer = screenPosition;
        input.movePointerTo (screenPosition);
        return waitForDelivery ("pointed at");
    }

    testing::AssertionResult pointAtEditor (juce::Point<int> positionInEditor)
    {
        return pointAt (windowPlace + positionInEditor);
    }

    testing::AssertionResult pointAtCentreOf (const juce::Component* component)
    {
        return pointAt (MessageThread::run ([component] { return component->getScreenBounds().getCentre(); }));
    }

    /** While a label is being edited, JUCE delivers nothing to the other components; it only
        notes which one the pointer is over, which is what this waits for.
    */
    testing::AssertionResult pointPastTheEditAt (const juce::Component* component)
    {
        pointer = MessageThread::run ([component] { return component->getScreenBounds().getCentre(); });
        input.movePointerTo (pointer);

        if (waitForInput ([component] { return mainMouse().getComponentUnderMouse() == component; }))
            return testing::AssertionSuccess();

        return testing::AssertionFailure() << "pointed past the edit at " << pointer.toString() << ": " << MessageThread::run ([this] { return describePointer(); });
    }

    /** Moves the pointer while a button is held. */
    testing::AssertionResult dragTo (juce::Point<int> screenPosition)
    {
        pointer = screenPosition;
        input.movePointerTo (screenPosition);
        return waitForDelivery ("dragged to");
    }

    bool press()
    {
        buttonHeld = true;
        input.pressLeftButton();
        return waitForInput ([] { return mainMouse().isDragging(); });
    }

    bool release()
    {
        buttonHeld = false;
        input.releaseLeftButton();
        return waitForInput ([] { return ! mainMouse().isDragging(); });
    }

    /** Clicks as a user does, the release straight after the press, and waits until JUCE has
        handled both. JUCE times a press by the server's timestamps and takes one held past
        300 ms for a long press, which opens no label: waiting for JUCE to see the press before
        releasing would make the click as long as the message thread is busy.
    */
    bool click()
    {
        const auto lastPress = MessageThread::run ([] { return mainMouse().getLastMouseDownTime(); });
        input.pressLeftButton();
        input.releaseLeftButton();
        return waitForInput ([lastPress] { return mainMouse().getLastMouseDownTime() > lastPress && ! mainMouse().isDragging(); });
    }

    //==============================================================================
    /** Points at a label's place and clicks it once, and waits until the label's editor has
        the keyboard focus.
    */
    bool openLabelEditor (const juce::Label* label, const juce::Component* hoverArea)
    {
        return pointAtCentreOf (hoverArea) && click()
            && waitForInput ([label]
               {
                   auto* textEditor = label->getCurrentTextEditor();
                   return textEditor != nullptr && textEditor->hasKeyboardFocus (false);
               });
    }

    bool type (const juce::Label* label, const juce::String& text)
    {
        input.typeText (text);
        return waitForInput ([label, text] { return label->isBeingEdited() && label->getText (true) == text; });
    }

    bool pressReturn (const juce::Label* label)
    {
        input.pressReturn();
        return waitUntilEditEnds (label);
    }

    bool pressEscape (const juce::Label* label)
    {
        input.pressEscape();
        return waitUntilEditEnds (label);
    }

    /** Waits until the label's editor has closed, and for the pointer update that JUCE defers
        after a label it has hidden: it was posted before the edit was seen closed, so one more
        trip through the message queue comes after it.
    */
    bool waitUntilEditEnds (const juce::Label* label)
    {
        if (! waitForInput ([label] { return ! label->isBeingEdited(); }))
            return false;

        MessageThread::run ([] {});
        return true;
    }

    //==============================================================================
    LabelView viewOf (const EditorTestHelpers::ControlSet& set)
    {
        return MessageThread::run ([this, &set]
        {
            auto& editorComponent = **editor;
            return LabelView { set.label->isVisible(),
                               editorComponent.getIndexOfChildComponent (set.label) == editorComponent.getNumChildComponents() - 1,
                               set.label->isBeingEdited(),
                               set.label->getText() };
        });
    }

    double knobValue (const EditorTestHelpers::ControlSet& set)
    {
        return MessageThread::run ([&set] { return set.knob->getValue(); });
    }

    /** The label text of a knob's current value. */
    juce::String currentValueText (size_t setIndex)
    {
        return TavolinAudioProcessorEditor::formatValue (static_cast<float> (knobValue (controls[setIndex]))) + suffixes[setIndex];
    }

    float parameterValue (size_t setIndex) const
    {
        return processor->parameters.getRawParameterValue (parameterIDs[setIndex])->load();
    }

    /** Changes a parameter as a host's automation does, from the host's thread, and waits
        until the knob has followed.
    */
    bool setParameterAsTheHost (size_t setIndex, float value)
    {
        auto* parameter = processor->parameters.getParameter (parameterIDs[setIndex]);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        return MessageThread::waitUntil ([this, setIndex, value] { return std::abs (controls[setIndex].knob->getValue() - value) < 1.0e-4; },
                                         patience);
    }

    //==============================================================================
    static juce::MouseInputSource mainMouse()
    {
        return juce::Desktop::getInstance().getMainMouseSource();
    }

    /** Waits until what the pointer or keyboard did has reached the components; the window
        is nudged while it waits, so that no event stays parked in Xlib's queue.
    */
    template <typename Condition>
    bool waitForInput (Condition&& condition, int timeoutMilliseconds = patience)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMilliseconds);

        while (! MessageThread::waitUntil (condition, 100))
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            input.nudge (window);
        }

        return true;
    }

    testing::AssertionResult waitForDelivery (const char* what)
    {
        if (waitForInput ([this] { return delivered.position == pointer; }))
            return testing::AssertionSuccess();

        return testing::AssertionFailure() << what << " " << pointer.toString() << ": " << MessageThread::run ([this] { return describePointer(); });
    }

    /** Until the server has mapped the window, a move goes to what lies behind it; the pointer
        keeps stepping between two places in the window until JUCE delivers one of them.
    */
    bool pointerReachesTheWindow()
    {
        const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (patience);

        for (int step = 0; juce::Time::getMillisecondCounter() < deadline; ++step)
        {
            pointer = windowPlace + openSkin + juce::Point<int> (step % 2, 0);
            input.movePointerTo (pointer);

            if (waitForInput ([this] { return delivered.position == pointer; }, 500))
                return true;
        }

        return false;
    }

    juce::String describePointer() const
    {
        const auto name = [this] (const juce::Component* c) -> juce::String
        {
            if (c == nullptr)
                return "nothing";

            if (c == editor->get())
                return "the editor";

            for (const auto& set : controls)
            {
                if (c == set.knob)
                    return juce::String (set.name) + " knob";

                if (c == set.label)
                    return juce::String (set.name) + " label";

                if (c == set.hoverArea)
                    return juce::String (set.name) + " label's place";

                if (set.label->isParentOf (c))
                    return juce::String (set.name) + " label's text editor";
            }

            return "another component";
        };

        return "JUCE has the pointer over " + name (mainMouse().getComponentUnderMouse())
             + (mainMouse().isDragging() ? " with a button held" : "")
             + ", last delivered at " + delivered.position.toString();
    }

    // The window's place leaves the screen's top-left corner free for the pointer to rest in.
    const juce::Point<int> windowPlace { 120, 80 };
    const juce::Point<int> awayFromTheWindow { 20, 20 };
    const juce::Point<int> openSkin { 250, 250 }; // in the editor, above every control

    const juce::String parameterIDs[3] { thresholdID, gainID, airID };
    const juce::String suffixes[3] { " dB", " dB", " %" };

    XTestInput input;
    DeliveredPointer delivered;
    std::unique_ptr<TavolinAudioProcessor> processor;
    std::unique_ptr<EditorTestHelpers::ClientHeldEditor> editor;
    std::array<EditorTestHelpers::ControlSet, 3> controls;
    void* window = nullptr; // the editor's native window
    juce::Point<int> pointer;
    bool buttonHeld = false;
};
