#include "LeadingNumber.h"

#include <string>

namespace
{
    constexpr size_t maxExponentDigits = 9;

    bool isFixedWhiteSpace (juce::juce_wchar c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }
    bool isAsciiDigit (juce::juce_wchar c) noexcept      { return c >= '0' && c <= '9'; }
    bool isSign (juce::juce_wchar c) noexcept            { return c == '-' || c == '+'; }

    /** Whether the text starts with the lower-case ASCII word in either letter case, ASCII only:
        the C library's case mapping also depends on the locale (U+0130 lowers to 'i' in UTF-8).
    */
    bool startsWithIgnoringCase (juce::CharPointer_UTF8 p, const char* word) noexcept
    {
        for (; *word != 0; ++word, ++p)
            if (*p != static_cast<juce::juce_wchar> (*word) && *p != static_cast<juce::juce_wchar> (*word - 'a' + 'A'))
                return false;

        return true;
    }

    /** JUCE's conversion of a number already isolated: plain ASCII with nothing before it, so
        that JUCE's own, locale-dependent white-space test finds nothing to skip.
    */
    double convert (const std::string& number)
    {
        return juce::String (number.c_str()).getDoubleValue();
    }
}

double readLeadingNumber (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (isFixedWhiteSpace (*p))
        ++p;

    std::string number;

    if (isSign (*p))
        number += static_cast<char> (p.getAndAdvance());

    for (const auto* word : { "inf", "nan" })
        if (startsWithIgnoringCase (p, word))
            return convert (number + word);

    auto hasDigits = false, hasNonZeroDigit = false, hasPoint = false;
    const auto sign = number;
    std::string digits;
    juce::int64 fractionDigits = 0;

    for (;; ++p)
    {
        if (isAsciiDigit (*p))
        {
            hasDigits = true;
            hasNonZeroDigit = hasNonZeroDigit || *p != '0';
            digits += static_cast<char> (*p);
            fractionDigits += hasPoint ? 1 : 0;
        }
        else if (*p == '.' && ! hasPoint)
        {
            hasPoint = true;
        }
        else
        {
            break;
        }

        number += static_cast<char> (*p);
    }

    // Without an exponent, JUCE reads a zero as zero; with one, it could read it as infinity.
    if (! hasDigits || ! hasNonZeroDigit || (*p != 'e' && *p != 'E'))
        return hasDigits ? convert (number) : 0.0;

    ++p;
    std::string exponentSign;

    if (isSign (*p))
        exponentSign = static_cast<char> (p.getAndAdvance());

    if (! isAsciiDigit (*p))
        return convert (number);

    while (*p == '0')
        ++p;

    std::string exponentDigits;

    for (; isAsciiDigit (*p); ++p)
        exponentDigits += static_cast<char> (*p);

    if (exponentDigits.size() > maxExponentDigits)
        exponentDigits.assign (maxExponentDigits, '9');

    // JUCE keeps the first eighteen digits after a point even when they are all zeros, and
    // would read "0.00000000000000000005e21" as 0. Written without its point, the number's
    // leading zeros are skipped and its own digits kept: the point moves into the exponent.
    const auto exponent = (exponentSign == "-" ? -1 : 1) * (exponentDigits.empty() ? 0 : std::stoll (exponentDigits)) - fractionDigits;
    const auto maxExponent = std::stoll (std::string (maxExponentDigits, '9'));
    return convert (sign + digits + "e" + std::to_string (juce::jlimit (-maxExponent, maxExponent, exponent)));
}
