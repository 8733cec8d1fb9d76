// Bypassed, the plug-in still delays the audio by the latency it reports, so a host that
// compensates for that latency keeps a bypassed track in time with the others; and switching
// bypass on and off mid-stream neither drops, repeats nor reorders a sample.

#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iomanip>
#include <limits>
#include <vector>

using TestHelpers::makeSignal;
using TestHelpers::noise;
using TestHelpers::setParameters;

namespace
{
    void processBypassed (TavolinAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor.processBlockBypassed (buffer, midi);
    }

    /** Loud noise that the compressor and limiter work on, with the awkward values a bypass
        must pass untouched: NaN with a payload, infinities, negative zero and a denormal.
    */
    juce::AudioBuffer<float> makeInput (int numChannels, int numSamples)
    {
        return makeSignal (numChannels, numSamples, [] (int channel, int i)
        {
            switch (i % 97)
            {
                case 11: { float nan; const juce::uint32 bits = 0x7fc01234u + static_cast<juce::uint32> (channel); std::memcpy (&nan, &bits, 4); return nan; }
                case 23: return std::numeric_limits<float>::infinity();
                case 37: return -0.0f;
                case 51: return std::numeric_limits<float>::denorm_min();
                default: return 1.5f * noise (i, channel + 3);
            }
        });
    }

    /** The input delayed by a number of samples, silence before it. */
    juce::AudioBuffer<float> delayed (const juce::AudioBuffer<float>& input, int delay)
    {
        juce::AudioBuffer<float> result (input.getNumChannels(), input.getNumSamples());
        result.clear();

        for (int channel = 0; channel < input.getNumChannels(); ++channel)
            for (int i = delay; i < input.getNumSamples(); ++i)
                result.setSample (channel, i, input.getSample (channel, i - delay));

        return result;
    }

    /** The first sample, from start on, whose bits differ between the two, or -1. */
    int firstDifference (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected, int channel, int start, int length)
    {
        for (int i = start; i < start + length; ++i)
            if (std::memcmp (actual.getReadPointer (channel, i), expected.getReadPointer (channel, i), sizeof (float)) != 0)
                return i;

        return -1;
    }

    void expectIdentical (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected, int start, int length)
    {
        for (int channel = 0; channel < expected.getNumChannels(); ++channel)
            EXPECT_EQ (firstDifference (actual, expected, channel, start, length), -1) << "channel " << channel;
    }

    juce::AudioBuffer<float> blockOf (juce::AudioBuffer<float>& whole, int start, int length)
    {
        return { whole.getArrayOfWritePointers(), whole.getNumChannels(), start, length };
    }
}

TEST (Bypass, OutputIsTheInputDelayedByTheReportedLatency)
{
    struct Case
    {
        double sampleRate;
        int numChannels;
        int blockSize;
        int latency;
    };

    const Case cases[] {
        { 44100.0, 2, 512, 22 },
        { 44100.0, 1, 7, 22 },     // blocks shorter than the delay
        { 48000.0, 2, 1, 24 },
        { 46999.999, 2, 512, 23 }, // rates that are no whole number: the delay the processed
        { 45000.001, 1, 7, 23 },   // audio gets (see Latency), not the float rate's rounding
        { 42999.999, 2, 21, 21 },
        { 384000.0, 2, 100, 128 }, // the delay line's capacity, which is what gets reported
        { 384000.0, 1, 128, 128 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << std::setprecision (12) << c.sampleRate << " Hz, " << c.numChannels << " channels, blocks of " << c.blockSize);
        TavolinAudioProcessor processor;
        setParameters (processor, { -30.0f, -6.0f, 100.0f });
        ASSERT_TRUE (TestHelpers::setChannelCount (processor, c.numChannels));
        processor.prepareToPlay (c.sampleRate, c.blockSize);
        ASSERT_EQ (processor.getLatencySamples(), c.latency);

        const auto input = makeInput (c.numChannels, 40 * c.blockSize + 300);
        auto output = input;

        for (int start = 0; start < output.getNumSamples(); start += c.blockSize)
        {
            auto block = blockOf (output, start, juce::jmin (c.blockSize, output.getNumSamples() - start));
            processBypassed (processor, block);
        }

        expectIdentical (output, delayed (input, c.latency), 0, output.getNumSamples());
    }
}

TEST (Bypass, SwitchingMidStreamKeepsTheTimingAndResumesAsIfNeverBypassed)
{
    struct Stretch
    {
        int length;
        bool bypassed;
    };

    // Blocks of every kind of length against the 22-sample delay, bypass flipping between them.
    const Stretch stretches[] { { 300, false }, { 5, true }, { 64, true }, { 21, false }, { 1, true },
                                { 22, true }, { 512, false }, { 23, true }, { 3, false }, { 400, true },
                                { 17, false }, { 256, false }, { 90, true }, { 700, false } };

    int total = 0;

    for (const auto& s : stretches)
        total += s.length;

    const auto input = makeSignal (2, total, [] (int channel, int i) { return (i % 600 < 300 ? 1.2f : 0.05f) * noise (i, channel + 7); });

    // The same audio, never bypassed, is what the switched stream must match while processing.
    TavolinAudioProcessor reference;
    setParameters (reference, { -24.0f, -2.0f, 60.0f });
    reference.prepareToPlay (44100.0, 700);
    auto processed = input;

    TavolinAudioProcessor switched;
    setParameters (switched, { -24.0f, -2.0f, 60.0f });
    switched.prepareToPlay (44100.0, 700);
    auto output = input;

    const auto dry = delayed (input, switched.getLatencySamples());
    int start = 0;

    for (const auto& s : stretches)
    {
        SCOPED_TRACE (testing::Message() << (s.bypassed ? "bypassed" : "processed") << " block of " << s.length << " at " << start);

        auto referenceBlock = blockOf (processed, start, s.length);
        TestHelpers::processBlock (reference, referenceBlock);

        auto block = blockOf (output, start, s.length);

        if (s.bypassed)
            processBypassed (switched, block);
        else
            TestHelpers::processBlock (switched, block);

        expectIdentical (output, s.bypassed ? dry : processed, start, s.length);
        start += s.length;
    }
}

TEST (Bypass, ChannelsWithoutAPreparedStateComeOutSilentAsWhenProcessing)
{
    const auto input = makeInput (2, 256);

    TavolinAudioProcessor neverPrepared;
    auto buffer = input;
    processBypassed (neverPrepared, buffer);

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (buffer.findMinMax (channel, 0, 256), juce::Range<float>());

    TavolinAudioProcessor mono;
    ASSERT_TRUE (TestHelpers::setChannelCount (mono, 1));
    mono.prepareToPlay (44100.0, 256);
    ASSERT_TRUE (TestHelpers::setChannelCount (mono, 2));
    buffer = input;
    processBypassed (mono, buffer);

    EXPECT_EQ (firstDifference (buffer, delayed (input, 22), 0, 0, 256), -1);
    EXPECT_EQ (buffer.findMinMax (1, 0, 256), juce::Range<float>());
}

TEST (Bypass, ReleaseEmptiesTheDelayedAudio)
{
    TavolinAudioProcessor processor;
    processor.prepareToPlay (44100.0, 64);

    auto first = makeInput (2, 64);
    processBypassed (processor, first);
    processor.releaseResources();

    // What was held back before the release must not come out after it.
    auto second = makeInput (2, 64);
    const auto input = second;
    processBypassed (processor, second);
    expectIdentical (second, delayed (input, 22), 0, 64);
}

TEST (Bypass, NonFiniteInputPassesAsItIsWhileTheChainTakesItForSilence)
{
    // The chain that runs unheard while bypassed treats a NaN or an infinity as the processed
    // path does, as silence, so processing resumes exactly as for the input with a 0 there;
    // the bypassed output stays the input delayed, NaN payloads and infinities included.
    struct Stretch
    {
        int length;
        bool bypassed;
    };

    const Stretch stretches[] { { 300, false }, { 200, true }, { 1, true }, { 400, false }, { 64, true }, { 700, false } };

    struct Fault
    {
        int channel, index;
        juce::uint32 bits;
    };

    const Fault faults[] {
        { 0, 290, 0x7fc01234u }, // NaN late in a processed block: the bypass after it delays it out
        { 1, 290, 0x7f800000u }, // +inf
        { 0, 350, 0xff800000u }, // -inf while bypassed
        { 0, 500, 0xffc0beefu }, // NaN alone in a bypassed block of 1, in both channels
        { 1, 500, 0x7fa00001u }, // a signalling NaN
        { 0, 700, 0x7f800000u }, // +inf while processing
        { 1, 930, 0x7fc00000u }, // NaN while bypassed
    };

    int total = 0;

    for (const auto& s : stretches)
        total += s.length;

    auto input = makeSignal (2, total, [] (int channel, int i) { return (i % 600 < 300 ? 1.2f : 0.05f) * noise (i, channel + 7); });

    for (const auto& f : faults)
        std::memcpy (input.getWritePointer (f.channel, f.index), &f.bits, sizeof (float));

    const auto zeroed = TestHelpers::zeroReplaced (input);

    const auto run = [&stretches] (juce::AudioBuffer<float> buffer)
    {
        TavolinAudioProcessor processor;
        setParameters (processor, { -24.0f, -2.0f, 60.0f });
        processor.prepareToPlay (44100.0, 700);
        int start = 0;

        for (const auto& s : stretches)
        {
            auto block = blockOf (buffer, start, s.length);

            if (s.bypassed)
                processBypassed (processor, block);
            else
                TestHelpers::processBlock (processor, block);

            start += s.length;
        }

        return buffer;
    };

    auto output = run (input);
    const auto expected = run (zeroed);
    const auto dry = delayed (input, 22);
    int start = 0;

    for (const auto& s : stretches)
    {
        SCOPED_TRACE (testing::Message() << (s.bypassed ? "bypassed" : "processed") << " block of " << s.length << " at " << start);
        expectIdentical (output, s.bypassed ? dry : expected, start, s.length);

        if (! s.bypassed)
        {
            EXPECT_EQ (TestHelpers::firstNonFinite (blockOf (output, start, s.length)), -1);
        }

        start += s.length;
    }

    // The NaN and the infinity of the processed block come out of the bypass that follows it.
    EXPECT_TRUE (TestHelpers::isNonFinite (output.getSample (0, 312)));
    EXPECT_TRUE (TestHelpers::isNonFinite (output.getSample (1, 312)));
}
