#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The value on a parameter's steps whose text in a saved block is the longest: what makes a
    save of otherwise the same tree as large as it gets. A save writes the float widened to a
    double with up to 16 significant digits, so the longest is not always the one with the
    most decimals on the knob.
*/
inline float mostDigitValue (const juce::RangedAudioParameter& parameter)
{
    const auto range = parameter.getNormalisableRange();
    const auto steps = juce::roundToInt ((range.end - range.start) / range.interval);
    auto longest = range.start;
    auto longestLength = 0;

    for (int step = 0; step <= steps; ++step)
    {
        // As the parameter holds it: through its own conversions.
        const auto value = parameter.convertFrom0to1 (static_cast<float> (step) / static_cast<float> (steps));
        const auto length = juce::var (value).toString().length();

        if (length > longestLength)
        {
            longest = value;
            longestLength = length;
        }
    }

    return longest;
}
