#pragma once

#include <juce_events/juce_events.h>

#include <future>

/** For tests running beside JUCE's message loop: do things where the components live, and
    wait for what the loop delivers.
*/
namespace MessageThread
{
    /** Runs a function on the message thread and returns its result once it has run. */
    template <typename Function>
    auto run (Function&& function) -> decltype (function())
    {
        std::packaged_task<decltype (function())()> task (std::forward<Function> (function));
        auto result = task.get_future();
        juce::MessageManager::callAsync ([&task] { task(); });
        return result.get();
    }

    /** Waits until a condition, checked on the message thread, holds; false if it never did. */
    template <typename Condition>
    bool waitUntil (Condition&& condition, int timeoutMilliseconds = 5000)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMilliseconds);

        while (! run (condition))
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            juce::Thread::sleep (10);
        }

        return true;
    }
}
