/*
 * Stores each action's assignment as a pair in the parallel arrays types and numbers, indexed by
 * action, where unassigned with 0 marks an empty slot. An incoming message is classified into a
 * type and a number, then matched by a linear search over the actions. assign moves an action that
 * already holds the learnt pair to an unused number of that type. getText and parseText convert
 * between pairs and the document's texts through prefixes and infixes, both indexed by type.
 */
#include "MidiActionMap.h"

namespace
{
/** The decimal number at the very end of a text, with a minus sign right before it;
    0 when the text does not end in a digit. Reports false when the number lies
    outside 0 … maxNumber (counting stops early, so long digit runs cannot overflow). */
bool readTrailingNumber (const juce::String& text, int& number)
{
    // Walks back over the trailing digits, so start ends on the first of them; "CC 64" gives start
    // 3.
    int start = text.length();
    while (start > 0 && juce::CharacterFunctions::isDigit (text[start - 1]))
        --start;

    number = 0;
    if (start == text.length())
        return true;

    // Only a minus right before the digits counts: "CC -0" reads as 0, and "CC -5" fails.
    const bool negative = start > 0 && text[start - 1] == '-';
    long long value = 0;
    for (int i = start; i < text.length(); ++i)
    {
        value = value * 10 + (text[i] - '0');
        if (value > MidiActionMap::maxNumber)
            return false;
    }

    if (negative && value != 0)
        return false;

    number = (int) value;
    return true;
}
} // namespace

// controller, noteOn and noteOff share the prefix "CC " and differ only in their infix.
MidiActionMap::MidiActionMap()
    : prefixes ({ "PC ", "CC ", "CC ", "CC " }),
      infixes ({ "", "CTRL ", "ON ", "OFF " })
{
    types.fill (unassigned);
    numbers.fill (0);
}

int MidiActionMap::classifyMidiMessage (const juce::MidiMessage& message) noexcept
{
    const auto* data = message.getRawData();
    const int size = message.getRawDataSize();
    // A message shorter than two bytes has no number byte to match.
    if (size < 2)
        return unassigned;

    switch (data[0] & 0xf0)
    {
        case 0xc0: return programChange;
        case 0xb0: return size >= 3 ? controller : unassigned;
        // A note-on with velocity 0 classifies as noteOff, so it matches the same assignment as a
        // real note-off.
        case 0x90: return size >= 3 ? (data[2] != 0 ? noteOn : noteOff) : unassigned;
        case 0x80: return size >= 3 ? noteOff : unassigned;
        default:   return unassigned;
    }
}

int MidiActionMap::getMidiMessageNumber (const juce::MidiMessage& message, int type) noexcept
{
    if (type < programChange || type > noteOff || message.getRawDataSize() < 2)
        return -1;

    return message.getRawData()[1];
}

int MidiActionMap::findAction (const juce::MidiMessage& message) const noexcept
{
    const int type = classifyMidiMessage (message);
    if (type == unassigned)
        return -1;

    const int number = getMidiMessageNumber (message, type);
    for (int i = 0; i < numActions; ++i)
        if (types[(size_t) i] == type && numbers[(size_t) i] == number)
            return i;

    return -1;
}

int MidiActionMap::assign (const juce::MidiMessage& message, int actionIndex) noexcept
{
    const int type = classifyMidiMessage (message);
    if (type == unassigned || ! isValidAction (actionIndex))
        return actionIndex;

    const int number = getMidiMessageNumber (message, type);
    // The holder is found before the new pair is written; when it is actionIndex itself, its move
    // is overwritten below and the call answers actionIndex.
    const int holder = findAction (message);

    if (holder != -1)
    {
        // Example: learning CC CTRL 7 for action 2 while action 5 holds it and the largest
        // controller number in use is 64 moves action 5 to 65.
        int largest = number;
        for (int i = 0; i < numActions; ++i)
            if (types[(size_t) i] == type)
                largest = juce::jmax (largest, numbers[(size_t) i]);

        // The moved assignment must stay readable from the document, like every other.
        if (largest < maxNumber)
            setAssignment (holder, type, largest + 1);
        else
            setAssignment (holder, unassigned, 0);
    }

    setAssignment (actionIndex, type, number);
    return holder != -1 ? holder : actionIndex;
}

juce::String MidiActionMap::getText (int actionIndex, bool withInfix) const
{
    const int type = getType (actionIndex);
    if (type == unassigned)
        return {};

    // An action holding noteOn 64 gives "CC 64", or "CC ON 64" with the infix.
    return prefixes[type] + (withInfix ? infixes[type] : juce::String()) + juce::String (numbers[(size_t) actionIndex]);
}

void MidiActionMap::parseText (int actionIndex, const juce::String& text)
{
    if (! isValidAction (actionIndex))
        return;

    int type = unassigned;
    // Checks run in order: "PC " wins over "CC ", then "CTRL " selects controller and "OFF "
    // noteOff, and anything else reads as noteOn, so a plain "CC 64" becomes a note-on.
    if (text.contains ("PC "))
        type = programChange;
    else if (text.contains ("CC "))
        type = text.contains ("CTRL ") ? controller : (text.contains ("OFF ") ? noteOff : noteOn);
    else
        return;

    int number = 0;
    // A text without trailing digits gives 0, so "PC " reads as PC 0.
    if (readTrailingNumber (text, number))
        setAssignment (actionIndex, type, number);
    else
        setAssignment (actionIndex, unassigned, 0);
}

int MidiActionMap::getType (int actionIndex) const noexcept
{
    return isValidAction (actionIndex) ? types[(size_t) actionIndex] : unassigned;
}

int MidiActionMap::getNumber (int actionIndex) const noexcept
{
    return isValidAction (actionIndex) ? numbers[(size_t) actionIndex] : 0;
}

void MidiActionMap::setAssignment (int actionIndex, int type, int number) noexcept
{
    // No index check here; each caller shown passes a validated index or one returned by
    // findAction.
    types[(size_t) actionIndex] = type;
    numbers[(size_t) actionIndex] = number;
}
