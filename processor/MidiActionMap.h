#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>

/** The MIDI assignment of each of the 20 remote actions: which kind of message (program
    change, controller, note-on, note-off) and which number runs it. Finds the action a
    message runs, takes new assignments during MIDI learn while keeping them unique, and
    turns assignments into the texts of the stage-mode document and back.

    An action starts unassigned: it matches no message and its text is empty.
    Message thread. */
class MidiActionMap final
{
public:
    static constexpr int numActions = 20;

    /** Assignment types, by the kind of message. */
    enum Type
    {
        unassigned = -1,
        programChange = 0,
        controller = 1,
        noteOn = 2,
        noteOff = 3
    };

    /** The largest number a document may give an assignment; larger ones (and negative
        ones) leave the action unassigned. */
    static constexpr int maxNumber = 16383;

    MidiActionMap();

    /** The type of a message: program change, controller, note-on (velocity not 0),
        note-off (or note-on with velocity 0), or unassigned for anything else. */
    static int classifyMidiMessage (const juce::MidiMessage& message) noexcept;

    /** The message's first data byte for types 0 … 3 (program, controller or note number),
        else -1. */
    static int getMidiMessageNumber (const juce::MidiMessage& message, int type) noexcept;

    /** The lowest action index whose type and number equal the message's; -1 when the
        message has no type or no action matches. The channel plays no part. */
    int findAction (const juce::MidiMessage& message) const noexcept;

    /** MIDI learn: gives action k the message's assignment. An action that held the same
        assignment is moved to one above the largest number of that type in use. Answers
        the index of the moved action, or k. A message of no type changes nothing. */
    int assign (const juce::MidiMessage& message, int actionIndex) noexcept;

    /** The assignment as text: prefix, the infix when asked for, then the number
        ("PC 3", "CC 64", "CC ON 64"). Empty for an unassigned action. */
    juce::String getText (int actionIndex, bool withInfix) const;

    /** Sets the action's assignment from a text of the document ("PC 17", "CC CTRL 7",
        "CC ON 64", "CC OFF 64"). A text holding neither "PC " nor "CC " leaves the action
        as it is; a number outside 0 … maxNumber leaves it unassigned. */
    void parseText (int actionIndex, const juce::String& text);

    int getType (int actionIndex) const noexcept;
    int getNumber (int actionIndex) const noexcept;

    std::array<int, numActions> numbers {};
    std::array<int, numActions> types {};
    juce::StringArray prefixes;
    juce::StringArray infixes;

private:
    static bool isValidAction (int actionIndex) noexcept { return actionIndex >= 0 && actionIndex < numActions; }
    void setAssignment (int actionIndex, int type, int number) noexcept;
};
