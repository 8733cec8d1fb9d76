// The parameters' text-to-value conversion on arbitrary text, alone and the way a host uses it
// (getValueForText, then setValueNotifyingHost). Invariants: no sanitizer report; the
// conversion never yields NaN, and yields the same in the C locale and in a UTF-8 one; every
// parameter stays inside its range, and ends within half a step of the typed number limited
// to the range.

#include "FuzzSupport.h"
#include "ScopedLocale.h"

namespace
{
    /** One processor for the whole run, kept past exit() like the message manager. */
    TavolinAudioProcessor& sharedProcessor()
    {
        static auto* processor = new TavolinAudioProcessor();
        return *processor;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const fuzz::ScopedInput input;

    // Hosts and text editors hand over valid Unicode; other bytes are not text.
    const auto* bytes = reinterpret_cast<const char*> (data);

    if (size > 4096 || ! juce::CharPointer_UTF8::isValidString (bytes, static_cast<int> (size)))
        return -1;

    const auto text = juce::String::fromUTF8 (bytes, static_cast<int> (size));
    const auto typed = TavolinAudioProcessor::textToValue (text);
    fuzz::check (! std::isnan (typed), "text-to-value gave NaN", text.quoted());

    {
        // The host's locale, not ours: the text must read the same whichever it is.
        const ScopedLocale utf8 ("C.UTF-8");
        fuzz::check (utf8.isInEffect(), "no C.UTF-8 locale here");
        const auto typedInUtf8 = TavolinAudioProcessor::textToValue (text);
        fuzz::check (std::memcmp (&typed, &typedInUtf8, sizeof (float)) == 0, "text reads differently in a UTF-8 locale",
                     text.quoted() + ": " + juce::String (typed) + " / " + juce::String (typedInUtf8));
    }

    auto& processor = sharedProcessor();

    for (const auto& id : fuzz::parameterIDs())
    {
        auto& p = fuzz::parameter (processor, id);
        const auto normalised = static_cast<juce::AudioProcessorParameter&> (p).getValueForText (text);
        fuzz::check (! std::isnan (normalised) && normalised >= 0.0f && normalised <= 1.0f,
                     "getValueForText out of range", id + " " + text.quoted() + " -> " + juce::String (normalised));

        p.setValueNotifyingHost (normalised);
        fuzz::checkParametersInRange (processor);

        const auto expected = juce::jlimit (p.range.start, p.range.end, typed);
        // Snapping to the step may round a value lying exactly halfway either way; the slack
        // covers single-precision rounding across ranges no wider than 100.
        const auto halfStep = p.range.interval * 0.5f + 1.0e-4f;
        fuzz::check (std::abs (p.get() - expected) <= halfStep, "parameter far from the typed value",
                     id + " " + text.quoted() + " -> " + juce::String (p.get()) + ", expected " + juce::String (expected));
    }

    return 0;
}
