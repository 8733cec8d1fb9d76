#include "FiniteFloatParameter.h"

#include <cmath>

FiniteFloatParameter::FiniteFloatParameter (const juce::ParameterID& parameterID,
                                            const juce::String& parameterName,
                                            juce::NormalisableRange<float> normalisableRange,
                                            float defaultValue,
                                            const juce::AudioParameterFloatAttributes& attributes)
    : juce::AudioParameterFloat (parameterID, parameterName, normalisableRange, defaultValue, attributes),
      valueInEffect (get())
{
}

void FiniteFloatParameter::valueChanged (float newValue)
{
    if (! std::isnan (newValue))
    {
        valueInEffect = newValue;
        return;
    }

    // Called from inside setValue, before setValueNotifyingHost tells anyone: listeners that read
    // the parameter (the parameter state among them) find the value in effect.
    static_cast<juce::AudioProcessorParameter&> (*this).setValue (convertTo0to1 (valueInEffect));
}

float FiniteFloatParameter::getValue() const
{
    const auto held = get();
    return convertTo0to1 (std::isnan (held) ? valueInEffect.load() : held);
}
