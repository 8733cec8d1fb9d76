#pragma once

#include "LookAndFeel/LargeKnobLookAndFeel.h"
#include "LookAndFeel/SmallKnobLookAndFeel.h"
#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in's fixed-size window: the skin, the three knobs bound to the parameters and a
    value label above each knob that shows only while the knob or the label's place is pointed
    at, while the knob is pressed, or while the label is being edited.
*/
class TavolinAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::Slider::Listener
{
public:
    TavolinAudioProcessorEditor (TavolinAudioProcessor& processorToEdit,
                                 juce::AudioProcessorValueTreeState& state);
    ~TavolinAudioProcessorEditor() override;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;

    void sliderValueChanged (juce::Slider* slider) override;

    /** A knob value as the labels show it: two decimals, and "0.00", without a sign, for
        anything less than half a hundredth away from zero.
    */
    static juce::String formatValue (float value);

private:
    class HoverableLabel;

    /** A knob that shows its value label while it is pointed at or pressed. */
    class HoverableSlider : public juce::Slider
    {
    public:
        HoverableSlider (TavolinAudioProcessorEditor* owner, HoverableLabel* valueLabel);

        void mouseEnter (const juce::MouseEvent& event) override;
        void mouseExit (const juce::MouseEvent& event) override;
        void mouseDown (const juce::MouseEvent& event) override;
        void mouseUp (const juce::MouseEvent& event) override;

        /** Ends a drag still open on this knob, as releasing the button would. */
        void endDrag();

        /** The parameter whose value the knob shows. */
        void showParameter (const juce::RangedAudioParameter& shownParameter);

        void valueChanged() override;

    private:
        TavolinAudioProcessorEditor* ownerEditor;
        HoverableLabel* label;
        const juce::RangedAudioParameter* parameter = nullptr;

        JUCE_DECLARE_NON_COPYABLE (HoverableSlider)
    };

    /** A knob's value label: shown on hover, and a typed value goes to the knob. */
    class HoverableLabel : public juce::Label
    {
    public:
        HoverableLabel (TavolinAudioProcessorEditor* owner, HoverableSlider* knob);

        void mouseEnter (const juce::MouseEvent& event) override;
        void mouseExit (const juce::MouseEvent& event) override;

    protected:
        void textWasEdited() override;
        void editorShown (juce::TextEditor* textEditor) override;
        void editorAboutToBeHidden (juce::TextEditor* textEditor) override;

    private:
        TavolinAudioProcessorEditor* ownerEditor;
        HoverableSlider* slider;

        JUCE_DECLARE_NON_COPYABLE (HoverableLabel)
    };

    /** An invisible target over a value label, so that pointing at the label's place shows
        the label while the label itself is hidden and cannot receive the pointer.
    */
    class LabelHoverArea : public juce::Component
    {
    public:
        LabelHoverArea (TavolinAudioProcessorEditor* owner, HoverableLabel* coveredLabel);

        void mouseEnter (const juce::MouseEvent& event) override;
        void mouseExit (const juce::MouseEvent& event) override;

    private:
        TavolinAudioProcessorEditor* ownerEditor;
        HoverableLabel* label;

        JUCE_DECLARE_NON_COPYABLE (LabelHoverArea)
    };

    //==============================================================================
    void setupControls();
    void updateLabels();

    /** Shows a hidden label in front of everything, refreshed first if its knob is pointed
        at or pressed.
    */
    void showLabel (HoverableLabel* label);
    static void hideLabel (HoverableLabel* label);

    //==============================================================================
    // The attachments are declared after the knobs, so they go first and detach themselves
    // while their knobs still exist.
    HoverableSlider thresholdSlider { this, &thresholdLabel };
    HoverableSlider gainSlider { this, &gainLabel };
    HoverableSlider airSlider { this, &airLabel };

    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> thresholdAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> gainAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> airAttachment;

    HoverableLabel thresholdLabel { this, &thresholdSlider };
    HoverableLabel gainLabel { this, &gainSlider };
    HoverableLabel airLabel { this, &airSlider };

    LabelHoverArea thresholdHoverArea { this, &thresholdLabel };
    LabelHoverArea gainHoverArea { this, &gainLabel };
    LabelHoverArea airHoverArea { this, &airLabel };

    LargeKnobLookAndFeel largeKnobLookAndFeel;
    SmallKnobLookAndFeel smallKnobLookAndFeel;

    juce::AudioProcessorValueTreeState& valueTreeState;

    /** The skin, decoded once for this window. JUCE's image cache would keep it between
        windows, but the cache's purge timer can still be running when the host unloads the
        plug-in, off the message thread, where a running timer must not be destroyed.
    */
    const juce::Image skin;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavolinAudioProcessorEditor)
};
