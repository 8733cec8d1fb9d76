/*
 * Drives the built VST3 bundle through JUCE's hosting classes as a DAW would, and checks what the
 * host sees: its description, bus layouts, parameters and their text, saved state, latency, audio
 * and editor. Most tests load fresh instances through the hosted helpers. Audio is compared bit
 * for bit against one of three references: the bits a separate render program prints, a second
 * instance that is never bypassed, or the same plug-in fed a copy of the input with the bad
 * samples set to zero. Latency reaches the host asynchronously, so tests that need it pump the
 * message loop until it arrives or the retries run out.
 */
#include "EditorOnScreen.h"
#include "HostedPluginSupport.h"
#include "RenderScenario.h"
#include "VocalLikeSignal.h"
#include "XDisplay.h"
#include "XErrorHandling.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
    /** The built VST3 bundle, loaded the way a DAW loads it. */
    class HostedPlugin : public testing::Test
    {
    protected:
        // Runs once for the whole suite, before any test loads the plug-in or opens its editor.
        static void SetUpTestSuite()
        {
            ignoreXProtocolErrors();
        }

        static void runOneBlock (juce::AudioPluginInstance& instance)
        {
            // A short prepare, process and release cycle with one silent 64-sample block, so
            // parameter changes made beforehand pass through the processing path; the buffer's
            // channel count follows the instance's inputs.
            instance.prepareToPlay (44100.0, 64);
            juce::AudioBuffer<float> buffer (instance.getTotalNumInputChannels(), 64);
            buffer.clear();
            juce::MidiBuffer midi;
            instance.processBlock (buffer, midi);
            instance.releaseResources();
        }

        /** Lets the host's message loop run, which also runs the plug-in's own GUI work. */
        static void runMessageLoop (int milliseconds)
        {
            // Dispatches pending messages for up to the given time; latency announcements and
            // editor painting reach the host only while this runs.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
        }
    };
}

TEST_F (HostedPlugin, DescribesItselfToTheHost)
{
    const auto description = hosted::describe();

    EXPECT_EQ (description.name, "Tavolin");
    EXPECT_EQ (description.manufacturerName, "Orvanne");
    EXPECT_EQ (description.version, "1.3.5");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);

    // Hosts that read the bundle's module info learn the channel counts only from an instance.
    auto instance = hosted::load();
    // ASSERT ends the test here if loading failed, so the dereferences below never see null.
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getTotalNumInputChannels(), 2);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
}

TEST_F (HostedPlugin, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;

    struct Case
    {
        const char* name;
        Set input, output;
        bool accepted;
    };

    // Only equal mono or stereo on both sides is accepted; mismatched counts and surround are
    // refused.
    const Case cases[] {
        { "mono to mono", Set::mono(), Set::mono(), true },
        { "stereo to stereo", Set::stereo(), Set::stereo(), true },
        { "mono to stereo", Set::mono(), Set::stereo(), false },
        { "stereo to mono", Set::stereo(), Set::mono(), false },
        { "5.1", Set::create5point1(), Set::create5point1(), false },
    };

    auto instance = hosted::load();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Tavolin");
    EXPECT_EQ (instance->getBusCount (true), 1);
    EXPECT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getLatencySamples(), 0);
    EXPECT_NEAR (instance->getTailLengthSeconds(), 0.33, 1.0e-9);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (instance->checkBusesLayoutSupported (hosted::layout (c.input, c.output)), c.accepted);
    }
}

TEST_F (HostedPlugin, ExposesTheThreeParametersInOrder)
{
    struct Expected
    {
        const char* name;
        float defaultValue;
        float probe;
        const char* probeText;
    };

    // Probe texts follow a linear map over -36 to 0 dB for the first two parameters, so 0.5 gives
    // -36 + 18 = -18 and 0.25 gives -27; air reads 0 to 100, so 0.5 gives 50.
    const Expected expected[] {
        { "Threshold", 1.0f, 0.5f, "-18.00" },
        { "Gain", 1.0f, 0.25f, "-27.00" },
        { "Air", 0.0f, 0.5f, "50.00" },
    };

    auto instance = hosted::load();
    ASSERT_NE (instance, nullptr);
    const auto& params = instance->getParameters();
    // GE rather than EQ because the wrapper may append its bypass parameter after the three, which
    // is checked below.
    ASSERT_GE (params.size(), 3);

    for (int i = 0; i < 3; ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.name);
        auto* p = params[i];
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (p->getLabel(), juce::String());
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FLOAT_EQ (p->getDefaultValue(), e.defaultValue);
        EXPECT_FLOAT_EQ (p->getValue(), e.defaultValue);
        EXPECT_EQ (p->getCurrentValueAsText(), "0");
        EXPECT_EQ (p->getText (e.probe, 100), e.probeText);
        // Parsing goes the other way: "-12.5 dB" on the -36..0 scale normalises to (36 - 12.5) /
        // 36 ≈ 0.653, while air, whose range starts at 0, lands at 0.
        EXPECT_NEAR (p->getValueForText ("-12.5 dB"), i < 2 ? (36.0f - 12.5f) / 36.0f : 0.0f, 1.0e-6f);
    }

    // Anything beyond our three is the wrapper's own bypass switch.
    for (int i = 3; i < params.size(); ++i)
        EXPECT_EQ (params[i], instance->getBypassParameter());
}

TEST_F (HostedPlugin, StateSavedThroughTheHostRestoresIntoAnotherInstance)
{
    auto first = hosted::load();
    ASSERT_NE (first, nullptr);

    const float values[] { 0.25f, 0.5f, 0.75f }; // threshold -27 dB, gain -18 dB, air 75 %

    for (int i = 0; i < 3; ++i)
        first->getParameters()[i]->setValueNotifyingHost (values[i]);

    // The values must read back unchanged after a processing cycle, and then survive a save into a
    // fresh instance.
    runOneBlock (*first);

    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ (first->getParameters()[i]->getValue(), values[i]);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    // An empty block would make the restore below meaningless.
    ASSERT_GT (state.getSize(), 0u);

    auto second = hosted::load();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    // These are the texts of the restored values: 0.25 gives -27 dB, 0.5 gives -18 dB and 0.75
    // gives 75 %.
    const char* texts[] { "-27.00", "-18.00", "75.00" };

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_FLOAT_EQ (second->getParameters()[i]->getValue(), values[i]);
        EXPECT_EQ (second->getParameters()[i]->getCurrentValueAsText(), texts[i]);
    }
}

TEST_F (HostedPlugin, ReportsItsLatencyOncePrepared)
{
    struct Case
    {
        double sampleRate;
        int latency;
    };

    // The third case goes back to 44.1 kHz, which checks that the reported latency follows the
    // rate down as well as up instead of keeping its largest value.
    const Case cases[] { { 44100.0, 22 }, { 96000.0, 48 }, { 44100.0, 22 } };

    auto instance = hosted::load();
    ASSERT_NE (instance, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz");
        instance->prepareToPlay (c.sampleRate, 512);

        // The plug-in announces the change through the host's message loop, as in a DAW.
        for (int attempt = 0; attempt < 500 && instance->getLatencySamples() != c.latency; ++attempt)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        // The retry loop above waits up to 500 × 10 ms, about five seconds, and stops as soon as
        // the expected value is reported.
        EXPECT_EQ (instance->getLatencySamples(), c.latency);
        // Releasing between cases makes each prepareToPlay a fresh preparation.
        instance->releaseResources();
    }
}

TEST_F (HostedPlugin, SoundsExactlyLikeTheProcessorCalledDirectly)
{
    // The reference comes from TavolinRender, a small program that runs the same scenario
    // through the plug-in's own processor class, linked in, and prints each sample's bits.
    juce::ChildProcess render;
    // The child's output is read whole before waiting for it to exit, so a printout larger than a
    // pipe buffer cannot stall the child.
    ASSERT_TRUE (render.start (juce::StringArray { TAVOLIN_RENDER_PATH }, juce::ChildProcess::wantStdOut));
    const auto expected = juce::StringArray::fromLines (render.readAllProcessOutput().trim());
    ASSERT_TRUE (render.waitForProcessToFinish (60000));
    ASSERT_EQ (render.getExitCode(), 0u);

    using RenderScenario::blockSize, RenderScenario::numBlocks, RenderScenario::numChannels, RenderScenario::sampleRate;
    // There is one line per sample, ordered by block, then channel, then sample, which is the
    // order the line counter below walks.
    ASSERT_EQ (expected.size(), numBlocks * numChannels * blockSize);

    auto instance = hosted::load (sampleRate, blockSize);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (sampleRate, blockSize);

    for (int i = 0; i < 3; ++i)
        instance->getParameters()[i]->setValueNotifyingHost (RenderScenario::normalisedParameters[i]);

    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    int line = 0, mismatches = 0;

    for (int block = 0; block < numBlocks; ++block)
    {
        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, RenderScenario::input (channel, block * blockSize + i));

        instance->processBlock (buffer, midi);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            for (int i = 0; i < blockSize; ++i, ++line)
            {
                const auto sample = buffer.getSample (channel, i);
                juce::uint32 bits;
                // Compared as bit patterns, so +0 and -0 count as different, and two identical
                // NaNs count as equal.
                std::memcpy (&bits, &sample, sizeof (bits));

                // Every mismatch is counted, but only the first is reported, which keeps the
                // failure output short.
                if (bits != static_cast<juce::uint32> (expected[line].getHexValue32()) && mismatches++ == 0)
                    ADD_FAILURE() << "first difference in block " << block << ", channel " << channel << ", sample " << i;
            }
        }
    }

    EXPECT_EQ (mismatches, 0);
    // Both outputs going silent would match trivially, so the last block must carry some signal.
    EXPECT_GT (buffer.getMagnitude (0, blockSize), 0.0f);
    instance->releaseResources();
}

TEST_F (HostedPlugin, BypassedByTheHostItDelaysTheInputByItsLatency)
{
    struct Case
    {
        double sampleRate;
        int latency;
    };

    // At 384 kHz the latency of 128 exceeds the 100-sample block, so bypassed output draws on
    // samples from two blocks back.
    const Case cases[] { { 44100.0, 22 }, { 384000.0, 128 } };

    // Bypassed from the start, then switched on and off: bypassed blocks must be the input
    // delayed by the latency, processed ones exactly what an instance never bypassed gives.
    const bool bypassedBlocks[] { true, true, false, false, true, false, true, true, false, false };
    constexpr int blockSize = 100, numChannels = 2;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz");
        auto switched = hosted::load (c.sampleRate, blockSize);
        // Given the same parameters and input, the never-bypassed instance supplies the expected
        // output for processed blocks. The switched instance must match it bit for bit, even on a
        // block that comes straight after a bypassed stretch.
        auto reference = hosted::load (c.sampleRate, blockSize);
        ASSERT_NE (switched, nullptr);
        ASSERT_NE (reference, nullptr);
        auto* bypass = switched->getBypassParameter();
        ASSERT_NE (bypass, nullptr);

        for (auto* instance : { switched.get(), reference.get() })
        {
            for (int i = 0; i < 3; ++i)
                instance->getParameters()[i]->setValueNotifyingHost (RenderScenario::normalisedParameters[i]);

            instance->prepareToPlay (c.sampleRate, blockSize);
        }

        for (int attempt = 0; attempt < 500 && switched->getLatencySamples() != c.latency; ++attempt)
            runMessageLoop (10);

        // Only the switched instance's latency is awaited, because the bypassed expectation below
        // depends on it.
        ASSERT_EQ (switched->getLatencySamples(), c.latency);

        constexpr int total = static_cast<int> (std::size (bypassedBlocks)) * blockSize;
        juce::AudioBuffer<float> input (numChannels, total);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < total; ++i)
                input.setSample (channel, i, RenderScenario::input (channel, i * 37));

        juce::MidiBuffer midi;

        for (int b = 0; b < static_cast<int> (std::size (bypassedBlocks)); ++b)
        {
            SCOPED_TRACE (testing::Message() << "block " << b << (bypassedBlocks[b] ? ", bypassed" : ", processed"));
            const auto start = b * blockSize;
            juce::AudioBuffer<float> block (numChannels, blockSize), referenceBlock (numChannels, blockSize);

            for (int channel = 0; channel < numChannels; ++channel)
            {
                block.copyFrom (channel, 0, input, channel, start, blockSize);
                referenceBlock.copyFrom (channel, 0, input, channel, start, blockSize);
            }

            // Bypass is set before each block so the wrapper applies the new state to that block.
            bypass->setValueNotifyingHost (bypassedBlocks[b] ? 1.0f : 0.0f);
            switched->processBlock (block, midi);
            reference->processBlock (referenceBlock, midi);

            for (int channel = 0; channel < numChannels; ++channel)
            {
                for (int i = 0; i < blockSize; ++i)
                {
                    // Example at 44.1 kHz: block 0, sample 5 gives source -17, so silence is
                    // expected; block 1, sample 0 gives source 78.
                    const auto source = start + i - c.latency;
                    const auto expected = bypassedBlocks[b] ? (source < 0 ? 0.0f : input.getSample (channel, source))
                                                            : referenceBlock.getSample (channel, i);

                    // memcmp compares raw bits, so signed zeros and NaNs must match exactly.
                    if (std::memcmp (block.getReadPointer (channel, i), &expected, sizeof (float)) != 0)
                    {
                        ADD_FAILURE() << "channel " << channel << ", sample " << i << ": " << block.getSample (channel, i) << " instead of " << expected;
                        // Stops at the first bad sample of this channel to keep the output short;
                        // the other channel is still checked.
                        break;
                    }
                }
            }
        }

        switched->releaseResources();
        reference->releaseResources();
    }
}

TEST_F (HostedPlugin, NonFiniteInputSampleIsProcessedAsSilence)
{
    // As reported, at 48 kHz in stereo with threshold -20 dB and air 50 % on a vocal: a single
    // NaN in the left channel at 0.5 s and a single +inf in the right 100 samples later left
    // every output sample after each NaN. The output must be finite and, to the bit, what the
    // same input with a 0 in place of each gives.
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512, numChannels = 2, nanAt = 24000, infinityAt = 24100;

    auto input = VocalLikeSignal::make (sampleRate, numChannels, 1.0);
    // The copy is taken before the bad samples go in, so the two buffers differ only at those two
    // samples.
    auto zeroed = input;
    input.setSample (0, nanAt, std::numeric_limits<float>::quiet_NaN());
    input.setSample (1, infinityAt, std::numeric_limits<float>::infinity());
    zeroed.setSample (0, nanAt, 0.0f);
    zeroed.setSample (1, infinityAt, 0.0f);

    // Takes the buffer by value and returns it processed. Each block is a view onto the copy's
    // channel data, so processBlock writes straight into it. Every call loads a fresh instance, so
    // neither render inherits the other's state.
    const auto render = [] (juce::AudioBuffer<float> audio)
    {
        auto instance = hosted::load (sampleRate, blockSize);

        if (instance == nullptr)
            return juce::AudioBuffer<float>();

        // 16/36 on the -36..0 dB scale gives -36 + 16 = -20 dB.
        instance->getParameters()[0]->setValueNotifyingHost (16.0f / 36.0f); // threshold -20 dB
        instance->getParameters()[2]->setValueNotifyingHost (0.5f);          // air 50 %
        EXPECT_EQ (instance->getParameters()[0]->getCurrentValueAsText(), "-20.00");
        EXPECT_EQ (instance->getParameters()[2]->getCurrentValueAsText(), "50.00");
        instance->prepareToPlay (sampleRate, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            // jmin shortens the last block when the length is not a multiple of 512.
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), numChannels, start,
                                            juce::jmin (blockSize, audio.getNumSamples() - start));
            instance->processBlock (block, midi);
        }

        instance->releaseResources();
        return audio;
    };

    const auto output = render (input);
    const auto expected = render (zeroed);
    // A failed load returns an empty buffer, which these checks catch.
    ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
    ASSERT_EQ (expected.getNumSamples(), input.getNumSamples());

    for (int channel = 0; channel < numChannels; ++channel)
    {
        SCOPED_TRACE (testing::Message() << "channel " << channel);
        int nonFinite = 0, differing = 0;

        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            juce::uint32 bits, expectedBits;
            const auto sample = output.getSample (channel, i), expectedSample = expected.getSample (channel, i);
            std::memcpy (&bits, &sample, sizeof (bits));
            std::memcpy (&expectedBits, &expectedSample, sizeof (expectedBits));
            // A float whose exponent bits are all ones is NaN or infinite, whatever its mantissa.
            nonFinite += (bits & 0x7f800000u) == 0x7f800000u ? 1 : 0; // NaN or infinite, told by the bits
            differing += bits != expectedBits ? 1 : 0;
        }

        EXPECT_EQ (nonFinite, 0);
        EXPECT_EQ (differing, 0);
        // This window runs from 4800 to 19200 samples after the infinity, 0.1 to 0.4 s at 48 kHz.
        // It rules out both renders having gone silent, which would pass the checks above.
        EXPECT_GT (output.getMagnitude (channel, infinityAt + 4800, 14400), 0.0f); // still sounding after
    }
}

TEST_F (HostedPlugin, OpensItsFixedSizeEditorInAWindowAgainAndAgain)
{
    auto instance = hosted::load();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    const juce::Point<int> windowPlace (40, 60);
    const auto screenshotFile = juce::File (TAVOLIN_TEST_OUTPUT_DIR).getChildFile ("hosted-editor.png");

    // Two openings check that the editor can be destroyed and created again on the same instance.
    for (int opening = 1; opening <= 2; ++opening)
    {
        SCOPED_TRACE ("opening " + juce::String (opening));
        // The instance records the new editor as its active one, while this unique_ptr owns it.
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (instance->getActiveEditor(), editor.get());
        EXPECT_EQ (editor->getWidth(), 500);
        EXPECT_EQ (editor->getHeight(), 700);

        // Shown as a host shows it: in a window of its own, where the plug-in attaches its view.
        editor->setTopLeftPosition (windowPlace);
        // Style flags of 0 ask for no native title bar or border, so the editor's top-left corner
        // lands where the screenshot is checked.
        editor->addToDesktop (0);
        editor->setVisible (true);

        juce::Image screen;

        // Polls up to 50 × 100 ms, taking a fresh screenshot each time, until the editor shows at
        // the expected spot.
        for (int attempt = 0; attempt < 50 && ! EditorOnScreen::hasArrived (screen, windowPlace); ++attempt)
        {
            runMessageLoop (100);
            screen = XDisplay::takeScreenshot (screenshotFile);
        }

        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (windowPlace.x, windowPlace.y, 500, 700));
        ASSERT_TRUE (screen.isValid()) << "no screenshot at " << screenshotFile.getFullPathName();
        EditorOnScreen::expectKnobsOverTheSkin (screen, windowPlace);

        // Deleting the editor must clear the instance's active editor; running the loop first
        // gives any deferred cleanup a turn before that check.
        editor.reset();
        runMessageLoop (50);
        EXPECT_EQ (instance->getActiveEditor(), nullptr);
    }
}
