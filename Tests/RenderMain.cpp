#include "PluginProcessor.h"
#include "RenderScenario.h"

#include <cstdio>
#include <cstring>

/** Renders the fixed scenario through the processor called directly and prints every output
    sample's bit pattern, one per line, block by block and channel by channel, for the hosted
    plug-in's test to compare against.
*/
int main()
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    TavolinAudioProcessor processor;
    processor.prepareToPlay (RenderScenario::sampleRate, RenderScenario::blockSize);

    for (int i = 0; i < 3; ++i)
        processor.getParameters()[i]->setValueNotifyingHost (RenderScenario::normalisedParameters[i]);

    juce::AudioBuffer<float> buffer (RenderScenario::numChannels, RenderScenario::blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < RenderScenario::numBlocks; ++block)
    {
        for (int channel = 0; channel < RenderScenario::numChannels; ++channel)
            for (int i = 0; i < RenderScenario::blockSize; ++i)
                buffer.setSample (channel, i, RenderScenario::input (channel, block * RenderScenario::blockSize + i));

        processor.processBlock (buffer, midi);

        for (int channel = 0; channel < RenderScenario::numChannels; ++channel)
        {
            for (int i = 0; i < RenderScenario::blockSize; ++i)
            {
                const auto sample = buffer.getSample (channel, i);
                std::uint32_t bits;
                std::memcpy (&bits, &sample, sizeof (bits));
                std::printf ("%08x\n", static_cast<unsigned> (bits));
            }
        }
    }

    return 0;
}
