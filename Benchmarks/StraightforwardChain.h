/*
 * A plain per-sample reference for the processor's chain. The detector (80 Hz high-pass, then
 * bells at 2 kHz and 7 kHz) feeds a dB level into a soft-knee gain computer whose gain has instant
 * attack and a 0.33 s release. That gain, and makeup equal to minus the threshold, scale the input
 * before a high shelf. The shelf output goes into a 0.5 ms delay and also drives a -0.1 dB
 * limiter, so the limiter's gain is applied to the delayed signal: a lookahead. Each channel keeps
 * its own envelopes, filters and delay. prepare must run before process, and the shelf is
 * redesigned only when Air moves far enough.
 */
#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

/** The signal chain written out the plain way, step by step and sample by sample, with
    every logarithm and power evaluated where the formulas put them and nothing hoisted or
    skipped. The processor must give exactly the same bits; this is what it is checked
    against, and the cost the benchmark compares it with.
*/
class StraightforwardChain
{
public:
    /** Readies every channel and designs the filters, the shelf for the given Air. */
    void prepare (double sampleRate, int maximumBlockSize, int numChannels, float air)
    {
        rate = static_cast<float> (sampleRate);
        channels.resize (static_cast<size_t> (numChannels));

        /* 0.5 ms rounded to whole samples: 24 at 48 kHz. */
        const auto lookahead = static_cast<float> (juce::roundToInt (sampleRate * 0.0005));
        const juce::dsp::ProcessSpec monoSpec { sampleRate, static_cast<juce::uint32> (maximumBlockSize), 1 };
        const auto highPass = Coefficients::makeHighPass (rate, 80.0f);
        /* The bell gains are passed as linear factors: 10^0.3 is +6 dB and 10^-0.2 is -4 dB. */
        const auto bell2k = Coefficients::makePeakFilter (rate, 2000.0f, 1.5f, powf (10.0f, 0.3f));
        const auto bell7k = Coefficients::makePeakFilter (rate, 7000.0f, 3.0f, powf (10.0f, -0.2f));

        for (auto& c : channels)
        {
            c.delay.prepare (monoSpec);
            c.delay.setDelay (lookahead);
            c.delay.reset();
            c.highPass.coefficients = highPass;
            c.bell2k.coefficients = bell2k;
            c.bell7k.coefficients = bell7k;
        }

        designShelf (air);
    }

    /** One block, in place, with the parameter values the block reads once. */
    void process (juce::AudioBuffer<float>& buffer, float thresholdDb, float gainDb, float air)
    {
        const juce::ScopedNoDenormals noDenormals;

        /* Used only to decide on a redesign. At Air 40 the key is about 0.5036. lastAirKey starts
           at 0, so the first block with Air above about 0.79 redesigns. */
        const auto airKey = (air / 100.0f) * powf (10.0f, 0.1f);
        /* One-pole coefficients per sample for 0.33 s and 1 ms time constants, recomputed every
           block. */
        const auto compressorRelease = expf (-1.0f / (rate * 0.33f));
        const auto limiterRelease = expf (-1.0f / (rate * 0.001f));

        if (fabsf (airKey - lastAirKey) > 0.01f)
        {
            designShelf (air);
            lastAirKey = airKey;
        }

        for (int ch = 0; ch < static_cast<int> (channels.size()); ++ch)
        {
            auto& s = channels[static_cast<size_t> (ch)];
            auto* samples = buffer.getWritePointer (ch);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto x = samples[i];

                const auto d = s.bell7k.processSample (s.bell2k.processSample (s.highPass.processSample (x)));
                const auto g = gainComputer (level (d), thresholdDb);
                /* Instant attack: a lower target is taken at once, while a higher one is
                   approached by the release factor. */
                s.compressorGain = s.compressorGain > g ? g : (s.compressorGain - g) * compressorRelease + g;

                auto p = x * s.compressorGain;
                /* Makeup of minus the threshold: at -20 dB that is +20 dB, a factor of 10. */
                p = decibelsToGain (-thresholdDb) * p;

                const auto w = s.shelf.processSample (p);
                s.delay.pushSample (0, w);
                const auto y = s.delay.popSample (0);

                const auto lw = level (w);
                /* Pulls the shelf output back to -0.1 dBFS. Because it is measured before the
                   delay, the gain is in place when the delayed sample arrives. */
                const auto h = lw > -0.1f ? decibelsToGain (-(lw - (-0.1f))) : 1.0f;
                s.limiterGain = s.limiterGain > h ? h : (s.limiterGain - h) * limiterRelease + h;

                const auto q = y * s.limiterGain;
                samples[i] = decibelsToGain (gainDb) * q;
            }
        }
    }

private:
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    void designShelf (float air)
    {
        /* Air maps linearly to 0..+2 dB of shelf gain: 40 gives +0.8 dB. */
        const auto shelf = Coefficients::makeHighShelf (rate, 8000.0f, 0.707f, decibelsToGain ((air / 100.0f) * 2.0f));

        for (auto& c : channels)
            c.shelf.coefficients = shelf;
    }

    /* Anything at or below -100 dB becomes exactly 0. */
    static float decibelsToGain (float db) { return db > -100.0f ? powf (10.0f, db * 0.05f) : 0.0f; }

    static float level (float x)
    {
        /* The offset keeps log10 off zero, and the negated test sends NaN to the -100 dB floor. */
        const auto a = fabsf (x) + 1.0e-10f;

        if (! (a > 0.0f))
            return -100.0f;

        const auto db = log10f (a) * 20.0f;
        return db > -100.0f ? db : -100.0f;
    }

    static float gainComputer (float levelDb, float thresholdDb)
    {
        /* The negated test also returns unity gain for a NaN level. */
        if (! (levelDb > thresholdDb))
            return 1.0f;

        const auto over = levelDb - thresholdDb;
        auto reduction = over;

        /* Soft knee over the first 3 dB, with a ratio of 19k² + 1 rising from 1 to 20. At 1.5 dB
           over, k = 0.5, the ratio is 5.75 and the reduction is 1.24 dB; beyond 3 dB, all of the
           overshoot is removed. */
        if (! (over > 3.0f))
        {
            const auto k = over / 3.0f;
            const auto ratio = (k * 19.0f) * k + 1.0f;
            reduction = (1.0f - 1.0f / ratio) * over;
        }

        return decibelsToGain (-reduction);
    }

    struct Channel
    {
        /* The maximum is set at construction, before prepare sets the actual delay. */
        Channel() { delay.setMaximumDelayInSamples (128); }

        float compressorGain = 1.0f, limiterGain = 1.0f;
        juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> delay;
        juce::dsp::IIR::Filter<float> shelf, highPass, bell2k, bell7k;
    };

    float rate = 44100.0f;
    float lastAirKey = 0.0f;
    std::vector<Channel> channels;
};
