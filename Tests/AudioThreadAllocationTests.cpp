#include "CountingAllocator.h"
#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

using TestHelpers::identical;
using TestHelpers::makeSignal;
using TestHelpers::noise;
using TestHelpers::processBlock;
using TestHelpers::setParameter;
using TestHelpers::setParameters;

namespace
{
    constexpr int blockSize = 512;

    /** Bursts loud enough to be compressed and limited, with quiet gaps between them. */
    juce::AudioBuffer<float> makeBlock (int blockIndex)
    {
        return makeSignal (2, blockSize, [blockIndex] (int channel, int i)
        {
            const auto loud = (blockIndex / 4) % 2 == 0;
            return (loud ? 0.9f : 0.001f) * noise (blockIndex * blockSize + i, channel + 1);
        });
    }

    /** True while the floating-point unit keeps denormal results instead of flushing them. */
    bool denormalsAreKept()
    {
        volatile float small = 1.0e-30f;
        volatile float product = small * 1.0e-10f;
        return product > 0.0f;
    }

    long allocationsWhile (const std::function<void()>& work)
    {
        const auto before = CountingAllocator::allocationsOnThisThread();
        work();
        return CountingAllocator::allocationsOnThisThread() - before;
    }
}

TEST (AudioThread, AllocatesNothingOnceWarmedUp)
{
    TavolinAudioProcessor processor;
    setParameters (processor, { -24.0f, -3.0f, 40.0f });
    processor.prepareToPlay (48000.0, blockSize);

    // The first block sizes each new filter's state for its designed order and redesigns
    // the shelf once more; seeing those shows the count reaches JUCE's own heap use.
    auto first = makeBlock (0);
    EXPECT_GE (allocationsWhile ([&] { processBlock (processor, first); }), 8);

    std::vector<juce::AudioBuffer<float>> blocks;

    for (int b = 1; b <= 200; ++b)
        blocks.push_back (makeBlock (b));

    const auto allocations = allocationsWhile ([&]
    {
        for (size_t b = 0; b < blocks.size(); ++b)
        {
            // Threshold and gain move freely; Air stays within the shelf's tolerance.
            processor.parameters.getRawParameterValue (thresholdID)->store (-36.0f + static_cast<float> (b % 37));
            processor.parameters.getRawParameterValue (gainID)->store (-static_cast<float> (b % 13));
            processor.parameters.getRawParameterValue (airID)->store (40.0f + 0.5f * static_cast<float> (b % 2));

            // Bypassed blocks, shorter and longer than the latency, run on the same thread.
            if (b % 3 == 0)
            {
                juce::AudioBuffer<float> part (blocks[b].getArrayOfWritePointers(), 2, 0, 1 + static_cast<int> (b % 40));
                juce::MidiBuffer midi;
                processor.processBlockBypassed (part, midi);
                processor.processBlockBypassed (blocks[b], midi);
            }
            else
            {
                processBlock (processor, blocks[b]);
            }
        }
    });

    EXPECT_EQ (allocations, 0);

    // And a move of Air that does redesign the shelf is where the audio thread allocates.
    processor.parameters.getRawParameterValue (airID)->store (45.0f);
    EXPECT_GT (allocationsWhile ([&] { processBlock (processor, blocks.front()); }), 0);
}

TEST (AudioThread, FailedShelfRedesignIsContainedAndRetriedNextBlock)
{
    const TestHelpers::Settings settings { -20.0f, -1.0f, 0.0f };

    TavolinAudioProcessor processor, twin;

    for (auto* p : { &processor, &twin })
    {
        setParameters (*p, settings);
        p->prepareToPlay (44100.0, blockSize);
        auto warmUp = makeBlock (0);
        processBlock (*p, warmUp);
    }

    const auto* oldShelf = TestHelpers::airShelfOf (processor);
    setParameter (processor, airID, 80.0f);

    auto block = makeBlock (1);
    auto twinBlock = block;
    ASSERT_TRUE (denormalsAreKept());

    CountingAllocator::failNextAllocationOnThisThread();
    EXPECT_NO_THROW (processBlock (processor, block));

    // The block still ran, on the old shelf, and the floating-point mode is back as it was.
    EXPECT_EQ (TestHelpers::airShelfOf (processor), oldShelf);
    EXPECT_TRUE (denormalsAreKept());
    processBlock (twin, twinBlock);
    EXPECT_TRUE (identical (block, twinBlock, 0));
    EXPECT_TRUE (identical (block, twinBlock, 1));

    // The key was not recorded, so the next block tries again and gets the shelf for 80 %.
    auto next = makeBlock (2);
    processBlock (processor, next);
    ASSERT_NE (TestHelpers::airShelfOf (processor), oldShelf);

    TavolinAudioProcessor designedAt80;
    setParameters (designedAt80, { settings.threshold, settings.gain, 80.0f });
    designedAt80.prepareToPlay (44100.0, blockSize);
    EXPECT_EQ (TestHelpers::airShelfOf (processor)->coefficients, TestHelpers::airShelfOf (designedAt80)->coefficients);
}
