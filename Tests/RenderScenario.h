#pragma once

#include <cmath>
#include <cstdint>

/** One fixed piece of audio and one parameter set, rendered both by the processor called
    directly (TavolinRender) and by the built VST3 through a host: the two must agree to the bit.
*/
namespace RenderScenario
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;
    constexpr int numBlocks = 24;
    constexpr int numChannels = 2;

    /** Threshold -27 dB, gain -9 dB, air 50 %, as normalised values a host sends; each maps
        onto its range exactly.
    */
    constexpr float normalisedParameters[] { 0.25f, 0.75f, 0.5f };

    /** A sung-vowel stand-in: a 196 Hz tone with harmonics and a hiss band above 8 kHz,
        swelling from quiet to loud and back, so that compressor, shelf and limiter all work.
    */
    inline float input (int channel, int index)
    {
        const auto t = index / sampleRate;
        const auto twoPi = 6.283185307179586;
        const auto voice = std::sin (twoPi * 196.0 * t) + 0.5 * std::sin (twoPi * 392.0 * t + 0.3)
                           + 0.25 * std::sin (twoPi * 2940.0 * t + channel);
        const auto hiss = 0.2 * std::sin (twoPi * 9500.0 * t) * std::sin (twoPi * 13.0 * t);
        const auto swell = 0.5 - 0.5 * std::cos (twoPi * t / 0.25);
        return static_cast<float> ((0.05 + 0.6 * swell) * (voice + hiss) * (channel == 0 ? 1.0 : 0.7));
    }
}
