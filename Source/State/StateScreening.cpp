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

    /** The value a child naming a parameter gives it: its "value" read as typed text is, and
        held as the parameter holds it; the default where there is no "value"; the value in
        effect before, where the "value" is not a number. Read here, the bounded way, so that
        no JUCE code reads the saved text as a number: JUCE's reader overflows on a long
        exponent.
    */
    float valueGivenBy (const juce::ValueTree& child, const juce::RangedAudioParameter& parameter, float inEffect)
    {
        if (! child.hasProperty (valueProperty))
            return parameter.convertFrom0to1 (parameter.getDefaultValue());

        const auto number = readLeadingNumber (child[valueProperty].toString());
        return std::isnan (number) ? inEffect : heldValue (parameter, number);
    }

    /** A block may repeat an attribute. The tree then holds both, the parameters read the
        first and a save writes the last, so a restored project would not save what it shows.
        Keeping only the first makes the two agree.
    */
    void keepFirstOfEachProperty (juce::ValueTree& node)
    {
        juce::NamedValueSet firstOfEach;

        for (int i = 0; i < node.getNumProperties(); ++i)
        {
            const auto name = node.getPropertyName (i);

            if (! firstOfEach.contains (name))
                firstOfEach.set (name, node.getProperty (name));
        }

        if (firstOfEach.size() == node.getNumProperties())
            return;

        node.removeAllProperties (nullptr);

        for (const auto& property : firstOfEach)
            node.setProperty (property.name, property.value, nullptr);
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

void StateScreening::dropTextElements (juce::XmlElement& element)
{
    element.deleteAllTextElements();

    for (auto* child : element.getChildIterator())
        dropTextElements (*child);
}

void StateScreening::completeWithCurrentValues (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& state)
{
    for (auto child : tree)
        keepFirstOfEachProperty (child);

    for (const auto& id : { thresholdID, gainID, airID })
    {
        const auto& parameter = *state.getParameter (id);
        auto inEffect = state.getRawParameterValue (id)->load();
        auto named = false;

        for (auto child : tree)
        {
            if (child[idProperty].toString() != id)
                continue;

            named = true;
            inEffect = valueGivenBy (child, parameter, inEffect);
            child.setProperty (valueProperty, inEffect, nullptr);
        }

        if (! named)
            tree.appendChild (juce::ValueTree (paramType, { { idProperty, id }, { valueProperty, inEffect } }), nullptr);
    }
}

bool StateScreening::savesReadably (const juce::ValueTree& tree)
{
    const auto xml = tree.createXml();

    if (xml == nullptr)
        return false;

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return holdsReadableText (block.getData(), static_cast<int> (block.getSize()));
}
