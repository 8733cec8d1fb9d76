#pragma once

#include <juce_core/juce_core.h>

/** JUCE's assertions as test failures. In builds that log them (JUCE_LOG_ASSERTIONS), JUCE
    reports each failed jassert, leak included, through juce::Logger as "JUCE Assertion failure
    in <file>:<line>". While a Checker is installed, each one is printed as it came (ctest fails
    a program whose output holds that text) and handed to the program's handler (a test suite
    fails the current test, a fuzz target stops), unless an Allowance covers it: then it is
    printed as allowed, with the reason.
*/
namespace JuceAssertions
{
    /** Installs itself as JUCE's logger for its lifetime. */
    class Checker : public juce::Logger
    {
    public:
        /** Called for an assertion no allowance covers, after it is printed. */
        using Handler = void (*) (const juce::String& message);

        /** Why every assertion may pass at this moment, or nullptr when they may not. */
        using Exemption = const char* (*) ();

        explicit Checker (Handler onUnexpectedAssertion, Exemption exemptionNow = nullptr);
        ~Checker() override;

        void logMessage (const juce::String& message) override;

    private:
        Handler handler;
        Exemption exemption;

        JUCE_DECLARE_NON_COPYABLE (Checker)
    };

    /** Lets assertions raised at one place in JUCE ("juce_XmlElement.cpp" for a whole file,
        "juce_VST3PluginFormat.cpp:3635" for one line) pass while it exists. Keep each one as
        narrow as it can be, and say why the assertion is expected.
    */
    class Allowance
    {
    public:
        Allowance (const char* place, const char* reason);
        ~Allowance();

    private:
        JUCE_DECLARE_NON_COPYABLE (Allowance)
    };
}
