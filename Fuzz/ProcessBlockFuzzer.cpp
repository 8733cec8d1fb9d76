// The audio path on arbitrary settings and raw sample bits: a rate from a fixed list (from rates
// with no room for the detector's high-pass to 384 kHz, fractional ones included), mono or
// stereo, the three parameters, then blocks of any size up to 255 samples whose samples are the
// input's bytes read as floats, each block processed or bypassed. Invariants: no sanitizer
// report and no JUCE assertion; processBlock never puts out a NaN or an infinity, whatever came
// in; processBlockBypassed puts out the input exactly as it came, delayed by the latency
// reported, counting the inputs of the processed blocks before it; the gain envelopes stay
// finite.
//
// Input layout: byte 0 picks the rate, byte 1 the channel count (bit 0) and the block size
// prepared for; then three 16-bit little-endian normalised parameter values (Threshold, Gain,
// Air). Then blocks, each a flags byte (bit 0: bypassed, bit 1: three new 16-bit parameter
// values follow), a length byte, and length samples per channel of 4 bytes each, channel after
// channel; a block the input runs out in takes the samples there are, the rest silence.

#include "FuzzSupport.h"

#include <vector>

namespace
{
    constexpr double sampleRates[] { 100.0, 150.0, 8000.0, 14001.0, 16000.7, 22050.0, 44100.0, 46999.999, 48000.0, 96000.0, 192000.0, 384000.0 };

    /** Hands the input out field by field; past its end every field reads as 0. */
    class Reader
    {
    public:
        Reader (const uint8_t* d, size_t s) noexcept : data (d), size (s) {}

        bool atEnd() const noexcept { return position >= size; }

        uint8_t byte() noexcept { return position < size ? data[position++] : 0; }

        float normalised() noexcept
        {
            const auto low = byte();
            return static_cast<float> (low | (byte() << 8)) / 65535.0f;
        }

        float sample() noexcept
        {
            juce::uint32 bits = 0;

            for (int shift = 0; shift < 32; shift += 8)
                bits |= static_cast<juce::uint32> (byte()) << shift;

            float value;
            std::memcpy (&value, &bits, sizeof (value));
            return value;
        }

    private:
        const uint8_t* data;
        size_t size;
        size_t position = 0;
    };

    bool isNonFinite (float sample) noexcept
    {
        juce::uint32 bits;
        std::memcpy (&bits, &sample, sizeof (bits));
        return (bits & 0x7f800000u) == 0x7f800000u;
    }

    void readParameters (TavolinAudioProcessor& processor, Reader& reader)
    {
        for (const auto& id : fuzz::parameterIDs())
            fuzz::parameter (processor, id).setValueNotifyingHost (reader.normalised());
    }

    juce::String where (double sampleRate, size_t blockIndex, int channel, int sample)
    {
        return juce::String (sampleRate, 3) + " Hz, block " + juce::String (static_cast<int> (blockIndex)) + ", channel "
               + juce::String (channel) + ", sample " + juce::String (sample);
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const fuzz::ScopedInput scopedInput;
    Reader reader (data, size);

    const auto sampleRate = sampleRates[reader.byte() % std::size (sampleRates)];
    const auto layoutByte = reader.byte();
    const auto numChannels = (layoutByte & 1) != 0 ? 2 : 1;
    const auto preparedBlockSize = juce::jmax (1, layoutByte >> 1);

    TavolinAudioProcessor processor;
    const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    fuzz::check (processor.setBusesLayout ({ { channelSet }, { channelSet } }), "layout refused");
    readParameters (processor, reader);
    processor.prepareToPlay (sampleRate, preparedBlockSize);

    const auto latency = processor.getLatencySamples();
    std::vector<std::vector<float>> inputSoFar (static_cast<size_t> (numChannels));
    juce::AudioBuffer<float> block (numChannels, 255);
    juce::MidiBuffer midi;

    for (size_t blockIndex = 0; ! reader.atEnd(); ++blockIndex)
    {
        const auto flags = reader.byte();
        const auto bypassed = (flags & 1) != 0;

        if ((flags & 2) != 0)
            readParameters (processor, reader);

        const auto length = static_cast<int> (reader.byte());
        block.setSize (numChannels, length, false, false, true);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            for (int i = 0; i < length; ++i)
            {
                const auto sample = reader.sample();
                block.setSample (channel, i, sample);
                inputSoFar[static_cast<size_t> (channel)].push_back (sample);
            }
        }

        if (bypassed)
            processor.processBlockBypassed (block, midi);
        else
            processor.processBlock (block, midi);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto& input = inputSoFar[static_cast<size_t> (channel)];
            const auto firstIndex = static_cast<int> (input.size()) - length;

            for (int i = 0; i < length; ++i)
            {
                const auto out = block.getSample (channel, i);

                if (bypassed)
                {
                    const auto source = firstIndex + i - latency;
                    const auto expected = source >= 0 ? input[static_cast<size_t> (source)] : 0.0f;
                    fuzz::check (std::memcmp (&out, &expected, sizeof (float)) == 0, "bypassed output is not the delayed input",
                                 where (sampleRate, blockIndex, channel, i) + ": " + juce::String (out) + ", expected " + juce::String (expected));
                }
                else
                {
                    fuzz::check (! isNonFinite (out), "processed output not finite", where (sampleRate, blockIndex, channel, i));
                }
            }

            const auto& state = processor.getChannelStates()[static_cast<size_t> (channel)];
            fuzz::check (! isNonFinite (state.compressorGain) && ! isNonFinite (state.limiterGain), "gain envelope not finite",
                         where (sampleRate, blockIndex, channel, length));
        }

        fuzz::checkParametersInRange (processor);
    }

    return 0;
}
