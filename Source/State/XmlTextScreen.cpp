/*
 * Walks a saved block's text once, left to right, with one cursor, position, that every read
 * method shares. Each method starts at the cursor, moves it past what it recognises and, where it
 * returns a result, returns false on anything outside the accepted subset, and the first false
 * ends the whole screen. accepts checks the size bound, then readDocument reads the prolog and
 * then the root element. Nesting is counted in readRootElement, not recursed into, so the screen's
 * own stack use stays flat however deep the text goes. Nothing after the root's closing tag is
 * read.
 */
#include "XmlTextScreen.h"

#include <cstdint>

namespace
{
    /** The characters JUCE's reader takes into a name, as far as ASCII goes. */
    bool isNameCharacter (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.';
    }

    bool isWhiteSpace (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }

    int decimalDigitValue (char c) noexcept
    {
        return c >= '0' && c <= '9' ? c - '0' : -1;
    }

    int hexDigitValue (char c) noexcept
    {
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return decimalDigitValue (c);
    }

    /** What a character reference may name: a character a string can hold, as JUCE's writer
        names every one beyond ASCII and every control character. Zero would cut the text short,
        and a surrogate or a number past U+10FFFF would be written back as bytes that are not
        UTF-8.
    */
    bool isReferableCharacter (std::uint64_t c) noexcept
    {
        // Worked cases: "&#0;" gives 0 and is refused, "&#xD800;" is a surrogate and refused,
        // "&#x10FFFF;" passes and "&#x110000;" does not.
        return (c >= 0x1 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0x10ffff);
    }

    char toLowerAscii (char c) noexcept
    {
        return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c;
    }

    bool equalsIgnoringCase (std::string_view a, std::string_view b) noexcept
    {
        if (a.size() != b.size())
            return false;

        for (std::size_t i = 0; i < a.size(); ++i)
            if (toLowerAscii (a[i]) != toLowerAscii (b[i]))
                return false;

        return true;
    }
}

//==============================================================================
bool XmlTextScreen::accepts (std::string_view text) noexcept
{
    // The size check runs first, so text over 16 KiB is refused without being walked.
    return text.size() <= maxTextBytes && XmlTextScreen (text).readDocument();
}

bool XmlTextScreen::readDocument() noexcept
{
    return readProlog() && readRootElement();
}

bool XmlTextScreen::readProlog() noexcept
{
    for (;;)
    {
        // Each pass consumes one declaration or comment, so any number of them may come before the
        // root.
        skipWhiteSpace();

        if (startsWith ("<?"))
        {
            position += 2;

            if (! skipPast ("?>"))
                return false;
        }
        else if (startsWith ("<!--"))
        {
            position += 4;

            if (! skipPast ("-->"))
                return false;
        }
        else
        {
            // A DOCTYPE ("<!") and text before the root are refused alike.
            return current() == '<';
        }
    }
}

bool XmlTextScreen::readRootElement() noexcept
{
    auto isEmptyElement = false;

    if (! readStartTag (isEmptyElement))
        return false;

    // The reader recurses once for every element it enters; this walk counts instead.
    for (auto depth = isEmptyElement ? 0 : 1; depth > 0;)
    {
        // Text running out while elements are still open means an element was never closed.
        if (atEnd())
            return false;

        if (startsWith ("<!--"))
        {
            position += 4;

            if (! skipPast ("-->"))
                return false;
        }
        else if (startsWith ("<![CDATA["))
        {
            position += 9;

            if (! skipPast ("]]>"))
                return false;
        }
        else if (startsWith ("</"))
        {
            // Only the count of open elements is kept; the end tag's name is not compared with its
            // start tag's.
            if (! readEndTag())
                return false;

            --depth;
        }
        else if (startsWith ("<?") || startsWith ("<!"))
        {
            return false;
        }
        else if (current() == '<')
        {
            // The bound is checked even for an empty element: at depth 16, "<x/>" is refused as
            // well.
            if (! readStartTag (isEmptyElement) || depth + 1 > maxElementDepth)
                return false;

            if (! isEmptyElement)
                ++depth;
        }
        else if (current() == '&')
        {
            if (! readReference())
                return false;
        }
        else
        {
            // Any other byte is plain text and is stepped over one at a time, including '>' and
            // the bytes of non-ASCII characters.
            ++position;
        }
    }

    return true;
}

bool XmlTextScreen::readStartTag (bool& isEmptyElement) noexcept
{
    ++position; // '<'

    if (! readName())
        return false;

    for (;;)
    {
        skipWhiteSpace();

        if (startsWith ("/>"))
        {
            position += 2;
            isEmptyElement = true;
            return true;
        }

        if (current() == '>')
        {
            ++position;
            isEmptyElement = false;
            return true;
        }

        const auto nameStart = position;

        if (! readName())
            return false;

        // The value tree takes such an attribute for binary data, of a size the text states.
        if (startsWith (text.substr (nameStart, position - nameStart), binaryAttributePrefix))
            return false;

        skipWhiteSpace();

        // A missing '=' is refused, and so is the end of the text, where current() gives '\0'.
        if (current() != '=')
            return false;

        ++position;
        skipWhiteSpace();

        if (! readAttributeValue())
            return false;
    }
}

bool XmlTextScreen::readEndTag() noexcept
{
    position += 2; // "</"

    if (! readName())
        return false;

    skipWhiteSpace();

    if (current() != '>')
        return false;

    ++position;
    return true;
}

bool XmlTextScreen::readAttributeValue() noexcept
{
    const auto quote = current();

    if (quote != '"' && quote != '\'')
        return false;

    // Inside the value the other quote character, '<' and '>' all count as plain bytes; only '&'
    // is checked.
    for (++position; ! atEnd(); )
    {
        const auto c = current();

        if (c == quote)
        {
            ++position;
            return true;
        }

        if (c == '&')
        {
            if (! readReference())
                return false;
        }
        else
        {
            ++position;
        }
    }

    return false;
}

bool XmlTextScreen::readReference() noexcept
{
    ++position; // '&'

    if (current() == '#')
        return readCharacterReference();

    // The reader knows the predefined entities in any letter case, and no others once
    // there is no DOCTYPE.
    for (const auto name : { std::string_view ("amp;"), std::string_view ("quot;"), std::string_view ("apos;"),
                             std::string_view ("lt;"), std::string_view ("gt;") })
    {
        // Near the end of the text substr returns fewer bytes, so a cut-off entity fails the size
        // comparison. Letter case is ignored, so "&AMP;" passes.
        if (equalsIgnoringCase (text.substr (position, name.size()), name))
        {
            position += name.size();
            return true;
        }
    }

    return false;
}

bool XmlTextScreen::readCharacterReference() noexcept
{
    ++position; // '#'

    const auto isHex = current() == 'x' || current() == 'X';

    if (isHex)
        ++position;

    // The reader takes at most 8 hex or 12 decimal digits; a longer number it reads as
    // something else.
    const auto maxDigits = isHex ? 8 : 12;
    const std::uint64_t base = isHex ? 16 : 10;
    std::uint64_t value = 0;
    auto digits = 0;

    // The digit limit also bounds value: at most 0xFFFFFFFF or 999999999999, so the multiply
    // cannot overflow 64 bits.
    for (; digits < maxDigits; ++digits, ++position)
    {
        const auto digit = isHex ? hexDigitValue (current()) : decimalDigitValue (current());

        if (digit < 0)
            break;

        value = value * base + static_cast<std::uint64_t> (digit);
    }

    // A 13th decimal digit leaves the cursor on a digit rather than ';', so the reference is
    // refused; "&#;" fails because no digit was read.
    if (digits == 0 || current() != ';' || ! isReferableCharacter (value))
        return false;

    ++position;
    return true;
}

bool XmlTextScreen::readName() noexcept
{
    const auto start = position;

    while (! atEnd() && isNameCharacter (text[position]))
        ++position;

    // An empty name is refused, as in "< a>".
    return position > start;
}

void XmlTextScreen::skipWhiteSpace() noexcept
{
    while (! atEnd() && isWhiteSpace (text[position]))
        ++position;
}

bool XmlTextScreen::skipPast (std::string_view terminator) noexcept
{
    const auto found = text.find (terminator, position);

    if (found == std::string_view::npos)
        return false;

    position = found + terminator.size();
    return true;
}

bool XmlTextScreen::startsWith (std::string_view prefix) const noexcept
{
    // Every step forward follows a check of the bytes it passes, so position never exceeds the
    // text's size here.
    return startsWith (text.substr (position), prefix);
}

bool XmlTextScreen::startsWith (std::string_view whole, std::string_view prefix) noexcept
{
    return whole.substr (0, prefix.size()) == prefix;
}
