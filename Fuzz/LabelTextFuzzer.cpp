// The value labels' typed-text path on arbitrary text: the text goes into a label's own text
// editor, which is then closed the way Return closes it, so that JUCE calls the label's
// textWasEdited and the value travels through the knob and its attachment to the parameter.
// Invariants: no sanitizer report; no parameter leaves its range or becomes NaN; text that
// reads as a number leaves the parameter within half a step of that number limited to the
// range; text that reads as NaN, or equals what the label held, changes nothing.

#include "FuzzSupport.h"
#include "Parameters/LeadingNumber.h"
#include "EditorTestHelpers.h"
#include "XErrorHandling.h"

namespace
{
    /** One processor with its editor on screen for the whole run, kept past exit() like the
        message manager: building a window per input would drown the fuzzing.
    */
    struct Window
    {
        Window()
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
        }

        TavolinAudioProcessor processor;
        EditorTestHelpers::ClientHeldEditor editor { processor };
        std::array<EditorTestHelpers::ControlSet, 3> controls = EditorTestHelpers::findControls (*editor);
    };

    Window& window()
    {
        static auto* shared = new Window();
        return *shared;
    }

    /** Runs the message loop until everything posted so far has been handled: a label's edit
        ends its modal state there, which would otherwise pile up from input to input.
    */
    void dispatchPendingMessages()
    {
        auto done = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([done] { *done = true; });

        while (! *done)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    }

    /** What the label does with the text, re-derived: units dropped, the leading number read. */
    double numberIn (const juce::String& typed)
    {
        return readLeadingNumber (typed.replace (" dB", "").replace (" %", ""));
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    ignoreXProtocolErrors();
    fuzz::initialiseJuce();
    window();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const fuzz::ScopedInput input;

    const auto* bytes = reinterpret_cast<const char*> (data);

    // A text editor only ever holds well-formed text, and a label's has a single line:
    // Return ends the edit.
    if (size > 1024 || ! fuzz::isWellFormedUtf8 (data, size) || std::memchr (data, '\n', size) != nullptr
        || std::memchr (data, '\r', size) != nullptr)
        return -1;

    const auto text = juce::String::fromUTF8 (bytes, static_cast<int> (size));
    auto& w = window();
    const auto ids = fuzz::parameterIDs();

    for (size_t i = 0; i < ids.size(); ++i)
    {
        auto* label = w.controls[i].label;
        fuzz::check (label != nullptr, "label missing", ids[i]);

        auto& p = fuzz::parameter (w.processor, ids[i]);
        const auto before = p.get();
        const auto previousText = label->getText();

        // Pointing at the knob shows its label; only a label on screen opens for typing.
        label->setVisible (true);
        label->showEditor();
        auto* textEditor = label->getCurrentTextEditor();
        fuzz::check (textEditor != nullptr, "the label opened no text editor", ids[i]);
        textEditor->setText (text, false);
        const auto typed = textEditor->getText();
        label->hideEditor (false);
        dispatchPendingMessages();

        fuzz::checkParametersInRange (w.processor);

        const auto number = numberIn (typed);
        const auto detail = ids[i] + " " + typed.quoted() + ": " + juce::String (before) + " -> " + juce::String (p.get());

        if (typed == previousText || std::isnan (number))
        {
            fuzz::check (p.get() == before, "an entry that must change nothing changed the parameter", detail);
        }
        else
        {
            const auto expected = juce::jlimit (p.range.start, p.range.end, static_cast<float> (number));
            fuzz::check (std::abs (p.get() - expected) <= p.range.interval * 0.5f + 1.0e-4f,
                         "parameter far from the typed value", detail + ", expected " + juce::String (expected));
        }
    }

    return 0;
}
