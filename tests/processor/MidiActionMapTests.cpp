/*
 * Tests for MidiActionMap: reading action texts such as "PC 17" or "CC ON 64" into a type and
 * number per action index, classifying incoming MIDI, finding the action a message triggers, and
 * learning through assign. Most tests start from defaultMap, which parses the default texts in
 * index order. In that map, indices 0 to 18 hold program changes 1 to 19 and index 19 holds
 * note-on 64. The learning tests check where a displaced holder is moved, and that the move never
 * produces a number outside the readable range.
 */
#include <gtest/gtest.h>
#include "processor/MidiActionMap.h"

namespace
{
// Index i holds "PC i+1" for i up to 18. Index 19 holds "CC ON 64", which readsTheDocumentTexts
// shows is read as a note-on, not a controller.
const char* const defaultTexts[MidiActionMap::numActions] {
    "PC 1", "PC 2", "PC 3", "PC 4", "PC 5", "PC 6", "PC 7", "PC 8", "PC 9", "PC 10",
    "PC 11", "PC 12", "PC 13", "PC 14", "PC 15", "PC 16", "PC 17", "PC 18", "PC 19", "CC ON 64",
};

MidiActionMap defaultMap()
{
    MidiActionMap map;
    for (int i = 0; i < MidiActionMap::numActions; ++i)
        map.parseText (i, defaultTexts[i]);
    return map;
}

// The raw status 0x90 with velocity 0 is classified as a note-off (see classifiesMessages).
// Channel 1 to 16 becomes the low nibble 0 to 15.
juce::MidiMessage noteOnWithZeroVelocity (int channel, int note)
{
    return juce::MidiMessage (0x90 | (channel - 1), note, 0);
}
} // namespace

TEST (MidiActionMap, readsTheDocumentTexts)
{
    // Each case is parsed at index 4 of a fresh map, so an unreadable text shows the map's
    // unassigned starting state with number 0.
    struct Case { const char* text; int type; int number; };
    const Case cases[] {
        { "PC 17", MidiActionMap::programChange, 17 },
        { "CC ON 64", MidiActionMap::noteOn, 64 },
        { "CC CTRL 7", MidiActionMap::controller, 7 },
        { "CC OFF 64", MidiActionMap::noteOff, 64 },
        { "CC 7", MidiActionMap::noteOn, 7 },             // the short text of a controller reads as a note-on
        { "PC CC 5", MidiActionMap::programChange, 5 },   // "PC " wins over "CC "
        { "PC ", MidiActionMap::programChange, 0 },       // no trailing digits: number 0
        { "PC 16383", MidiActionMap::programChange, 16383 },
        { "PC 16384", MidiActionMap::unassigned, 0 },     // out of range: unassigned
        { "CC CTRL 99999999999999999999999", MidiActionMap::unassigned, 0 },
        { "PC -3", MidiActionMap::unassigned, 0 },
        { "XY 5", MidiActionMap::unassigned, 0 },         // neither prefix: left as it was (unassigned)
        { "", MidiActionMap::unassigned, 0 },
    };

    for (const auto& c : cases)
    {
        MidiActionMap map;
        map.parseText (4, c.text);
        EXPECT_EQ (map.getType (4), c.type) << c.text;
        EXPECT_EQ (map.getNumber (4), c.number) << c.text;
    }
}

TEST (MidiActionMap, unreadableTextKeepsThePreviousAssignment)
{
    auto map = defaultMap();
    // "nonsense" has neither prefix, so index 3 keeps "PC 4". "PC 70000" has a prefix but is out
    // of range, so it clears the assignment, and program change 4 then triggers nothing.
    map.parseText (3, "nonsense");
    EXPECT_EQ (map.getText (3, true), "PC 4");

    map.parseText (3, "PC 70000");
    EXPECT_EQ (map.getType (3), MidiActionMap::unassigned);
    EXPECT_EQ (map.getText (3, true), "");
    EXPECT_EQ (map.findAction (juce::MidiMessage::programChange (1, 4)), -1);
}

TEST (MidiActionMap, classifiesMessages)
{
    struct Case { juce::MidiMessage message; int type; int number; };
    const Case cases[] {
        { juce::MidiMessage::programChange (3, 9), MidiActionMap::programChange, 9 },
        { juce::MidiMessage::controllerEvent (16, 64, 0), MidiActionMap::controller, 64 },
        { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), MidiActionMap::noteOn, 60 },
        { juce::MidiMessage::noteOff (2, 61, (juce::uint8) 30), MidiActionMap::noteOff, 61 },
        { noteOnWithZeroVelocity (1, 64), MidiActionMap::noteOff, 64 },
        { juce::MidiMessage::pitchWheel (1, 9000), MidiActionMap::unassigned, -1 },
        { juce::MidiMessage::channelPressureChange (1, 5), MidiActionMap::unassigned, -1 },
        { juce::MidiMessage::midiClock(), MidiActionMap::unassigned, -1 },
    };

    for (const auto& c : cases)
    {
        // getMidiMessageNumber gives -1 for every message classified as unassigned.
        const int type = MidiActionMap::classifyMidiMessage (c.message);
        EXPECT_EQ (type, c.type) << c.message.getDescription();
        EXPECT_EQ (MidiActionMap::getMidiMessageNumber (c.message, type), c.number) << c.message.getDescription();
    }
}

TEST (MidiActionMap, findsTheFirstActionOfTheSameTypeAndNumberOnAnyChannel)
{
    auto map = defaultMap();
    EXPECT_EQ (map.findAction (juce::MidiMessage::programChange (1, 1)), 0);
    EXPECT_EQ (map.findAction (juce::MidiMessage::programChange (16, 2)), 1);
    // Program change 0 is held by no default text, so no action is found.
    EXPECT_EQ (map.findAction (juce::MidiMessage::programChange (1, 0)), -1);
    EXPECT_EQ (map.findAction (juce::MidiMessage::noteOn (7, 64, (juce::uint8) 1)), 19);
    EXPECT_EQ (map.findAction (noteOnWithZeroVelocity (1, 64)), -1);         // a note-off 64, not a note-on
    // Controller 64 has a different type from the note-on 64 at index 19, so it finds nothing.
    EXPECT_EQ (map.findAction (juce::MidiMessage::controllerEvent (1, 64, 127)), -1);

    map.parseText (12, "PC 3");                                               // a hand-edited duplicate
    EXPECT_EQ (map.findAction (juce::MidiMessage::programChange (1, 3)), 2);  // the lower index wins
}

// assign returns the index of the moved former holder, or the learned index when nothing moves.
TEST (MidiActionMap, learningMovesTheFormerHolderAboveTheLargestNumberOfItsType)
{
    {
        auto map = defaultMap();
        EXPECT_EQ (map.assign (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 11), 19);
        EXPECT_EQ (map.getText (11, true), "CC ON 64");
        EXPECT_EQ (map.getText (11, false), "CC 64");
        // Index 19 loses note-on 64 and becomes 65, one above 64, the largest note-on number once
        // index 11 holds it.
        EXPECT_EQ (map.getText (19, true), "CC ON 65");
    }
    {
        auto map = defaultMap();
        EXPECT_EQ (map.assign (juce::MidiMessage::programChange (1, 3), 0), 2);
        EXPECT_EQ (map.getText (0, true), "PC 3");
        EXPECT_EQ (map.getText (2, true), "PC 20");                         // one above "dyn_control"'s 19
    }
    {
        auto map = defaultMap();                                              // another type: nothing moves
        EXPECT_EQ (map.assign (juce::MidiMessage::controllerEvent (1, 64, 0), 11), 11);
        EXPECT_EQ (map.getText (11, true), "CC CTRL 64");
        EXPECT_EQ (map.getText (19, true), "CC ON 64");
    }
    {
        auto map = defaultMap();                                              // already held: no change
        EXPECT_EQ (map.assign (juce::MidiMessage::programChange (1, 5), 4), 4);
        for (int i = 0; i < MidiActionMap::numActions; ++i)
            EXPECT_EQ (map.getText (i, true), defaultTexts[i]);
    }
    {
        auto map = defaultMap();                                              // no type: no change
        EXPECT_EQ (map.assign (juce::MidiMessage::pitchWheel (1, 100), 6), 6);
        EXPECT_EQ (map.getText (6, true), "PC 7");
    }
}

// Moving index 0 above 16383 would give 16384, which "PC 16384" shows is unreadable. The former
// holder is therefore left unassigned, and assign still returns its index 0.
TEST (MidiActionMap, aMovedAssignmentNeverLeavesTheReadableRange)
{
    MidiActionMap map;
    map.parseText (0, "PC 5");
    map.parseText (1, "PC 16383");
    EXPECT_EQ (map.assign (juce::MidiMessage::programChange (1, 5), 2), 0);
    EXPECT_EQ (map.getType (0), MidiActionMap::unassigned);
    EXPECT_EQ (map.getText (2, true), "PC 5");
}
