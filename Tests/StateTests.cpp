#include "PluginProcessor.h"
#include "Parameters/Parameters.h"

#include <gtest/gtest.h>

namespace
{
    constexpr juce::uint32 stateMagic = 0x21324356;

    juce::MemoryBlock saveState (TavolinAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    /** A block in the saved-state format around the given text; the length field says
        how many bytes of text follow unless another length is given.
    */
    juce::MemoryBlock makeBlock (const juce::String& text, std::optional<juce::int32> length = {}, juce::uint32 magic = stateMagic)
    {
        const auto utf8 = text.toRawUTF8();
        const auto textBytes = static_cast<juce::int32> (text.getNumBytesAsUTF8());

        juce::MemoryOutputStream out;
        out.writeInt (static_cast<int> (magic));
        out.writeInt (length.value_or (textBytes));
        out.write (utf8, static_cast<size_t> (textBytes));
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    juce::String paramsXml (const juce::String& children, const juce::String& rootTag = "PARAMETERS")
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + rootTag + ">" + children + "</" + rootTag + ">";
    }

    void restore (TavolinAudioProcessor& processor, const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }

    struct Values
    {
        float threshold, gain, air;
    };

    Values valuesOf (TavolinAudioProcessor& processor)
    {
        return { processor.parameters.getRawParameterValue (thresholdID)->load(),
                 processor.parameters.getRawParameterValue (gainID)->load(),
                 processor.parameters.getRawParameterValue (airID)->load() };
    }

    void setValue (TavolinAudioProcessor& processor, const juce::String& id, float value)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    void setValues (TavolinAudioProcessor& processor, Values v)
    {
        setValue (processor, thresholdID, v.threshold);
        setValue (processor, gainID, v.gain);
        setValue (processor, airID, v.air);
    }

    void expectValues (TavolinAudioProcessor& processor, Values expected)
    {
        const auto actual = valuesOf (processor);
        EXPECT_EQ (actual.threshold, expected.threshold);
        EXPECT_EQ (actual.gain, expected.gain);
        EXPECT_EQ (actual.air, expected.air);
    }

    const Values someValues { -12.5f, -3.0f, 40.0f };
}

TEST (State, NewInstanceSavesTheExactBinaryXmlBlock)
{
    TavolinAudioProcessor processor;
    const auto block = saveState (processor);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    const juce::String expectedText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS>"
                                      "<PARAM id=\"air\" value=\"0.0\"/>"
                                      "<PARAM id=\"gain\" value=\"0.0\"/>"
                                      "<PARAM id=\"threshold\" value=\"0.0\"/>"
                                      "</PARAMETERS>";

    ASSERT_EQ (block.getSize(), static_cast<size_t> (expectedText.length()) + 9);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), static_cast<juce::uint32> (block.getSize() - 9));
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    EXPECT_EQ (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), static_cast<int> (block.getSize() - 9)), expectedText);
}

TEST (State, SavedValuesComeBackAfterChanges)
{
    TavolinAudioProcessor processor;
    setValues (processor, someValues);
    const auto saved = saveState (processor);

    setValues (processor, { -30.0f, -20.0f, 90.0f });
    restore (processor, saved);
    expectValues (processor, someValues);

    TavolinAudioProcessor other;
    restore (other, saved);
    expectValues (other, someValues);
    EXPECT_EQ (saveState (other), saved);
}

TEST (State, UnreadableBlocksAreIgnored)
{
    TavolinAudioProcessor source;
    setValues (source, { -6.0f, -6.0f, 6.0f });
    const auto good = saveState (source);
    const auto goodText = paramsXml ("<PARAM id=\"gain\" value=\"-6.0\"/>");

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };

    std::vector<Case> cases;

    for (size_t size = 0; size <= 8; ++size)
        cases.push_back ({ "short block", juce::MemoryBlock (good.getData(), size) });

    cases.push_back ({ "wrong magic", makeBlock (goodText, {}, 0x21324357) });
    cases.push_back ({ "zero length", makeBlock (goodText, 0) });
    cases.push_back ({ "length with its top bit set", makeBlock (goodText, static_cast<juce::int32> (0x80000010u)) });
    cases.push_back ({ "text cut short by the length", makeBlock (goodText, goodText.length() - 20) });
    cases.push_back ({ "other root", makeBlock (paramsXml ("<PARAM id=\"gain\" value=\"-6.0\"/>", "STATE")) });
    cases.push_back ({ "not XML", makeBlock ("gain=-6") });
    cases.push_back ({ "text starting with a zero byte", makeBlock (juce::String()) });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name + juce::String (" (") + juce::String (c.block.getSize()) + " bytes)");
        TavolinAudioProcessor processor;
        setValues (processor, someValues);
        const auto before = saveState (processor);

        restore (processor, c.block);

        expectValues (processor, someValues);
        EXPECT_EQ (saveState (processor), before);
    }
}

TEST (State, ToleratedBlocksAreRestored)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
        Values expected;
        juce::String rootAfterwards;
    };

    const auto allThree = "<PARAM id=\"threshold\" value=\"-20.0\"/><PARAM id=\"gain\" value=\"-1.5\"/><PARAM id=\"air\" value=\"75.0\"/>";
    const auto allThreeText = paramsXml (allThree);

    const Case cases[] {
        { "length beyond the block", makeBlock (allThreeText, allThreeText.length() + 1000), { -20.0f, -1.5f, 75.0f }, "PARAMETERS" },
        { "root in mixed case", makeBlock (paramsXml (allThree, "Parameters")), { -20.0f, -1.5f, 75.0f }, "Parameters" },
        { "root in lower case", makeBlock (paramsXml (allThree, "parameters")), { -20.0f, -1.5f, 75.0f }, "parameters" },
        { "only gain named", makeBlock (paramsXml ("<PARAM id=\"gain\" value=\"-9.0\"/>")), { someValues.threshold, -9.0f, someValues.air }, "PARAMETERS" },
        { "gain without a value", makeBlock (paramsXml ("<PARAM id=\"gain\"/><PARAM id=\"air\" value=\"10.0\"/>")), { someValues.threshold, 0.0f, 10.0f }, "PARAMETERS" },
        { "no declaration, values out of range", makeBlock ("<PARAMETERS><PARAM id=\"threshold\" value=\"-99\"/><PARAM id=\"air\" value=\"1e9\"/></PARAMETERS>"), { -36.0f, someValues.gain, 100.0f }, "PARAMETERS" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TavolinAudioProcessor processor;
        setValues (processor, someValues);

        restore (processor, c.block);

        expectValues (processor, c.expected);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saveState (processor).getData(), static_cast<int> (saveState (processor).getSize()));
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), c.rootAfterwards);
        EXPECT_EQ (xml->getNumChildElements(), 3);
    }
}

TEST (State, NotANumberValueLeavesItsParameterAsItWas)
{
    for (const auto* nanText : { "nan", "NaN", "-nan", "+NAN" })
    {
        SCOPED_TRACE (nanText);
        TavolinAudioProcessor processor;
        setValues (processor, someValues);

        restore (processor, makeBlock (paramsXml ("<PARAM id=\"threshold\" value=\"" + juce::String (nanText) + "\"/>"
                                                  "<PARAM id=\"gain\" value=\"-7.0\"/>")));

        expectValues (processor, { someValues.threshold, -7.0f, someValues.air });

        // What is saved afterwards is a number again.
        const auto block = saveState (processor);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
        ASSERT_NE (xml, nullptr);
        EXPECT_FALSE (xml->toString().containsIgnoreCase ("nan"));
    }
}
