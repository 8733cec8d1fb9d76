// setStateInformation on arbitrary bytes. Invariants: no sanitizer report; a block the restore
// must refuse changes neither the parameters nor the saved state; a parameter that no child of
// an accepted block names keeps its value; no parameter leaves its range or becomes NaN;
// whatever the restore produced saves and restores into a new instance exactly; and so does
// what it saves once every parameter holds the value with the longest text.

#include "FuzzSupport.h"
#include "MostDigitValues.h"
#include "State/StateScreening.h"
#include "State/XmlTextScreen.h"

namespace
{
    constexpr juce::uint32 stateMagic = 0x21324356;

    /** Levels of elements, text not counted. */
    int depthOf (const juce::XmlElement& element)
    {
        auto deepestChild = 0;

        for (const auto* child : element.getChildIterator())
            if (! child->isTextElement())
                deepestChild = juce::jmax (deepestChild, depthOf (*child));

        return deepestChild + 1;
    }

    /** The saved-state rules, re-derived by hand where they are simple: a header of more than
        8 bytes with our magic and a positive length, text of at most that length that passes
        the plug-in's screen (this parse needs it as much as the plug-in's) and parses as XML,
        and a root named PARAMETERS in any letter case.
    */
    std::unique_ptr<juce::XmlElement> acceptableTree (const uint8_t* data, size_t size)
    {
        if (size <= 8)
            return {};

        const auto magic = juce::ByteOrder::littleEndianInt (data);
        const auto length = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (data + 4));

        if (magic != stateMagic || length <= 0)
            return {};

        if (! StateScreening::holdsReadableText (data, static_cast<int> (size)))
            return {};

        const auto textBytes = juce::jmin (static_cast<size_t> (length), size - 8);
        auto xml = juce::parseXML (juce::String::fromUTF8 (reinterpret_cast<const char*> (data + 8), static_cast<int> (textBytes)));

        if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("PARAMETERS"))
            return {};

        // What the screen lets through, checked the independent way.
        fuzz::check (fuzz::isWellFormedUtf8 (data + 8, textBytes), "the screen passed text that is not UTF-8");
        fuzz::check (depthOf (*xml) <= XmlTextScreen::maxElementDepth, "the screen passed elements nested too deep");

        return xml;
    }

    bool namesParameter (const juce::XmlElement& root, const juce::String& id)
    {
        for (const auto* child : root.getChildIterator())
            if (child->hasAttribute ("id") && child->getStringAttribute ("id") == id)
                return true;

        return false;
    }

    juce::MemoryBlock saveState (TavolinAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    /** Every parameter at the value whose saved text is the longest: the largest save a tree
        can give. All differ from the defaults, so a block a new instance refuses shows.
    */
    const fuzz::Values& mostDigitValues()
    {
        static const auto values = []
        {
            TavolinAudioProcessor processor;
            return fuzz::Values { mostDigitValue (fuzz::parameter (processor, thresholdID)),
                                  mostDigitValue (fuzz::parameter (processor, gainID)),
                                  mostDigitValue (fuzz::parameter (processor, airID)) };
        }();

        return values;
    }

    void checkSavesAndRestores (TavolinAudioProcessor& processor, const fuzz::Values& expected, const char* what)
    {
        const auto saved = saveState (processor);
        fuzz::check (StateScreening::holdsReadableText (saved.getData(), static_cast<int> (saved.getSize())),
                     "the screen refuses what a save wrote", what);
        TavolinAudioProcessor reloaded;
        reloaded.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        fuzz::check (fuzz::valuesOf (reloaded) == expected, "a saved state read back differently",
                     juce::String (what) + ": " + expected.toString() + " -> " + fuzz::valuesOf (reloaded).toString());
    }

    /** Values off the defaults, so that a restore that wrongly resets them shows. */
    const fuzz::Values startValues { -17.25f, -4.5f, 63.0f };
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const fuzz::ScopedInput input;

    if (size > static_cast<size_t> (std::numeric_limits<int>::max()))
        return -1;

    // Objections JUCE raises to what foreign bytes hold, not to anything the plug-in does: its
    // XML reader reads names that are no valid XML names and then objects to them, as the
    // writer does again when a tree holding them is saved; it objects to a declared encoding
    // other than UTF; and the root is accepted in any letter case through hasTagName, which
    // objects when the case differs.
    const JuceAssertions::Allowance xmlNames ("juce_XmlElement.cpp", "names in a foreign block: not valid XML names, or the root in another letter case");
    const JuceAssertions::Allowance xmlEncoding ("juce_XmlDocument.cpp", "a foreign block declaring an encoding other than UTF");

    TavolinAudioProcessor processor;
    fuzz::setValue (processor, thresholdID, startValues.threshold);
    fuzz::setValue (processor, gainID, startValues.gain);
    fuzz::setValue (processor, airID, startValues.air);

    const auto before = fuzz::valuesOf (processor);
    const auto savedBefore = saveState (processor);
    const auto tree = acceptableTree (data, size);

    processor.setStateInformation (data, static_cast<int> (size));
    fuzz::checkParametersInRange (processor);

    const auto after = fuzz::valuesOf (processor);

    if (tree != nullptr)
    {
        const float beforeById[] { before.threshold, before.gain, before.air };
        const float afterById[] { after.threshold, after.gain, after.air };

        const auto ids = fuzz::parameterIDs();

        for (size_t i = 0; i < ids.size(); ++i)
            if (! namesParameter (*tree, ids[i]))
                fuzz::check (std::memcmp (&beforeById[i], &afterById[i], sizeof (float)) == 0,
                             "a parameter the block does not name changed",
                             ids[i] + ": " + before.toString() + " -> " + after.toString());
    }
    else
    {
        fuzz::check (after == before, "a refused block changed the parameters", before.toString() + " -> " + after.toString());
        fuzz::check (saveState (processor) == savedBefore, "a refused block changed the saved state");
    }

    // What the restore left behind must survive a save and a restore into a fresh instance,
    // and so must what it saves after any later change.
    checkSavesAndRestores (processor, after, "as restored");

    const auto& longest = mostDigitValues();
    fuzz::setValue (processor, thresholdID, longest.threshold);
    fuzz::setValue (processor, gainID, longest.gain);
    fuzz::setValue (processor, airID, longest.air);
    checkSavesAndRestores (processor, fuzz::valuesOf (processor), "set to the values with the longest text");

    return 0;
}
