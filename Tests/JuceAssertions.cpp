/*
 * Sends JUCE's logged assertion messages to the program's failure handler, or prints them as
 * allowed when a live allowance or the exemption callback covers them. Allowances add themselves
 * to one shared, mutex-guarded list when constructed and remove themselves when destroyed. The
 * Checker, installed as JUCE's logger, looks up each assertion's "file:line" in that list.
 */
#include "JuceAssertions.h"

#include <algorithm>
#include <iostream>
#include <mutex>
#include <optional>
#include <vector>

namespace
{
    struct Allowed
    {
        // The owner pointer marks which Allowance added the entry, so its destructor removes only
        // its own.
        const JuceAssertions::Allowance* owner;
        juce::String place, reason;
    };

    /** Allowances come and go on the test thread; assertions may arrive on any thread. */
    struct Registry
    {
        std::mutex lock;
        std::vector<Allowed> allowed;
    };

    Registry& registry()
    {
        // Built on first use, so allowances defined as globals in other files can register during
        // static initialisation, whatever order the files initialise in.
        static Registry instance;
        return instance;
    }

    const juce::String assertionPrefix ("JUCE Assertion failure in ");

    /** The reason an allowance gives for an assertion at this place ("file:line"), if one does. */
    std::optional<juce::String> reasonAllowing (const juce::String& place)
    {
        auto& r = registry();
        const std::lock_guard<std::mutex> guard (r.lock);

        for (const auto& a : r.allowed)
            if (place == a.place || place.upToLastOccurrenceOf (":", false, false) == a.place)
                return a.reason;

        return std::nullopt;
    }
}

namespace JuceAssertions
{
    Checker::Checker (Handler onUnexpectedAssertion, Exemption exemptionNow)
        : handler (onUnexpectedAssertion),
          exemption (exemptionNow)
    {
        juce::Logger::setCurrentLogger (this);
    }

    Checker::~Checker()
    {
        juce::Logger::setCurrentLogger (nullptr);
    }

    void Checker::logMessage (const juce::String& message)
    {
        // Ordinary log lines go straight to stderr and never fail anything.
        if (! message.startsWith (assertionPrefix))
        {
            std::cerr << message << std::endl;
            return;
        }

        const auto place = message.fromFirstOccurrenceOf (assertionPrefix, false, false);

        auto reason = reasonAllowing (place);

        // The exemption is consulted only when no allowance matched.
        if (! reason.has_value() && exemption != nullptr)
            if (const auto* why = exemption())
                reason = juce::String (why);

        if (reason.has_value())
        {
            std::cerr << "Allowed JUCE assertion at " << place << ": " << *reason << std::endl;
            return;
        }

        std::cerr << message << std::endl;
        handler (message);
    }

    Allowance::Allowance (const char* place, const char* reason)
    {
        auto& r = registry();
        const std::lock_guard<std::mutex> guard (r.lock);
        r.allowed.push_back ({ this, place, reason });
    }

    Allowance::~Allowance()
    {
        auto& r = registry();
        const std::lock_guard<std::mutex> guard (r.lock);
        r.allowed.erase (std::remove_if (r.allowed.begin(), r.allowed.end(), [this] (const Allowed& a) { return a.owner == this; }),
                         r.allowed.end());
    }
}
