#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** The dry signal delayed by the plug-in's latency, for the bypassed path: a host that
    compensates for the latency then hears a bypassed track where the processed one was.

    Each channel keeps the last few input samples it has seen, processed or bypassed, so that
    a bypass starting mid-stream carries on from the audio just before it, with nothing
    missing and nothing repeated. Samples are copied, never computed, so the delayed signal is
    the input to the bit.
*/
class BypassDelay
{
public:
    BypassDelay() = default;

    /** Sizes the history for the channels and the delay, and fills it with silence. */
    void prepare (int numChannels, int delayInSamples);

    /** Silence in every channel's history, as after preparation. */
    void reset() noexcept;

    /** Notes a channel's input of a block that is processed, before processing overwrites it. */
    void remember (int channel, const float* input, int numSamples) noexcept;

    /** Replaces a channel's block by its input delayed: the history first, then the block's
        own samples, the ones held back becoming the new history.
    */
    void delay (int channel, float* samples, int numSamples) noexcept;

private:
    juce::AudioBuffer<float> history; // per channel, the last delayInSamples inputs, oldest first
    std::vector<float> heldBack;
    int delaySamples = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BypassDelay)
};
