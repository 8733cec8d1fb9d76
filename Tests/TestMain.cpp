#include "JuceAssertions.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // Any JUCE assertion no allowance covers fails the test it happens in.
    const JuceAssertions::Checker assertionChecker ([] (const juce::String& message) { ADD_FAILURE() << message; });

    // The tests run on this thread, which JUCE then treats as its message thread.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
