#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** A float parameter that never keeps a value that is not a number.

    A host can hand over NaN as a normalised value: JUCE's VST3 client limits it with jlimit,
    which lets NaN through, and JUCE stores it as it comes. It is no setting, so the value in
    effect before it stays. AudioParameterFloat keeps its setValue private, so a subclass that
    overrode it could not hand the other values on; the value is put back from valueChanged
    instead, through setValue itself, which tells neither the host nor any listener.

    Between JUCE storing the NaN and the value being put back, another thread can ask for the
    value (the parameter state does, for the audio thread and for a save, when a change of its
    own arrives at that moment): getValue answers with the value in effect meanwhile.
*/
class FiniteFloatParameter : public juce::AudioParameterFloat
{
public:
    FiniteFloatParameter (const juce::ParameterID& parameterID,
                          const juce::String& parameterName,
                          juce::NormalisableRange<float> normalisableRange,
                          float defaultValue,
                          const juce::AudioParameterFloatAttributes& attributes);

protected:
    void valueChanged (float newValue) override;

private:
    float getValue() const override;

    std::atomic<float> valueInEffect;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FiniteFloatParameter)
};
