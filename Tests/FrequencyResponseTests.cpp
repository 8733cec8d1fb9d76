#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

using TestHelpers::processInBlocks;
using TestHelpers::setChannelCount;
using TestHelpers::setParameters;

namespace
{
    constexpr double sampleRate = 48000.0;

    /** The amplitude of the sinusoid at the given frequency in a signal, by a least-squares fit
        of a sine and a cosine: exact for a steady sinusoid at any frequency, unlike a peak or
        an RMS over a window that need not hold whole periods.
    */
    double amplitudeAt (double frequency, const float* samples, int start, int end)
    {
        double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;

        for (int i = start; i < end; ++i)
        {
            const auto phase = juce::MathConstants<double>::twoPi * frequency * i / sampleRate;
            const auto s = std::sin (phase), c = std::cos (phase), y = static_cast<double> (samples[i]);
            ss += s * s;
            sc += s * c;
            cc += c * c;
            ys += y * s;
            yc += y * c;
        }

        const auto det = ss * cc - sc * sc;
        const auto a = (ys * cc - yc * sc) / det;
        const auto b = (yc * ss - ys * sc) / det;
        return std::hypot (a, b);
    }

    /** Runs a steady sine through process, sample by sample, and returns the gain in dB once
        the filters have settled.
    */
    template <typename Process>
    double measureGainDb (double frequency, float amplitude, Process&& process)
    {
        constexpr int length = 48000, settled = 24000;
        std::vector<float> out (length);

        for (int i = 0; i < length; ++i)
            out[static_cast<size_t> (i)] = process (TestHelpers::sine (frequency, sampleRate, i, amplitude));

        return juce::Decibels::gainToDecibels (amplitudeAt (frequency, out.data(), settled, length) / amplitude, -300.0);
    }
}

TEST (FrequencyResponse, DetectorEqualiserCutsLowsLiftsPresenceAndTamesSibilance)
{
    struct Case
    {
        double frequency;
        double expectedDb, tolerance;
    };

    // 12 dB per octave below the 80 Hz corner, +6 dB at 2 kHz and -4 dB at 7 kHz, where the
    // skirt of the wide 2 kHz bell lifts the narrow 7 kHz cut by about 0.2 dB.
    const Case cases[] {
        { 20.0, -24.1, 0.1 },
        { 80.0, -3.0, 0.05 },
        { 200.0, -0.1, 0.05 },
        { 1000.0, 1.0, 0.05 },
        { 2000.0, 6.0, 0.05 },
        { 4500.0, 0.3, 0.05 },
        { 7000.0, -3.8, 0.05 },
        { 15000.0, 0.0, 0.05 },
    };

    TavolinAudioProcessor processor;
    processor.prepareToPlay (sampleRate, 512);
    const auto& prepared = processor.getChannelStates().front();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.frequency << " Hz");

        ChannelState state;
        state.detectorHighPass.coefficients = prepared.detectorHighPass.coefficients;
        state.detectorPeak2k.coefficients = prepared.detectorPeak2k.coefficients;
        state.detectorPeak7k.coefficients = prepared.detectorPeak7k.coefficients;

        const auto measured = measureGainDb (c.frequency, 0.25f, [&] (float x) { return TavolinAudioProcessor::applyDetectorFilters (x, state); });

        const auto designed = juce::Decibels::gainToDecibels (prepared.detectorHighPass.coefficients->getMagnitudeForFrequency (c.frequency, sampleRate)
                                                              * prepared.detectorPeak2k.coefficients->getMagnitudeForFrequency (c.frequency, sampleRate)
                                                              * prepared.detectorPeak7k.coefficients->getMagnitudeForFrequency (c.frequency, sampleRate));
        EXPECT_NEAR (measured, designed, 0.01);
        EXPECT_NEAR (measured, c.expectedDb, c.tolerance);
    }
}

TEST (FrequencyResponse, AirShelfIsFlatAtZeroAndLiftsTheTopByTwoDecibelsAtFull)
{
    struct Case
    {
        float air;
        double frequency;
        double expectedDb, tolerance;
    };

    const Case cases[] {
        { 0.0f, 100.0, 0.0, 0.001 },
        { 0.0f, 1000.0, 0.0, 0.001 },
        { 0.0f, 8000.0, 0.0, 0.001 },
        { 0.0f, 16000.0, 0.0, 0.001 },
        { 0.0f, 20000.0, 0.0, 0.001 },
        { 100.0f, 100.0, 0.0, 0.001 },
        { 100.0f, 1000.0, 0.0, 0.005 },
        { 100.0f, 8000.0, 1.0, 0.005 }, // half the lift at the corner
        { 100.0f, 16000.0, 2.0, 0.05 },
        { 100.0f, 20000.0, 2.0, 0.005 },
        { 50.0f, 20000.0, 1.0, 0.005 },
    };

    constexpr int delay = 24;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "air " << c.air << ", " << c.frequency << " Hz");

        // Threshold 0 dB and a quiet sine: compressor and limiter stay idle, the shelf is all there is.
        TavolinAudioProcessor processor;
        setChannelCount (processor, 1);
        setParameters (processor, { 0.0f, 0.0f, c.air });
        processor.prepareToPlay (sampleRate, 512);

        const auto input = TestHelpers::makeSignal (1, 48000, [&] (int, int i) { return TestHelpers::sine (c.frequency, sampleRate, i - delay, 0.1f); });
        const auto output = processInBlocks (processor, input, 512);
        const auto measured = juce::Decibels::gainToDecibels (amplitudeAt (c.frequency, output.getReadPointer (0), 24000, 48000) / 0.1);
        EXPECT_NEAR (measured, c.expectedDb, c.tolerance);
    }
}
