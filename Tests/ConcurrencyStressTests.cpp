// One thread runs the hosted plug-in's audio while the message thread automates the parameters,
// saves and restores the state, re-prepares the plug-in, and opens its window, works the knobs
// and labels with the X pointer and closes it again, for a bounded time. Built with
// ThreadSanitizer, this is where races between the audio path and everything else show up.

#include "HostedPluginSupport.h"
#include "XErrorHandling.h"
#include "XTestInput.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
    /** How long the stress runs; TAVOLIN_STRESS_SECONDS overrides it for longer runs by hand. */
    double stressSeconds()
    {
        const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("TAVOLIN_STRESS_SECONDS", {}).getDoubleValue();
        return fromEnvironment > 0.0 ? fromEnvironment : 3.0;
    }

    /** The host's audio thread: blocks of changing size, never larger than the prepared size,
        each checked for finite output. It is paused around every preparation, as hosts do:
        the plug-in relies on never being prepared or released during a block.
    */
    class AudioThread
    {
    public:
        explicit AudioThread (juce::AudioPluginInstance& pluginToRun) : plugin (pluginToRun) {}

        ~AudioThread() { pause(); }

        void start (int numChannels, int maxBlockSize)
        {
            jassert (! thread.joinable());
            buffer.setSize (numChannels, maxBlockSize);
            running = true;
            thread = std::thread ([this] { run(); });
        }

        void pause()
        {
            running = false;

            if (thread.joinable())
                thread.join();
        }

        juce::int64 blocksDone() const noexcept { return blocks.load(); }
        juce::int64 nonFiniteSamples() const noexcept { return nonFinite.load(); }

    private:
        void run()
        {
            // Sizes cycle through 1, primes and round sizes, each limited to what was prepared.
            static constexpr int sizes[] { 1, 512, 7, 64, 257, 2, 509, 128, 31, 480, 0, 3 };
            juce::MidiBuffer midi;
            size_t next = 0;

            while (running)
            {
                const auto numSamples = juce::jmin (sizes[next++ % std::size (sizes)], buffer.getNumSamples());
                juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);
                fillWithNoise (block);

                plugin.processBlock (block, midi);

                for (int channel = 0; channel < block.getNumChannels(); ++channel)
                    for (int i = 0; i < numSamples; ++i)
                        if (! std::isfinite (block.getSample (channel, i)))
                            ++nonFinite;

                ++blocks;
            }
        }

        void fillWithNoise (juce::AudioBuffer<float>& block)
        {
            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    block.setSample (channel, i, noise.nextFloat() * 2.0f - 1.0f);
        }

        juce::AudioPluginInstance& plugin;
        juce::AudioBuffer<float> buffer;
        juce::Random noise { 1 };
        std::thread thread;
        std::atomic<bool> running { false };
        std::atomic<juce::int64> blocks { 0 }, nonFinite { 0 };
    };

    /** Lets the message thread do its work (the host's parameter dispatch, the plug-in's
        timers) for a moment.
    */
    void dispatchMessagesFor (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** Waits until the audio thread has finished a few more blocks, so that every parameter
        change queued so far has reached the plug-in.
    */
    bool waitForBlocks (const AudioThread& audio, int count = 3)
    {
        const auto target = audio.blocksDone() + count;
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;

        while (audio.blocksDone() < target)
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            dispatchMessagesFor (1);
        }

        return true;
    }

    void automateAll (juce::AudioPluginInstance& plugin, juce::Random& random)
    {
        for (int i = 0; i < 3; ++i)
            plugin.getParameters()[i]->setValueNotifyingHost (random.nextFloat());
    }

    /** Opens the plug-in's window, works a knob and a label with the pointer while host
        automation arrives, and closes the window again, as a user does.
    */
    void openDriveAndClose (juce::AudioPluginInstance& plugin, XTestInput& pointer, juce::Random& random)
    {
        const juce::Point<int> origin { 40, 40 };
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (origin);
        editor->addToDesktop (0);
        editor->setVisible (true);
        dispatchMessagesFor (30);

        const auto moveTo = [&] (juce::Point<int> inEditor)
        {
            pointer.movePointerTo (origin + inEditor);
            dispatchMessagesFor (2);
        };

        const auto click = [&]
        {
            pointer.pressLeftButton();
            dispatchMessagesFor (2);
            pointer.releaseLeftButton();
            dispatchMessagesFor (2);
        };

        // The centres of the threshold, gain and air knobs, and of the labels' places above them.
        const juce::Point<int> knobs[] { { 250, 477 }, { 101, 514 }, { 398, 514 } };
        const juce::Point<int> labels[] { { 250, 388 }, { 101, 463 }, { 398, 463 } };

        // Drag a knob, the host automating meanwhile.
        const auto knob = knobs[random.nextInt (3)];
        const auto direction = random.nextBool() ? -6 : 6;
        moveTo (knob);
        pointer.pressLeftButton();

        for (int step = 1; step <= 6; ++step)
        {
            moveTo (knob + juce::Point<int> (0, direction * step));

            if (step == 3)
                automateAll (plugin, random);
        }

        pointer.releaseLeftButton();

        // Point at a label's place and click the label open; automation then refreshes it
        // while its text editor is open, and a click on the skin ends the edit.
        moveTo (labels[random.nextInt (3)]);
        click();
        automateAll (plugin, random);
        dispatchMessagesFor (5);
        moveTo ({ 20, 20 });
        click();

        editor.reset();
        dispatchMessagesFor (2);
    }

    struct Preparation
    {
        double sampleRate;
        int blockSize;
        juce::AudioChannelSet channels;
    };
}

TEST (ConcurrencyStress, AudioRunsWhileTheHostAutomatesSavesRestoresRepreparesAndOpensTheWindow)
{
    const Preparation preparations[] {
        { 48000.0, 512, juce::AudioChannelSet::stereo() },
        { 44100.0, 128, juce::AudioChannelSet::mono() },
        { 96000.0, 480, juce::AudioChannelSet::stereo() },
        { 22050.0, 31, juce::AudioChannelSet::stereo() },
        { 192000.0, 257, juce::AudioChannelSet::mono() },
    };

    auto plugin = hosted::load (preparations[0].sampleRate, preparations[0].blockSize);
    ASSERT_NE (plugin, nullptr);

    ignoreXProtocolErrors();
    XTestInput pointer;
    ASSERT_TRUE (pointer.isAvailable()) << "the window is driven through the X display's XTest extension";

    AudioThread audio (*plugin);
    juce::Random random (42);
    auto restores = 0, preparationsDone = 0, windowsOpened = 0;

    const auto prepare = [&] (const Preparation& p)
    {
        audio.pause();
        plugin->releaseResources();
        ASSERT_TRUE (plugin->setBusesLayout (hosted::layout (p.channels)));
        plugin->prepareToPlay (p.sampleRate, p.blockSize);
        audio.start (p.channels.size(), p.blockSize);
        ++preparationsDone;
    };

    prepare (preparations[0]);

    // At least enough rounds for every kind of work to come round several times, however slowly
    // an instrumented build runs them; then on for the requested time.
    constexpr auto minimumRounds = 81;
    const auto end = juce::Time::getMillisecondCounterHiRes() + stressSeconds() * 1000.0;

    for (auto round = 1; round <= minimumRounds || juce::Time::getMillisecondCounterHiRes() < end; ++round)
    {
        automateAll (*plugin, random);
        dispatchMessagesFor (1);

        if (round % 5 == 0)
        {
            // Save, move everything, restore: what was saved is what the plug-in then holds.
            ASSERT_TRUE (waitForBlocks (audio));
            const auto saved = hosted::saveState (*plugin);
            const auto expected = hosted::savedValues (saved);

            automateAll (*plugin, random);
            ASSERT_TRUE (waitForBlocks (audio));

            plugin->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
            ASSERT_TRUE (waitForBlocks (audio));

            const auto readBack = hosted::savedValues (hosted::saveState (*plugin));

            for (size_t i = 0; i < expected.size(); ++i)
            {
                SCOPED_TRACE ("restore " + juce::String (restores) + ", parameter " + juce::String (i));
                EXPECT_FALSE (std::isnan (expected[i]));
                EXPECT_EQ (readBack[i], expected[i]);
            }

            ++restores;
        }

        if (round % 40 == 0)
            prepare (preparations[static_cast<size_t> (preparationsDone) % std::size (preparations)]);

        if (round % 15 == 0)
        {
            openDriveAndClose (*plugin, pointer, random);
            ++windowsOpened;
        }
    }

    audio.pause();
    plugin->releaseResources();

    EXPECT_EQ (audio.nonFiniteSamples(), 0);
    EXPECT_GT (restores, 3);
    EXPECT_GT (preparationsDone, 1);
    EXPECT_GT (windowsOpened, 1);
    EXPECT_GT (audio.blocksDone(), 100);
}
