#pragma once

#include <juce_core/juce_core.h>

/** The number a text starts with: white space skipped, an optional sign, digits with at most
    one point and an optional exponent, or "inf" and "nan" in any letter case; 0 when the text
    starts with no number. The digits are converted as juce::String::getDoubleValue converts
    them.

    The same text reads the same in every locale: the white space skipped is the ASCII set
    (space, tab, line feed, vertical tab, form feed, carriage return), which is what the C
    locale counts as white space. JUCE's own test asks the C library's current locale, which
    is the host's to choose, and in a UTF-8 locale also skips spaces such as U+3000.

    A number whose digits are all zero is zero whatever its exponent ("0e400" would otherwise
    read as infinity: JUCE decides on overflow from the exponent alone).

    Exponents longer than nine digits are cut to nine before JUCE reads them: JUCE gathers an
    exponent in an int without a bound, so a longer one overflows and wraps ("1e4294967297"
    would read as 10). Nine digits already take any other number to 0 or infinity, which is
    what such a text then reads as.

    A number with an exponent is handed to JUCE without its point, the point moved into the
    exponent: JUCE counts zeros after a point among the eighteen digits it keeps.
*/
double readLeadingNumber (const juce::String& text);
