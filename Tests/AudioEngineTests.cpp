/*
 * Exercises the processor through its public calls and a few test views of its state. It checks
 * the gain curve, the reported latency and when the host hears of it, and the chain's levels,
 * silence and channel separation. It also checks bit-exact agreement with StraightforwardChain,
 * when the Air shelf is redesigned, and what preparation and release reset. Most tests build a
 * PreparedProcessor, feed buffers through the helpers, then compare samples, read gains from
 * getChannelStates, or compare the shelf pointer from airShelfOf before and after a block. A
 * changed pointer is taken as a redesign.
 */
#include "ProcessorTestHelpers.h"
#include "StraightforwardChain.h"
#include "VocalLikeSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iomanip>
#include <set>

using TestHelpers::airShelfOf;
using TestHelpers::identical;
using TestHelpers::makeSignal;
using TestHelpers::noise;
using TestHelpers::processBlock;
using TestHelpers::processInBlocks;
using TestHelpers::setChannelCount;
using TestHelpers::setParameter;
using TestHelpers::Settings;
using TestHelpers::sine;

namespace
{
    // The limiter's ceiling as a linear factor, 10^(-0.1/20), which a held loud level must settle
    // to in the limiter test.
    constexpr float ceilingGain = 0.98855311f; // -0.1 dB

    /** A processor prepared as a host prepares it: layout first, then prepareToPlay. */
    struct PreparedProcessor
    {
        // Parameters are set before prepareToPlay so preparation already sees them. The
        // first-block shelf test compares against the shelf that preparation designed from these
        // settings.
        explicit PreparedProcessor (double sampleRate = 44100.0, int numChannels = 2, Settings settings = {})
        {
            setChannelCount (processor, numChannels);
            setParameters (processor, settings);
            processor.prepareToPlay (sampleRate, 512);
        }

        TavolinAudioProcessor processor;
    };

    /** Where a small click comes out: with the compressor idle and the shelf flat, the chain is
        a plain delay, so the loudest output sample shows the delay the audio actually gets.
    */
    int measureDelay (TavolinAudioProcessor& processor)
    {
        // A click of 0.01 on sample 0 of every channel. 256 samples leave room for the largest
        // delay, 128.
        auto buffer = makeSignal (processor.getTotalNumInputChannels(), 256, [] (int, int i) { return i == 0 ? 0.01f : 0.0f; });
        processBlock (processor, buffer);
        // max_element by magnitude gives the first index of the loudest sample of channel 0, and
        // its distance from the start is the delay.
        return static_cast<int> (std::max_element (buffer.getReadPointer (0), buffer.getReadPointer (0) + 256,
                                                   [] (float a, float b) { return std::abs (a) < std::abs (b); })
                                 - buffer.getReadPointer (0));
    }

    /** Where a click comes out of the bypassed path, which copies the input: the index of
        the one sample that is not 0.
    */
    int measureBypassDelay (TavolinAudioProcessor& processor)
    {
        auto buffer = makeSignal (processor.getTotalNumInputChannels(), 256, [] (int, int i) { return i == 0 ? 0.01f : 0.0f; });
        juce::MidiBuffer midi;
        processor.processBlockBypassed (buffer, midi);

        // -1 means no sample was non-zero, so a click delayed past the buffer or lost shows as -1
        // rather than as a delay.
        int found = -1;

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (buffer.getSample (0, i) != 0.0f)
                found = found < 0 ? i : -2; // more than one: not a plain delay

        return found;
    }

    // Counts only the change notifications that flag a latency change, so parameter and other
    // changes do not disturb the counts checked below.
    class LatencyListener : public juce::AudioProcessorListener
    {
    public:
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.latencyChanged)
                ++latencyChanges;
        }

        int latencyChanges = 0;
    };
}

//==============================================================================
TEST (GainComputer, FollowsTheSoftKneeThenHoldsTheThreshold)
{
    struct Case
    {
        float over;
        float expectedGain;
    };

    // The numbers show a soft knee up to 3 dB over, with gain 0.72028 at 3.0. Just past it the
    // gain is 10^(-over/20): 0.70786 at 3.001, 0.50119 at 6 and 0.1 at 20, so the output holds at
    // the threshold.
    const Case cases[] {
        { 0.5f, 0.98031f },
        { 1.0f, 0.92485f },
        { 2.0f, 0.81393f },
        { 2.999f, 0.72036f },
        { 3.0f, 0.72028f },
        { 3.001f, 0.70786f },
        { 6.0f, 0.50119f },
        { 20.0f, 0.1f },
    };

    // The same table at three thresholds checks that the gain depends only on how far the level is
    // above the threshold.
    for (const auto threshold : { 0.0f, -20.0f, -36.0f })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "threshold " << threshold << " dB, " << c.over << " dB over");
            EXPECT_NEAR (TavolinAudioProcessor::computeGain (threshold + c.over, threshold), c.expectedGain, 2.0e-5f);
        }

        SCOPED_TRACE (testing::Message() << "threshold " << threshold << " dB");
        // Exact equality: at or below the threshold the gain is exactly 1.
        EXPECT_EQ (TavolinAudioProcessor::computeGain (threshold, threshold), 1.0f);
        EXPECT_EQ (TavolinAudioProcessor::computeGain (threshold - 0.001f, threshold), 1.0f);
        EXPECT_EQ (TavolinAudioProcessor::computeGain (-100.0f, threshold), 1.0f);
        // 10^(-100/20) would be 1e-5, yet exactly 0 is expected, so 100 dB over and more gives
        // zero gain.
        EXPECT_EQ (TavolinAudioProcessor::computeGain (threshold + 100.0f, threshold), 0.0f);
        EXPECT_EQ (TavolinAudioProcessor::computeGain (threshold + 150.0f, threshold), 0.0f);
    }
}

//==============================================================================
TEST (Latency, ReportsTheDelayTheAudioActuallyGets)
{
    // 0.5 ms rounded half to even from the rate the host gives, at most the delay line's 128:
    // the processed audio, the bypassed audio and the latency reported agree at every rate,
    // also where the rate is no whole number and the float copy of it would round otherwise.
    struct Case
    {
        double sampleRate;
        int delay;
    };

    // Example: 44100 Hz × 0.0005 = 22.05, giving 22. 257000 Hz gives 128.5, held at the line's
    // 128.
    const Case cases[] {
        { 5000.0, 2 },      // 2.5 goes to the even 2
        { 7000.0, 4 },      // 3.5 to the even 4
        { 22050.0, 11 },
        { 25000.0001, 13 }, // as float 25000: 12.5, 12
        { 42999.999, 21 },  // as float 43000: 21.5, 22
        { 44100.0, 22 },
        { 44100.5, 22 },
        { 45000.001, 23 },  // as float 45000: 22.5, 22
        { 46999.999, 23 },  // as float 47000: 23.5, 24
        { 47999.9, 24 },
        { 48000.0, 24 },
        { 88200.0, 44 },
        { 96000.0, 48 },
        { 96000.001, 48 },
        { 176400.0, 88 },
        { 192000.0, 96 },
        { 253000.001, 127 }, // as float 253000: 126.5, 126
        { 256000.0, 128 },
        { 257000.0, 128 },
        { 352800.0, 128 },  // 176 and 192 beyond the delay line's reach
        { 384000.0, 128 },
    };

    // Even unprepared, the processor's lookahead is the 44.1 kHz value, 22.
    EXPECT_EQ (TavolinAudioProcessor().getLookaheadSamples(), 22);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << std::setprecision (12) << c.sampleRate << " Hz");
        // A new processor per rate, so no state from an earlier rate carries over.
        PreparedProcessor prepared (c.sampleRate);
        auto& processor = prepared.processor;
        EXPECT_EQ (processor.getLookaheadSamples(), c.delay);
        EXPECT_EQ (processor.getLatencySamples(), c.delay);
        // The click's delay through the processed path and through the bypassed path must both
        // equal the reported latency.
        EXPECT_EQ (measureDelay (processor), processor.getLatencySamples());
        EXPECT_EQ (measureBypassDelay (processor), processor.getLatencySamples());
    }
}

TEST (Latency, HostIsToldOnlyWhenItChanges)
{
    struct Step
    {
        double sampleRate;
        int latency;
        int changesSoFar;
    };

    // changesSoFar is cumulative. Preparing again at the same rate adds nothing, and 384000 and
    // 352800 both clamp to 128, so the step between them adds nothing either.
    const Step steps[] {
        { 44100.0, 22, 1 },
        { 44100.0, 22, 1 },
        { 48000.0, 24, 2 },
        { 384000.0, 128, 3 },
        { 352800.0, 128, 3 }, // both above the delay line's reach
        { 44100.0, 22, 4 },
    };

    TavolinAudioProcessor processor;
    LatencyListener listener;
    // The listener is declared after the processor and so destroyed first, hence the removal at
    // the end.
    processor.addListener (&listener);

    for (const auto& step : steps)
    {
        SCOPED_TRACE (testing::Message() << step.sampleRate << " Hz");
        processor.prepareToPlay (step.sampleRate, 512);
        EXPECT_EQ (processor.getLatencySamples(), step.latency);
        EXPECT_EQ (listener.latencyChanges, step.changesSoFar);
    }

    // Releasing does not change the latency, so the count stays at 4.
    processor.releaseResources();
    EXPECT_EQ (listener.latencyChanges, 4);
    processor.removeListener (&listener);
}

//==============================================================================
TEST (SignalChain, QuietSignalGetsTheMakeUpAndOutputGains)
{
    // The cases follow factor = 10^((gain − threshold)/20). Threshold −20 with gain 0 gives 10,
    // and −36 with −36 gives 1, so the make-up equals minus the threshold.
    struct Case
    {
        float threshold, gain;
        float expectedFactor;
    };

    // Below the threshold and the ceiling the compressor and limiter leave the level alone.
    const Case cases[] {
        { 0.0f, 0.0f, 1.0f },
        { -20.0f, 0.0f, 10.0f },
        { -36.0f, 0.0f, 63.0957f },
        { 0.0f, -36.0f, 0.0158489f },
        { -36.0f, -36.0f, 1.0f },
    };

    constexpr int delay = 22;
    // Amplitude 0.005 is about −46 dBFS, below every threshold used. Even ×63.1 it peaks near
    // 0.32, under the ceiling.
    const auto input = makeSignal (2, 4096, [] (int channel, int i) { return sine (channel == 0 ? 1000.0 : 150.0, 44100.0, i, 0.005f); });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "threshold " << c.threshold << " dB, gain " << c.gain << " dB");
        PreparedProcessor prepared (44100.0, 2, { c.threshold, c.gain, 0.0f });
        const auto output = processInBlocks (prepared.processor, input, 512);

        for (int channel = 0; channel < 2; ++channel)
        {
            // The delay line starts empty, so the first 22 samples are exact zeros.
            for (int i = 0; i < delay; ++i)
                ASSERT_EQ (output.getSample (channel, i), 0.0f);

            for (int i = 0; i + delay < input.getNumSamples(); ++i)
            {
                const auto expected = input.getSample (channel, i) * c.expectedFactor;
                // The tolerance scales with the expected peak, 1e-5 of factor × 0.005.
                ASSERT_NEAR (output.getSample (channel, i + delay), expected, 1.0e-5f * c.expectedFactor * 0.005f) << "sample " << i;
            }
        }
    }
}

TEST (SignalChain, LimiterHoldsAConstantLevelAndReleasesAfterALoudPassage)
{
    // Threshold 0 dB and a slow rise keep the detector below the threshold, so the compressor
    // gain stays exactly 1 and, with the shelf flat, the limiter sees the input itself.
    constexpr double sampleRate = 44100.0;
    // At 44.1 kHz: a 0.5 s rise, 0.2 s held, then 0.05 s of silence.
    constexpr int rise = 22050, hold = 8820, silence = 2205;
    constexpr int delay = 22;
    // Level 2.0 is about +6 dBFS, well above the ceiling, so the limiter must act.
    constexpr float level = 2.0f;

    // A raised-cosine rise from 0 to level over the rise, then the held level, then silence.
    const auto input = makeSignal (1, rise + hold + silence, [] (int, int i)
    {
        if (i < rise)
            return level * 0.5f * (1.0f - std::cos (juce::MathConstants<float>::pi * static_cast<float> (i) / rise));

        return i < rise + hold ? level : 0.0f;
    });

    PreparedProcessor prepared (sampleRate, 1);
    const auto output = processInBlocks (prepared.processor, input, 512);

    const auto lastLoud = rise + hold - 1;
    // This output sample came from input 22 samples earlier, still inside the hold, so the limiter
    // is fully engaged there.
    EXPECT_NEAR (output.getSample (0, lastLoud), ceilingGain, 2.0e-6f);

    // The last loud sample leaves after the limiter has released for the length of the lookahead.
    const auto releaseOverLookahead = std::pow (std::exp (-1.0 / (sampleRate * 0.001)), delay);
    // r is the release factor over 22 samples with a 1 ms time constant: exp(−22/44.1) ≈ 0.607.
    // The gain has recovered from ceiling/level toward 1, so the output is 2 × 0.393 + 0.9886 ×
    // 0.607 ≈ 1.386.
    const auto expected = level * (1.0 - releaseOverLookahead) + ceilingGain * releaseOverLookahead;
    EXPECT_NEAR (output.getSample (0, lastLoud + delay), expected, 1.0e-4);
    EXPECT_NEAR (output.getSample (0, lastLoud + delay), 1.386f, 5.0e-4f);

    // After it only the flat shelf's rounding residue is left.
    for (int i = rise + hold + delay; i < output.getNumSamples(); ++i)
        ASSERT_LT (std::abs (output.getSample (0, i)), 1.0e-6f) << "sample " << i;
}

TEST (SignalChain, MatchesTheStraightforwardEvaluationToTheBit)
{
    // Quick ways out of the logarithms must never change a bit: a sung vocal under moving
    // settings, and slow swells that pass every level near the threshold and the ceiling.
    struct Case
    {
        const char* name;
        double sampleRate;
        int blockSize;
        juce::AudioBuffer<float> input;
    };

    // Three seconds of sine, 2 kHz on the left and 90 Hz on the right, rising linearly in dB.
    const auto swell = [] (double sampleRate)
    {
        return makeSignal (2, static_cast<int> (3 * sampleRate), [sampleRate] (int channel, int i)
        {
            // Example: halfway, at 1.5 s, the level is −45 + 25.5 = −19.5 dBFS.
            const auto levelDb = -45.0 + 51.0 * i / (3 * sampleRate); // -45 .. +6 dBFS
            return sine (channel == 0 ? 2000.0 : 90.0, sampleRate, i, static_cast<float> (std::pow (10.0, levelDb / 20.0)));
        });
    };

    // Block sizes 512, 100 and 256. The 100-sample blocks put block edges where the power-of-two
    // sizes do not.
    Case cases[] {
        { "vocal, 48 kHz, 512", 48000.0, 512, VocalLikeSignal::make (48000.0, 2, 6.0) },
        { "vocal, 44.1 kHz, 100", 44100.0, 100, VocalLikeSignal::make (44100.0, 2, 6.0) },
        { "swell, 48 kHz, 256", 48000.0, 256, swell (48000.0) },
    };

    // Each entry is threshold, gain, Air. Air 40 and 40.5 differ by less than the shelf's 0.8
    // tolerance, so moving between them keeps the shelf.
    const Settings automation[] { { -20.0f, -2.0f, 40.0f }, { -30.0f, 0.0f, 40.5f }, { -6.0f, -6.0f, 90.0f }, { -36.0f, -1.0f, 0.0f }, { 0.0f, 0.0f, 100.0f } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PreparedProcessor prepared (c.sampleRate, 2, automation[0]);
        auto& processor = prepared.processor;
        // Reads the stored parameter value the processor itself uses, so the reference gets
        // exactly the same numbers.
        const auto raw = [&processor] (const juce::String& id) { return processor.parameters.getRawParameterValue (id)->load(); };

        StraightforwardChain reference;
        reference.prepare (c.sampleRate, c.blockSize, 2, raw (airID));

        // Only whole blocks are run, and a shorter tail is dropped.
        for (int start = 0, block = 0; start + c.blockSize <= c.input.getNumSamples(); start += c.blockSize, ++block)
        {
            // The settings change every half second and cycle through five entries. At 48 kHz,
            // start 24064 / 24000 = 1 selects automation[1].
            TestHelpers::setParameters (processor, automation[(start / static_cast<int> (c.sampleRate / 2)) % 5]);

            juce::AudioBuffer<float> ours (2, c.blockSize), theirs (2, c.blockSize);

            for (int channel = 0; channel < 2; ++channel)
                ours.copyFrom (channel, 0, c.input, channel, start, c.blockSize);

            // The reference gets a copy taken before our processor writes over ours.
            theirs.makeCopyOf (ours);
            processBlock (processor, ours);
            reference.process (theirs, raw (thresholdID), raw (gainID), raw (airID));

            // identical compares one channel bit for bit, here channels 0 and 1.
            ASSERT_TRUE (identical (ours, theirs, 0) && identical (ours, theirs, 1)) << "block " << block;
        }
    }
}

TEST (SignalChain, SilenceInGivesSilenceOut)
{
    // Make-up, a −6 dB gain and full Air are all active, so any output from silence would show.
    PreparedProcessor prepared (48000.0, 2, { -30.0f, -6.0f, 100.0f });

    auto silence = makeSignal (2, 4800, [] (int, int) { return 0.0f; });
    processBlock (prepared.processor, silence);

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (silence.findMinMax (channel, 0, silence.getNumSamples()), juce::Range<float>());

    // After a loud passage, the filters ring out, both levels floor and both gains release.
    auto loud = makeSignal (2, 4800, [] (int, int i) { return 0.9f * noise (i); });
    processBlock (prepared.processor, loud);
    // Confirms the noise really drove the compressor before the silence follows.
    ASSERT_LT (prepared.processor.getChannelStates()[0].compressorGain, 0.5f);

    const auto quiet = processInBlocks (prepared.processor, makeSignal (2, 3 * 48000, [] (int, int) { return 0.0f; }), 512);

    for (int channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE (channel);
        // The last second must hold exact zeros, not just small values.
        EXPECT_EQ (quiet.findMinMax (channel, quiet.getNumSamples() - 48000, 48000), juce::Range<float>());
        // Both gains must have released back to near 1.
        EXPECT_GT (prepared.processor.getChannelStates()[static_cast<size_t> (channel)].compressorGain, 0.99f);
        EXPECT_GT (prepared.processor.getChannelStates()[static_cast<size_t> (channel)].limiterGain, 0.99f);
    }
}

TEST (SignalChain, ChannelsAreIndependent)
{
    const auto quietRight = [] (int i) { return sine (440.0, 44100.0, i, 0.05f); };
    // The right channel is the same quiet sine in both inputs, and only the left differs.
    const auto loudLeft = makeSignal (2, 8192, [&] (int channel, int i) { return channel == 0 ? 0.9f * noise (i) : quietRight (i); });
    const auto silentLeft = makeSignal (2, 8192, [&] (int channel, int i) { return channel == 0 ? 0.0f : quietRight (i); });

    PreparedProcessor withLoudLeft (44100.0, 2, { -24.0f, 0.0f, 50.0f });
    PreparedProcessor withSilentLeft (44100.0, 2, { -24.0f, 0.0f, 50.0f });

    const auto a = processInBlocks (withLoudLeft.processor, loudLeft, 512);
    const auto b = processInBlocks (withSilentLeft.processor, silentLeft, 512);

    // Confirms the left channel was compressed, so channel 1 matching proves the right channel's
    // detection ignores the left.
    EXPECT_LT (withLoudLeft.processor.getChannelStates()[0].compressorGain, 0.5f);
    EXPECT_TRUE (identical (a, b, 1));
}

TEST (SignalChain, ZeroSampleBlockChangesNothing)
{
    PreparedProcessor prepared;
    const auto* shelf = airShelfOf (prepared.processor);

    // The one-sample block below does redesign after this change, so the empty block's lack of
    // change comes from its length alone.
    setParameter (prepared.processor, airID, 50.0f);
    juce::AudioBuffer<float> empty (2, 0);
    processBlock (prepared.processor, empty);
    EXPECT_EQ (airShelfOf (prepared.processor), shelf);

    juce::AudioBuffer<float> oneSample (2, 1);
    oneSample.clear();
    processBlock (prepared.processor, oneSample);
    EXPECT_NE (airShelfOf (prepared.processor), shelf);
}

TEST (SignalChain, ChannelsWithoutAPreparedStateComeOutSilent)
{
    const auto input = makeSignal (2, 512, [] (int channel, int i) { return 0.5f * noise (i, channel + 1); });

    {
        SCOPED_TRACE ("never prepared");
        // Never prepared, so no channel has a state, and processing leaves both channels silent.
        TavolinAudioProcessor processor;
        auto buffer = input;
        processBlock (processor, buffer);

        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ (buffer.findMinMax (channel, 0, 512), juce::Range<float>());
    }

    {
        SCOPED_TRACE ("prepared for mono, then given stereo");
        PreparedProcessor mono (44100.0, 1);
        PreparedProcessor reference (44100.0, 1);
        // Stereo layout without preparing again: only one channel state exists.
        ASSERT_TRUE (setChannelCount (mono.processor, 2));

        auto buffer = input;
        processBlock (mono.processor, buffer);

        juce::AudioBuffer<float> left (1, 512);
        left.copyFrom (0, 0, input, 0, 0, 512);
        processBlock (reference.processor, left);

        // Channel 0 must match a processor prepared for mono from the start.
        EXPECT_TRUE (identical (buffer, left, 0));
        // Guards against the comparison above passing only because both outputs are silent.
        EXPECT_GT (buffer.getMagnitude (0, 0, 512), 0.0f);
        EXPECT_EQ (buffer.findMinMax (1, 0, 512), juce::Range<float>());
    }
}

//==============================================================================
TEST (AirShelf, RedesignedOnlyWhenAirMovesMoreThanTheKeyTolerance)
{
    struct Case
    {
        float from, to;
        bool redesigned;
    };

    // The tolerance is 0.8 each way: 0.79 keeps the shelf and 0.8 redesigns it.
    const Case cases[] {
        { 50.0f, 50.79f, false },
        { 50.0f, 50.8f, true },
        { 50.0f, 49.21f, false },
        { 50.0f, 49.2f, true },
        { 50.0f, 100.0f, true },
        { 50.0f, 0.0f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.from << " -> " << c.to);
        PreparedProcessor prepared;
        juce::AudioBuffer<float> block (2, 64);
        block.clear();

        setParameter (prepared.processor, airID, c.from);
        // The first block records Air at from, so the second block compares against from.
        processBlock (prepared.processor, block);
        const auto* before = airShelfOf (prepared.processor);

        setParameter (prepared.processor, airID, c.to);
        processBlock (prepared.processor, block);
        EXPECT_EQ (airShelfOf (prepared.processor) != before, c.redesigned);
        // Both channels must point to the same shelf object after either outcome.
        EXPECT_EQ (airShelfOf (prepared.processor, 0), airShelfOf (prepared.processor, 1));
    }
}

TEST (AirShelf, FirstBlockRedesignsOnlyWhenAirIsAwayFromZero)
{
    for (const auto air : { 0.0f, 0.79f, 1.0f, 100.0f })
    {
        SCOPED_TRACE (testing::Message() << "air " << air);
        PreparedProcessor prepared (44100.0, 2, { 0.0f, 0.0f, air });
        const auto* designedByPreparation = airShelfOf (prepared.processor);

        juce::AudioBuffer<float> block (2, 64);
        block.clear();
        processBlock (prepared.processor, block);
        // The first block compares Air with 0, not with the value preparation used. So 1 and 100
        // redesign even though preparation already designed for them, while 0 and 0.79 keep the
        // prepared shelf.
        EXPECT_EQ (airShelfOf (prepared.processor) != designedByPreparation, air > 0.8f);
    }
}

TEST (AirShelf, EachProcessorKeepsItsOwnRecord)
{
    PreparedProcessor a, b;
    juce::AudioBuffer<float> block (2, 64);
    block.clear();

    // True when one block replaced the shelf object of the given processor.
    const auto redesignedBy = [&] (PreparedProcessor& p)
    {
        const auto* before = airShelfOf (p.processor);
        processBlock (p.processor, block);
        return airShelfOf (p.processor) != before;
    };

    // Only a's Air moves, so only a redesigns; b's record is separate and untouched.
    setParameter (a.processor, airID, 50.0f);
    EXPECT_TRUE (redesignedBy (a));
    EXPECT_FALSE (redesignedBy (b));

    setParameter (b.processor, airID, 50.0f);
    EXPECT_TRUE (redesignedBy (b));
    EXPECT_FALSE (redesignedBy (a));

    setParameter (a.processor, airID, 20.0f);
    EXPECT_TRUE (redesignedBy (a));
    EXPECT_FALSE (redesignedBy (b));
}

//==============================================================================
TEST (Preparation, ChannelsShareOneCoefficientObjectPerFilter)
{
    PreparedProcessor prepared;
    const auto& states = prepared.processor.getChannelStates();
    ASSERT_EQ (states.size(), 2u);

    const auto rolesOf = [] (const ChannelState& s)
    {
        // The four filter roles, compared by the address of their coefficient objects.
        return std::array<const void*, 4> { s.airFilter.coefficients.get(), s.detectorHighPass.coefficients.get(),
                                            s.detectorPeak2k.coefficients.get(), s.detectorPeak7k.coefficients.get() };
    };

    const auto left = rolesOf (states[0]);
    // Each role's coefficients are one object shared by both channels.
    EXPECT_EQ (left, rolesOf (states[1]));
    // Four distinct addresses: no two roles share an object.
    EXPECT_EQ (std::set<const void*> (left.begin(), left.end()).size(), 4u);
}

TEST (Preparation, FollowsTheChannelCountAndResetsEveryState)
{
    const auto probe = makeSignal (2, 2048, [] (int channel, int i) { return 0.7f * noise (i, channel + 7); });
    const Settings settings { -20.0f, -3.0f, 60.0f };

    PreparedProcessor prepared (48000.0, 1, settings);
    ASSERT_EQ (prepared.processor.getChannelStates().size(), 1u);

    juce::AudioBuffer<float> monoBlock (1, 2048);
    monoBlock.copyFrom (0, 0, probe, 0, 0, 2048);
    // Running audio through the mono state first leaves filter and gain state that the later
    // preparation must clear.
    processBlock (prepared.processor, monoBlock);

    ASSERT_TRUE (setChannelCount (prepared.processor, 2));
    // A second preparation after the layout change rebuilds the states for two channels.
    prepared.processor.prepareToPlay (48000.0, 512);

    const auto& states = prepared.processor.getChannelStates();
    ASSERT_EQ (states.size(), 2u);
    EXPECT_EQ (states[0].detectorPeak2k.coefficients, states[1].detectorPeak2k.coefficients);
    EXPECT_EQ (states[0].airFilter.coefficients, states[1].airFilter.coefficients);

    // Both states start afresh: the output is what a new processor gives.
    PreparedProcessor fresh (48000.0, 2, settings);
    const auto reused = processInBlocks (prepared.processor, probe, 512);
    const auto expected = processInBlocks (fresh.processor, probe, 512);
    // Bit-identical output to a fresh processor proves nothing from the mono run carried over.
    EXPECT_TRUE (identical (reused, expected, 0));
    EXPECT_TRUE (identical (reused, expected, 1));

    ASSERT_TRUE (setChannelCount (prepared.processor, 1));
    prepared.processor.prepareToPlay (48000.0, 512);
    // Going back to one channel shrinks the state list again.
    EXPECT_EQ (prepared.processor.getChannelStates().size(), 1u);
}

TEST (Preparation, ReleaseReturnsTheChainToItsPreparedState)
{
    TavolinAudioProcessor unprepared;
    // Release on a processor that never prepared leaves no states behind.
    unprepared.releaseResources();
    EXPECT_TRUE (unprepared.getChannelStates().empty());

    const Settings settings { -30.0f, 0.0f, 100.0f };
    const auto loud = makeSignal (2, 4096, [] (int channel, int i) { return 0.9f * noise (i, channel + 3); });
    const auto probe = makeSignal (2, 4096, [] (int channel, int i) { return sine (channel == 0 ? 300.0 : 5000.0, 44100.0, i, 0.3f); });

    PreparedProcessor used (44100.0, 2, settings);
    processInBlocks (used.processor, loud, 512);
    const auto* shelf = airShelfOf (used.processor);
    used.processor.releaseResources();

    // Release keeps the channel states, the shelf object and the latency, and resets only what the
    // audio changed.
    EXPECT_EQ (used.processor.getChannelStates().size(), 2u);
    EXPECT_EQ (airShelfOf (used.processor), shelf);
    EXPECT_EQ (used.processor.getLatencySamples(), 22);

    for (const auto& state : used.processor.getChannelStates())
    {
        // Both gains are back at exactly 1 after the loud input had pulled them down.
        EXPECT_EQ (state.compressorGain, 1.0f);
        EXPECT_EQ (state.limiterGain, 1.0f);
    }

    PreparedProcessor fresh (44100.0, 2, settings);
    const auto afterRelease = processInBlocks (used.processor, probe, 512);
    const auto expected = processInBlocks (fresh.processor, probe, 512);
    // After release the chain gives exactly what a new processor with the same settings gives.
    EXPECT_TRUE (identical (afterRelease, expected, 0));
    EXPECT_TRUE (identical (afterRelease, expected, 1));
}
