// The audio path at the edges of what a host may do: rates from 8 kHz to 384 kHz, blocks larger
// than prepared, blocks that come before any preparation or with more channels than prepared,
// and input samples that are NaN, infinite or near the largest float.

#include "PluginProcessor.h"
#include "Parameters/Parameters.h"
#include "ProcessorTestHelpers.h"
#include "StraightforwardChain.h"
#include "VocalLikeSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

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

//==============================================================================
namespace
{
    enum class Fault { nan, positiveInfinity, negativeInfinity };
    enum class Where { blockStart, blockMiddle, aloneInABlock };

    /** The sample a fault puts in; the NaN has a payload and the sign bit set, so that only a
        test of the whole class, not a comparison with one NaN, catches it.
    */
    float nonFinite (Fault fault)
    {
        switch (fault)
        {
            case Fault::nan: { float nan; const juce::uint32 bits = 0xffc0beefu; std::memcpy (&nan, &bits, 4); return nan; }
            case Fault::positiveInfinity: return std::numeric_limits<float>::infinity();
            case Fault::negativeInfinity: return -std::numeric_limits<float>::infinity();
        }

        return 0.0f;
    }

    bool identicalBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels())
            return false;

        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            if (! TestHelpers::identical (a, b, channel))
                return false;

        return true;
    }

    /** Runs the input through a fresh stereo processor at 48 kHz (threshold -20 dB, air 50 %) in
        blocks that end at the given cut points and every 256 samples.
    */
    juce::AudioBuffer<float> processCutAt (const juce::AudioBuffer<float>& input, const std::vector<int>& cuts)
    {
        constexpr int blockSize = 256;

        TavolinAudioProcessor processor;
        setValue (processor, thresholdID, -20.0f);
        setValue (processor, airID, 50.0f);
        processor.prepareToPlay (48000.0, blockSize);

        auto output = input;
        juce::MidiBuffer midi;

        for (int start = 0; start < output.getNumSamples();)
        {
            auto end = juce::jmin ((start / blockSize + 1) * blockSize, output.getNumSamples());

            for (const auto cut : cuts)
                if (cut > start && cut < end)
                    end = cut;

            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, end - start);
            processor.processBlock (block, midi);
            start = end;
        }

        return output;
    }
}

TEST (ProcessingRobustness, NonFiniteInputIsProcessedAsSilence)
{
    // One NaN or infinity used to stay in the filters' states and the gain envelopes: every
    // output sample after it was NaN until the next preparation. The chain now takes it for
    // silence, and the output is, to the bit, what the input with a 0 in its place gives.
    constexpr int blockSize = 256;
    const auto vocal = VocalLikeSignal::make (48000.0, 2, 1.0);

    for (const auto fault : { Fault::nan, Fault::positiveInfinity, Fault::negativeInfinity })
    {
        for (const auto bothChannels : { false, true })
        {
            for (const auto where : { Where::blockStart, Where::blockMiddle, Where::aloneInABlock })
            {
                const auto position = where == Where::blockStart ? 94 * blockSize : 94 * blockSize + 101;
                const auto cuts = where == Where::aloneInABlock ? std::vector<int> { position, position + 1 } : std::vector<int> {};

                SCOPED_TRACE (testing::Message() << (fault == Fault::nan ? "NaN" : fault == Fault::positiveInfinity ? "+inf" : "-inf")
                                                 << (bothChannels ? " in both channels" : " in the left channel")
                                                 << (where == Where::blockStart ? " at a block's start"
                                                                                : where == Where::blockMiddle ? " in a block's middle"
                                                                                                              : " alone in a block of 1"));
                auto input = vocal;
                input.setSample (0, position, nonFinite (fault));

                if (bothChannels)
                    input.setSample (1, position, nonFinite (fault));

                const auto output = processCutAt (input, cuts);
                const auto expected = processCutAt (TestHelpers::zeroReplaced (input), cuts);

                EXPECT_EQ (TestHelpers::firstNonFinite (output), -1);
                EXPECT_TRUE (identicalBits (output, expected));
                EXPECT_GT (output.getMagnitude (0, position + 4800, 14400), 0.0f); // the channel goes on sounding
            }
        }
    }
}

//==============================================================================
namespace
{
    enum class Extreme { floatMax, negativeFloatMax, nearFloatMax, alternating3e38, randomBits };

    const char* nameOf (Extreme extreme)
    {
        switch (extreme)
        {
            case Extreme::floatMax: return "FLT_MAX";
            case Extreme::negativeFloatMax: return "-FLT_MAX";
            case Extreme::nearFloatMax: return "1.8e38";
            case Extreme::alternating3e38: return "alternating +-3e38";
            case Extreme::randomBits: return "random 32-bit patterns";
        }

        return "";
    }

    /** The stretch an extreme input puts in; random patterns are what a damaged file read as
        floats gives: NaNs, infinities, denormals and every magnitude up to the maximum.
    */
    std::vector<float> extremeStretch (Extreme extreme, int length, juce::Random& random)
    {
        std::vector<float> stretch (static_cast<size_t> (length));

        for (int i = 0; i < length; ++i)
        {
            auto& sample = stretch[static_cast<size_t> (i)];

            switch (extreme)
            {
                case Extreme::floatMax: sample = std::numeric_limits<float>::max(); break;
                case Extreme::negativeFloatMax: sample = -std::numeric_limits<float>::max(); break;
                case Extreme::nearFloatMax: sample = 1.8e38f; break;
                case Extreme::alternating3e38: sample = i % 2 == 0 ? 3.0e38f : -3.0e38f; break;
                case Extreme::randomBits: { const auto bits = static_cast<juce::uint32> (random.nextInt()); std::memcpy (&sample, &bits, 4); break; }
            }
        }

        return stretch;
    }

    /** The first index from which on every sample of both buffers agrees to the bit (0 when all do). */
    int firstOfTheMatchingEnd (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int i = a.getNumSamples(); --i >= 0;)
            for (int channel = 0; channel < a.getNumChannels(); ++channel)
                if (std::memcmp (a.getReadPointer (channel, i), b.getReadPointer (channel, i), sizeof (float)) != 0)
                    return i + 1;

        return 0;
    }
}

TEST (ProcessingRobustness, ExtremeSamplesLeaveNoTraceOnceTheChainHasSettled)
{
    // One finite sample near the top of the float range used to overflow inside the filters
    // (a product past the maximum, then inf - inf): the detector stayed NaN and the compressor
    // off for good, and a burst left every later output sample NaN. Now no output sample is
    // ever NaN or infinite, and the output comes back to the clean run's. The chain's longest
    // memory is the compressor's 0.33 s release: a stretch takes its gain to 0, and the two
    // runs' gains meet to the bit only at an attack deep enough to set both, differing until
    // then by little more than rounding. So from 1.5 s after the stretch every sample lies
    // within 1e-4 (-80 dB) of the clean run (the largest difference seen there is 2e-5), and
    // the last second of 8 is the clean run's to the bit (the latest case here gets there
    // 5.1 s after its stretch).
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int start = 24000; // 0.5 s
    constexpr int closeAfter = 72000;
    constexpr int lastSecond = 7 * 48000;
    const auto vocal = VocalLikeSignal::make (sampleRate, 2, 8.0);

    const auto process = [&] (const juce::AudioBuffer<float>& input, TestHelpers::Settings settings)
    {
        TavolinAudioProcessor processor;
        TestHelpers::setParameters (processor, settings);
        processor.prepareToPlay (sampleRate, blockSize);
        return TestHelpers::processInBlocks (processor, input, blockSize);
    };

    const auto largestDifferenceFrom = [] (int from, const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        auto largest = 0.0f;

        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            for (int i = from; i < a.getNumSamples(); ++i)
                largest = juce::jmax (largest, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));

        return largest;
    };

    struct Stretch
    {
        Extreme extreme;
        int length;
    };

    const Stretch stretches[] { { Extreme::floatMax, 1 },         { Extreme::floatMax, 480 },        { Extreme::negativeFloatMax, 1 },
                                { Extreme::negativeFloatMax, 480 }, { Extreme::nearFloatMax, 1 },    { Extreme::nearFloatMax, 480 },
                                { Extreme::alternating3e38, 2 },  { Extreme::alternating3e38, 480 }, { Extreme::randomBits, 1 },
                                { Extreme::randomBits, 480 },     { Extreme::randomBits, 4800 } };

    for (const auto settings : { TestHelpers::Settings { -36.0f, 0.0f, 100.0f }, TestHelpers::Settings { -20.0f, -6.0f, 50.0f } })
    {
        const auto clean = process (vocal, settings);

        for (const auto& stretch : stretches)
        {
            SCOPED_TRACE (testing::Message() << stretch.length << " x " << nameOf (stretch.extreme) << " at threshold " << settings.threshold
                                             << ", gain " << settings.gain << ", air " << settings.air);
            juce::Random random (15);
            auto input = vocal;

            for (int channel = 0; channel < 2; ++channel)
            {
                const auto samples = extremeStretch (stretch.extreme, stretch.length, random);
                std::copy (samples.begin(), samples.end(), input.getWritePointer (channel, start));
            }

            const auto output = process (input, settings);

            EXPECT_EQ (TestHelpers::firstNonFinite (output), -1);
            EXPECT_LE (largestDifferenceFrom (start + stretch.length + closeAfter, output, clean), 1.0e-4f);
            EXPECT_LE (firstOfTheMatchingEnd (output, clean), lastSecond);
        }
    }
}

TEST (ProcessingRobustness, InputUpToTheBoundIsProcessedExactlyAsThePlainChain)
{
    // Samples are bounded to a magnitude of 1e30 where they enter the chain: anything up to it,
    // far beyond any audio, must still give the plain chain's bits, loudest samples included.
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    auto input = VocalLikeSignal::make (sampleRate, 2, 1.5);

    for (int i = 0; i < 480; ++i)
    {
        input.setSample (0, 24000 + i, i % 2 == 0 ? 1.0e30f : -1.0e30f);
        input.setSample (1, 24000 + i, i % 3 == 0 ? -1.0e30f : std::nextafter (1.0e30f, 0.0f));
    }

    for (const auto settings : { TestHelpers::Settings { -36.0f, 0.0f, 100.0f }, TestHelpers::Settings { -20.0f, -6.0f, 50.0f } })
    {
        SCOPED_TRACE (testing::Message() << "threshold " << settings.threshold << ", gain " << settings.gain << ", air " << settings.air);
        TavolinAudioProcessor processor;
        TestHelpers::setParameters (processor, settings);
        processor.prepareToPlay (sampleRate, blockSize);
        const auto ours = TestHelpers::processInBlocks (processor, input, blockSize);

        StraightforwardChain reference;
        reference.prepare (sampleRate, blockSize, 2, settings.air);
        auto theirs = input;

        for (int start = 0; start < theirs.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> block (theirs.getArrayOfWritePointers(), 2, start, juce::jmin (blockSize, theirs.getNumSamples() - start));
            reference.process (block, settings.threshold, settings.gain, settings.air);
        }

        EXPECT_TRUE (identicalBits (ours, theirs));
    }
}

TEST (ProcessingRobustness, RatesWhereAFilterCannotBeDesignedLeaveItFlat)
{
    // At 100 and 150 Hz the 80 Hz high-pass lies at or above half the rate: JUCE asserted on its
    // design and the detector went NaN, which switched the compressor off. At 16001 Hz the air
    // shelf at Air 50 rounds to poles outside the unit circle in single precision: its state
    // grew without bound and the output passed 1.33. Each such filter is flat now, so ten
    // seconds of loud noise come out finite, limited and compressed.
    for (const auto sampleRate : { 100.0, 150.0, 16001.0 })
    {
        SCOPED_TRACE (testing::Message() << sampleRate << " Hz");
        TavolinAudioProcessor processor;
        TestHelpers::setParameters (processor, { -36.0f, 0.0f, 50.0f });
        processor.prepareToPlay (sampleRate, 64);

        juce::Random random (21);
        juce::AudioBuffer<float> input (2, juce::jmax (8192, static_cast<int> (sampleRate * 10.0)));
        fillWithNoise (input, random);
        const auto output = TestHelpers::processInBlocks (processor, input, 64);

        EXPECT_EQ (TestHelpers::firstNonFinite (output), -1);
        EXPECT_LT (output.getMagnitude (0, output.getNumSamples()), 1.25f);

        for (const auto& state : processor.getChannelStates())
            EXPECT_LT (state.compressorGain, 0.5f); // full-scale noise, 36 dB over the threshold
    }
}
