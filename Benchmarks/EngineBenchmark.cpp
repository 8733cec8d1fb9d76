/*
 * Checks that TavolinAudioProcessor matches StraightforwardChain bit for bit at each block size
 * while the parameters move, prints how much gain reduction the synthetic vocal provokes, and then
 * times three routines with Google Benchmark: Floor, Chain and Straightforward. All three take
 * blocks from the same cached vocal through BlockFeeder and report a per_sample counter.
 * RatioReporter keeps the fastest of seven repetitions and prints the chain and plain costs as
 * multiples of the floor. JUCE must be initialised before any processor is built, and a failed
 * equivalence check ends the program with 1 before any timing.
 */
#include "Parameters/Parameters.h"
#include "PluginProcessor.h"
#include "StraightforwardChain.h"
#include "VocalLikeSignal.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int numChannels = 2;
    // Shared by the equivalence check, the benchmark arguments and the ratio table, so a size
    // added here appears in all three.
    constexpr int blockSizes[] { 32, 512, 2048 };

    struct Settings
    {
        float threshold, gain, air;
    };

    constexpr Settings benchmarkSettings { -20.0f, -2.0f, 40.0f };

    // Built once on first use and then shared by every feeder: 20 s at 48 kHz gives 960000 samples
    // per channel.
    const juce::AudioBuffer<float>& vocal()
    {
        static const auto signal = VocalLikeSignal::make (sampleRate, numChannels, 20.0);
        return signal;
    }

    /** Hands out the vocal block by block, round and round. */
    class BlockFeeder
    {
    public:
        void fill (juce::AudioBuffer<float>& block)
        {
            const auto& source = vocal();

            // Wraps to the start when the next block would run past the end, so a tail shorter
            // than the block is never fed. 960000 / 2048 leaves 1536 samples unused, while 32 and
            // 512 divide it exactly.
            if (position + block.getNumSamples() > source.getNumSamples())
                position = 0;

            // Copies channel for channel from the source, so the block may not have more channels
            // than the vocal (both use numChannels).
            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                block.copyFrom (channel, 0, source, channel, position, block.getNumSamples());

            position += block.getNumSamples();
        }

    private:
        int position = 0;
    };

    void apply (TavolinAudioProcessor& processor, Settings settings)
    {
        // Values are given in the parameters' own units and converted to 0..1, because
        // setValueNotifyingHost takes a normalised value.
        const std::pair<const juce::String&, float> values[] { { thresholdID, settings.threshold },
                                                               { gainID, settings.gain },
                                                               { airID, settings.air } };

        for (const auto& [id, value] : values)
        {
            auto* parameter = processor.parameters.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }
    }

    // Reads back what the parameter state holds instead of the requested setting, so the reference
    // is given exactly the numbers the processor works with.
    float rawValue (TavolinAudioProcessor& processor, const juce::String& id)
    {
        return processor.parameters.getRawParameterValue (id)->load();
    }

    void reportPerSample (benchmark::State& state, int blockSize)
    {
        // An iteration-invariant rate is value × iterations / time; kInvert turns it into seconds
        // per sample. The value counts every channel, so a 512 block is 1024 samples per
        // iteration.
        state.counters["per_sample"] = benchmark::Counter (static_cast<double> (blockSize * numChannels),
                                                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }

    //==============================================================================
    /** Runs the vocal through the processor and the straightforward chain side by side, with
        the parameters moving now and then, and says whether every output bit agrees.
    */
    bool matchesStraightforwardEvaluation (int blockSize)
    {
        // One entry is chosen per two seconds of input (96000 samples). At 512, block 188 starts
        // at sample 96256 and picks entry 1. Going from Air 40 to 40.5 moves the shelf key by
        // about 0.0063, under the reference's 0.01 redesign step, while 90 crosses it, so both
        // outcomes are compared.
        const Settings automation[] { benchmarkSettings, { -30.0f, 0.0f, 40.5f }, { -12.0f, -6.0f, 90.0f }, { -36.0f, -1.0f, 0.0f } };

        TavolinAudioProcessor processor;
        apply (processor, benchmarkSettings);
        // The settings go in before prepareToPlay so preparation already sees Air 40; the
        // reference is then prepared with the Air read back from the processor.
        processor.prepareToPlay (sampleRate, blockSize);

        StraightforwardChain reference;
        reference.prepare (sampleRate, blockSize, numChannels, rawValue (processor, airID));

        juce::AudioBuffer<float> ours (numChannels, blockSize), theirs (numChannels, blockSize);
        juce::MidiBuffer midi;
        BlockFeeder feeder;
        // Only whole blocks that fit are run, so the feeder never wraps during the check.
        const auto numBlocks = vocal().getNumSamples() / blockSize;

        for (int block = 0; block < numBlocks; ++block)
        {
            apply (processor, automation[(block * blockSize / 96000) % 4]);
            feeder.fill (ours);
            // Copied before either side processes, so both start from the same input bits.
            theirs.makeCopyOf (ours);

            processor.processBlock (ours, midi);
            // The values are read back after processBlock. Nothing sets them between apply and
            // here, so both sides process the block with the same numbers.
            reference.process (theirs, rawValue (processor, thresholdID), rawValue (processor, gainID), rawValue (processor, airID));

            for (int channel = 0; channel < numChannels; ++channel)
            {
                // memcmp compares bits, so +0 against -0 or two different NaNs count as a
                // difference, which == would not catch.
                if (std::memcmp (ours.getReadPointer (channel), theirs.getReadPointer (channel), sizeof (float) * static_cast<size_t> (blockSize)) != 0)
                {
                    std::fprintf (stderr, "Output differs from the straightforward evaluation: block size %d, block %d, channel %d\n", blockSize, block, channel);
                    return false;
                }
            }
        }

        return true;
    }

    /** How hard the vocal works the compressor at the benchmark's settings, sample by sample. */
    void describeSignal()
    {
        TavolinAudioProcessor processor;
        apply (processor, benchmarkSettings);
        // A block size of 1 lets the loop read the envelope after every sample; front() is channel
        // 0's state.
        processor.prepareToPlay (sampleRate, 1);

        juce::AudioBuffer<float> sample (numChannels, 1);
        juce::MidiBuffer midi;
        BlockFeeder feeder;
        int reducing = 0, reducingBy3dB = 0;
        // Starts at unity (no reduction); the smallest gain is printed as a positive dB figure by
        // negating gainToDecibels.
        float deepest = 1.0f;
        const auto numSamples = vocal().getNumSamples();

        for (int i = 0; i < numSamples; ++i)
        {
            feeder.fill (sample);
            processor.processBlock (sample, midi);
            const auto gain = processor.getChannelStates().front().compressorGain;
            reducing += gain < 0.9886f ? 1 : 0; // more than 0.1 dB
            // 0.7079 is the linear gain of -3 dB, matching the "3 dB" in the report.
            reducingBy3dB += gain < 0.7079f ? 1 : 0;
            deepest = std::min (deepest, gain);
        }

        std::printf ("Vocal at threshold %.0f dB: compressor reducing by more than 0.1 dB on %.0f %% of the samples, "
                     "by more than 3 dB on %.0f %%, at most %.1f dB\n",
                     static_cast<double> (benchmarkSettings.threshold),
                     100.0 * reducing / numSamples,
                     100.0 * reducingBy3dB / numSamples,
                     static_cast<double> (-juce::Decibels::gainToDecibels (deepest)));
    }

    //==============================================================================
    /** The console report, followed by each block size's chain and straightforward costs
        as multiples of the floor measured in the same run, all from the fastest repetition:
        on a shared machine the minimum is what other work disturbs least.
    */
    class RatioReporter : public benchmark::ConsoleReporter
    {
    public:
        void ReportRuns (const std::vector<Run>& runs) override
        {
            ConsoleReporter::ReportRuns (runs);

            // Only the "min" aggregate added in acrossBlockSizes is kept. Keys look like
            // "Chain/512", which is the form find builds; the inverted counter is in seconds, so ×
            // 1e9 gives nanoseconds.
            for (const auto& run : runs)
                if (run.aggregate_name == "min")
                    if (const auto counter = run.counters.find ("per_sample"); counter != run.counters.end())
                        nanosecondsPerSample[run.run_name.function_name + "/" + run.run_name.args] = counter->second.value * 1.0e9;
        }

        void printRatios() const
        {
            std::printf ("\n%-6s %10s %10s %10s %12s %12s\n", "block", "floor ns", "chain ns", "plain ns", "chain/floor", "plain/floor");

            for (const auto size : blockSizes)
            {
                const auto floor = find ("Floor", size), chain = find ("Chain", size), plain = find ("Straightforward", size);

                // A block size with no Floor result, for example one excluded by a benchmark
                // filter, reads 0 and its row is skipped, which avoids dividing by zero.
                if (floor > 0.0)
                    std::printf ("%-6d %10.2f %10.2f %10.2f %11.2fx %11.2fx\n", size, floor, chain, plain, chain / floor, plain / floor);
            }
        }

    private:
        double find (const char* name, int size) const
        {
            const auto it = nanosecondsPerSample.find (std::string (name) + "/" + std::to_string (size));
            // Returns 0 when no run with that name and size was recorded.
            return it != nanosecondsPerSample.end() ? it->second : 0.0;
        }

        std::map<std::string, double> nanosecondsPerSample;
    };
}

//==============================================================================
/** The whole chain as the host calls it. */
static void Chain (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    TavolinAudioProcessor processor;
    apply (processor, benchmarkSettings);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;
    BlockFeeder feeder;

    // Filling the block is timed along with processing. It is timed the same way in all three
    // benchmarks, so the ratios share that cost.
    for (auto _ : state)
    {
        feeder.fill (block);
        processor.processBlock (block, midi);
        // Keeps the compiler from discarding the processed block as an unused result.
        benchmark::ClobberMemory();
    }

    reportPerSample (state, blockSize);
}

/** The least any evaluation of the chain must do: the four biquads and the lookahead's push
    and pop for every sample, nothing else.
*/
static void Floor (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    // This processor only designs the filters. Its channel-0 coefficients and lookahead length are
    // copied into fresh states, so Floor runs the same filters with no gain computation.
    TavolinAudioProcessor designer;
    apply (designer, benchmarkSettings);
    designer.prepareToPlay (sampleRate, blockSize);
    const auto& designed = designer.getChannelStates().front();

    std::vector<ChannelState> states (numChannels);

    for (auto& s : states)
    {
        s.lookaheadDelay.prepare ({ sampleRate, static_cast<juce::uint32> (blockSize), 1 });
        s.lookaheadDelay.setDelay (static_cast<float> (designer.getLookaheadSamples()));
        // Assigning coefficients shares the designer's coefficient objects rather than designing
        // new ones.
        s.airFilter.coefficients = designed.airFilter.coefficients;
        s.detectorHighPass.coefficients = designed.detectorHighPass.coefficients;
        s.detectorPeak2k.coefficients = designed.detectorPeak2k.coefficients;
        s.detectorPeak7k.coefficients = designed.detectorPeak7k.coefficients;
    }

    juce::AudioBuffer<float> block (numChannels, blockSize);
    BlockFeeder feeder;

    for (auto _ : state)
    {
        feeder.fill (block);
        // Flushes denormals for the block, as the other two paths do, so decaying filter tails are
        // not slowed.
        const juce::ScopedNoDenormals noDenormals;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto& s = states[static_cast<size_t> (channel)];
            auto* samples = block.getWritePointer (channel);

            for (int i = 0; i < blockSize; ++i)
            {
                const auto detected = TavolinAudioProcessor::applyDetectorFilters (samples[i], s);
                // The detector output goes unused but is kept alive so its three biquads are still
                // timed.
                benchmark::DoNotOptimize (detected);
                // Push then pop per sample gives the lookahead delay its full per-sample cost.
                s.lookaheadDelay.pushSample (0, s.airFilter.processSample (samples[i]));
                samples[i] = s.lookaheadDelay.popSample (0);
            }
        }

        benchmark::ClobberMemory();
    }

    reportPerSample (state, blockSize);
}

/** The chain evaluated the plain way, for comparison. */
static void Straightforward (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    StraightforwardChain chain;
    // Prepare does not set the chain's last Air key, so only the first process call redesigns the
    // shelf; after that the constant settings never do.
    chain.prepare (sampleRate, blockSize, numChannels, benchmarkSettings.air);

    juce::AudioBuffer<float> block (numChannels, blockSize);
    BlockFeeder feeder;

    for (auto _ : state)
    {
        feeder.fill (block);
        chain.process (block, benchmarkSettings.threshold, benchmarkSettings.gain, benchmarkSettings.air);
        benchmark::ClobberMemory();
    }

    reportPerSample (state, blockSize);
}

static void acrossBlockSizes (benchmark::internal::Benchmark* benchmark)
{
    for (const auto size : blockSizes)
        benchmark->Arg (size);

    // Seven repetitions with only aggregates reported; the added "min" statistic also applies to
    // the per_sample counter, and RatioReporter reads that.
    benchmark->Repetitions (7)
        ->ReportAggregatesOnly (true)
        ->ComputeStatistics ("min", [] (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); });
}

BENCHMARK (Floor)->Apply (acrossBlockSizes);
BENCHMARK (Chain)->Apply (acrossBlockSizes);
BENCHMARK (Straightforward)->Apply (acrossBlockSizes);

int main (int argc, char** argv)
{
    // Lives for all of main, so every processor built below has JUCE running.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // Timing only starts once every block size reproduces the reference exactly.
    for (const auto size : blockSizes)
        if (! matchesStraightforwardEvaluation (size))
            return 1;

    std::printf ("Output identical to the straightforward evaluation at every block size.\n");
    describeSignal();

    // Benchmark flags are parsed only after the checks; an unrecognised argument exits with 1.
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    // Printed after all runs, since the reporter gathers the minima as each run is reported.
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
