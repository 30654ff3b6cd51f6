/*
 * Builds the remote-control page: a four-column table, a close button and an address line beneath
 * the table. The component is its own table model, so the table calls getNumRows, paintCell and
 * cellClicked back into it. Cells hold no copies: each paint reads the action names, OSC texts,
 * MIDI map and learn index straight from the processor. The address line is filled only by
 * showOscAddress, so the page is opened through it; a click in the learn column changes the
 * processor's learn index and repaints.
 */
#include "StageModeSettingsComponent.h"
#include "EditorCallbacks.h"
#include "../processor/constants/LookConstants.h"

namespace
{
const char* const learnText = "LEARN";
const char* const learningText = "LEARNING";

// Share of the table width per column; the learn column takes the rest less 10.
constexpr float commandNameShare = 0.38f;
constexpr float oscShare = 0.28f;
constexpr float midiShare = 0.2f;

// Where the left-aligned texts of the OSC and MIDI columns start, as a share of the cell.
constexpr float oscTextOffset = 0.15f;
constexpr float midiTextOffset = 0.38f;
} // namespace

StageModeSettingsComponent::StageModeSettingsComponent (QoPluginAudioProcessor& processorToUse)
    : processor (processorToUse),
      closeButton (IconGlyphs::close),
      table ({}, this)
{
    // The scroll bar track and background and the list box are transparent, so only the thumb and
    // the rounded table background drawn in paint show.
    lookAndFeel.setColour (juce::ScrollBar::thumbColourId, TextColour);
    lookAndFeel.setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
    lookAndFeel.setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
    lookAndFeel.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    setLookAndFeel (&lookAndFeel);

    addressLabel.setJustificationType (juce::Justification::centred);
    addressLabel.setColour (juce::Label::textColourId, TextColour);
    addressLabel.setEditable (false);
    addAndMakeVisible (addressLabel);

    closeButton.setLookAndFeel (&lookAndFeel);
    closeButton.setColour (juce::TextButton::textColourOnId, TextColour.darker (0.05f));
    closeButton.setColour (juce::TextButton::textColourOffId, TextColour);
    closeButton.setWantsKeyboardFocus (false);
    closeButton.setTooltip ("Close");
    addAndMakeVisible (closeButton);
    closeButton.setComponentID ("icn");
    closeButton.onClick = closeOverlay (*this);

    table.setLookAndFeel (&lookAndFeel);
    auto& header = table.getHeader();
    // With only the visible flag, the user cannot resize, drag or sort the columns; their widths
    // come from resized alone.
    constexpr int columnFlags = juce::TableHeaderComponent::visible;
    header.addColumn ("Command Name", commandNameColumn, 100, 0, -1, columnFlags);
    header.addColumn ("OSC", oscColumn, 100, 0, -1, columnFlags);
    header.addColumn ("MIDI MSG", midiColumn, 100, 0, -1, columnFlags);
    // The learn column has no title; its cells carry the text.
    header.addColumn ({}, learnColumn, 100, 0, -1, columnFlags);
    header.setColour (juce::TableHeaderComponent::backgroundColourId, juce::Colours::transparentBlack);
    header.setColour (juce::TableHeaderComponent::highlightColourId, juce::Colours::transparentBlack);
    header.setColour (juce::TableHeaderComponent::outlineColourId, TextColour);
    header.setColour (juce::TableHeaderComponent::textColourId, TextColour);
    addAndMakeVisible (table);
}

StageModeSettingsComponent::~StageModeSettingsComponent()
{
    table.setLookAndFeel (nullptr);
    closeButton.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

//==============================================================================
void StageModeSettingsComponent::showOscAddress()
{
    addressLabel.setText ("OSC Address: " + findLocalIpv4Address() + "::" + juce::String (oscPortNumber),
                          juce::dontSendNotification);
    // Repainted so the learn and MIDI cells show the processor's state as it is now, which may
    // have changed while the page was hidden.
    table.repaint();
    setVisible (true);
}

juce::String StageModeSettingsComponent::findLocalIpv4Address()
{
    return chooseOscAddress (juce::IPAddress::getAllAddresses (false));
}

juce::String StageModeSettingsComponent::chooseOscAddress (const juce::Array<juce::IPAddress>& addresses)
{
    // An OSC controller reaches this machine on the private network they share: home and
    // stage routers mostly hand out 192.168.x.x, larger networks 10.x.x.x or 172.16-31.x.x.
    // Any other address that is not loopback is a last resort.
    const auto rank = [] (const juce::IPAddress& address)
    {
        const auto first = address.address[0];
        const auto second = address.address[1];

        if (address.isIPv6 || first == 127 || address.isNull())
            return -1;
        if (first == 192 && second == 168)
            return 0;
        if (first == 10)
            return 1;
        if (first == 172 && second >= 16 && second <= 31)
            return 2;
        return 3;
    };

    const juce::IPAddress* best = nullptr;
    for (const auto& address : addresses)
        if (rank (address) >= 0 && (best == nullptr || rank (address) < rank (*best)))
            best = &address;

    return best != nullptr ? best->toString() : juce::String();
}

juce::String StageModeSettingsComponent::getCellText (int row, int columnId) const
{
    switch (columnId)
    {
        // The row indexes the processor's tables directly; getNumRows keeps it below
        // numRemoteActions.
        case commandNameColumn: return processor.actionDisplayNames[row];
        case oscColumn:         return processor.oscAddressTexts[row];
        case midiColumn:        return processor.midiActionMap.getText (row, false);
        // Exactly one row reads "LEARNING" while the index matches a row; any other index leaves
        // every row on "LEARN".
        case learnColumn:       return row == processor.midiLearnActionIndex ? learningText : learnText;
        default:                return {};
    }
}

//==============================================================================
int StageModeSettingsComponent::getNumRows()
{
    return QoPluginAudioProcessor::numRemoteActions;
}

void StageModeSettingsComponent::paintRowBackground (juce::Graphics& g, int, int, int, bool)
{
    // Selected rows are not highlighted: the table only shows and arms, it selects nothing.
    g.fillAll (juce::Colours::transparentBlack);
}

void StageModeSettingsComponent::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    // The text is 70% of the row height: a 40-pixel row gets a 28-pixel font.
    g.setFont (g.getCurrentFont().withHeight (0.7f * (float) height));
    g.setColour (TextColour);

    juce::Rectangle<int> area (0, 0, width, height);
    auto justification = juce::Justification::centred;

    // The offset texts keep the full cell width after their offset: a long one runs to the
    // cell's edge and is cut there.
    if (columnId == oscColumn || columnId == midiColumn)
    {
        const float offset = columnId == oscColumn ? oscTextOffset : midiTextOffset;
        // For a 200-pixel OSC cell the text starts at 0.15 × 200 = 30, and a MIDI cell of that
        // width starts at 76.
        area.setX ((int) (offset * (float) width));
        area.setWidth (width);
        justification = juce::Justification::centredLeft;
    }

    // At most one line: drawFittedText squeezes or shortens text that does not fit rather than
    // wrapping it.
    g.drawFittedText (getCellText (row, columnId), area, justification, 1);
}

void StageModeSettingsComponent::cellClicked (int row, int columnId, const juce::MouseEvent&)
{
    if (columnId != learnColumn)
        return;

    // Clicking another row's learn cell moves the armed action there; clicking the armed row keeps
    // it armed.
    processor.midiLearnActionIndex = row;
    table.repaint();
}

//==============================================================================
void StageModeSettingsComponent::paint (juce::Graphics& g)
{
    g.setColour (PanelColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), panelCornerSize);
    g.setColour (BackgroundColour);
    g.fillRoundedRectangle (table.getBounds().toFloat(), panelCornerSize);
}

void StageModeSettingsComponent::resized()
{
    const float width = (float) getWidth();
    const float height = (float) getHeight();

    // Rounding scales with the page, about 12 pixels at a width of 1000.
    panelCornerSize = 0.01181f * width;

    const int buttonSize = (int) (0.03f * width);
    // At a width of 1000 the button is 30 pixels and sits 15 pixels in from the top-left corner.
    const int margin = (int) (0.5f * (float) buttonSize);
    closeButton.setBounds (margin, margin, buttonSize, buttonSize);

    const int tableWidth = (int) (0.8f * width);
    const int tableHeight = (int) (0.8f * height);
    table.setBounds ((int) ((width - (float) tableWidth) * 0.5f),
                     (int) ((float) closeButton.getBottom() * 1.1f),
                     tableWidth, tableHeight);

    auto& header = table.getHeader();
    const int commandNameWidth = (int) (commandNameShare * (float) tableWidth);
    const int oscWidth = (int) (oscShare * (float) tableWidth);
    const int midiWidth = (int) (midiShare * (float) tableWidth);
    header.setColumnWidth (commandNameColumn, commandNameWidth);
    header.setColumnWidth (oscColumn, oscWidth);
    header.setColumnWidth (midiColumn, midiWidth);
    // For an 800-pixel table the widths are 304, 224 and 160, leaving 800 − 688 − 10 = 102 for the
    // learn column.
    header.setColumnWidth (learnColumn, tableWidth - commandNameWidth - oscWidth - midiWidth - 10);

    table.setHeaderHeight ((int) (0.12f * (float) tableHeight));
    // jmax keeps the row height at least 1 when the page is laid out very small or at zero size.
    table.setRowHeight (juce::jmax (1, (int) (0.08f * (float) tableHeight)));

    const int tableBottom = table.getBottom();
    // The address line takes the whole width and every pixel left under the table.
    addressLabel.setBounds (0, tableBottom, getWidth(), getHeight() - tableBottom);

    const juce::Font addressFont (0.5f * (float) (getHeight() - tableBottom));
    // Setting the font only when it differs saves a relayout and repaint of the label on every
    // resize that keeps the height.
    if (addressLabel.getFont() != addressFont)
        addressLabel.setFont (addressFont);
}
