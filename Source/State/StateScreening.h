#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** What a saved block goes through on its way back into the parameters: the checks it passes
    before JUCE's XML reader sees it, and the tree it restores.
*/
namespace StateScreening
{
    /** Screens the text of a block (every byte getXmlFromBinary hands the XML reader: up to
        the length field or the block's end) for what JUCE's reader cannot survive. Text that is
        not well-formed UTF-8 makes it step past the end of the text into memory it does not
        own, and so does a character reference left open, which can then reach bytes after a
        zero byte; other markup can make it recurse without end or loop forever (see
        XmlTextScreen). Blocks we write have none of this, so such a block is refused like any
        other that cannot be read.
    */
    bool holdsReadableText (const void* data, int sizeInBytes);

    /** The tree a restore makes of an accepted block's root: what a save of ours holds and
        nothing else. The root keeps its tag; under it comes one "PARAM" child per parameter,
        with "id" and "value" only, in the order the block first names each parameter, then
        those it leaves out. Whatever else the block carries (attributes, text, other elements,
        other tags) is dropped, so what a later save writes is as small as any save of ours,
        whatever values the parameters take meanwhile, and always passes the screen again.

        Each "value" is read as typed text is (its leading number, the exponent bounded),
        clamped to its parameter's range and snapped to its step, and written as that number,
        so no JUCE code reads the saved text itself and a later save writes what the block
        restored. The elements naming a parameter count in order, the last one winning; one
        without "value" gives the default, and one whose "value" is not a number the value in
        effect before it (the current one, when no earlier element named the parameter). A
        parameter the block leaves out keeps its current value, written into its child so that
        a later save records it.
    */
    juce::ValueTree restoredTree (const juce::XmlElement& root, const juce::AudioProcessorValueTreeState& state);
}
