/*
 * Defines the three parameter IDs and the names that hosts show for them.
 */
#include "Parameters.h"

const juce::String thresholdID { "threshold" };
const juce::String gainID { "gain" };
const juce::String airID { "air" };

const juce::String thresholdName { "Threshold" };
const juce::String gainName { "Gain" };
const juce::String airName { "Air" };
