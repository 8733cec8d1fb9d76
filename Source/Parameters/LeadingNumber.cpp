#include "LeadingNumber.h"

namespace
{
    constexpr int maxExponentDigits = 9;

    bool isSign (juce::juce_wchar c) noexcept { return c == '-' || c == '+'; }

    /** The text with an over-long exponent of its leading number cut to nine nines. What
        follows the exponent is dropped: the reading stops there anyway, and only the ASCII
        part before it is copied.
    */
    juce::String withBoundedExponent (const juce::String& text)
    {
        auto p = text.getCharPointer().findEndOfWhitespace();

        if (isSign (*p))
            ++p;

        auto hasDigits = false, hasPoint = false;

        for (;; ++p)
        {
            if (p.isDigit())
                hasDigits = true;
            else if (*p == '.' && ! hasPoint)
                hasPoint = true;
            else
                break;
        }

        if (! hasDigits || (*p != 'e' && *p != 'E'))
            return text;

        ++p;

        if (isSign (*p))
            ++p;

        while (*p == '0')
            ++p;

        const auto digitsStart = p;

        while (p.isDigit())
            ++p;

        if (p.getAddress() - digitsStart.getAddress() <= maxExponentDigits)
            return text;

        return juce::String (text.getCharPointer(), digitsStart)
             + juce::String::repeatedString ("9", maxExponentDigits);
    }
}

double readLeadingNumber (const juce::String& text)
{
    return withBoundedExponent (text).getDoubleValue();
}
