/*
 * Checks the plugin's saved-state blocks end to end. A block is a 32-bit magic value, a 32-bit
 * length, that many bytes of XML text and a zero byte, and the helpers here build such blocks byte
 * by byte so each test can hand a processor exactly the block it wants. Each test sets the three
 * parameters to known values, restores a block through setStateInformation and reads the values
 * back. Many then save and reload into a fresh instance, so that what a save writes must restore
 * to the same values. Refused blocks must leave values and the next save untouched, and
 * XmlTextScreen's maxElementDepth and maxTextBytes size the boundary cases.
 */
#include "JuceAssertions.h"
#include "MostDigitValues.h"
#include "PluginProcessor.h"
#include "ScopedLocale.h"
#include "Parameters/Parameters.h"
#include "State/XmlTextScreen.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace
{
    // The first field of every block; the "wrong magic" case below passes a value one higher and
    // expects the block to be left unread.
    constexpr juce::uint32 stateMagic = 0x21324356;

    // Takes whatever getStateInformation writes, so a test can compare two saves byte for byte
    // with EXPECT_EQ on the blocks.
    juce::MemoryBlock saveState (TavolinAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    /** A block in the saved-state format around the given text bytes; the length field says
        how many bytes of text follow unless another length is given.
    */
    juce::MemoryBlock makeBlockFromBytes (std::string_view text, std::optional<juce::int32> length = {}, juce::uint32 magic = stateMagic)
    {
        // A byte count of the UTF-8 text, not a character count, so text beyond ASCII still gets a
        // length field that matches what is written after it.
        const auto textBytes = static_cast<juce::int32> (text.size());

        // Layout written here: 4 bytes of magic, 4 bytes of length, the text, then one zero byte,
        // so a block is always the text's byte count plus 9.
        juce::MemoryOutputStream out;
        out.writeInt (static_cast<int> (magic));
        // writeInt stores the value least significant byte first; a given length may be zero,
        // negative or larger than the text, which the refused and tolerated cases rely on.
        out.writeInt (length.value_or (textBytes));
        out.write (text.data(), text.size());
        // The terminating zero is not counted by the length field; for text "<a/>" the field holds
        // 4 and the block is 13 bytes.
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    juce::MemoryBlock makeBlock (const juce::String& text, std::optional<juce::int32> length = {}, juce::uint32 magic = stateMagic)
    {
        // toStdString hands over the string's UTF-8 bytes, so this and makeBlockFromBytes differ
        // only in where the text comes from.
        return makeBlockFromBytes (text.toStdString(), length, magic);
    }

    juce::String paramsXml (const juce::String& children, const juce::String& rootTag = "PARAMETERS")
    {
        // The declaration is followed by one space before the root, the same spelling a save of a
        // new instance produces.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + rootTag + ">" + children + "</" + rootTag + ">";
    }

    void restore (TavolinAudioProcessor& processor, const juce::MemoryBlock& block)
    {
        // The block's size is narrowed to int because setStateInformation takes an int size.
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }

    /** The root is accepted in any letter case through JUCE's hasTagName, which then warns in
        debug builds that the case differs: exactly what is tolerated here.
    */
    void restoreAllowingRootCase (TavolinAudioProcessor& processor, const juce::MemoryBlock& block, const juce::String& root)
    {
        // Held for the whole function so that it covers the restore and is released only after it
        // returns.
        std::optional<JuceAssertions::Allowance> rootInOtherCase;

        // A case-sensitive comparison: "PARAMETERS" itself needs no allowance, while "Parameters"
        // or "parameters" do.
        if (root != "PARAMETERS")
            rootInOtherCase.emplace ("juce_XmlElement.cpp", "a restored root tag that differs from PARAMETERS only in letter case");

        restore (processor, block);
    }

    struct Values
    {
        // Plain parameter values in their own units, as setValue takes and getRawParameterValue
        // returns them.
        float threshold, gain, air;
    };

    Values valuesOf (TavolinAudioProcessor& processor)
    {
        // Each raw parameter value is an atomic read with load(), in the parameter's own range
        // rather than 0 to 1.
        return { processor.parameters.getRawParameterValue (thresholdID)->load(),
                 processor.parameters.getRawParameterValue (gainID)->load(),
                 processor.parameters.getRawParameterValue (airID)->load() };
    }

    void setValue (TavolinAudioProcessor& processor, const juce::String& id, float value)
    {
        auto* p = processor.parameters.getParameter (id);
        // setValueNotifyingHost takes a normalised value, so the plain value is mapped into 0 to 1
        // first; the exact comparisons in expectValues need that round trip to give the value back
        // unchanged.
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    void setValues (TavolinAudioProcessor& processor, Values v)
    {
        // Each call notifies the host on its own; the order has no effect on the result since the
        // three parameters are independent.
        setValue (processor, thresholdID, v.threshold);
        setValue (processor, gainID, v.gain);
        setValue (processor, airID, v.air);
    }

    void expectValues (TavolinAudioProcessor& processor, Values expected)
    {
        const auto actual = valuesOf (processor);
        // Exact float equality: every expected value in these tests is one the parameters store
        // without rounding, such as -12.5 or -36.
        EXPECT_EQ (actual.threshold, expected.threshold);
        EXPECT_EQ (actual.gain, expected.gain);
        EXPECT_EQ (actual.air, expected.air);
    }

    // The values each processor is set to before a restore, so a parameter a block leaves alone
    // shows up as -12.5, -3.0 or 40.0 afterwards.
    const Values someValues { -12.5f, -3.0f, 40.0f };

    /** Children for a block's root, and the values restoring them over someValues leaves. */
    struct ChildrenCase
    {
        const char* name;
        // Only the root's children; paramsXml adds the declaration and the PARAMETERS root around
        // them.
        const char* children;
        // What all three parameters hold after the restore, with someValues wherever the children
        // leave a parameter alone.
        Values expected;
    };

    /** Restores the case's block, then what a save wrote into a new instance; both must hold
        the expected values. Returns what was saved.
    */
    juce::MemoryBlock expectRestoredThenReloaded (const ChildrenCase& c)
    {
        // A fresh instance per case, so no value from an earlier case can carry over.
        TavolinAudioProcessor processor;
        setValues (processor, someValues);

        // The first check: the block as given restores to the expected values.
        restore (processor, makeBlock (paramsXml (c.children)));
        expectValues (processor, c.expected);

        // The second check: the block this instance now saves restores into another new instance
        // to the same values, so nothing kept from the given block can make its own save
        // unreadable.
        const auto saved = saveState (processor);
        TavolinAudioProcessor reloaded;
        restore (reloaded, saved);
        expectValues (reloaded, c.expected);
        return saved;
    }
}

// Pins the exact bytes a new instance saves, with every parameter at its default of 0.0 and the
// children in air, gain, threshold order.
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

    // 8 bytes of header and one terminating zero: the expected text's length plus 9.
    ASSERT_EQ (block.getSize(), static_cast<size_t> (expectedText.length()) + 9);
    // The first four bytes are stateMagic written least significant byte first.
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    // The length field counts the text only, without the header or the terminating zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), static_cast<juce::uint32> (block.getSize() - 9));
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    // The text starts after the 8-byte header and stops before the terminating zero.
    EXPECT_EQ (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), static_cast<int> (block.getSize() - 9)), expectedText);
}

TEST (State, SavedValuesComeBackAfterChanges)
{
    TavolinAudioProcessor processor;
    setValues (processor, someValues);
    const auto saved = saveState (processor);

    // Different values, so the restore below has something to undo.
    setValues (processor, { -30.0f, -20.0f, 90.0f });
    restore (processor, saved);
    expectValues (processor, someValues);

    TavolinAudioProcessor other;
    restore (other, saved);
    expectValues (other, someValues);
    // A second instance restored from the same block saves it back byte for byte.
    EXPECT_EQ (saveState (other), saved);
}

// Every block here must be refused whole: after the restore the values and the next save are
// exactly what they were before it.
TEST (State, UnreadableBlocksAreIgnored)
{
    TavolinAudioProcessor source;
    setValues (source, { -6.0f, -6.0f, 6.0f });
    // A real saved block whose leading bytes supply the short cases.
    const auto good = saveState (source);
    // Names only gain at -6.0, which differs from someValues.gain, so a partial restore would
    // show.
    const auto goodText = paramsXml ("<PARAM id=\"gain\" value=\"-6.0\"/>");

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };

    std::vector<Case> cases;

    // Sizes 0 to 8 cover an empty block up to a header with no text after it at all.
    for (size_t size = 0; size <= 8; ++size)
        cases.push_back ({ "short block", juce::MemoryBlock (good.getData(), size) });

    cases.push_back ({ "wrong magic", makeBlock (goodText, {}, 0x21324357) });
    cases.push_back ({ "zero length", makeBlock (goodText, 0) });
    // Read as a signed 32-bit value this length is negative.
    cases.push_back ({ "length with its top bit set", makeBlock (goodText, static_cast<juce::int32> (0x80000010u)) });
    // The text's last 20 characters, including the root's closing tag, fall outside the length.
    cases.push_back ({ "text cut short by the length", makeBlock (goodText, goodText.length() - 20) });
    // Well-formed XML, but its root is STATE rather than PARAMETERS.
    cases.push_back ({ "other root", makeBlock (paramsXml ("<PARAM id=\"gain\" value=\"-6.0\"/>", "STATE")) });
    cases.push_back ({ "not XML", makeBlock ("gain=-6") });
    // The empty string gives a zero length and text that is only the terminating zero.
    cases.push_back ({ "text starting with a zero byte", makeBlock (juce::String()) });

    // JUCE's XML reader reads past the end of text that is not UTF-8, and loops forever on a
    // processing instruction inside an element; such blocks never reach it.
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    // A valid child, so a block here is refused for what comes after it rather than for lacking
    // parameters.
    const std::string gainChild = "<PARAM id=\"gain\" value=\"-6.0\"/>";
    cases.push_back ({ "a byte that is not UTF-8 between elements",
                       makeBlockFromBytes (declaration + "<PARAMETERS>" + gainChild + "\xff   </PARAMETERS>") });
    cases.push_back ({ "a lone continuation byte", makeBlockFromBytes (declaration + "<PARAMETERS>" + gainChild + "\x80</PARAMETERS>") });
    cases.push_back ({ "an overlong encoding", makeBlockFromBytes (declaration + "<PARAMETERS>" + gainChild + "\xc0\xbc</PARAMETERS>") });
    cases.push_back ({ "text cut inside a UTF-8 sequence", makeBlockFromBytes (declaration + "<PARAMETERS>" + gainChild + "\xf0") });
    cases.push_back ({ "a processing instruction inside an element",
                       makeBlockFromBytes (declaration + "<PARAMETERS>" + gainChild + "<?pi?>x</PARAMETERS>") });

    // Entities a DOCTYPE defines can expand into themselves: the reader then recurses until the
    // stack runs out, or loops forever.
    cases.push_back ({ "an entity naming itself through another",
                       makeBlock ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE PARAMETERS [<!ENTITY e \"&xe;\">]><PARAMETERS a=\"&e;\"/>") });
    // The entity's own text ends in an ampersand, so expanding it leaves a reference with nothing
    // after it.
    cases.push_back ({ "an entity ending in an ampersand",
                       makeBlock ("<!DOCTYPE PARAMETERS [<!ENTITY e \"xx;&\">]><PARAMETERS a=\"&e;\">" + juce::String (gainChild) + "</PARAMETERS>") });
    // No entities at all, yet a block with any DOCTYPE is refused.
    cases.push_back ({ "a DOCTYPE without entities", makeBlock ("<!DOCTYPE PARAMETERS><PARAMETERS>" + juce::String (gainChild) + "</PARAMETERS>") });
    // An entity reference that nothing defines makes the whole block unreadable.
    cases.push_back ({ "an entity no DOCTYPE defines", makeBlock (paramsXml ("<PARAM id=\"gain\" value=\"-6.0\" note=\"&e;\"/>")) });

    // A character reference left open makes the reader step past the end of the text, onto
    // whatever follows the zero byte in the block, or past the block.
    const auto withZeroInside = [] (std::string_view before, std::string_view after)
    {
        // The zero byte sits inside the text and counts toward the length, unlike the terminating
        // zero makeBlockFromBytes adds.
        return makeBlockFromBytes (std::string (before) + std::string (1, '\0') + std::string (after));
    };
    cases.push_back ({ "an open hex reference, a zero byte, then a byte", withZeroInside ("<PARAMETERS>&#x", "\xf1") });
    cases.push_back ({ "an open hex reference, a zero byte, then an instruction", withZeroInside ("<PARAMETERS>&#x", "<?a?>b") });
    // The text ends in the middle of a character reference inside an attribute value that is never
    // closed.
    cases.push_back ({ "an open decimal reference at the end", makeBlockFromBytes ("<PARAMETERS>" + gainChild + "<A b=\"&#12") });
    cases.push_back ({ "a reference without its semicolon", makeBlock (paramsXml ("<PARAM id=\"gain\" value=\"-6.0\" note=\"&#65\"/>")) });
    // A character reference to zero is refused even with the number before it.
    cases.push_back ({ "a reference to character zero", makeBlock (paramsXml ("<PARAM id=\"gain\" value=\"-6.0&#0;\"/>")) });
    cases.push_back ({ "a reference to a surrogate", makeBlock (paramsXml ("<PARAM id=\"gain\" value=\"-6.0\" note=\"&#xD800;\"/>")) });
    cases.push_back ({ "a reference beyond Unicode", makeBlock (paramsXml ("<PARAM id=\"gain\" value=\"-6.0\" note=\"&#x110000;\"/>")) });
    // The text before the zero is a complete PARAMETERS document, and the length still covers what
    // follows.
    cases.push_back ({ "well-formed text, a zero byte, then more text", withZeroInside (paramsXml (gainChild).toStdString(), "<PARAMETERS/>") });

    // The reader recurses once per level of elements; deep enough, any thread's stack runs out.
    const auto nested = [] (int levels, bool closed)
    {
        // Each level adds one "<a>", so the root plus levels gives the nesting depth.
        std::string text = "<PARAMETERS>";

        for (int i = 0; i < levels; ++i)
            text += "<a>";

        for (int i = 0; closed && i < levels; ++i)
            text += "</a>";

        // Left open, the text ends with every level still unclosed.
        return makeBlockFromBytes (text + (closed ? "</PARAMETERS>" : ""));
    };
    cases.push_back ({ "50,000 levels, left open", nested (50000, false) });
    cases.push_back ({ "50,000 levels, closed", nested (50000, true) });
    // The root plus maxElementDepth levels of <a> is one level deeper than maxElementDepth.
    cases.push_back ({ "one level more than allowed", nested (XmlTextScreen::maxElementDepth, true) });
    // The root, maxElementDepth - 1 levels of <a> and an empty <b/> make the same depth as the
    // case above, reached through a self-closing element.
    cases.push_back ({ "one level more than allowed, the deepest empty",
                       makeBlock ("<PARAMETERS>" + juce::String::repeatedString ("<a>", XmlTextScreen::maxElementDepth - 1) + "<b/>"
                                  + juce::String::repeatedString ("</a>", XmlTextScreen::maxElementDepth - 1) + "</PARAMETERS>") });

    // The value tree takes "base64:" attributes for binary data of the size their text states:
    // a negative one asks for 2^64 - 1 bytes, a large one for gigabytes.
    cases.push_back ({ "binary data of a negative size", makeBlock ("<PARAMETERS base64:x=\"-1.A\"/>") });
    // The value tree would read this attribute as binary data of 2000000000 bytes.
    cases.push_back ({ "binary data of 2 GB", makeBlock (paramsXml ("<PARAM id=\"gain\" value=\"-6.0\" base64:x=\"2000000000.\"/>")) });
    cases.push_back ({ "binary data without a name", makeBlock (paramsXml ("<PARAM id=\"gain\" value=\"-6.0\" base64:=\"0.\"/>")) });
    // The value itself given as binary data rather than text.
    cases.push_back ({ "a value as binary data", makeBlock (paramsXml ("<PARAM id=\"gain\" base64:value=\"1.99999\"/>")) });

    // Attributes, pieces of text and entities each cost time with the square of their number
    // in one element; these took seconds to minutes.
    const auto oversized = [] (const juce::String& element, int repeats)
    {
        // The repeated text sits between the root's tags, with no declaration in front.
        return makeBlock ("<PARAMETERS>" + juce::String::repeatedString (element, repeats) + "</PARAMETERS>");
    };
    // Builds one element with count empty attributes named a0, a1 and so on.
    const auto manyAttributes = [] (int count)
    {
        juce::String attributes;

        for (int i = 0; i < count; ++i)
            attributes << " a" << i << "=\"\"";

        // One element X inside the root carries all the attributes.
        return makeBlock ("<PARAMETERS><X" + attributes + "/></PARAMETERS>");
    };
    // 20,000 attributes on one element, the size the comment above says took seconds to minutes to
    // read.
    cases.push_back ({ "20,000 attributes", manyAttributes (20000) });
    cases.push_back ({ "20,000 pieces of text", oversized ("<a/>x", 20000) });
    // Each "&lt;" is one entity, so the root attribute holds 50,000 of them.
    cases.push_back ({ "50,000 entities in a value", makeBlock ("<PARAMETERS x=\"" + juce::String::repeatedString ("&lt;", 50000) + "\"/>") });
    // The root's two tags take 12 and 13 bytes, so the text is 25 + maxTextBytes - 24 spaces long,
    // one byte more than maxTextBytes.
    cases.push_back ({ "one byte over the bound", oversized (" ", static_cast<int> (XmlTextScreen::maxTextBytes) - 24) });

    // Markup the reader would take in its own way, nesting where XML does not.
    cases.push_back ({ "an attribute value without quotes", makeBlock (paramsXml ("<PARAM id=\"gain\" value=-6.0/>")) });
    // The tag holds a lone quote where an attribute name belongs, and the unclosed <a> elements
    // follow it.
    cases.push_back ({ "a quote where an attribute belongs", makeBlock (paramsXml ("<PARAM \"><a><a><a></PARAM>")) });
    // The comment's text contains "/>", which could close the tag if the comment were not
    // recognised.
    cases.push_back ({ "a comment inside a tag", makeBlock (paramsXml ("<PARAM <!-- /> --> id=\"gain\" value=\"-6.0\"/>")) });

    // Each case starts from a fresh processor at someValues, so one refused block cannot affect
    // the next case.
    for (const auto& c : cases)
    {
        // Names the case and its size in any failure, since several cases share a name.
        SCOPED_TRACE (c.name + juce::String (" (") + juce::String (c.block.getSize()) + " bytes)");
        TavolinAudioProcessor processor;
        setValues (processor, someValues);
        // The save before the restore is what the save after a refused block must equal byte for
        // byte.
        const auto before = saveState (processor);

        restore (processor, c.block);

        // Equal values alone could hide a block that changed something else the save writes, so
        // the next line also compares the save.
        expectValues (processor, someValues);
        EXPECT_EQ (saveState (processor), before);
    }
}

// Blocks that differ from what a save writes but still restore; the next save then holds just the
// three parameter children under the root's original letter case, and loads again.
TEST (State, ToleratedBlocksAreRestored)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
        Values expected;
        // The tag the next save must carry; a restored root keeps its letter case.
        juce::String rootAfterwards;
    };

    // Names all three parameters with values different from someValues, so a full restore is
    // visible on each of them.
    const auto allThree = "<PARAM id=\"threshold\" value=\"-20.0\"/><PARAM id=\"gain\" value=\"-1.5\"/><PARAM id=\"air\" value=\"75.0\"/>";
    const auto allThreeText = paramsXml (allThree);

    // In "no declaration, values out of range", -99 and 1e9 are clamped to the range ends -36 and
    // 100; in "gain without a value", the child without a value sets gain to 0.0.
    const Case cases[] {
        { "length beyond the block", makeBlock (allThreeText, allThreeText.length() + 1000), { -20.0f, -1.5f, 75.0f }, "PARAMETERS" },
        { "root in mixed case", makeBlock (paramsXml (allThree, "Parameters")), { -20.0f, -1.5f, 75.0f }, "Parameters" },
        { "root in lower case", makeBlock (paramsXml (allThree, "parameters")), { -20.0f, -1.5f, 75.0f }, "parameters" },
        { "only gain named", makeBlock (paramsXml ("<PARAM id=\"gain\" value=\"-9.0\"/>")), { someValues.threshold, -9.0f, someValues.air }, "PARAMETERS" },
        { "gain without a value", makeBlock (paramsXml ("<PARAM id=\"gain\"/><PARAM id=\"air\" value=\"10.0\"/>")), { someValues.threshold, 0.0f, 10.0f }, "PARAMETERS" },
        { "no declaration, values out of range", makeBlock ("<PARAMETERS><PARAM id=\"threshold\" value=\"-99\"/><PARAM id=\"air\" value=\"1e9\"/></PARAMETERS>"), { -36.0f, someValues.gain, 100.0f }, "PARAMETERS" },
        { "an instruction before the root", makeBlock ("<?xml version=\"1.0\"?> <?note x?> <PARAMETERS>" + juce::String (allThree) + "</PARAMETERS>"), { -20.0f, -1.5f, 75.0f }, "PARAMETERS" },
        { "text between and inside elements", makeBlock (paramsXml ("<PARAM id=\"threshold\" value=\"-20.0\"/>stray<PARAM id=\"gain\" value=\"-1.5\">inner</PARAM><PARAM id=\"air\" value=\"75.0\"/>")), { -20.0f, -1.5f, 75.0f }, "PARAMETERS" },
        { "text beyond ASCII", makeBlock (paramsXml (juce::String (allThree) + juce::String::fromUTF8 ("<NOTE id=\"caf\xc3\xa9 \xf0\x9f\x8e\xa4\"/>"))), { -20.0f, -1.5f, 75.0f }, "PARAMETERS" },
        { "references and predefined entities", makeBlock (paramsXml (juce::String (allThree) + "<NOTE a=\"&#65;&#x42;&#X1F3A4;&#24;&#xFFFF;&AMP;&lt;&quot;\" b='&apos;&gt;'>&#10;&amp;</NOTE>")), { -20.0f, -1.5f, 75.0f }, "PARAMETERS" },
        { "comments and CDATA inside elements", makeBlock (paramsXml ("<!-- a <b> -->" + juce::String (allThree) + "<![CDATA[<c>&]]>")), { -20.0f, -1.5f, 75.0f }, "PARAMETERS" },
        { "elements nested as deep as allowed", makeBlock (paramsXml (juce::String (allThree) + juce::String::repeatedString ("<a>", XmlTextScreen::maxElementDepth - 1)
                                                                      + juce::String::repeatedString ("</a>", XmlTextScreen::maxElementDepth - 1))), { -20.0f, -1.5f, 75.0f }, "PARAMETERS" },
        { "a control character in a foreign attribute", makeBlock (paramsXml (juce::String (allThree) + "<NOTE a=\"\x18\x01\"/>")), { -20.0f, -1.5f, 75.0f }, "PARAMETERS" },
        { "as long as allowed", makeBlock (allThreeText.replace ("</PARAMETERS>", juce::String::repeatedString (" ", static_cast<int> (XmlTextScreen::maxTextBytes) - allThreeText.length()) + "</PARAMETERS>")), { -20.0f, -1.5f, 75.0f }, "PARAMETERS" },
        { "zero bytes after the text", makeBlockFromBytes (allThreeText.toStdString() + std::string (3, '\0')), { -20.0f, -1.5f, 75.0f }, "PARAMETERS" },
        // JUCE's writer spells out a '>' as "&gt;" and a character beyond ASCII as "&#233;": text
        // kept from such a block would save into one past the bound. The restore keeps no text.
        { "text whose save would outgrow the bound, by escapes",
          makeBlock (paramsXml ("<PARAM id=\"gain\" value=\"-6.0\" note=\"" + juce::String::repeatedString (">", 5000) + "\"/>")), { someValues.threshold, -6.0f, someValues.air }, "PARAMETERS" },
        { "text whose save would outgrow the bound, by characters beyond ASCII",
          makeBlock (paramsXml ("<PARAM id=\"gain\" value=\"-6.0\" note=\"" + juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 6000) + "\"/>")), { someValues.threshold, -6.0f, someValues.air }, "PARAMETERS" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TavolinAudioProcessor processor;
        setValues (processor, someValues);

        // The root case is passed along so only blocks with a root in another letter case tolerate
        // JUCE's warning.
        restoreAllowingRootCase (processor, c.block, c.rootAfterwards);

        expectValues (processor, c.expected);
        const auto saved = saveState (processor);
        // Parses the saved block through JUCE's own reader, independent of the plugin's restore,
        // to look at its root and children.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
        ASSERT_NE (xml, nullptr);
        // Compares case-sensitively, so "parameters" must come back as "parameters".
        EXPECT_EQ (xml->getTagName(), c.rootAfterwards);
        // Whatever stray text, comments, notes or nesting the block held, nothing but the three
        // parameter children is saved.
        EXPECT_EQ (xml->getNumChildElements(), 3); // only what a save of ours holds

        // What a save then writes must load again.
        TavolinAudioProcessor reloaded;
        // The same allowance applies, since the saved root keeps the block's letter case.
        restoreAllowingRootCase (reloaded, saved, c.rootAfterwards);
        expectValues (reloaded, c.expected);
    }
}

TEST (State, NotANumberValueLeavesItsParameterAsItWas)
{
    // Four spellings that differ in letter case and sign; each must be treated as not a number.
    for (const auto* nanText : { "nan", "NaN", "-nan", "+NAN" })
    {
        SCOPED_TRACE (nanText);
        TavolinAudioProcessor processor;
        setValues (processor, someValues);

        // Threshold is given a value that is not a number, while gain has a valid one in the same
        // block.
        restore (processor, makeBlock (paramsXml ("<PARAM id=\"threshold\" value=\"" + juce::String (nanText) + "\"/>"
                                                  "<PARAM id=\"gain\" value=\"-7.0\"/>")));

        // The block is still applied: gain becomes -7.0 while threshold keeps -12.5 from
        // someValues.
        expectValues (processor, { someValues.threshold, -7.0f, someValues.air });

        // What is saved afterwards is a number again.
        const auto block = saveState (processor);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
        ASSERT_NE (xml, nullptr);
        // Matches any letter case, since a save could spell the value in any of the four ways
        // above.
        EXPECT_FALSE (xml->toString().containsIgnoreCase ("nan"));
    }
}

// Each case restores, saves and reloads, so a save must write exactly the value the restore chose
// among repeated children or attributes.
TEST (State, RepeatedNamesRestoreWhatALaterSaveWrites)
{
    const ChildrenCase cases[] {
        // The last child naming a parameter wins; a value that is not a number is skipped.
        { "NaN after a number", "<PARAM id=\"gain\" value=\"-9.0\"/><PARAM id=\"gain\" value=\"nan\"/>", { someValues.threshold, -9.0f, someValues.air } },
        { "NaN before a number", "<PARAM id=\"gain\" value=\"nan\"/><PARAM id=\"gain\" value=\"-9.0\"/>", { someValues.threshold, -9.0f, someValues.air } },
        { "NaN after a child without value", "<PARAM id=\"air\"/><PARAM id=\"air\" value=\"NaN\"/>", { someValues.threshold, someValues.gain, 0.0f } },
        // Of a repeated attribute the parameters read the first; a save must write that one.
        { "repeated value", "<PARAM id=\"gain\" value=\"-9.0\" value=\"-4.5\"/>", { someValues.threshold, -9.0f, someValues.air } },
        { "repeated value, the first NaN", "<PARAM id=\"gain\" value=\"nan\" value=\"-4.5\"/>", { someValues.threshold, someValues.gain, someValues.air } },
        { "repeated id", "<PARAM id=\"gain\" id=\"air\" value=\"-9.0\"/>", { someValues.threshold, -9.0f, someValues.air } },
    };

    // Each case starts from a new processor inside expectRestoredThenReloaded, with no state
    // shared between cases.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        expectRestoredThenReloaded (c);
    }
}

// Worked examples: "-12.5 dB" gives -12.5, "-1e4294967297" for threshold gives its lower end -36,
// "loud" gives 0.0, and "-1.5e00000000000000000001" gives -15.0 with the leading zeros ignored.
TEST (State, SavedValuesAreReadAsTypedTextIs)
{
    // The number a value starts with, its exponent bounded, clamped to the parameter's range.
    const ChildrenCase cases[] {
        { "exponent past 32 bits, negative value", "<PARAM id=\"threshold\" value=\"-1e4294967297\"/>", { -36.0f, someValues.gain, someValues.air } },
        { "exponent past 32 bits, positive value", "<PARAM id=\"air\" value=\"1e4294967297\"/>", { someValues.threshold, someValues.gain, 100.0f } },
        { "negative exponent past 32 bits", "<PARAM id=\"gain\" value=\"-5e-4294967297\"/>", { someValues.threshold, 0.0f, someValues.air } },
        { "exponent with leading zeros", "<PARAM id=\"gain\" value=\"-1.5e00000000000000000001\"/>", { someValues.threshold, -15.0f, someValues.air } },
        { "long exponent, then text", "<PARAM id=\"air\" value=\"2e-99999999999 %\"/>", { someValues.threshold, someValues.gain, 0.0f } },
        { "number, then text", "<PARAM id=\"threshold\" value=\"-12.5 dB\"/>", { -12.5f, someValues.gain, someValues.air } },
        { "infinity", "<PARAM id=\"threshold\" value=\"-inf\"/>", { -36.0f, someValues.gain, someValues.air } },
        { "no number at all", "<PARAM id=\"gain\" value=\"loud\"/>", { someValues.threshold, 0.0f, someValues.air } },
        { "a later child for the same parameter", "<PARAM id=\"gain\" value=\"-1e4294967297\"/><PARAM id=\"gain\" value=\"-3\"/>", { someValues.threshold, -3.0f, someValues.air } },
        { "an earlier child for the same parameter", "<PARAM id=\"gain\" value=\"-3\"/><PARAM id=\"gain\" value=\"-1e4294967297\"/>", { someValues.threshold, -36.0f, someValues.air } },
        // Zero is zero whatever its exponent: not the end of the range that infinity gives.
        { "negative zero, huge exponent", "<PARAM id=\"threshold\" value=\"-0e400\"/>", { 0.0f, someValues.gain, someValues.air } },
        { "zero, huge exponent", "<PARAM id=\"air\" value=\"0e400\"/>", { someValues.threshold, someValues.gain, 0.0f } },
        { "zero with decimals, huge exponent", "<PARAM id=\"gain\" value=\"-0.0e999\"/>", { someValues.threshold, 0.0f, someValues.air } },
        { "a non-zero number, huge exponent", "<PARAM id=\"gain\" value=\"-0.01e999\"/>", { someValues.threshold, -36.0f, someValues.air } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The restore and the reload both have to give the expected values before the saved text
        // is looked at.
        const auto saved = expectRestoredThenReloaded (c);

        // The tree holds the number, not the text.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
        ASSERT_NE (xml, nullptr);

        // Goes over all three saved children, including parameters the case left alone.
        for (const auto* child : xml->getChildIterator())
            EXPECT_FALSE (child->getStringAttribute ("value").containsAnyOf ("e %dBlo")) << child->toString();
    }
}

TEST (State, SavedTextReadsTheSameInEveryLocale)
{
    // The C locale skips only ASCII white space; a UTF-8 locale would also skip these spaces.
    const ChildrenCase cases[] {
        { "ideographic space", "<PARAM id=\"threshold\" value=\"\xe3\x80\x80-12\"/>", { 0.0f, someValues.gain, someValues.air } },
        { "em space", "<PARAM id=\"air\" value=\"\xe2\x80\x83" "55\"/>", { someValues.threshold, someValues.gain, 0.0f } },
        { "ASCII white space", "<PARAM id=\"gain\" value=\"&#9;&#10; -7\"/>", { someValues.threshold, -7.0f, someValues.air } },
    };

    // Both locales must give the same results, which the shared expected values enforce.
    for (const auto* localeName : { "C", "C.UTF-8" })
    {
        // Scoped to one pass of the loop, so the locale is in effect only around that pass's
        // restores.
        const ScopedLocale locale (localeName);
        // A locale that could not be set would make the pass check nothing, so the test stops
        // instead.
        ASSERT_TRUE (locale.isInEffect()) << localeName;

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (localeName) + ": " + c.name);
            TavolinAudioProcessor processor;
            setValues (processor, someValues);
            // The children are passed as raw UTF-8 bytes so the spaces reach the restore exactly
            // as encoded.
            restore (processor, makeBlockFromBytes (paramsXml (juce::String::fromUTF8 (c.children)).toStdString()));
            expectValues (processor, c.expected);
        }
    }
}

TEST (State, WhatARestoredProjectSavesRestoresWhateverItIsSetToLater)
{
    // Blocks just under the bound that carry text of their own, with every parameter at 0.0: a
    // save that kept that text would grow past the bound as soon as a value takes more digits,
    // and the next load would refuse it.
    const auto paddedTo = [] (const juce::String& before, const juce::String& after, const juce::String& unit)
    {
        // Space left for padding so the text ends at most 4 bytes under maxTextBytes; when room is
        // not a multiple of the unit's length, integer division leaves the text up to one unit
        // shorter still.
        const auto room = static_cast<int> (XmlTextScreen::maxTextBytes) - 4 - (before + after).length();
        return makeBlock (before + juce::String::repeatedString (unit, room / unit.length()) + after);
    };

    // Builds count empty attributes named a0, a1 and so on, used to fill a child with attributes
    // of its own.
    const auto attributes = [] (int count)
    {
        juce::String text;

        for (int i = 0; i < count; ++i)
            text << " a" << i << "=\"\"";

        return text;
    };

    const juce::String declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    // The three children a new instance saves, all at 0.0, which gives the values the fewest
    // digits.
    const juce::String zeros = "<PARAM id=\"air\" value=\"0.0\"/><PARAM id=\"gain\" value=\"0.0\"/><PARAM id=\"threshold\" value=\"0.0\"/>";

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };

    // In each case the padding sits somewhere a save of ours would not keep: an attribute, a
    // foreign element, an inner element, another tag, or a child naming no parameter.
    const Case cases[] {
        { "an attribute of the root", paddedTo (declaration + "<PARAMETERS note=\"", "\">" + zeros + "</PARAMETERS>", "x") },
        { "a foreign element", paddedTo (declaration + "<PARAMETERS>" + zeros + "<NOTE text=\"", "\"/></PARAMETERS>", "x") },
        { "foreign elements", paddedTo (declaration + "<PARAMETERS>" + zeros, "</PARAMETERS>", "<NOTE/>") },
        { "many attributes of a child", paddedTo (declaration + "<PARAMETERS><PARAM id=\"air\" value=\"0.0\"" + attributes (1800) + " note=\"", "\"/><PARAM id=\"gain\" value=\"0.0\"/><PARAM id=\"threshold\" value=\"0.0\"/></PARAMETERS>", "x") },
        { "an element inside a child", paddedTo (declaration + "<PARAMETERS><PARAM id=\"air\" value=\"0.0\"><NOTE text=\"", "\"/></PARAM><PARAM id=\"gain\" value=\"0.0\"/><PARAM id=\"threshold\" value=\"0.0\"/></PARAMETERS>", "x") },
        { "a child of another tag", paddedTo (declaration + "<PARAMETERS><VALUE id=\"air\" value=\"0.0\" note=\"", "\"/><PARAM id=\"gain\" value=\"0.0\"/><PARAM id=\"threshold\" value=\"0.0\"/></PARAMETERS>", "x") },
        { "children naming no parameter", paddedTo (declaration + "<PARAMETERS>" + zeros, "</PARAMETERS>", "<PARAM id=\"x\"/>") },
        { "the root in another letter case", paddedTo (declaration + "<parameters note=\"", "\">" + zeros + "</parameters>", "x") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TavolinAudioProcessor processor;
        setValues (processor, someValues);
        // Only the case whose name mentions letter case has a lower-case root and needs the
        // allowance.
        restoreAllowingRootCase (processor, c.block, juce::String (c.name).contains ("letter case") ? "parameters" : "PARAMETERS");
        // someValues.gain is -3.0, so gain at 0.0 shows the padded block was accepted; if it was
        // refused the later checks would mean nothing.
        ASSERT_EQ (valuesOf (processor).gain, 0.0f) << "the block was refused";

        // Each parameter is set to the value mostDigitValue returns for it, so each value written
        // takes as much text as the save of that parameter can.
        const Values longest { mostDigitValue (*processor.parameters.getParameter (thresholdID)),
                               mostDigitValue (*processor.parameters.getParameter (gainID)),
                               mostDigitValue (*processor.parameters.getParameter (airID)) };
        setValues (processor, longest);
        // Saved after the change, so this save holds the longer values; it must still be a block
        // the next load accepts.
        const auto saved = saveState (processor);

        TavolinAudioProcessor reloaded;
        restoreAllowingRootCase (reloaded, saved, juce::String (c.name).contains ("letter case") ? "parameters" : "PARAMETERS");
        // If the save had kept the padding, it would exceed the bound and this reload would leave
        // the new instance at its defaults instead.
        expectValues (reloaded, longest);
    }
}

TEST (State, WhatTheRestoreKeepsIsWhatASaveOfOursHolds)
{
    // Foreign content goes; the parameters' children stay in the block's order, missing ones after.
    TavolinAudioProcessor processor;
    setValues (processor, someValues);
    restore (processor, makeBlock (paramsXml ("<NOTE a=\"1\"/><PARAM value=\"-9.0\" id=\"gain\" note=\"x\">text<a/></PARAM>"
                                              "<OTHER id=\"air\" value=\"20\"/><PARAM id=\"x\" value=\"1\"/>")));

    const auto saved = saveState (processor);
    // Skips the 8-byte header and leaves off the terminating zero, giving exactly the saved XML
    // text.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + 8, static_cast<int> (saved.getSize()) - 9);
    EXPECT_EQ (text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS>"
                     "<PARAM id=\"gain\" value=\"-9.0\"/>"
                     "<PARAM id=\"air\" value=\"20.0\"/>"
                     "<PARAM id=\"threshold\" value=\"-12.5\"/>"
                     "</PARAMETERS>");
}
