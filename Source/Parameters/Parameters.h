#pragma once

#include <juce_core/juce_core.h>

/** The parameter IDs, used by the layout, the audio code, the saved state and the editor's attachments. */
extern const juce::String thresholdID;
extern const juce::String gainID;
extern const juce::String airID;

/** The names hosts show for the parameters. */
extern const juce::String thresholdName;
extern const juce::String gainName;
extern const juce::String airName;
