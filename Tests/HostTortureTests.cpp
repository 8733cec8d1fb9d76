// The hosted VST3 driven the way careless or unusual hosts drive it: extreme sample rates, odd
// blocks, layout switches, release without preparation, a block before any preparation and many
// instances at once. Run under AddressSanitizer, any access outside the plug-in's buffers fails
// the run; here the output must stay finite for finite input.
//
// Blocks larger than the prepared size are tested on the processor itself: JUCE's VST3 client
// copies every block into a scratch buffer sized at preparation, so a host that breaks its own
// maximum overruns that buffer before the plug-in sees the block.

#include "HostedPluginSupport.h"

#include <cmath>
#include <cstring>

namespace
{
    enum ParameterIndex { threshold = 0, gain = 1, air = 2 };

    /** Sets parameters by their normalised value, as a host does; threshold 0 is -36 dB. */
    void setParameters (juce::AudioPluginInstance& plugin, float thresholdNormalised, float gainNormalised, float airNormalised)
    {
        plugin.getParameters()[threshold]->setValueNotifyingHost (thresholdNormalised);
        plugin.getParameters()[gain]->setValueNotifyingHost (gainNormalised);
        plugin.getParameters()[air]->setValueNotifyingHost (airNormalised);
    }

    struct Output
    {
        bool finite = true;
        float peak = 0.0f;

        void add (const juce::AudioBuffer<float>& block)
        {
            for (int channel = 0; channel < block.getNumChannels(); ++channel)
            {
                for (int i = 0; i < block.getNumSamples(); ++i)
                {
                    const auto sample = block.getSample (channel, i);
                    finite = finite && std::isfinite (sample);
                    peak = juce::jmax (peak, std::abs (sample));
                }
            }
        }
    };

    /** Feeds full-scale noise in blocks of the given size and gathers what comes out. */
    Output processNoise (juce::AudioPluginInstance& plugin, int numChannels, int blockSize, int numBlocks, juce::Random& random)
    {
        Output output;
        juce::AudioBuffer<float> block (numChannels, blockSize);
        juce::MidiBuffer midi;

        for (int b = 0; b < numBlocks; ++b)
        {
            for (int channel = 0; channel < numChannels; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

            plugin.processBlock (block, midi);
            output.add (block);
        }

        return output;
    }

    void prepare (juce::AudioPluginInstance& plugin, const juce::AudioChannelSet& channels, double sampleRate, int blockSize)
    {
        plugin.releaseResources();
        ASSERT_TRUE (plugin.setBusesLayout (hosted::layout (channels)));
        plugin.prepareToPlay (sampleRate, blockSize);
    }
}

TEST (HostTorture, EveryRateFromEightTo384kHzGivesFiniteLimitedOutput)
{
    auto plugin = hosted::load();
    ASSERT_NE (plugin, nullptr);
    setParameters (*plugin, 0.0f, 1.0f, 1.0f); // -36 dB threshold (+36 dB make-up), full air
    juce::Random random (11);

    for (const auto sampleRate : { 8000.0, 11025.0, 12000.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0,
                                   88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0 })
    {
        SCOPED_TRACE (sampleRate);
        prepare (*plugin, juce::AudioChannelSet::stereo(), sampleRate, 512);

        const auto output = processNoise (*plugin, 2, 512, static_cast<int> (sampleRate) / 512, random);

        EXPECT_TRUE (output.finite);
        EXPECT_LT (output.peak, 1.25f);
    }

    plugin->releaseResources();
}

TEST (HostTorture, EmptySingleSampleAndPrimeBlocks)
{
    auto plugin = hosted::load();
    ASSERT_NE (plugin, nullptr);
    setParameters (*plugin, 0.5f, 1.0f, 0.5f);
    prepare (*plugin, juce::AudioChannelSet::stereo(), 48000.0, 256);
    juce::Random random (5);

    for (const auto blockSize : { 0, 1, 2, 3, 5, 7, 13, 127, 251, 256 })
    {
        SCOPED_TRACE (blockSize);
        const auto output = processNoise (*plugin, 2, blockSize, 8, random);
        EXPECT_TRUE (output.finite);
    }

    plugin->releaseResources();
}

TEST (HostTorture, LayoutSwitchesBetweenPreparations)
{
    auto plugin = hosted::load();
    ASSERT_NE (plugin, nullptr);
    juce::Random random (9);

    const juce::AudioChannelSet layouts[] { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(),
                                            juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(),
                                            juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() };
    auto sampleRate = 32000.0;

    for (const auto& channels : layouts)
    {
        SCOPED_TRACE (channels.getDescription() + " at " + juce::String (sampleRate));
        prepare (*plugin, channels, sampleRate, 300);
        EXPECT_EQ (plugin->getTotalNumInputChannels(), channels.size());

        const auto output = processNoise (*plugin, channels.size(), 300, 20, random);
        EXPECT_TRUE (output.finite);
        EXPECT_GT (output.peak, 0.0f);

        sampleRate *= 1.5;
    }

    plugin->releaseResources();
}

TEST (HostTorture, ReleaseAndBlocksWithoutPreparation)
{
    auto plugin = hosted::load();
    ASSERT_NE (plugin, nullptr);
    juce::Random random (2);

    // Released before it was ever prepared, twice, and fed a block before any preparation.
    plugin->releaseResources();
    plugin->releaseResources();
    EXPECT_TRUE (processNoise (*plugin, 2, 64, 4, random).finite);

    // It still prepares and runs afterwards, and may be released twice.
    prepare (*plugin, juce::AudioChannelSet::stereo(), 44100.0, 64);
    const auto output = processNoise (*plugin, 2, 64, 40, random);
    EXPECT_TRUE (output.finite);
    EXPECT_GT (output.peak, 0.0f);
    plugin->releaseResources();
    plugin->releaseResources();
}

TEST (HostTorture, ManyInstancesWithDifferentSettingsStayIndependent)
{
    struct Setup
    {
        double sampleRate;
        int blockSize;
        juce::AudioChannelSet channels;
        float threshold, gain, air;
    };

    const Setup setups[] {
        { 48000.0, 512, juce::AudioChannelSet::stereo(), 0.4f, 0.9f, 0.6f }, // the twin pair: same
        { 48000.0, 512, juce::AudioChannelSet::stereo(), 0.4f, 0.9f, 0.6f }, // settings, same input
        { 8000.0, 64, juce::AudioChannelSet::mono(), 0.0f, 1.0f, 1.0f },
        { 384000.0, 1024, juce::AudioChannelSet::stereo(), 1.0f, 0.0f, 0.0f },
        { 22050.0, 17, juce::AudioChannelSet::mono(), 0.2f, 0.5f, 0.3f },
        { 96000.0, 256, juce::AudioChannelSet::stereo(), 0.7f, 0.7f, 0.9f },
        { 44100.0, 1, juce::AudioChannelSet::stereo(), 0.1f, 1.0f, 0.05f },
        { 11025.0, 333, juce::AudioChannelSet::mono(), 0.9f, 0.2f, 0.5f },
    };

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> plugins;

    for (const auto& s : setups)
    {
        plugins.push_back (hosted::load (s.sampleRate, s.blockSize));
        ASSERT_NE (plugins.back(), nullptr);
        setParameters (*plugins.back(), s.threshold, s.gain, s.air);
        prepare (*plugins.back(), s.channels, s.sampleRate, s.blockSize);
    }

    // Round robin: each instance gets its own noise; the twins get the same noise, with every
    // other instance processed between them.
    juce::Random twinNoise (21), otherNoise (22);
    Output twinOutputs[2];
    juce::AudioBuffer<float> twinBlocks[2];
    auto twinsAgree = true;

    for (int round = 0; round < 60; ++round)
    {
        const auto seed = twinNoise.nextInt64();

        for (size_t i = 0; i < plugins.size(); ++i)
        {
            const auto& s = setups[i];
            juce::Random noise (i < 2 ? seed : otherNoise.nextInt64());
            juce::AudioBuffer<float> block (s.channels.size(), s.blockSize);
            juce::MidiBuffer midi;

            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                for (int n = 0; n < block.getNumSamples(); ++n)
                    block.setSample (channel, n, noise.nextFloat() * 2.0f - 1.0f);

            plugins[i]->processBlock (block, midi);

            Output output;
            output.add (block);
            EXPECT_TRUE (output.finite) << "instance " << i;

            if (i < 2)
            {
                twinOutputs[i].add (block);
                twinBlocks[i] = block;
            }
        }

        for (int channel = 0; channel < 2; ++channel)
            twinsAgree = twinsAgree && std::memcmp (twinBlocks[0].getReadPointer (channel), twinBlocks[1].getReadPointer (channel),
                                                    sizeof (float) * static_cast<size_t> (twinBlocks[0].getNumSamples())) == 0;
    }

    EXPECT_TRUE (twinsAgree);
    EXPECT_GT (twinOutputs[0].peak, 0.0f);

    for (auto& plugin : plugins)
        plugin->releaseResources();
}
