#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <vector>

/** The editor as tests meet it: held as a plug-in client holds it, and its controls found by
    what they are and where they sit, so that tests read the window the way a user sees it,
    whatever the children's current stacking order.
*/
namespace EditorTestHelpers
{
    /** A processor's editor held the way a plug-in client holds it: opened through
        createEditorIfNeeded and, when closed, announced to the processor before it goes.
    */
    class ClientHeldEditor
    {
    public:
        explicit ClientHeldEditor (juce::AudioProcessor& processorToEdit)
            : processor (processorToEdit)
        {
            open();
        }

        ~ClientHeldEditor()
        {
            close();
        }

        void open()
        {
            editor.reset (processor.createEditorIfNeeded());
        }

        void close()
        {
            if (editor != nullptr)
            {
                processor.editorBeingDeleted (editor.get());
                editor.reset();
            }
        }

        juce::AudioProcessorEditor* get() const noexcept { return editor.get(); }
        juce::AudioProcessorEditor* operator->() const noexcept { return editor.get(); }
        juce::AudioProcessorEditor& operator*() const noexcept { return *editor; }

    private:
        juce::AudioProcessor& processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor;

        JUCE_DECLARE_NON_COPYABLE (ClientHeldEditor)
    };

    struct ControlSet
    {
        const char* name = "";
        juce::Slider* knob = nullptr;
        juce::Label* label = nullptr;
        juce::Component* hoverArea = nullptr;
    };

    /** The Threshold, Gain and Air sets, in that order. The small Gain knob stands left of the
        Threshold knob and the Air knob right of it, each label and hover area above its knob.
    */
    inline std::array<ControlSet, 3> findControls (juce::Component& editor)
    {
        std::vector<juce::Slider*> knobs;
        std::vector<juce::Label*> labels;
        std::vector<juce::Component*> hoverAreas;

        for (auto* child : editor.getChildren())
        {
            if (auto* knob = dynamic_cast<juce::Slider*> (child))
                knobs.push_back (knob);
            else if (auto* label = dynamic_cast<juce::Label*> (child))
                labels.push_back (label);
            else
                hoverAreas.push_back (child);
        }

        const auto leftToRight = [] (auto& components)
        {
            std::sort (components.begin(), components.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });
        };

        leftToRight (knobs);
        leftToRight (labels);
        leftToRight (hoverAreas);

        std::array<ControlSet, 3> sets { { { "Threshold" }, { "Gain" }, { "Air" } } };
        const size_t placeOf[] { 1, 0, 2 }; // threshold in the middle, gain left, air right

        for (size_t i = 0; i < sets.size(); ++i)
        {
            const auto place = placeOf[i];
            sets[i].knob = place < knobs.size() ? knobs[place] : nullptr;
            sets[i].label = place < labels.size() ? labels[place] : nullptr;
            sets[i].hoverArea = place < hoverAreas.size() ? hoverAreas[place] : nullptr;
        }

        return sets;
    }
}
