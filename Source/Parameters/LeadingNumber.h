#pragma once

#include <juce_core/juce_core.h>

/** The number a text starts with, read as juce::String::getDoubleValue reads it: white space
    skipped, an optional sign, digits with at most one point and an optional exponent, or "inf"
    and "nan" in any letter case; 0 when the text starts with no number.

    Exponents longer than nine digits are cut to nine before JUCE reads them: JUCE gathers an
    exponent in an int without a bound, so a longer one overflows and wraps ("1e4294967297"
    would read as 10). Nine digits already take any double to 0 or infinity, which is what
    such a text then reads as.
*/
double readLeadingNumber (const juce::String& text);
