#pragma once

#include "Parameters/Parameters.h"
#include "PluginProcessor.h"

#include <cmath>
#include <cstring>
#include <functional>

/** Small fixtures shared by the in-process suites: a real processor, driven as a host drives it. */
namespace TestHelpers
{
    inline void setParameter (TavolinAudioProcessor& processor, const juce::String& id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    struct Settings
    {
        float threshold = 0.0f;
        float gain = 0.0f;
        float air = 0.0f;
    };

    inline void setParameters (TavolinAudioProcessor& processor, Settings settings)
    {
        setParameter (processor, thresholdID, settings.threshold);
        setParameter (processor, gainID, settings.gain);
        setParameter (processor, airID, settings.air);
    }

    /** Switches both buses to mono (1) or stereo (2), as a host does before preparing. */
    inline bool setChannelCount (TavolinAudioProcessor& processor, int numChannels)
    {
        const auto set = juce::AudioChannelSet::canonicalChannelSet (numChannels);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        return processor.setBusesLayout (layout);
    }

    inline void processBlock (TavolinAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    /** A buffer whose every sample comes from signal (channel, index). */
    inline juce::AudioBuffer<float> makeSignal (int numChannels, int numSamples, const std::function<float (int, int)>& signal)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (channel, i, signal (channel, i));

        return buffer;
    }

    /** Runs the whole of input through the processor in blocks of blockSize and returns the result. */
    inline juce::AudioBuffer<float> processInBlocks (TavolinAudioProcessor& processor,
                                                     const juce::AudioBuffer<float>& input,
                                                     int blockSize)
    {
        juce::AudioBuffer<float> output (input);

        for (int start = 0; start < output.getNumSamples(); start += blockSize)
        {
            const auto length = juce::jmin (blockSize, output.getNumSamples() - start);
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, length);
            processBlock (processor, block);
        }

        return output;
    }

    /** A deterministic noise in -1..1, the same on every run. */
    inline float noise (int index, int seed = 1)
    {
        auto x = static_cast<juce::uint32> (index) * 2654435761u + static_cast<juce::uint32> (seed) * 40503u;
        x ^= x >> 15;
        x *= 2246822519u;
        x ^= x >> 13;
        return static_cast<float> (x & 0xffffff) / 8388608.0f - 1.0f;
    }

    inline float sine (double frequency, double sampleRate, int index, float amplitude)
    {
        return amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * index / sampleRate));
    }

    inline const juce::dsp::IIR::Coefficients<float>* airShelfOf (const TavolinAudioProcessor& processor, int channel = 0)
    {
        return processor.getChannelStates()[static_cast<size_t> (channel)].airFilter.coefficients.get();
    }

    inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
    {
        return a.getNumSamples() == b.getNumSamples()
               && std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), sizeof (float) * static_cast<size_t> (a.getNumSamples())) == 0;
    }

    /** NaN or an infinity, told by the bits (an exponent of all ones): a test that no
        floating-point optimisation can assume away, as -ffinite-math-only does std::isfinite.
    */
    inline bool isNonFinite (float sample)
    {
        juce::uint32 bits;
        std::memcpy (&bits, &sample, sizeof (bits));
        return (bits & 0x7f800000u) == 0x7f800000u;
    }

    /** The input with every NaN and infinity replaced by +0. */
    inline juce::AudioBuffer<float> zeroReplaced (const juce::AudioBuffer<float>& input)
    {
        auto result = input;

        for (int channel = 0; channel < result.getNumChannels(); ++channel)
            for (int i = 0; i < result.getNumSamples(); ++i)
                if (isNonFinite (result.getSample (channel, i)))
                    result.setSample (channel, i, 0.0f);

        return result;
    }

    /** The index of the first sample, in any channel, that is NaN or infinite, or -1. */
    inline int firstNonFinite (const juce::AudioBuffer<float>& buffer)
    {
        int first = -1;

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (isNonFinite (buffer.getSample (channel, i)) && (first < 0 || i < first))
                    first = i;

        return first;
    }
}
