#include "PluginProcessor.h"
#include "PluginEditor.h"
#include "Parameters/FiniteFloatParameter.h"
#include "Parameters/LeadingNumber.h"
#include "Parameters/Parameters.h"
#include "State/StateScreening.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace
{
    constexpr int maxLookaheadSamples = 128;
    constexpr double lookaheadSeconds = 0.0005;
    constexpr float kneeWidthDb = 3.0f;
    constexpr float kneeCoefficient = 19.0f;
    constexpr float levelOffset = 1.0e-10f;
    constexpr float compressorReleaseSeconds = 0.33f;
    constexpr float limiterReleaseSeconds = 0.001f;
    constexpr float limiterCeilingDb = -0.1f;
    constexpr float airKeyTolerance = 0.01f;

    /** A sample's magnitude as the level detectors measure it: the offset keeps the logarithm
        of silence finite.
    */
    float meteredMagnitude (float sample) noexcept
    {
        return std::abs (sample) + levelOffset;
    }

    /** A magnitude below which a level is sure to measure under levelDb: 0.99 of that level's
        gain, a margin of 0.087 dB that no rounding in the logarithm comes near. Zero, so that
        nothing counts as sure, where levelDb is at or below the -100 dB floor.
    */
    float surelyBelow (float levelDb) noexcept
    {
        return juce::Decibels::decibelsToGain (levelDb) * 0.99f;
    }

    /** What stays fixed for one block: the parameters and what follows from them alone. */
    struct BlockSettings
    {
        float thresholdDb;
        float makeUpGain;
        float outputGain;
        float compressorRelease;
        float limiterRelease;
        float surelyBelowThreshold;
        float surelyBelowCeiling;
    };

    BlockSettings makeBlockSettings (float thresholdDb, float outputGainDb, float sampleRate) noexcept
    {
        // The make-up and output gains depend on nothing that changes within a block.
        return { thresholdDb,
                 juce::Decibels::decibelsToGain (-thresholdDb),
                 juce::Decibels::decibelsToGain (outputGainDb),
                 std::exp (-1.0f / (sampleRate * compressorReleaseSeconds)),
                 std::exp (-1.0f / (sampleRate * limiterReleaseSeconds)),
                 surelyBelow (thresholdDb),
                 surelyBelow (limiterCeilingDb) };
    }

    /** Instant attack, one-pole release toward the target, on the linear gain. */
    float followEnvelope (float current, float target, float release) noexcept
    {
        return current > target ? target : (current - target) * release + target;
    }

    /** The compressor's target gain for a detector sample. A sample clearly under the threshold
        gets 1 without its logarithm, exactly what the gain curve gives it; the rest are measured.
    */
    float compressorTarget (float detected, const BlockSettings& block) noexcept
    {
        const auto magnitude = meteredMagnitude (detected);

        if (magnitude < block.surelyBelowThreshold)
            return 1.0f;

        return TavolinAudioProcessor::computeGain (juce::Decibels::gainToDecibels (magnitude), block.thresholdDb);
    }

    /** The gain that would bring the sample entering the lookahead down to the ceiling; 1 for
        a sample under it, without the logarithm where it is clearly under.
    */
    float limiterTarget (float shelved, const BlockSettings& block) noexcept
    {
        const auto magnitude = meteredMagnitude (shelved);

        if (magnitude < block.surelyBelowCeiling)
            return 1.0f;

        const auto level = juce::Decibels::gainToDecibels (magnitude);
        return level > limiterCeilingDb ? juce::Decibels::decibelsToGain (-(level - limiterCeilingDb)) : 1.0f;
    }

    /** The sample itself, or silence (+0) where it is NaN or infinite. The filters' states and
        the gain envelopes would carry such a sample for good, leaving the channel NaN until the
        next preparation; as silence it passes like any other. The test reads the bits (an
        exponent of all ones), which no floating-point optimisation can take for granted the
        way -ffinite-math-only lets the compiler take std::isfinite as always true.
    */
    float finiteOrSilence (float x) noexcept
    {
        constexpr std::uint32_t exponentBits = 0x7f800000u;
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return (bits & exponentBits) == exponentBits ? 0.0f : x;
    }

    /** The largest magnitude a sample enters the chain with: 600 dB above full scale, so no
        audio ever comes near it. No value in the chain exceeds the entering sample's magnitude
        by more than about 4.6e4: 63.1 of make-up (Threshold -36 dB), times 361, the most any
        state of the air shelf grows over its input at any rate (just above 16 kHz, where its
        poles come closest to the unit circle; below 3 at the usual rates), times 2 for the sums
        inside the filters' updates and the difference the lookahead's interpolation takes. The
        detector's three filters together grow less than 190-fold, and the compressor, limiter
        and output gains are at most 1. So nothing passes 4.6e34, far below the float maximum
        of 3.4e38, whereas a sample near that maximum overflowed in the first product and left
        inf - inf = NaN in a filter's state.
    */
    constexpr float inputMagnitudeBound = 1.0e30f;

    /** The sample as the chain takes it: silence where it is not finite, and no larger than
        inputMagnitudeBound, its sign kept. Anything inside the bound passes unchanged.
    */
    float enteringSample (float input) noexcept
    {
        return juce::jlimit (-inputMagnitudeBound, inputMagnitudeBound, finiteOrSilence (input));
    }

    /** One sample of the whole chain: the compressor gain comes from the detector path and is
        applied to the unfiltered sample; the limiter gain comes from the sample entering the
        lookahead and is applied to the one leaving it. A sample that is not finite enters it
        as silence, one beyond the bound at the bound.
    */
    float processSample (float input, ChannelState& state, const BlockSettings& block) noexcept
    {
        const auto x = enteringSample (input);
        const auto detected = TavolinAudioProcessor::applyDetectorFilters (x, state);
        state.compressorGain = followEnvelope (state.compressorGain, compressorTarget (detected, block), block.compressorRelease);

        const auto shelved = state.airFilter.processSample (block.makeUpGain * (x * state.compressorGain));

        state.lookaheadDelay.pushSample (0, shelved);
        const auto delayed = state.lookaheadDelay.popSample (0);

        state.limiterGain = followEnvelope (state.limiterGain, limiterTarget (shelved, block), block.limiterRelease);
        return block.outputGain * (delayed * state.limiterGain);
    }

    void processChannel (ChannelState& state, float* samples, int numSamples, const BlockSettings& block) noexcept
    {
        for (auto i = 0; i < numSamples; ++i)
            samples[i] = processSample (samples[i], state, block);
    }

    /** Advances a channel's chain through a block without touching the block. */
    void runChannelUnheard (ChannelState& state, const float* samples, int numSamples, const BlockSettings& block) noexcept
    {
        for (auto i = 0; i < numSamples; ++i)
            processSample (samples[i], state, block);
    }

    std::unique_ptr<juce::RangedAudioParameter> makeParameter (const juce::String& id,
                                                               const juce::String& name,
                                                               float rangeStart,
                                                               float rangeEnd)
    {
        return std::make_unique<FiniteFloatParameter> (juce::ParameterID { id, 1 },
                                                       name,
                                                       juce::NormalisableRange<float> (rangeStart, rangeEnd, 0.01f, 1.0f),
                                                       0.0f,
                                                       juce::AudioParameterFloatAttributes()
                                                           .withLabel ({})
                                                           .withCategory (juce::AudioProcessorParameter::genericParameter)
                                                           .withStringFromValueFunction (TavolinAudioProcessor::valueToText)
                                                           .withValueFromStringFunction (TavolinAudioProcessor::textToValue));
    }
}

//==============================================================================
ChannelState::ChannelState()
{
    lookaheadDelay.setMaximumDelayInSamples (maxLookaheadSamples);
}

//==============================================================================
TavolinAudioProcessor::TavolinAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("PARAMETERS"), createParameterLayout())
{
}

juce::AudioProcessorValueTreeState::ParameterLayout TavolinAudioProcessor::createParameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> params;
    params.push_back (makeParameter (thresholdID, thresholdName, -36.0f, 0.0f));
    params.push_back (makeParameter (gainID, gainName, -36.0f, 0.0f));
    params.push_back (makeParameter (airID, airName, 0.0f, 100.0f));
    return { params.begin(), params.end() };
}

juce::String TavolinAudioProcessor::valueToText (float value, int /*maximumStringLength*/)
{
    // Anything that truncates to zero hundredths reads as a plain "0".
    if (std::abs (value * 100.0f) < 1.0f)
        return "0";

    return juce::String (static_cast<double> (value), 2, false);
}

float TavolinAudioProcessor::textToValue (const juce::String& text)
{
    // "nan" must never reach a parameter: it reads like any other text without a number.
    const auto value = static_cast<float> (readLeadingNumber (text));
    return std::isnan (value) ? 0.0f : value;
}

//==============================================================================
const juce::String TavolinAudioProcessor::getName() const { return "Tavolin"; }

double TavolinAudioProcessor::getTailLengthSeconds() const { return 0.33; }
bool TavolinAudioProcessor::acceptsMidi() const { return false; }
bool TavolinAudioProcessor::producesMidi() const { return false; }
bool TavolinAudioProcessor::isMidiEffect() const { return false; }

int TavolinAudioProcessor::getNumPrograms() { return 1; }
int TavolinAudioProcessor::getCurrentProgram() { return 0; }
void TavolinAudioProcessor::setCurrentProgram (int) {}
const juce::String TavolinAudioProcessor::getProgramName (int) { return {}; }
void TavolinAudioProcessor::changeProgramName (int, const juce::String&) {}

bool TavolinAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
void TavolinAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    currentSampleRate = static_cast<float> (sampleRate);
    channelStates.resize (static_cast<size_t> (getTotalNumInputChannels()));

    // One number for the delay the processed audio gets, the bypass delay and the latency
    // reported, from the rate as the host gave it: rounded from the float rate instead, it
    // could differ by a sample at a rate that is not a whole number (46999.999 Hz: 24 against
    // the 23 applied), and the host's compensation and every bypass switch would be off by one.
    lookaheadSamples = lookaheadFor (sampleRate);
    const juce::dsp::ProcessSpec monoSpec { sampleRate, static_cast<juce::uint32> (samplesPerBlock), 1 };

    for (auto& state : channelStates)
    {
        state.compressorGain = 1.0f;
        state.limiterGain = 1.0f;
        state.lookaheadDelay.prepare (monoSpec);
        state.lookaheadDelay.setDelay (static_cast<float> (lookaheadSamples));
        state.lookaheadDelay.reset();
        state.airFilter.reset();
        state.detectorHighPass.reset();
        state.detectorPeak2k.reset();
        state.detectorPeak7k.reset();
    }

    updateAirFilter();
    updateDetectorFilters();

    bypassDelay.prepare (static_cast<int> (channelStates.size()), lookaheadSamples);
    setLatencySamples (lookaheadSamples);
}

void TavolinAudioProcessor::releaseResources()
{
    for (auto& state : channelStates)
    {
        state.lookaheadDelay.reset();
        state.airFilter.reset();
        state.detectorHighPass.reset();
        state.detectorPeak2k.reset();
        state.detectorPeak7k.reset();
        state.compressorGain = 1.0f;
        state.limiterGain = 1.0f;
    }

    bypassDelay.reset();
}

int TavolinAudioProcessor::getLookaheadSamples() const noexcept
{
    return lookaheadSamples;
}

int TavolinAudioProcessor::lookaheadFor (double sampleRate) noexcept
{
    // The delay line holds maxLookaheadSamples: above 256 kHz it is asked for no more.
    return juce::jmin (juce::roundToInt (sampleRate * lookaheadSeconds), maxLookaheadSamples);
}

void TavolinAudioProcessor::updateDetectorFilters()
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    const auto highPass = stableOrFlat (isBelowNyquist (80.0f) ? Coefficients::makeHighPass (currentSampleRate, 80.0f)
                                                               : flatBiquad());
    const auto bell2k = stableOrFlat (isBelowNyquist (2000.0f) ? Coefficients::makePeakFilter (currentSampleRate, 2000.0f, 1.5f, std::pow (10.0f, 0.3f))
                                                               : flatBiquad());
    const auto bell7k = stableOrFlat (isBelowNyquist (7000.0f) ? Coefficients::makePeakFilter (currentSampleRate, 7000.0f, 3.0f, std::pow (10.0f, -0.2f))
                                                               : flatBiquad());

    for (auto& state : channelStates)
    {
        state.detectorHighPass.coefficients = highPass;
        state.detectorPeak2k.coefficients = bell2k;
        state.detectorPeak7k.coefficients = bell7k;
    }
}

void TavolinAudioProcessor::updateAirFilter()
{
    const auto air = parameters.getRawParameterValue (airID)->load();
    const auto airDb = (air / 100.0f) * 2.0f;
    const auto shelf = stableOrFlat (isBelowNyquist (8000.0f)
                                       ? juce::dsp::IIR::Coefficients<float>::makeHighShelf (currentSampleRate,
                                                                                             8000.0f,
                                                                                             0.707f,
                                                                                             juce::Decibels::decibelsToGain (airDb))
                                       : flatBiquad());

    for (auto& state : channelStates)
        state.airFilter.coefficients = shelf;
}

bool TavolinAudioProcessor::isBelowNyquist (float frequency) const noexcept
{
    return frequency < currentSampleRate * 0.5f;
}

juce::dsp::IIR::Coefficients<float>::Ptr TavolinAudioProcessor::flatBiquad()
{
    // Second order like the designs it stands in for, so the filters' state keeps its size.
    return new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
}

juce::dsp::IIR::Coefficients<float>::Ptr TavolinAudioProcessor::stableOrFlat (juce::dsp::IIR::Coefficients<float>::Ptr design)
{
    // Normalised second order: the poles lie strictly inside the unit circle exactly when
    // |a2| < 1 and |a1| < 1 + a2. Summed in double the test is exact, where a float sum could
    // round a pole onto the circle or off it. A NaN coefficient fails both tests.
    const auto* c = design->getRawCoefficients();
    const auto a1 = static_cast<double> (c[3]), a2 = static_cast<double> (c[4]);
    return std::abs (a2) < 1.0 && std::abs (a1) < 1.0 + a2 ? design : flatBiquad();
}

float TavolinAudioProcessor::applyDetectorFilters (float sample, ChannelState& state) noexcept
{
    const auto highPassed = state.detectorHighPass.processSample (sample);
    const auto presence = state.detectorPeak2k.processSample (highPassed);
    return state.detectorPeak7k.processSample (presence);
}

float TavolinAudioProcessor::computeGain (float levelDb, float thresholdDb) noexcept
{
    if (! (levelDb > thresholdDb))
        return 1.0f;

    const auto over = levelDb - thresholdDb;
    auto reduction = over;

    if (! (over > kneeWidthDb))
    {
        const auto k = over / kneeWidthDb;
        const auto ratio = (k * kneeCoefficient) * k + 1.0f;
        reduction = (1.0f - 1.0f / ratio) * over;
    }

    return juce::Decibels::decibelsToGain (-reduction);
}

//==============================================================================
void TavolinAudioProcessor::clearOutputsWithoutInput (juce::AudioBuffer<float>& buffer)
{
    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

void TavolinAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    clearOutputsWithoutInput (buffer);

    if (buffer.getNumSamples() > 0)
        processChannels (buffer, Path::processed);
}

void TavolinAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    clearOutputsWithoutInput (buffer);

    if (buffer.getNumSamples() > 0)
        processChannels (buffer, Path::bypassed);
}

void TavolinAudioProcessor::redesignAirShelfIfMoved (float airKey)
{
    if (! (std::abs (airKey - lastAirKey) > airKeyTolerance))
        return;

    try
    {
        updateAirFilter();
        lastAirKey = airKey;
    }
    catch (const std::bad_alloc&)
    {
        // The old shelf stays, and so does the old key: the next block tries again.
    }
}

void TavolinAudioProcessor::processChannels (juce::AudioBuffer<float>& buffer, Path path)
{
    const juce::ScopedNoDenormals noDenormals;

    const auto threshold = parameters.getRawParameterValue (thresholdID)->load();
    const auto outputGainDb = parameters.getRawParameterValue (gainID)->load();
    const auto air = parameters.getRawParameterValue (airID)->load();

    redesignAirShelfIfMoved ((air / 100.0f) * std::pow (10.0f, 0.1f));

    const auto block = makeBlockSettings (threshold, outputGainDb, currentSampleRate);
    const auto numSamples = buffer.getNumSamples();
    const auto numInputs = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());
    const auto numPrepared = juce::jmin (numInputs, static_cast<int> (channelStates.size()));

    for (auto channel = 0; channel < numPrepared; ++channel)
    {
        auto& state = channelStates[static_cast<size_t> (channel)];
        auto* samples = buffer.getWritePointer (channel);

        if (path == Path::processed)
        {
            bypassDelay.remember (channel, samples, numSamples);
            processChannel (state, samples, numSamples, block);
        }
        else
        {
            runChannelUnheard (state, samples, numSamples, block);
            bypassDelay.delay (channel, samples, numSamples);
        }
    }

    // Channels that no preparation has given a state to (a block before prepareToPlay, or
    // more channels than were prepared) stay silent rather than pass unlimited audio.
    for (auto channel = numPrepared; channel < numInputs; ++channel)
        buffer.clear (channel, 0, numSamples);
}

//==============================================================================
bool TavolinAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* TavolinAudioProcessor::createEditor()
{
    return new TavolinAudioProcessorEditor (*this, parameters);
}

//==============================================================================
void TavolinAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void TavolinAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! StateScreening::holdsReadableText (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    parameters.replaceState (StateScreening::restoredTree (*xml, parameters));
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TavolinAudioProcessor();
}
