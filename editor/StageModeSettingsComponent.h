#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "../processor/QoPluginAudioProcessor.h"
#include "QoLookAndFeel.h"

/** The remote-control page of the stage mode: a table of the 20 remote actions with their
    display name, OSC address and MIDI assignment and a "LEARN" cell that arms MIDI learn,
    and under it the address at which this machine's OSC receiver can be reached.

    A hidden child of the stage-mode panel covering it whole; `showOscAddress` fills the
    address line and shows it. The page only arms the learn: the processor completes it
    with the next MIDI message and repaints the editor. Message thread. */
class StageModeSettingsComponent final : public juce::Component,
                                         public juce::TableListBoxModel
{
public:
    /** Column ids of the table, left to right. */
    enum ColumnId
    {
        commandNameColumn = 1,
        oscColumn = 2,
        midiColumn = 3,
        learnColumn = 4
    };

    /** The port shown in the address line. */
    static constexpr int oscPortNumber = 9093;

    explicit StageModeSettingsComponent (QoPluginAudioProcessor& processorToUse);
    ~StageModeSettingsComponent() override;

    /** Looks up this machine's address, writes the address line and shows the page. */
    void showOscAddress();

    /** The address shown in the address line: see chooseOscAddress, over every local IPv4
        address of this machine. */
    static juce::String findLocalIpv4Address();

    /** From a list of addresses: the first 192.168.x.x, else the first 10.x.x.x, else the
        first 172.16.x.x ... 172.31.x.x, else the first other IPv4 address that is neither
        loopback (127.x.x.x) nor 0.0.0.0; an empty text when there is none. */
    static juce::String chooseOscAddress (const juce::Array<juce::IPAddress>& addresses);

    /** The text of a cell: display name, OSC address text, short MIDI text, or "LEARN" /
        "LEARNING" for the learn column. Empty for a row the processor has no entry for. */
    juce::String getCellText (int row, int columnId) const;

    //==============================================================================
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool isSelected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool isSelected) override;
    /** The learn column arms MIDI learn for the row's action; other columns do nothing. */
    void cellClicked (int row, int columnId, const juce::MouseEvent&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Children, for the owning panel and tests. */
    juce::Label& getAddressLabel() noexcept { return addressLabel; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }
    juce::TableListBox& getTable() noexcept { return table; }

private:
    QoPluginAudioProcessor& processor;
    QoLookAndFeel lookAndFeel;
    float panelCornerSize = 10.0f;
    juce::Label addressLabel;
    juce::TextButton closeButton;
    juce::TableListBox table;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageModeSettingsComponent)
};
