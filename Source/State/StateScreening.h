#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** What a saved block goes through on its way back into the parameters: the checks it passes
    before JUCE's XML reader sees it, and the completion of the tree it restores.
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

    /** Removes the text between and inside a block's elements. A value tree holds no text:
        JUCE's conversion drops it anyway, but objects to it on the way.
    */
    void dropTextElements (juce::XmlElement& element);

    /** Makes a restored tree name every parameter with a number, the one the parameter will
        hold. Each "value" is read here as typed text is (its leading number, the exponent
        bounded), clamped to its parameter's range and snapped to its step, and written back as
        that number, so no JUCE code reads the saved text itself and a later save writes what
        the block restored. The parameters take their children in order, the last one naming a
        parameter winning; a child without "value" gets the default, and one whose "value" is
        not a number the value in effect before it (the current one, when no earlier child named
        the parameter). A parameter the block leaves out keeps its current value, written into a
        child of its own so that a later save records it.
    */
    void completeWithCurrentValues (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& state);

    /** Whether the block a save would write of this tree passes the screen again. JUCE's writer
        spells out what its reader took in short (a character beyond ASCII as "&#233;", a '>'
        as "&gt;", a space before every attribute), so an accepted block could otherwise save
        into one the next load refuses, losing the project's settings.
    */
    bool savesReadably (const juce::ValueTree& tree);
}
