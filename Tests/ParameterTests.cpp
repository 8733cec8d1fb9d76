/*
 * Tests the processor's three float parameters: their order, IDs, names, ranges and defaults, the
 * text conversions valueToText and textToValue, where typed text lands inside each range, that
 * reading text gives the same value under the C and C.UTF-8 locales, and that NaN handed in by a
 * host, from one thread or beside another, never reaches the stored value or a save. The two
 * helpers look a parameter up by ID and read the raw, denormalised value the processor's parameter
 * tree holds.
 */
#include "JuceAssertions.h"
#include "MostDigitValues.h"
#include "PluginProcessor.h"
#include "Parameters/Parameters.h"
#include "ScopedLocale.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>

namespace
{
    juce::RangedAudioParameter& parameter (TavolinAudioProcessor& processor, const juce::String& id)
    {
        auto* p = processor.parameters.getParameter (id);
        EXPECT_NE (p, nullptr);
        return *p;
    }

    float valueOf (TavolinAudioProcessor& processor, const juce::String& id)
    {
        // The raw value is the denormalised number the audio path and saves read, unlike getValue,
        // which gives the normalised one.
        return processor.parameters.getRawParameterValue (id)->load();
    }
}

TEST (Parameters, ListedInOrderWithNamesRangesAndDefaults)
{
    struct Expected
    {
        juce::String id, name;
        float start, end, normalisedDefault;
    };

    // The normalised default is the real default 0 mapped into each range: (0 - (-36)) / 36 = 1
    // for threshold and gain, (0 - 0) / 100 = 0 for air.
    const Expected expected[] {
        { "threshold", "Threshold", -36.0f, 0.0f, 1.0f },
        { "gain", "Gain", -36.0f, 0.0f, 1.0f },
        { "air", "Air", 0.0f, 100.0f, 0.0f },
    };

    TavolinAudioProcessor processor;
    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), 3);

    for (int i = 0; i < 3; ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.id);

        auto* p = dynamic_cast<juce::AudioParameterFloat*> (params[i]);
        ASSERT_NE (p, nullptr);
        const auto* base = params[i];
        EXPECT_EQ (p->getParameterID(), e.id);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (base->getName (100), e.name);
        EXPECT_EQ (base->getLabel(), juce::String());
        EXPECT_EQ (base->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (base->isAutomatable());
        EXPECT_FALSE (base->isMetaParameter());
        EXPECT_EQ (p->range.start, e.start);
        EXPECT_EQ (p->range.end, e.end);
        EXPECT_EQ (p->range.interval, 0.01f);
        EXPECT_EQ (p->range.skew, 1.0f);
        EXPECT_EQ (p->get(), 0.0f);
        EXPECT_EQ (base->getDefaultValue(), e.normalisedDefault);
        EXPECT_EQ (base->getValue(), e.normalisedDefault);
        // Zero is shown as a plain "0", not "0.00", which is the valueToText rule tested next.
        EXPECT_EQ (base->getCurrentValueAsText(), "0");
    }

    EXPECT_EQ (thresholdName, "Threshold");
    EXPECT_EQ (gainName, "Gain");
    EXPECT_EQ (airName, "Air");
}

TEST (Parameters, ValueToTextShowsTwoDecimalsOrAPlainZero)
{
    struct Case
    {
        float value;
        const char* text;
    };

    // Any magnitude below 0.01 shows as an unsigned "0" (so -0.009 gives "0" while -0.01 gives
    // "-0.01"); others show two decimals, 12.345 rounding to "12.35".
    const Case cases[] {
        { 0.0f, "0" }, { -0.0f, "0" }, { 0.009f, "0" }, { -0.009f, "0" },
        { 0.01f, "0.01" }, { -0.01f, "-0.01" }, { 0.5f, "0.50" }, { -12.5f, "-12.50" },
        { -36.0f, "-36.00" }, { 100.0f, "100.00" }, { 12.345f, "12.35" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (TavolinAudioProcessor::valueToText (c.value, 100), c.text);
    }

    // The host's length limit is not applied: the whole text comes back.
    EXPECT_EQ (TavolinAudioProcessor::valueToText (-36.0f, 4), "-36.00");

    // Every parameter shows its values through that conversion.
    TavolinAudioProcessor processor;
    auto& threshold = parameter (processor, thresholdID);
    // getText goes through the normalised value: -12.5 becomes (-12.5 + 36) / 36 ≈ 0.6528 and
    // converts back to -12.5, which lies on the 0.01 grid, so the text is unchanged.
    EXPECT_EQ (threshold.getText (threshold.convertTo0to1 (-12.5f), 4), "-12.50");
}

TEST (Parameters, TextToValueReadsTheLeadingNumber)
{
    struct Case
    {
        const char* text;
        float value;
    };

    // Only the leading number is read: a unit after it is ignored, a comma ends it ("12,5" gives
    // 12), and text with no number or any spelling of NaN gives 0.
    const Case cases[] {
        { "-12.5 dB", -12.5f }, { "-12.5dB", -12.5f }, { " 3", 3.0f }, { "50 %", 50.0f },
        { "+2", 2.0f }, { ".5", 0.5f }, { "1e1", 10.0f }, { "12,5", 12.0f },
        { "0", 0.0f }, { "abc", 0.0f }, { "", 0.0f },
        { "nan", 0.0f }, { "-NaN", 0.0f }, { "NAN dB", 0.0f },
        // Exponents too long for an int still read as the number they spell.
        { "1e-4294967297", 0.0f }, { "5e0000000000001", 50.0f }, { "2.5E+000000000000000000002 dB", 250.0f },
        // Zero is zero whatever its exponent.
        { "0e400", 0.0f }, { "-0e400", 0.0f }, { "-0.0e999", 0.0f }, { "+.000E+99999999999 dB", 0.0f }, { "00e309", 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (TavolinAudioProcessor::textToValue (c.text), c.value);
    }

    // A nonzero number too large for a float, whatever its exponent's length, reads as infinity,
    // and a leading minus gives negative infinity.
    constexpr auto infinity = std::numeric_limits<float>::infinity();

    for (const auto* text : { "inf", "1e400", "1e4294967297", "7.5e99999999999999 %", "0.01e999", "00.0000001e400" })
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (TavolinAudioProcessor::textToValue (text), infinity);
        EXPECT_EQ (TavolinAudioProcessor::textToValue (juce::String ("-") + text), -infinity);
    }

    // A long exponent before text that is not valid UTF-8 (overlong spaces, which JUCE copies
    // wrongly): only the number may be touched.
    std::string overlongTail = "2e1234567890";

    // Forty two-byte overlong sequences follow the number; the reading must stop at the number and
    // still give infinity.
    for (int i = 0; i < 40; ++i)
        overlongTail += "\xc0\xa0";

    // Built from the byte range as is: JUCE 8's fromUTF8 refuses, by assertion, to take it.
    const juce::String text (juce::CharPointer_UTF8 (overlongTail.data()), juce::CharPointer_UTF8 (overlongTail.data() + overlongTail.size()));
    EXPECT_EQ (TavolinAudioProcessor::textToValue (text), infinity);
}

TEST (Parameters, TextToValueReadsDigitsPastEighteenZerosAfterThePoint)
{
    // Zeros after the point are no significant digits: the number's own digits come after them.
    struct Case
    {
        const char* text;
        float value;
    };

    // The first case is 5e-20 times 1e21, which is 50: the leading zeros after the point must not
    // use up the digits kept.
    const Case cases[] {
        { "0.00000000000000000005e21", 50.0f },
        { "-0.0000000000000000000125e21 dB", -12.5f },
        { ".000000000000000000000000000001e30", 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (TavolinAudioProcessor::textToValue (c.text), c.value);
    }
}

TEST (Parameters, TypedTextEndsInsideTheRange)
{
    struct Case
    {
        juce::String id;
        const char* text;
        float value;
    };

    // Out-of-range text is clamped: -50 to -36, 1e3 to 100, infinities to the range's ends; NaN
    // and unreadable text give 0, which lies inside each range.
    const Case cases[] {
        { thresholdID, "abc", 0.0f }, { gainID, "abc", 0.0f }, { airID, "abc", 0.0f },
        { thresholdID, "-50", -36.0f }, { thresholdID, "-12.5 dB", -12.5f }, { airID, "1e3", 100.0f },
        { thresholdID, "inf", 0.0f }, { thresholdID, "-inf", -36.0f },
        { airID, "inf", 100.0f }, { airID, "-inf", 0.0f },
        { thresholdID, "nan", 0.0f }, { airID, "-nan", 0.0f },
        { airID, "1e4294967297", 100.0f }, { gainID, "-1e4294967297", -36.0f },
        { thresholdID, "-0e400", 0.0f }, { airID, "0e400", 0.0f }, { gainID, "-0.0e999 dB", 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id + " <- " + c.text);
        TavolinAudioProcessor processor;
        auto& p = parameter (processor, c.id);
        // The midpoint is set first, so a value left untouched (-18 for threshold and gain, 50 for
        // air) would fail instead of matching 0 by chance.
        p.setValueNotifyingHost (0.5f);
        p.setValueNotifyingHost (p.getValueForText (c.text));
        // The tolerance allows for rounding through the normalised value and back.
        EXPECT_NEAR (valueOf (processor, c.id), c.value, 1.0e-4f);
    }
}

TEST (Parameters, TheSameTextReadsTheSameInEveryLocale)
{
    // The white space skipped is ASCII's, as in the C locale; a UTF-8 locale would also skip the
    // others, and map U+0130 to 'i'.
    struct Case
    {
        const char* text;
        float value;
    };

    // Non-ASCII spaces are not skipped, so no number is read and the value is 0; only the ASCII
    // white space case reads -12.
    const Case cases[] {
        { "\xe3\x80\x80-12", 0.0f },       // ideographic space
        { "\xe2\x80\x83-12 dB", 0.0f },    // em space
        { "\xc2\xa0" "5", 0.0f },           // no-break space
        { "\xe2\x80\xa8" "5", 0.0f },      // line separator
        { " \t\n\v\f\r-12", -12.0f },
        { "\xc4\xb0nf", 0.0f },             // capital I with dot above, then "nf"
    };

    for (const auto& c : cases)
    {
        const auto text = juce::String::fromUTF8 (c.text);
        SCOPED_TRACE (text.quoted());

        for (const auto* localeName : { "C", "C.UTF-8" })
        {
            SCOPED_TRACE (localeName);
            const ScopedLocale locale (localeName);
            // The test stops for a locale the system cannot set, since its case would prove
            // nothing.
            ASSERT_TRUE (locale.isInEffect());

            EXPECT_EQ (TavolinAudioProcessor::textToValue (text), c.value);

            TavolinAudioProcessor processor;
            auto& p = parameter (processor, thresholdID);
            p.setValueNotifyingHost (p.getValueForText (text));
            // The host-facing path must agree with textToValue once clamped to threshold's -36 to
            // 0 range.
            EXPECT_EQ (valueOf (processor, thresholdID), juce::jlimit (-36.0f, 0.0f, c.value));
        }
    }
}

TEST (Parameters, NotANumberFromTheHostKeepsTheValueInEffect)
{
    // JUCE's own range conversion objects to NaN before the parameter can put its value back.
    const JuceAssertions::Allowance rangeObjects ("juce_NormalisableRange.h", "a host hands a parameter NaN as its normalised value");

    TavolinAudioProcessor processor;
    const juce::String ids[] { thresholdID, gainID, airID };

    for (const auto& id : ids)
    {
        auto& p = parameter (processor, id);
        // Each parameter sits on the value whose saved text is longest, so that the before and
        // after saves are compared at their fullest.
        p.setValueNotifyingHost (p.convertTo0to1 (mostDigitValue (p)));
    }

    juce::MemoryBlock before;
    processor.getStateInformation (before);

    for (const auto& id : ids)
    {
        SCOPED_TRACE (id);
        auto& p = parameter (processor, id);
        const auto raw = valueOf (processor, id);
        const auto normalised = p.getValue();

        // After NaN, the raw value, the normalised value and get() must all still hold what they
        // held before.
        p.setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());

        EXPECT_EQ (valueOf (processor, id), raw);
        EXPECT_EQ (p.getValue(), normalised);
        EXPECT_EQ (dynamic_cast<juce::AudioParameterFloat&> (p).get(), raw);
    }

    juce::MemoryBlock after;
    processor.getStateInformation (after);
    // The saved block must match byte for byte, and its XML may hold no "nan" in any case.
    EXPECT_EQ (after, before);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (after.getData(), static_cast<int> (after.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE (xml->toString().containsIgnoreCase ("nan"));
}

TEST (Parameters, NotANumberFromAHostThreadNeverReachesTheValueOthersRead)
{
    // JUCE's own range conversion objects to NaN before the parameter can put its value back.
    const JuceAssertions::Allowance rangeObjects ("juce_NormalisableRange.h", "a host hands a parameter NaN as its normalised value");

    TavolinAudioProcessor processor;
    auto& p = parameter (processor, thresholdID);

    // The host's thread hands NaN as the VST3 wrapper does (setValue, then the listeners) while
    // the message thread automates the same parameter and reads it, as the audio thread and a
    // save read it.
    std::atomic<bool> done { false };
    // The host thread calls setValue and the listeners separately, 20000 times, leaving gaps in
    // which NaN could be seen.
    std::thread host ([&] {
        for (int i = 0; i < 20000; ++i)
        {
            p.setValue (std::numeric_limits<float>::quiet_NaN());
            p.sendValueChangedMessageToListeners (std::numeric_limits<float>::quiet_NaN());
        }

        done = true;
    });

    int nanReads = 0, nanRawReads = 0;

    // The message thread alternates 0.25 and 0.75 until the host thread finishes, counting every
    // read that shows NaN, even for a moment.
    for (int i = 0; ! done; ++i)
    {
        p.setValueNotifyingHost ((i & 1) != 0 ? 0.25f : 0.75f);
        nanReads += std::isnan (p.getValue()) ? 1 : 0;
        nanRawReads += std::isnan (valueOf (processor, thresholdID)) ? 1 : 0;
    }

    host.join();

    EXPECT_EQ (nanReads, 0);
    EXPECT_EQ (nanRawReads, 0);
    // Once both threads have stopped, the value left and the save built from it must also be free
    // of NaN.
    EXPECT_FALSE (std::isnan (valueOf (processor, thresholdID)));
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE (xml->toString().containsIgnoreCase ("nan"));
}
