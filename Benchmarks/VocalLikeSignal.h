/*
 * Builds each channel from its own Voice seeded by the channel number, so channels differ yet
 * equal arguments always give equal samples. A Voice is a small state machine: a phrase of
 * syllables with short gaps between them, then a long breath, then a new phrase. next() outputs a
 * syllable or breath sample and advance() moves the counters. Syllables are additive harmonics
 * shaped by formantGain plus noise, under an attack and release envelope, and all randomness comes
 * from a 32-bit linear congruential generator.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>

/** A deterministic stand-in for a sung vocal: phrases of syllables (a voiced tone on a
    wandering pitch with vibrato, vowel-like formants and a breathy onset), from soft to loud,
    separated by near-silent breaths. Against a threshold of -20 dB the loud syllables get
    several dB of gain reduction while the soft ones and the gaps pass untouched.
*/
class VocalLikeSignal
{
public:
    static juce::AudioBuffer<float> make (double sampleRate, int numChannels, double seconds)
    {
        // Truncated to whole samples: 20 s at 48 kHz gives 960000.
        const auto numSamples = static_cast<int> (seconds * sampleRate);
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            Voice voice (sampleRate, static_cast<std::uint32_t> (channel + 1));
            auto* samples = buffer.getWritePointer (channel);

            for (int i = 0; i < numSamples; ++i)
                samples[i] = voice.next();
        }

        return buffer;
    }

private:
    class Voice
    {
    public:
        // The seed is scrambled before use, and a phrase is started at once, so the first sample
        // is already voiced.
        Voice (double rate, std::uint32_t seed) : sampleRate (rate), randomState (seed * 747796405u + 2891336453u)
        {
            startPhrase();
        }

        float next()
        {
            const auto value = remainingInSyllable > 0 ? syllableSample() : breathSample();
            advance();
            return static_cast<float> (value);
        }

    private:
        static constexpr double twoPi = 6.283185307179586;
        static constexpr int numHarmonics = 24;

        double random() // 0 .. 1
        {
            randomState = randomState * 1664525u + 1013904223u;
            // Keeps the top 24 bits and divides by 2^24, giving values in [0, 1) that never reach
            // 1.
            return static_cast<double> (randomState >> 8) / 16777216.0;
        }

        double noise() { return 2.0 * random() - 1.0; }

        /** Two vowel formants and a presence bump, as a gain for a harmonic at frequency f. */
        double formantGain (double f) const
        {
            const auto bump = [f] (double centre, double width, double gain)
            {
                const auto x = (f - centre) / width;
                return gain / (1.0 + x * x);
            };

            return 0.15 + bump (formant1, 150.0, 1.0) + bump (formant2, 250.0, 0.6) + bump (3000.0, 600.0, 0.35);
        }

        double syllableSample()
        {
            const auto elapsed = syllableLength - remainingInSyllable;
            const auto t = elapsed / sampleRate;
            // A 20 ms linear rise multiplied by an 80 ms linear fall toward the syllable's end.
            const auto envelope = std::min (1.0, t / 0.02) * std::min (1.0, remainingInSyllable / (0.08 * sampleRate));

            const auto vibrato = 1.0 + 0.015 * std::sin (twoPi * 5.5 * t);
            const auto f0 = pitch * vibrato;
            phase += twoPi * f0 / sampleRate;

            if (phase > twoPi)
                phase -= twoPi;

            double voiced = 0.0;

            // Stops at 24 harmonics or at 0.45 of the rate, whichever comes first; at 48 kHz even
            // a 280 Hz pitch with vibrato keeps all 24 (about 6.8 kHz).
            for (int k = 1; k <= numHarmonics && k * f0 < 0.45 * sampleRate; ++k)
                voiced += formantGain (k * f0) / k * std::sin (k * phase);

            // Louder noise during the first 40 ms gives each syllable its breathy onset.
            const auto breath = t < 0.04 ? 0.3 * noise() : 0.02 * noise();
            return syllableLevel * envelope * (0.5 * voiced + breath);
        }

        double breathSample() { return 0.0003 * noise(); }

        void advance()
        {
            if (remainingInSyllable > 0)
            {
                if (--remainingInSyllable == 0)
                    gapRemaining = static_cast<int> ((syllablesLeft > 0 ? 0.04 + 0.08 * random() : 0.6 + 0.6 * random()) * sampleRate);

                return;
            }

            // When the gap reaches zero, the next sample starts a syllable or, after the last one,
            // a new phrase.
            if (--gapRemaining > 0)
                return;

            if (syllablesLeft == 0)
                startPhrase();
            else
                startSyllable();
        }

        void startPhrase()
        {
            // 3 to 7 syllables in total; startSyllable decrements the count at once, so it holds
            // those still to come.
            syllablesLeft = 3 + static_cast<int> (random() * 5.0);
            phraseLevel = std::pow (10.0, (-26.0 + 16.0 * random()) / 20.0); // -26 .. -10 dBFS
            startSyllable();
        }

        void startSyllable()
        {
            --syllablesLeft;
            syllableLength = remainingInSyllable = static_cast<int> ((0.12 + 0.25 * random()) * sampleRate);
            // Each syllable is -6 to +3 dB around its phrase, so syllable peaks span about -32 to
            // -7 dBFS.
            syllableLevel = phraseLevel * std::pow (10.0, (-6.0 + 9.0 * random()) / 20.0);
            pitch = 165.0 + 110.0 * random();
            formant1 = 400.0 + 500.0 * random();
            formant2 = 1000.0 + 1200.0 * random();
        }

        double sampleRate;
        std::uint32_t randomState;
        double phase = 0.0, pitch = 200.0, formant1 = 700.0, formant2 = 1200.0;
        double phraseLevel = 0.1, syllableLevel = 0.1;
        int syllableLength = 0, remainingInSyllable = 0, gapRemaining = 0, syllablesLeft = 0;
    };
};
