// The audio path at the edges of what a host may do: rates from 8 kHz to 384 kHz, blocks larger
// than prepared, blocks that come before any preparation or with more channels than prepared.

#include "PluginProcessor.h"
#include "Parameters/Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
    void setValue (TavolinAudioProcessor& processor, const juce::String& id, float value)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, float amplitude = 1.0f)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));
    }

    struct Run
    {
        juce::AudioBuffer<float> output;
        float peak = 0.0f;
        bool finite = true;
    };

    /** Two seconds of full-scale mono noise at the given rate through a fresh processor with
        the strongest settings (threshold -36 dB: +36 dB of make-up), the output kept whole.
    */
    Run runNoise (double sampleRate, float air)
    {
        constexpr int blockSize = 512;
        const auto numBlocks = static_cast<int> (sampleRate * 2.0) / blockSize;

        TavolinAudioProcessor processor;
        processor.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } });
        setValue (processor, thresholdID, -36.0f);
        setValue (processor, airID, air);
        processor.prepareToPlay (sampleRate, blockSize);

        Run run;
        run.output.setSize (1, numBlocks * blockSize);
        juce::Random random (7);
        juce::AudioBuffer<float> block (1, blockSize);
        juce::MidiBuffer midi;

        for (int b = 0; b < numBlocks; ++b)
        {
            fillWithNoise (block, random);
            processor.processBlock (block, midi);
            run.output.copyFrom (0, b * blockSize, block, 0, 0, blockSize);
        }

        for (int i = 0; i < run.output.getNumSamples(); ++i)
        {
            const auto sample = run.output.getSample (0, i);
            run.finite = run.finite && std::isfinite (sample);
            run.peak = juce::jmax (run.peak, std::abs (sample));
        }

        return run;
    }

    bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        return a.getNumSamples() == b.getNumSamples()
            && std::memcmp (a.getReadPointer (0), b.getReadPointer (0), sizeof (float) * static_cast<size_t> (a.getNumSamples())) == 0;
    }
}

TEST (ProcessingRobustness, OutputStaysFiniteAndLimitedAtEveryRate)
{
    // At low rates the 8 kHz air shelf and the 7 kHz detector bell would lie above half the
    // rate, where their designs are unstable: the output ran off to infinity at 11.025 and
    // 12 kHz, and the detector's blow-up switched the compressor off at 8 kHz.
    for (const auto sampleRate : { 8000.0, 11025.0, 12000.0, 14000.0, 16000.0, 22050.0, 44100.0, 96000.0, 192000.0, 384000.0 })
    {
        for (const auto air : { 0.0f, 100.0f })
        {
            SCOPED_TRACE (juce::String (sampleRate) + " Hz, air " + juce::String (air));
            const auto run = runNoise (sampleRate, air);

            EXPECT_TRUE (run.finite);
            EXPECT_LT (run.peak, 1.25f); // the limiter holds +36 dB of make-up near full scale
        }
    }
}

TEST (ProcessingRobustness, FiltersAboveHalfTheRateAreFlat)
{
    // Up to 16 kHz there is no band above 8 kHz for the air shelf to lift: Air changes nothing.
    for (const auto sampleRate : { 8000.0, 11025.0, 12000.0, 16000.0 })
    {
        SCOPED_TRACE (sampleRate);
        EXPECT_TRUE (sameSamples (runNoise (sampleRate, 100.0f).output, runNoise (sampleRate, 0.0f).output));
    }

    EXPECT_FALSE (sameSamples (runNoise (22050.0, 100.0f).output, runNoise (22050.0, 0.0f).output));
}

TEST (ProcessingRobustness, ChannelsWithoutPreparedStateAreSilenced)
{
    juce::Random random (3);
    juce::MidiBuffer midi;

    // A block before any preparation.
    TavolinAudioProcessor unprepared;
    juce::AudioBuffer<float> block (2, 256);
    fillWithNoise (block, random);
    unprepared.processBlock (block, midi);
    EXPECT_EQ (block.getMagnitude (0, block.getNumSamples()), 0.0f);

    // Prepared for mono, then handed stereo without a new preparation: the prepared channel
    // is processed, the other stays silent.
    TavolinAudioProcessor processor;
    ASSERT_TRUE (processor.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    processor.prepareToPlay (44100.0, 256);
    ASSERT_TRUE (processor.setBusesLayout ({ { juce::AudioChannelSet::stereo() }, { juce::AudioChannelSet::stereo() } }));

    for (int i = 0; i < 8; ++i)
    {
        fillWithNoise (block, random, 0.5f);
        processor.processBlock (block, midi);
    }

    EXPECT_GT (block.getMagnitude (0, 0, block.getNumSamples()), 0.0f);
    EXPECT_EQ (block.getMagnitude (1, 0, block.getNumSamples()), 0.0f);
}

TEST (ProcessingRobustness, BlockSizeDoesNotChangeTheOutput)
{
    // Prepared for 64 samples, fed one block of 4099 and the same audio in blocks of 1, 64 and
    // primes: a block larger than prepared is processed whole, and the split changes nothing.
    constexpr int length = 4099;
    juce::AudioBuffer<float> input (2, length);
    juce::Random random (13);
    fillWithNoise (input, random);

    const auto process = [&input] (std::initializer_list<int> blockSizes)
    {
        TavolinAudioProcessor processor;
        setValue (processor, thresholdID, -24.0f);
        setValue (processor, airID, 70.0f);
        processor.prepareToPlay (48000.0, 64);

        juce::AudioBuffer<float> output (input);
        juce::MidiBuffer midi;
        auto sizes = blockSizes.begin();

        for (int start = 0; start < length;)
        {
            const auto size = juce::jmin (*sizes, length - start);
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, size);
            processor.processBlock (block, midi);
            start += size;

            if (++sizes == blockSizes.end())
                sizes = blockSizes.begin();
        }

        return output;
    };

    const auto whole = process ({ length });

    for (const auto& split : { process ({ 64 }), process ({ 1 }), process ({ 7, 64, 0, 509, 2 }) })
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ (std::memcmp (whole.getReadPointer (channel), split.getReadPointer (channel), sizeof (float) * length), 0);

    EXPECT_GT (whole.getMagnitude (0, length), 0.0f);
}
