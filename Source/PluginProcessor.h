#pragma once

#include "Bypass/BypassDelay.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

/** Everything one input channel carries from sample to sample: the two gain envelopes,
    the limiter's lookahead delay and the four biquads of the detector and the air shelf.
*/
struct ChannelState
{
    ChannelState();

    float compressorGain = 1.0f;
    float limiterGain = 1.0f;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> lookaheadDelay;
    juce::dsp::IIR::Filter<float> airFilter;
    juce::dsp::IIR::Filter<float> detectorHighPass;
    juce::dsp::IIR::Filter<float> detectorPeak2k;
    juce::dsp::IIR::Filter<float> detectorPeak7k;
};

//==============================================================================
/** The vocal compressor and limiter: one detector-driven compressor with automatic
    make-up, an air shelf and a lookahead limiter per channel, unlinked between channels.
*/
class TavolinAudioProcessor : public juce::AudioProcessor
{
public:
    TavolinAudioProcessor();
    ~TavolinAudioProcessor() override = default;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    /** The input delayed by the reported latency, so that bypassing keeps the audio in time;
        the chain keeps running unheard, so that it resumes as if never bypassed.
    */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** Builds the Threshold, Gain and Air parameters, in the order hosts list them. */
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** Every parameter's value-to-text conversion: two decimals, or "0" below a hundredth. */
    static juce::String valueToText (float value, int maximumStringLength);

    /** Every parameter's text-to-value conversion: the number the text starts with. */
    static float textToValue (const juce::String& text);

    /** The compressor's static curve: the linear gain for a detector level, soft knee over
        the first 3 dB above the threshold and an infinite ratio beyond.
    */
    static float computeGain (float levelDb, float thresholdDb) noexcept;

    /** The lookahead in samples: 0.5 ms at the rate last prepared (44.1 kHz before any
        preparation), rounded from the rate as the host gave it, at most the delay line's 128.
        It is the one number for the delay the processed audio gets, the delay of the bypassed
        audio and the latency reported, so the three agree at every rate.
    */
    int getLookaheadSamples() const noexcept;

    /** Runs one sample through a channel's detector equaliser (80 Hz high-pass, +6 dB at
        2 kHz, -4 dB at 7 kHz) and returns what the level detector sees.
    */
    static float applyDetectorFilters (float sample, ChannelState& state) noexcept;

    /** The per-channel state, element i for input channel i, as the latest preparation sized
        it; read-only, for inspecting the chain from outside.
    */
    const std::vector<ChannelState>& getChannelStates() const noexcept { return channelStates; }

    juce::AudioProcessorValueTreeState parameters;

private:
    void updateDetectorFilters();
    void updateAirFilter();
    void redesignAirShelfIfMoved (float airKey);

    /** A band at or above half the sample rate does not exist at that rate, and JUCE's designs
        turn unstable there (poles outside the unit circle: the output runs off to infinity) and
        assert. Such a filter is left flat instead: the air shelf at rates up to
        16 kHz, the 7 kHz detector bell at rates up to 14 kHz, the 2 kHz bell at rates up to
        4 kHz and the 80 Hz high-pass at rates up to 160 Hz.
    */
    bool isBelowNyquist (float frequency) const noexcept;
    static juce::dsp::IIR::Coefficients<float>::Ptr flatBiquad();

    /** The design itself, or a flat biquad where its poles are not strictly inside the unit
        circle. Single-precision rounding puts them on or outside it within a few hertz above
        twice a filter's frequency (up to 160.03 Hz, 4000.32 Hz, 14001.09 Hz and, for the air
        shelf, 16002.79 Hz) and, for the 80 Hz high-pass, from 1.4558 MHz up: such a filter can
        run off to infinity, or grow without bound on a tone at the pole, like one designed
        above half the rate.
    */
    static juce::dsp::IIR::Coefficients<float>::Ptr stableOrFlat (juce::dsp::IIR::Coefficients<float>::Ptr design);

    /** Whether a block's channels get the chain's output or the delayed input. */
    enum class Path { processed, bypassed };

    void processChannels (juce::AudioBuffer<float>& buffer, Path path);
    void clearOutputsWithoutInput (juce::AudioBuffer<float>& buffer);

    /** The lookahead for a rate as the host gives it: 0.5 ms rounded half to even, at most
        the delay line's capacity.
    */
    static int lookaheadFor (double sampleRate) noexcept;

    float currentSampleRate = 44100.0f;
    int lookaheadSamples = lookaheadFor (44100.0);
    std::vector<ChannelState> channelStates;
    float lastAirKey = 0.0f;
    BypassDelay bypassDelay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavolinAudioProcessor)
};
