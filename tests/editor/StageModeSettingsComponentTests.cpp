/*
 * Checks the remote-control settings page bound to a processor over a fresh data folder. It covers
 * the choice of the OSC address from a list of machine addresses, and the address line that
 * showOscAddress writes. It also covers the table's layout and cell texts, and MIDI learn driven
 * by mouse clicks sent to a row's component. Learn is checked on the processor's learn index, on
 * the table's cells and on the stage-mode file read back from disk.
 */
#include "support/MidiInput.h"
#include "support/StageModeFiles.h"
#include "editor/StageModeSettingsComponent.h"
#include "processor/StageModeDocument.h"

#include <gtest/gtest.h>

namespace
{
// Keeps the given order; chooseOscAddress falls back on list order when no private address is
// present.
juce::Array<juce::IPAddress> addresses (std::initializer_list<const char*> texts)
{
    juce::Array<juce::IPAddress> list;
    for (const auto* text : texts)
        list.add (juce::IPAddress (text));
    return list;
}

/** A mouse click on a cell of the table, through the row component as a user's click. */
void clickCell (juce::TableListBox& table, int row, int columnId)
{
    // The table creates row components only for rows it currently shows, so a row without one
    // fails the helper here.
    auto* rowComponent = table.getComponentForRowNumber (row);
    ASSERT_NE (rowComponent, nullptr);

    auto& header = table.getHeader();
    // The click lands at the centre of the column and halfway down the row, in the row component's
    // coordinates.
    const auto column = header.getColumnPosition (header.getIndexOfColumnId (columnId, true));
    const juce::Point<float> position ((float) column.getCentreX(), 0.5f * (float) rowComponent->getHeight());
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 1.0f, 0.0f, 0.0f,
                                  0.0f, 0.0f, rowComponent, rowComponent, now, position, now, 1, false);
    // Both mouseDown and mouseUp are sent, because the row acts on the whole click.
    rowComponent->mouseDown (event);
    rowComponent->mouseUp (event);
}

struct FreshDataFolder
{
    FreshDataFolder() { test::freshDataFolder (test::defaultStageModeText()); }
};

class StageModeSettings : public testing::Test
{
protected:
    // Every fixture test lays the page out at 1000 × 600, the size the layout test measures.
    StageModeSettings() { page.setSize (1000, 600); }

    FreshDataFolder fresh;
    QoPluginAudioProcessor processor;
    StageModeSettingsComponent page { processor };
};
} // namespace

TEST (StageModeSettingsAddress, showsThePrivateIpv4AddressOfTheMachine)
{
    const struct
    {
        juce::Array<juce::IPAddress> list;
        const char* shown;
    } cases[] = {
        { addresses ({ "127.0.0.1", "10.0.0.5" }), "10.0.0.5" },
        { addresses ({ "127.0.0.1", "172.16.4.2" }), "172.16.4.2" },
        { addresses ({ "172.31.255.1" }), "172.31.255.1" },
        { addresses ({ "127.0.0.1", "10.0.0.5", "192.168.1.20" }), "192.168.1.20" },
        { addresses ({ "192.168.1.20", "192.168.1.30" }), "192.168.1.20" },
        { addresses ({ "10.1.192.5", "172.20.0.9" }), "10.1.192.5" },           // "192" inside counts for nothing
        { addresses ({ "172.20.0.9", "10.1.192.5" }), "10.1.192.5" },           // 10.x before 172.16-31.x
        { addresses ({ "172.15.0.1", "172.32.0.1", "172.20.0.9" }), "172.20.0.9" },
        { addresses ({ "203.0.113.7", "172.15.0.1" }), "203.0.113.7" },         // neither private: the first
        { addresses ({ "127.0.0.1", "127.0.1.1", "0.0.0.0", "100.64.0.3" }), "100.64.0.3" },
        { addresses ({ "127.0.0.1", "127.0.1.1" }), "" },
        { {}, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (StageModeSettingsComponent::chooseOscAddress (c.list), c.shown)
            << (c.list.isEmpty() ? juce::String() : c.list.getFirst().toString()) << " ... (" << c.list.size() << ")";
}

TEST_F (StageModeSettings, showOscAddressWritesTheLineAndShowsThePage)
{
    page.setVisible (false);
    page.showOscAddress();

    EXPECT_TRUE (page.isVisible());
    // The expected line is rebuilt from the same lookup the page uses, so it holds on whatever
    // machine runs the test.
    EXPECT_EQ (page.getAddressLabel().getText(),
               "OSC Address: " + StageModeSettingsComponent::findLocalIpv4Address() + "::9093");
}

TEST_F (StageModeSettings, layoutFollowsThePageSize)
{
    EXPECT_EQ (page.getCloseButton().getBounds(), juce::Rectangle<int> (15, 15, 30, 30));

    auto& table = page.getTable();
    // The table is centred across the width, 100 from each side. The address label fills the space
    // below it, from 49 + 480 = 529 to the bottom.
    EXPECT_EQ (table.getBounds(), juce::Rectangle<int> (100, 49, 800, 480));
    EXPECT_EQ (table.getHeaderHeight(), 57);
    EXPECT_EQ (table.getRowHeight(), 38);

    const int widths[] = { 304, 224, 160, 102 };
    for (int column = 1; column <= 4; ++column)
        EXPECT_EQ (table.getHeader().getColumnWidth (column), widths[column - 1]) << column;

    EXPECT_EQ (page.getAddressLabel().getBounds(), juce::Rectangle<int> (0, 529, 1000, 71));
    // The address font is half the label height: 0.5 × 71 = 35.5.
    EXPECT_FLOAT_EQ (page.getAddressLabel().getFont().getHeight(), 35.5f);
}

TEST_F (StageModeSettings, cellsShowEachActionsNameOscAddressAndMidiAssignment)
{
    // Rows 0 to 19 hold actions; row 20 is past the end and gives empty text in every column.
    EXPECT_EQ (page.getNumRows(), 20);

    const struct
    {
        int row, column;
        const char* text;
    } cases[] = {
        { 0, 1, "Next Scene" },
        { 19, 1, "Tap Tempo" },
        { 2, 2, "/VESKA/slot_1 1" },
        { 18, 2, "/VESKA/dyn_control 1" },
        { 0, 3, "PC 1" },
        { 19, 3, "CC 64" },   // note-on 64, short form without "ON "
        { 5, 4, "LEARN" },
        { 20, 1, "" },
        { 20, 3, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (page.getCellText (c.row, c.column), c.text) << c.row << ", " << c.column;
}

TEST_F (StageModeSettings, clickingLearnArmsTheRowAndTheNextMidiMessageIsShownThere)
{
    auto& table = page.getTable();

    // Clicks on the name and MIDI columns arm nothing.
    clickCell (table, 5, StageModeSettingsComponent::commandNameColumn);
    clickCell (table, 5, StageModeSettingsComponent::midiColumn);
    EXPECT_EQ (processor.midiLearnActionIndex, -1);

    clickCell (table, 6, StageModeSettingsComponent::learnColumn);
    // Only one row learns at a time: arming row 3 disarms row 6.
    clickCell (table, 3, StageModeSettingsComponent::learnColumn);   // moves the learn
    EXPECT_EQ (processor.midiLearnActionIndex, 3);
    EXPECT_EQ (page.getCellText (3, StageModeSettingsComponent::learnColumn), "LEARNING");
    EXPECT_EQ (page.getCellText (6, StageModeSettingsComponent::learnColumn), "LEARN");

    // The first MIDI message after arming ends learn and is assigned to the armed row.
    test::sendMidi (processor, { juce::MidiMessage::controllerEvent (1, 64, 127) });

    EXPECT_EQ (processor.midiLearnActionIndex, -1);
    EXPECT_EQ (page.getCellText (3, StageModeSettingsComponent::learnColumn), "LEARN");
    EXPECT_EQ (page.getCellText (3, StageModeSettingsComponent::midiColumn), "CC 64");
    // Row 19 already showed CC 64 and still does, so the same assignment can appear on two rows.
    EXPECT_EQ (page.getCellText (19, StageModeSettingsComponent::midiColumn), "CC 64");

    const auto stored = StageModeDocument::parse (test::stageModeFile().loadFileAsString());
    // Row 3 is stored under the key "slot_2"; the file keeps the long form, while the table shows
    // the short one.
    EXPECT_EQ (StageModeDocument::getEntryText (stored, "MIDI", "slot_2"), "CC CTRL 64");
}
