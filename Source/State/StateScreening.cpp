#include "StateScreening.h"
#include "XmlTextScreen.h"
#include "Parameters/LeadingNumber.h"
#include "Parameters/Parameters.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace
{
    const juce::Identifier paramType { "PARAM" };
    const juce::Identifier idProperty { "id" };
    const juce::Identifier valueProperty { "value" };

    /** Whether the bytes are well-formed UTF-8: every sequence complete, no overlong form,
        no surrogate, nothing past U+10FFFF.
    */
    bool isWellFormedUtf8 (const juce::uint8* bytes, size_t size) noexcept
    {
        for (size_t i = 0; i < size;)
        {
            const auto lead = bytes[i];

            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            // Each lead byte fixes how many continuation bytes follow and narrows the first one.
            size_t continuations = 0;
            juce::uint8 low = 0x80, high = 0xbf;

            if (lead >= 0xc2 && lead <= 0xdf)       { continuations = 1; }
            else if (lead == 0xe0)                  { continuations = 2; low = 0xa0; }
            else if (lead == 0xed)                  { continuations = 2; high = 0x9f; }
            else if (lead >= 0xe1 && lead <= 0xef)  { continuations = 2; }
            else if (lead == 0xf0)                  { continuations = 3; low = 0x90; }
            else if (lead >= 0xf1 && lead <= 0xf3)  { continuations = 3; }
            else if (lead == 0xf4)                  { continuations = 3; high = 0x8f; }
            else                                    { return false; }

            if (size - i <= continuations || bytes[i + 1] < low || bytes[i + 1] > high)
                return false;

            for (size_t k = 2; k <= continuations; ++k)
                if ((bytes[i + k] & 0xc0) != 0x80)
                    return false;

            i += continuations + 1;
        }

        return true;
    }

    /** What a parameter holds when given a value: clamped to its range, snapped to its step. */
    float heldValue (const juce::RangedAudioParameter& parameter, double value)
    {
        const auto range = parameter.getNormalisableRange().getRange();
        const auto clamped = static_cast<float> (juce::jlimit<double> (range.getStart(), range.getEnd(), value));
        return parameter.convertFrom0to1 (parameter.convertTo0to1 (clamped));
    }

    /** The value an element naming a parameter gives it: its "value" read as typed text is, and
        held as the parameter holds it; the default where there is no "value"; the value in
        effect before, where the "value" is not a number. Read here, the bounded way, so that
        no JUCE code reads the saved text as a number: JUCE's reader overflows on a long
        exponent. Of a repeated attribute the first counts, as JUCE's XML lookup finds it.
    */
    float valueGivenBy (const juce::XmlElement& element, const juce::RangedAudioParameter& parameter, float inEffect)
    {
        if (! element.hasAttribute (valueProperty.toString()))
            return parameter.convertFrom0to1 (parameter.getDefaultValue());

        const auto number = readLeadingNumber (element.getStringAttribute (valueProperty.toString()));
        return std::isnan (number) ? inEffect : heldValue (parameter, number);
    }

    /** The element's "id" where it names one of the parameters, or an empty string. */
    juce::String parameterNamedBy (const juce::XmlElement& element)
    {
        if (element.isTextElement() || ! element.hasAttribute (idProperty.toString()))
            return {};

        const auto id = element.getStringAttribute (idProperty.toString());

        for (const auto& known : { thresholdID, gainID, airID })
            if (id == known)
                return id;

        return {};
    }

    /** A child as the parameter state writes it: "id", then "value". */
    juce::ValueTree parameterChild (const juce::String& id, float value)
    {
        return juce::ValueTree (paramType, { { idProperty, id }, { valueProperty, value } });
    }

    float currentValue (const juce::AudioProcessorValueTreeState& state, const juce::String& id)
    {
        return state.getRawParameterValue (id)->load();
    }
}

//==============================================================================
bool StateScreening::holdsReadableText (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 8)
        return true; // too short to hold text; getXmlFromBinary refuses it anyway

    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    const auto handedBytes = juce::jmin (sizeInBytes - 8, length);

    if (handedBytes <= 0)
        return true;

    // getXmlFromBinary hands the reader every one of these bytes, even past a zero byte, and
    // a reader that runs past the zero finds them: after the text only zeros may follow.
    const auto* begin = static_cast<const char*> (data) + 8;
    const auto* end = begin + handedBytes;
    const auto* textEnd = std::find (begin, end, '\0');

    if (std::any_of (textEnd, end, [] (char c) { return c != '\0'; }))
        return false;

    const auto textSize = static_cast<size_t> (textEnd - begin);

    return isWellFormedUtf8 (reinterpret_cast<const juce::uint8*> (begin), textSize)
        && XmlTextScreen::accepts ({ begin, textSize });
}

juce::ValueTree StateScreening::restoredTree (const juce::XmlElement& root, const juce::AudioProcessorValueTreeState& state)
{
    juce::ValueTree tree (root.getTagName());

    for (const auto* element : root.getChildIterator())
    {
        const auto id = parameterNamedBy (*element);

        if (id.isEmpty())
            continue;

        auto child = tree.getChildWithProperty (idProperty, id);

        if (! child.isValid())
        {
            child = parameterChild (id, currentValue (state, id));
            tree.appendChild (child, nullptr);
        }

        const auto inEffect = static_cast<float> (child[valueProperty]);
        child.setProperty (valueProperty, valueGivenBy (*element, *state.getParameter (id), inEffect), nullptr);
    }

    for (const auto& id : { thresholdID, gainID, airID })
        if (! tree.getChildWithProperty (idProperty, id).isValid())
            tree.appendChild (parameterChild (id, currentValue (state, id)), nullptr);

    return tree;
}
