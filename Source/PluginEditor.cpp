#include "PluginEditor.h"
#include "BinaryData.h"
#include "Parameters/LeadingNumber.h"
#include "Parameters/Parameters.h"

#include <cmath>

namespace
{
    constexpr auto decibelSuffix = " dB";
    constexpr auto percentSuffix = " %";

    /** Writes the knob's value into its label, but only where someone can be looking at it:
        a hidden label whose knob is neither pointed at nor pressed keeps its text.
    */
    void refreshLabel (juce::Label& label, const juce::Slider& knob, const char* suffix)
    {
        if (label.isVisible() || knob.isMouseOver() || knob.isMouseButtonDown())
            label.setText (TavolinAudioProcessorEditor::formatValue (static_cast<float> (knob.getValue())) + suffix,
                           juce::dontSendNotification);
    }

    /** A press on a window that is going may never see its release: on X11 the server ends the
        window's pointer grab with the window and sends the release elsewhere. JUCE would then
        take the button as held until the next click, and the next window would ignore the
        pointer till then. Forgotten, a button still held counts as up, as for any press that
        began outside JUCE's windows, and its release, should one arrive, changes nothing.
    */
    void forgetHeldMouseButtons()
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
    }
}

//==============================================================================
TavolinAudioProcessorEditor::TavolinAudioProcessorEditor (TavolinAudioProcessor& processorToEdit,
                                                          juce::AudioProcessorValueTreeState& state)
    : AudioProcessorEditor (processorToEdit),
      valueTreeState (state),
      skin (juce::ImageFileFormat::loadFrom (BinaryData::Tavolin_Skin_png, static_cast<size_t> (BinaryData::Tavolin_Skin_pngSize)))
{
    setupControls();
    setSize (500, 700);
}

TavolinAudioProcessorEditor::~TavolinAudioProcessorEditor()
{
    // A host shortcut or the window manager can close the window while a knob is held. Its drag
    // ends here, while its attachment still listens and can end the host's gesture.
    const auto closedDuringAPress = isMouseButtonDown (true);

    thresholdSlider.endDrag();
    gainSlider.endDrag();
    airSlider.endDrag();

    if (closedDuringAPress)
        forgetHeldMouseButtons();

    thresholdSlider.removeListener (this);
    gainSlider.removeListener (this);
    airSlider.removeListener (this);

    // The look-and-feels are members destroyed before the knobs.
    thresholdSlider.setLookAndFeel (nullptr);
    gainSlider.setLookAndFeel (nullptr);
    airSlider.setLookAndFeel (nullptr);
}

//==============================================================================
void TavolinAudioProcessorEditor::setupControls()
{
    const auto setUp = [this] (HoverableSlider& knob,
                               juce::LookAndFeel& knobLookAndFeel,
                               std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment,
                               const juce::String& parameterID,
                               HoverableLabel& label,
                               const juce::String& initialText,
                               LabelHoverArea& hoverArea,
                               const char* suffix)
    {
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, knob.getTextBoxWidth(), knob.getTextBoxHeight());
        knob.setTextValueSuffix (suffix);
        knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentWhite);
        knob.setLookAndFeel (&knobLookAndFeel);
        addAndMakeVisible (knob);

        knob.showParameter (*valueTreeState.getParameter (parameterID));
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (valueTreeState, parameterID, knob);

        label.setText (initialText, juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setEditable (true, true, false);
        label.setColour (juce::Label::backgroundColourId, juce::Colours::black.withAlpha (static_cast<juce::uint8> (0xb2)));
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        addChildComponent (label);

        addAndMakeVisible (hoverArea);
    };

    setUp (thresholdSlider, largeKnobLookAndFeel, thresholdAttachment, thresholdID, thresholdLabel, "Threshold", thresholdHoverArea, decibelSuffix);
    setUp (gainSlider, smallKnobLookAndFeel, gainAttachment, gainID, gainLabel, "Gain", gainHoverArea, decibelSuffix);
    setUp (airSlider, smallKnobLookAndFeel, airAttachment, airID, airLabel, "Air", airHoverArea, percentSuffix);

    thresholdSlider.addListener (this);
    gainSlider.addListener (this);
    airSlider.addListener (this);

    updateLabels();
}

void TavolinAudioProcessorEditor::resized()
{
    thresholdSlider.setBounds (181, 408, 138, 138);
    thresholdLabel.setBounds (181, 378, 138, 20);
    thresholdHoverArea.setBounds (thresholdLabel.getBounds());

    gainSlider.setBounds (70, 483, 63, 63);
    gainLabel.setBounds (70, 453, 63, 20);
    gainHoverArea.setBounds (gainLabel.getBounds());

    airSlider.setBounds (367, 483, 63, 63);
    airLabel.setBounds (367, 453, 63, 20);
    airHoverArea.setBounds (airLabel.getBounds());
}

void TavolinAudioProcessorEditor::paint (juce::Graphics& g)
{
    if (skin.isValid())
        g.drawImageWithin (skin, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::stretchToFit, false);
}

//==============================================================================
void TavolinAudioProcessorEditor::sliderValueChanged (juce::Slider*)
{
    updateLabels();
}

void TavolinAudioProcessorEditor::updateLabels()
{
    refreshLabel (thresholdLabel, thresholdSlider, decibelSuffix);
    refreshLabel (gainLabel, gainSlider, decibelSuffix);
    refreshLabel (airLabel, airSlider, percentSuffix);
}

juce::String TavolinAudioProcessorEditor::formatValue (float value)
{
    const auto hundredths = value * 100.0f;

    if (hundredths > -0.5f && hundredths < 0.5f)
        return "0.00";

    return juce::String (static_cast<double> (value), 2, false);
}

void TavolinAudioProcessorEditor::showLabel (HoverableLabel* label)
{
    if (label == nullptr || label->isVisible())
        return;

    updateLabels();
    label->setVisible (true);
    label->toFront (false);
}

void TavolinAudioProcessorEditor::hideLabel (HoverableLabel* label)
{
    if (label != nullptr && label->isVisible())
        label->setVisible (false);
}

//==============================================================================
TavolinAudioProcessorEditor::HoverableSlider::HoverableSlider (TavolinAudioProcessorEditor* owner, HoverableLabel* valueLabel)
    : ownerEditor (owner),
      label (valueLabel)
{
}

// JUCE's own enter and exit handling only drives the pop-up value display, which these knobs
// do not use, so it is left out.
void TavolinAudioProcessorEditor::HoverableSlider::mouseEnter (const juce::MouseEvent&)
{
    if (ownerEditor != nullptr)
        ownerEditor->showLabel (label);
}

void TavolinAudioProcessorEditor::HoverableSlider::mouseExit (const juce::MouseEvent&)
{
    if (ownerEditor != nullptr && label != nullptr && ! isMouseButtonDown())
        hideLabel (label);
}

void TavolinAudioProcessorEditor::HoverableSlider::mouseDown (const juce::MouseEvent& event)
{
    juce::Slider::mouseDown (event);

    if (ownerEditor != nullptr)
        ownerEditor->showLabel (label);
}

void TavolinAudioProcessorEditor::HoverableSlider::mouseUp (const juce::MouseEvent& event)
{
    juce::Slider::mouseUp (event);

    if (ownerEditor != nullptr && label != nullptr && ! isMouseOver())
        hideLabel (label);
}

void TavolinAudioProcessorEditor::HoverableSlider::endDrag()
{
    if (getThumbBeingDragged() < 0)
        return;

    // JUCE's slider ends a drag only on a release; this one is where the pointer was last seen.
    const auto position = getMouseXYRelative().toFloat();
    const auto now = juce::Time::getCurrentTime();
    juce::Slider::mouseUp ({ juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::currentModifiers.withoutMouseButtons(),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, this, this, now, position, now, 1, true });
}

void TavolinAudioProcessorEditor::HoverableSlider::showParameter (const juce::RangedAudioParameter& shownParameter)
{
    parameter = &shownParameter;
}

void TavolinAudioProcessorEditor::HoverableSlider::valueChanged()
{
    // A host can hand a parameter NaN. The parameter keeps the value in effect, but JUCE passes
    // the NaN itself on to the knob's attachment; the knob shows the value in effect instead,
    // before anyone listening to the knob hears of the change.
    if (std::isnan (getValue()) && parameter != nullptr)
        setValue (parameter->convertFrom0to1 (parameter->getValue()), juce::dontSendNotification);
}

//==============================================================================
TavolinAudioProcessorEditor::HoverableLabel::HoverableLabel (TavolinAudioProcessorEditor* owner, HoverableSlider* knob)
    : juce::Label ({}, {}),
      ownerEditor (owner),
      slider (knob)
{
}

void TavolinAudioProcessorEditor::HoverableLabel::mouseEnter (const juce::MouseEvent&)
{
    if (ownerEditor != nullptr)
        ownerEditor->showLabel (this);
}

void TavolinAudioProcessorEditor::HoverableLabel::mouseExit (const juce::MouseEvent&)
{
    if (ownerEditor != nullptr && ! isBeingEdited())
        hideLabel (this);
}

void TavolinAudioProcessorEditor::HoverableLabel::textWasEdited()
{
    if (slider == nullptr)
        return;

    // No trim: JUCE's white-space test depends on the locale; the reader skips its own fixed set.
    const auto typed = getText().replace (decibelSuffix, "").replace (percentSuffix, "");
    const auto value = readLeadingNumber (typed);

    // "nan" reads as a number that no knob or parameter can hold; such an entry is ignored.
    if (std::isnan (value))
        return;

    // The host records a change only inside a gesture, which the knob's attachment opens and
    // closes as the knob reports a drag, the way JUCE's own slider text box gives one.
    const juce::Slider::ScopedDragNotification gesture (*slider);
    slider->setValue (value, juce::sendNotificationSync);
}

void TavolinAudioProcessorEditor::HoverableLabel::editorShown (juce::TextEditor* textEditor)
{
    juce::Label::editorShown (textEditor);

    if (ownerEditor != nullptr)
        ownerEditor->showLabel (this);
}

void TavolinAudioProcessorEditor::HoverableLabel::editorAboutToBeHidden (juce::TextEditor* textEditor)
{
    juce::Label::editorAboutToBeHidden (textEditor);

    // Over the open text editor the pointer is over the editor, not over the label itself.
    if (ownerEditor != nullptr && ! isMouseOver())
        hideLabel (this);
}

//==============================================================================
TavolinAudioProcessorEditor::LabelHoverArea::LabelHoverArea (TavolinAudioProcessorEditor* owner, HoverableLabel* coveredLabel)
    : ownerEditor (owner),
      label (coveredLabel)
{
}

void TavolinAudioProcessorEditor::LabelHoverArea::mouseEnter (const juce::MouseEvent&)
{
    if (ownerEditor != nullptr)
        ownerEditor->showLabel (label);
}

void TavolinAudioProcessorEditor::LabelHoverArea::mouseExit (const juce::MouseEvent&)
{
    if (ownerEditor != nullptr && label != nullptr && ! label->isBeingEdited() && ! label->isMouseOver())
        hideLabel (label);
}
