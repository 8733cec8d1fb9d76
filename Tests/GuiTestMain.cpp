#include "JuceAssertions.h"
#include "XErrorHandling.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <thread>

// The main thread runs JUCE's message loop, as a host's GUI thread does, so that window-system
// events, repaints and asynchronous updates are handled while the tests, on a thread of their
// own, wait for them. Tests reach the components through MessageThread::run.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // Any JUCE assertion no allowance covers fails the test it happens in.
    const JuceAssertions::Checker assertionChecker ([] (const juce::String& message) { ADD_FAILURE() << message; });
    ignoreXProtocolErrors();

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    auto* messageManager = juce::MessageManager::getInstance();
    int result = 1;

    std::thread tests ([&result, messageManager]
    {
        result = RUN_ALL_TESTS();
        messageManager->stopDispatchLoop();
    });

    messageManager->runDispatchLoop();
    tests.join();
    return result;
}
