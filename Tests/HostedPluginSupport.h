#pragma once

#include "JuceAssertions.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

/** The built VST3 bundle, loaded the way a DAW loads it, and what hosted tests share. */
namespace hosted
{
   #if JUCE_MAJOR_VERSION < 8
    /** On Linux, JUCE 7's VST3 client runs a message thread of its own until the host's run
        loop reaches it through an open editor, so the latency change a preparation announces
        reaches the host from that thread, whichever thread the host prepared on. The host's
        check is advice to the plug-in's maker, and the host copes: it takes the restart over to
        its own message thread. JUCE 8's client takes the host's run loop as soon as the
        plug-in is created, and this allowance does not exist there.
    */
    inline const JuceAssertions::Allowance restartFromThePluginsOwnMessageThread {
        "juce_VST3PluginFormat.cpp:3635",
        "JUCE 7's client announces a latency change from its own message thread"
    };
   #endif

    inline juce::PluginDescription describe()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, TAVOLIN_VST3_PATH);

        if (types.size() != 1)
            ADD_FAILURE() << "expected one plug-in in " << TAVOLIN_VST3_PATH << ", found " << types.size();

        return types.isEmpty() ? juce::PluginDescription() : *types[0];
    }

    inline std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 44100.0, int blockSize = 512)
    {
        juce::VST3PluginFormat format;
        juce::String error;
        auto instance = format.createInstanceFromDescription (describe(), sampleRate, blockSize, error);

        if (instance == nullptr)
            ADD_FAILURE() << "could not load the plug-in: " << error;

        return instance;
    }

    inline juce::AudioProcessor::BusesLayout layout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout result;
        result.inputBuses.add (in);
        result.outputBuses.add (out);
        return result;
    }

    inline juce::AudioProcessor::BusesLayout layout (const juce::AudioChannelSet& inAndOut)
    {
        return layout (inAndOut, inAndOut);
    }

    /** The parameter values (threshold, gain, air, in their own units) that a hosted
        instance's saved state holds: the host's block carries the plug-in's own block in
        base64, and that one the PARAM elements.
    */
    inline std::array<float, 3> savedValues (const juce::MemoryBlock& hostBlock)
    {
        std::array<float, 3> values { std::numeric_limits<float>::quiet_NaN(),
                                      std::numeric_limits<float>::quiet_NaN(),
                                      std::numeric_limits<float>::quiet_NaN() };

        const auto host = juce::AudioProcessor::getXmlFromBinary (hostBlock.getData(), static_cast<int> (hostBlock.getSize()));
        const auto* component = host != nullptr ? host->getChildByName ("IComponent") : nullptr;

        juce::MemoryBlock pluginBlock;

        if (component == nullptr || ! pluginBlock.fromBase64Encoding (component->getAllSubText()))
            return values;

        const auto plugin = juce::AudioProcessor::getXmlFromBinary (pluginBlock.getData(), static_cast<int> (pluginBlock.getSize()));

        if (plugin == nullptr)
            return values;

        const char* ids[] { "threshold", "gain", "air" };

        for (size_t i = 0; i < values.size(); ++i)
            if (const auto* param = plugin->getChildByAttribute ("id", ids[i]))
                values[i] = static_cast<float> (param->getDoubleAttribute ("value", std::numeric_limits<double>::quiet_NaN()));

        return values;
    }

    inline juce::MemoryBlock saveState (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock block;
        instance.getStateInformation (block);
        return block;
    }
}
