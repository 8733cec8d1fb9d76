#pragma once

#include "JuceAssertions.h"
#include "PluginProcessor.h"
#include "Parameters/Parameters.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The entry points libFuzzer calls.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

/** What every fuzz target shares: JUCE set up once per process, and the checks that end the
    run with a message (libFuzzer then keeps the input as a crash artifact).
*/
namespace fuzz
{
    /** Whether an input is being run, whether one has been, and whether the process is
        exiting: after the first input, the only time no input runs is libFuzzer's exit; and
        the parent of a -fork or -jobs run runs no input at all before it exits.
    */
    inline bool insideInput = false;
    inline bool anyInputRun = false;
    inline bool exiting = false;

    /** Marks one input's run; every target's LLVMFuzzerTestOneInput holds one. */
    struct ScopedInput
    {
        ScopedInput() noexcept { insideInput = anyInputRun = true; }
        ~ScopedInput() { insideInput = false; }
    };

    /** The parameter state needs a message manager. It is never shut down: libFuzzer leaves
        through exit(), when JUCE's own statics may already be gone. So JUCE's static holders
        and leak counters then report everything still alive; those reports, and only they, are
        let pass. Any other JUCE assertion, during set-up or an input, ends the run like a broken
        invariant, so libFuzzer keeps the input that raised it.
    */
    inline void initialiseJuce()
    {
        static const auto* assertionChecker = new JuceAssertions::Checker (
            [] (const juce::String&) { std::abort(); },
            []() -> const char* { return (anyInputRun || exiting) && ! insideInput ? "JUCE, left running, reports what is alive at exit" : nullptr; });
        static const auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
        juce::ignoreUnused (assertionChecker, juceInitialiser);

        // Registered after JUCE started, so it runs before JUCE's static holders are destroyed.
        std::atexit ([] { exiting = true; });
    }

    inline void check (bool condition, const char* what, const juce::String& detail = {})
    {
        if (condition)
            return;

        std::fprintf (stderr, "\nINVARIANT BROKEN: %s %s\n", what, detail.toRawUTF8());
        std::abort();
    }

    /** The IDs in the processor's order; a function, since they are other files' globals. */
    inline std::array<juce::String, 3> parameterIDs()
    {
        return { thresholdID, gainID, airID };
    }

    inline juce::AudioParameterFloat& parameter (TavolinAudioProcessor& processor, const juce::String& id)
    {
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (processor.parameters.getParameter (id));
        check (p != nullptr, "parameter missing", id);
        return *p;
    }

    /** Every view of every parameter holds a number inside its range. */
    inline void checkParametersInRange (TavolinAudioProcessor& processor)
    {
        for (const auto& id : parameterIDs())
        {
            auto& p = parameter (processor, id);
            const auto& asHostSeesIt = static_cast<juce::AudioProcessorParameter&> (p);
            const auto raw = processor.parameters.getRawParameterValue (id)->load();
            const auto normalised = asHostSeesIt.getValue();
            const auto detail = id + " raw " + juce::String (raw) + " normalised " + juce::String (normalised);

            check (! std::isnan (raw) && raw >= p.range.start && raw <= p.range.end, "raw value out of range", detail);
            check (! std::isnan (p.get()) && p.get() == raw, "parameter and raw value disagree", detail);
            check (! std::isnan (normalised) && normalised >= 0.0f && normalised <= 1.0f, "normalised value out of range", detail);
        }
    }

    /** Decodes code point by code point: text is well-formed when every sequence is complete,
        as short as its code point allows, and names a scalar value (no surrogate, at most
        U+10FFFF). It ends at a zero byte.
    */
    inline bool isWellFormedUtf8 (const uint8_t* bytes, size_t size)
    {
        size_t i = 0;

        while (i < size && bytes[i] != 0)
        {
            const auto lead = bytes[i];
            const auto length = lead < 0x80 ? 1 : lead < 0xc0 ? 0 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : lead < 0xf8 ? 4 : 0;

            if (length == 0 || i + static_cast<size_t> (length) > size)
                return false;

            auto codePoint = static_cast<juce::uint32> (lead & (0x7f >> length));

            for (int k = 1; k < length; ++k)
            {
                const auto next = bytes[i + static_cast<size_t> (k)];

                if ((next & 0xc0) != 0x80)
                    return false;

                codePoint = (codePoint << 6) | (next & 0x3fu);
            }

            const juce::uint32 shortestFor[] { 0, 0, 0x80, 0x800, 0x10000 };

            if (codePoint < shortestFor[length] || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
                return false;

            i += static_cast<size_t> (length);
        }

        return true;
    }

    struct Values
    {
        float threshold, gain, air;

        bool operator== (const Values& other) const noexcept
        {
            // Bitwise, so a NaN or a sign change would show as a difference.
            return std::memcmp (this, &other, sizeof (Values)) == 0;
        }

        juce::String toString() const
        {
            return juce::String (threshold) + " / " + juce::String (gain) + " / " + juce::String (air);
        }
    };

    inline Values valuesOf (TavolinAudioProcessor& processor)
    {
        return { processor.parameters.getRawParameterValue (thresholdID)->load(),
                 processor.parameters.getRawParameterValue (gainID)->load(),
                 processor.parameters.getRawParameterValue (airID)->load() };
    }

    inline void setValue (TavolinAudioProcessor& processor, const juce::String& id, float value)
    {
        auto& p = parameter (processor, id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }
}
