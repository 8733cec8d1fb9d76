/*
 * Checks with GoogleTest how the processor presents itself to a host: its self-description, its
 * single program, the bus layouts it accepts, its tail length, its factory function and the
 * identity macros the build defines. Each test makes its own processor and checks it only through
 * the public juce::AudioProcessor calls a host would use. No state carries over from one test to
 * the next.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
    // Builds a layout with one input and one output bus, matching the single bus on each side.
    // This gives isBusesLayoutSupported and setBusesLayout layouts of the shape the processor
    // already has.
    juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (input);
        layout.outputBuses.add (output);
        return layout;
    }
}

TEST (ProcessorShell, NewInstanceDescribesItself)
{
    TavolinAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Tavolin");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.33);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    // A null result means the processor offers the host no bypass parameter of its own.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);

    // Both directions run the same checks, and SCOPED_TRACE labels any failure with the direction
    // it came from.
    for (const auto isInput : { true, false })
    {
        SCOPED_TRACE (isInput ? "input" : "output");
        const auto* bus = processor.getBus (isInput, 0);
        EXPECT_EQ (bus->getName(), isInput ? "Input" : "Output");
        EXPECT_TRUE (bus->isEnabled());
        EXPECT_EQ (bus->getCurrentLayout(), juce::AudioChannelSet::stereo());
        EXPECT_FALSE (processor.canAddBus (isInput));
        EXPECT_FALSE (processor.canRemoveBus (isInput));
    }
}

TEST (ProcessorShell, OffersOneUnnamedProgramThatNeverChanges)
{
    TavolinAudioProcessor processor;

    EXPECT_EQ (processor.getNumPrograms(), 1);

    // Only index 0 exists, so 1, -1 and a million probe out-of-range input. Every setter must
    // ignore the index without changing the current program or giving any program a name.
    for (const auto index : { 0, 1, -1, 1000000 })
    {
        SCOPED_TRACE (index);
        processor.setCurrentProgram (index);
        processor.changeProgramName (index, "Lead vocal");
        EXPECT_EQ (processor.getCurrentProgram(), 0);
        EXPECT_EQ (processor.getProgramName (index), juce::String());
    }
}

TEST (ProcessorShell, AcceptsOnlyMonoToMonoAndStereoToStereo)
{
    using Set = juce::AudioChannelSet;

    struct Case
    {
        const char* name;
        Set input, output;
        bool accepted;
    };

    // Each row pairs an input set with an output set. Only two rows are accepted, and the
    // one-discrete-channel row is refused, so acceptance rests on the set itself and not on the
    // channel count alone.
    const Case cases[] {
        { "mono to mono", Set::mono(), Set::mono(), true },
        { "stereo to stereo", Set::stereo(), Set::stereo(), true },
        { "mono to stereo", Set::mono(), Set::stereo(), false },
        { "stereo to mono", Set::stereo(), Set::mono(), false },
        { "input disabled, stereo out", Set::disabled(), Set::stereo(), false },
        { "output disabled, stereo in", Set::stereo(), Set::disabled(), false },
        { "both disabled", Set::disabled(), Set::disabled(), false },
        { "LCR", Set::createLCR(), Set::createLCR(), false },
        { "quadraphonic", Set::quadraphonic(), Set::quadraphonic(), false },
        { "5.1", Set::create5point1(), Set::create5point1(), false },
        { "two discrete channels", Set::discreteChannels (2), Set::discreteChannels (2), false },
        { "one discrete channel", Set::discreteChannels (1), Set::discreteChannels (1), false },
    };

    TavolinAudioProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (processor.isBusesLayoutSupported (makeLayout (c.input, c.output)), c.accepted);
    }
}

TEST (ProcessorShell, HostCanSwitchToMonoButNotToAMixedLayout)
{
    TavolinAudioProcessor processor;

    EXPECT_TRUE (processor.setBusesLayout (makeLayout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    EXPECT_EQ (processor.getTotalNumInputChannels(), 1);

    // The output count still reads 1 after this, which shows that a refused layout leaves the mono
    // layout set on the line above in place.
    EXPECT_FALSE (processor.setBusesLayout (makeLayout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 1);
}

TEST (ProcessorShell, TailStaysAtAThirdOfASecondAfterPreparation)
{
    TavolinAudioProcessor processor;

    // The same tail at 22.05, 44.1 and 192 kHz shows that prepareToPlay does not scale it with the
    // sample rate.
    for (const auto rate : { 22050.0, 44100.0, 192000.0 })
    {
        processor.prepareToPlay (rate, 512);
        EXPECT_EQ (processor.getTailLengthSeconds(), 0.33);
    }
}

TEST (ProcessorShell, FactoryMakesIndependentFreshInstances)
{
    // The first parameter of a discarded instance is moved to 0.25. A later instance must still
    // read 1.0, so no parameter state is shared between instances.
    std::unique_ptr<juce::AudioProcessor> temporary (createPluginFilter());
    temporary->getParameters()[0]->setValueNotifyingHost (0.25f);
    temporary.reset();

    std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
    // This stops the test if the factory builds some other processor type, before any of its
    // parameters are read.
    ASSERT_NE (dynamic_cast<TavolinAudioProcessor*> (instance.get()), nullptr);
    EXPECT_EQ (instance->getParameters()[0]->getValue(), 1.0f);
    EXPECT_EQ (instance->getLatencySamples(), 0);
}

TEST (ProcessorShell, BuildCarriesThePluginIdentity)
{
    EXPECT_STREQ (JucePlugin_Name, "Tavolin");
    EXPECT_STREQ (JucePlugin_Manufacturer, "Orvanne");
    EXPECT_STREQ (JucePlugin_VersionString, "1.3.5");
    EXPECT_EQ (JucePlugin_VersionCode, 0x10305);
    EXPECT_EQ (JucePlugin_ManufacturerCode, 0x4b7a656c); // 'Kzel'
    EXPECT_EQ (JucePlugin_PluginCode, 0x5a757664);       // 'Zuvd'
    EXPECT_EQ (JucePlugin_AAXCategory, 0x2040);
    // JUCE_STRINGIFY turns these unquoted identifier macros into string literals so that they can
    // be compared as text.
    EXPECT_STREQ (JUCE_STRINGIFY (JucePlugin_AAXIdentifier), "com.orvanne.Tavolin");
    EXPECT_STREQ (JUCE_STRINGIFY (JucePlugin_CFBundleIdentifier), "com.orvanne.Tavolin");
    EXPECT_EQ (JucePlugin_IsSynth, 0);
    EXPECT_EQ (JucePlugin_WantsMidiInput, 0);
    EXPECT_EQ (JucePlugin_ProducesMidiOutput, 0);
}
