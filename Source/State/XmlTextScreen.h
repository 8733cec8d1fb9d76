#pragma once

#include <cstddef>
#include <string_view>

/** Decides whether JUCE's XML reader may be given a saved block's text: only plain XML that it
    reads the way the XML standard does, with nothing in it that the reader, or the value tree
    made from what it reads, cannot survive.

    The reader was written for trusted files. A DOCTYPE's entities can expand into themselves
    (endless recursion or an endless loop); a character reference left open makes it step past
    the end of the text; it recurses once per level of nesting, so a deep enough block
    overflows the stack of whichever thread restores it; and a processing instruction inside
    an element makes it loop forever. Where markup is malformed, it carries on and may nest
    where a reader of the standard would not, so the screen accepts only well-formed markup,
    and where it accepts, it knows exactly how deep the reader will go. Past the reader, the
    value tree takes an attribute named "base64:..." for binary data of whatever size its text
    states; and the reader, the tree and JUCE's writer each take time that grows with the square
    of what one element holds (attributes, pieces of text, entities in a value).

    Accepted: white space, comments and processing instructions (the XML declaration among
    them) before the root element; then elements whose names are ASCII letters, digits and
    "_-:.", attributes quoted with ' or ", text, comments and CDATA sections; the predefined
    entities, and character references to any character but zero and the surrogates; at most
    maxElementDepth levels of elements, no attribute named "base64:...", and at most
    maxTextBytes in all. What follows the root element is never read, and is not screened.
*/
class XmlTextScreen
{
public:
    /** How deep elements may nest. Blocks we write are two levels deep. */
    static constexpr int maxElementDepth = 16;

    /** How long the text may be. Blocks we write hold under 200 bytes; this bound keeps the
        worst a block can cost to milliseconds.
    */
    static constexpr std::size_t maxTextBytes = 16 * 1024;

    /** Whether the text, which must hold no zero byte, may be handed to JUCE's reader. */
    static bool accepts (std::string_view text) noexcept;

private:
    explicit XmlTextScreen (std::string_view textToScreen) noexcept : text (textToScreen) {}

    bool readDocument() noexcept;
    bool readProlog() noexcept;
    bool readRootElement() noexcept;
    bool readStartTag (bool& isEmptyElement) noexcept;
    bool readEndTag() noexcept;
    bool readAttributeValue() noexcept;
    bool readReference() noexcept;
    bool readCharacterReference() noexcept;
    bool readName() noexcept;
    void skipWhiteSpace() noexcept;
    bool skipPast (std::string_view terminator) noexcept;

    bool startsWith (std::string_view prefix) const noexcept;
    static bool startsWith (std::string_view whole, std::string_view prefix) noexcept;

    static constexpr std::string_view binaryAttributePrefix { "base64:" };
    bool atEnd() const noexcept { return position >= text.size(); }
    char current() const noexcept { return atEnd() ? '\0' : text[position]; }

    std::string_view text;
    std::size_t position = 0;
};
