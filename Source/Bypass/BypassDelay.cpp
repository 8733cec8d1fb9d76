#include "BypassDelay.h"

#include <algorithm>

void BypassDelay::prepare (int numChannels, int delayInSamples)
{
    delaySamples = delayInSamples;
    history.setSize (numChannels, delaySamples);
    heldBack.assign (static_cast<size_t> (delaySamples), 0.0f);
    reset();
}

void BypassDelay::reset() noexcept
{
    history.clear();
}

void BypassDelay::remember (int channel, const float* input, int numSamples) noexcept
{
    auto* past = history.getWritePointer (channel);

    if (numSamples >= delaySamples)
    {
        std::copy (input + numSamples - delaySamples, input + numSamples, past);
        return;
    }

    std::copy (past + numSamples, past + delaySamples, past);
    std::copy (input, input + numSamples, past + delaySamples - numSamples);
}

void BypassDelay::delay (int channel, float* samples, int numSamples) noexcept
{
    auto* past = history.getWritePointer (channel);
    auto* held = heldBack.data();

    if (numSamples >= delaySamples)
    {
        // The block's last samples wait for the next block; the rest move up behind the history.
        std::copy (samples + numSamples - delaySamples, samples + numSamples, held);
        std::copy_backward (samples, samples + numSamples - delaySamples, samples + numSamples);
        std::copy (past, past + delaySamples, samples);
        std::copy (held, held + delaySamples, past);
        return;
    }

    // A block shorter than the delay comes wholly from the history, and joins its end.
    std::copy (samples, samples + numSamples, held);
    std::copy (past, past + numSamples, samples);
    std::copy (past + numSamples, past + delaySamples, past);
    std::copy (held, held + numSamples, past + delaySamples - numSamples);
}
