/*
 * Lays out the standalone program's device page and keeps it in step with the device manager. Each
 * change message from the manager runs updateAllControls. That method rebuilds the settings panel
 * only when the device type has changed, then re-reads the MIDI inputs and lays everything out
 * again. The MIDI list and the channel lists of QoAudioDeviceSettingsPanel share the static
 * helpers here, so every device list is set up the same way and draws its rows the same way. A
 * tick at the left of each row switches the device, and the text beside it is dimmed while the
 * device is off.
 */
#include "standalone/QoAudioDeviceSelectorComponent.h"

#include "standalone/QoAudioDeviceSettingsPanel.h"
#include "processor/constants/LookConstants.h"

//==============================================================================
QoAudioDeviceSelectorComponent::QoMidiInputSelectorComponentListBox::QoMidiInputSelectorComponentListBox (
    juce::AudioDeviceManager& manager, const juce::String& noItemsText)
    : ListBox ({}, nullptr),
      deviceManager (manager),
      noItemsMessage (noItemsText)
{
    // The list was built with no model; it becomes its own model here, through its private
    // ListBoxModel base, and uses its own look and feel member.
    setUpDeviceList (*this, *this, lookAndFeel);
    updateDevices();
}

QoAudioDeviceSelectorComponent::QoMidiInputSelectorComponentListBox::~QoMidiInputSelectorComponentListBox()
{
    // The look and feel is a member, so it is destroyed before the ListBox base; detaching it
    // first keeps the base from pointing at a destroyed object.
    setLookAndFeel (nullptr);
}

void QoAudioDeviceSelectorComponent::QoMidiInputSelectorComponentListBox::updateDevices()
{
    // Rows are indexes into this snapshot. The list shows no device added or removed since the
    // last call until this runs again.
    items = juce::MidiInput::getAvailableDevices();
}

void QoAudioDeviceSelectorComponent::QoMidiInputSelectorComponentListBox::flipEnablement (int row)
{
    // Guards against rows outside the snapshot, such as a row still selected after the list of
    // devices has shrunk.
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    const auto& identifier = items.getReference (row).identifier;
    // Rows are matched by identifier, not by name, so two devices with the same name still switch
    // separately.
    deviceManager.setMidiInputDeviceEnabled (identifier, ! deviceManager.isMidiInputDeviceEnabled (identifier));
}

void QoAudioDeviceSelectorComponent::QoMidiInputSelectorComponentListBox::paint (juce::Graphics& g)
{
    ListBox::paint (g);

    // An empty list draws nothing of its own, so the message is drawn over the whole list instead,
    // at the row height as font size.
    if (items.isEmpty())
    {
        g.setColour (TextColour);
        g.setFont (juce::Font ((float) getRowHeight()));
        g.drawText (noItemsMessage, getLocalBounds(), juce::Justification::centred, true);
    }
}

int QoAudioDeviceSelectorComponent::QoMidiInputSelectorComponentListBox::getNumRows()
{
    return items.size();
}

void QoAudioDeviceSelectorComponent::QoMidiInputSelectorComponentListBox::paintListBoxItem (int row, juce::Graphics& g,
                                                                                           int width, int height, bool)
{
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    const auto& item = items.getReference (row);
    paintDeviceListRow (g, *this, item.name, width, height, deviceManager.isMidiInputDeviceEnabled (item.identifier));
}

void QoAudioDeviceSelectorComponent::QoMidiInputSelectorComponentListBox::listBoxItemClicked (int row,
                                                                                             const juce::MouseEvent& e)
{
    selectRow (row);

    // Only a click on the tick switches the input; a click on the name just selects it.
    if (e.x < getRowHeight())
        flipEnablement (row);
}

void QoAudioDeviceSelectorComponent::QoMidiInputSelectorComponentListBox::listBoxItemDoubleClicked (int row,
                                                                                                   const juce::MouseEvent&)
{
    flipEnablement (row);
}

void QoAudioDeviceSelectorComponent::QoMidiInputSelectorComponentListBox::returnKeyPressed (int row)
{
    flipEnablement (row);
}

//==============================================================================
QoAudioDeviceSelectorComponent::QoAudioDeviceSelectorComponent (juce::AudioDeviceManager& manager,
                                                                int, int, int, int, bool, bool, bool, bool,
                                                                HeadphoneCorrection* correction)
    : deviceManager (manager),
      headphoneCorrection (correction)
{
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, BackgroundColour);
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, BackgroundColour.brighter (0.1f));

    const auto& types = deviceManager.getAvailableDeviceTypes();
    // With only one device type there is nothing to choose, and singleTypeLabel keeps showing in
    // the combo's place.
    if (types.size() > 1)
    {
        deviceTypeDropDown = std::make_unique<juce::ComboBox>();

        // Item id i + 1 maps back to index i of getAvailableDeviceTypes. Types with empty names
        // are skipped without shifting the ids of the types after them.
        for (int i = 0; i < types.size(); ++i)
            if (const auto name = types.getUnchecked (i)->getTypeName(); name.isNotEmpty())
                deviceTypeDropDown->addItem (name, i + 1);

        deviceTypeDropDown->setLookAndFeel (&lookAndFeel);
        deviceTypeDropDown->setJustificationType (juce::Justification::centred);
        deviceTypeDropDown->setWantsKeyboardFocus (false);
        deviceTypeDropDown->setComponentID ("setcb");
        // The handler is set only after the items are in. updateAllControls selects with
        // dontSendNotification, so only a choice by the user switches the type.
        deviceTypeDropDown->onChange = [this] { updateDeviceType(); };
    }

    driverLabel.setJustificationType (juce::Justification::centredLeft);
    singleTypeLabel.setJustificationType (juce::Justification::centred);
    midiLabel.setJustificationType (juce::Justification::centredLeft);
    for (auto* label : labels)
    {
        label->setColour (juce::Label::textColourId, TextColour);
        addAndMakeVisible (label);
    }

    // This must exist before updateAllControls runs, because that method dereferences it without a
    // check.
    midiInputsList = std::make_unique<QoMidiInputSelectorComponentListBox> (
        deviceManager, "(" + TRANS ("No MIDI inputs available") + ")");

    // The listener is added before the first update, so no change between the two goes unseen.
    deviceManager.addChangeListener (this);
    updateAllControls();

    if (deviceTypeDropDown != nullptr)
        addAndMakeVisible (deviceTypeDropDown.get());
    addAndMakeVisible (midiInputsList.get());
}

QoAudioDeviceSelectorComponent::~QoAudioDeviceSelectorComponent()
{
    // Removed first, so no change message can reach updateAllControls while the members are being
    // destroyed.
    deviceManager.removeChangeListener (this);

    if (deviceTypeDropDown != nullptr)
        deviceTypeDropDown->setLookAndFeel (nullptr);

    // The children are freed here, while every member they might reach is still alive.
    midiInputsList = nullptr;
    audioDeviceSettingsComp = nullptr;
    deviceTypeDropDown = nullptr;
}

void QoAudioDeviceSelectorComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateAllControls();
}

void QoAudioDeviceSelectorComponent::updateDeviceType()
{
    if (deviceTypeDropDown == nullptr)
        return;

    // OwnedArray's operator[] gives nullptr out of range. A selected id of 0 (nothing chosen)
    // gives index -1, and the switch is then skipped.
    if (auto* type = deviceManager.getAvailableDeviceTypes()[deviceTypeDropDown->getSelectedId() - 1])
    {
        // Dropping the panel first makes updateAllControls build one for the new type, whatever
        // audioDeviceSettingsCompType holds.
        audioDeviceSettingsComp = nullptr;
        deviceManager.setCurrentAudioDeviceType (type->getTypeName(), true);
        updateAllControls();
    }
}

void QoAudioDeviceSelectorComponent::updateAllControls()
{
    if (deviceTypeDropDown != nullptr)
        deviceTypeDropDown->setText (deviceManager.getCurrentAudioDeviceType(), juce::dontSendNotification);

    // The panel is rebuilt only when the type changes. Otherwise it updates itself from the same
    // change message, as its own listener.
    if (audioDeviceSettingsComp == nullptr || audioDeviceSettingsCompType != deviceManager.getCurrentAudioDeviceType())
    {
        audioDeviceSettingsCompType = deviceManager.getCurrentAudioDeviceType();
        audioDeviceSettingsComp = nullptr;

        // setText above selects the item whose text matches the current type, so the selected id
        // gives that type's index. Without a combo there is one type, at index 0.
        const auto index = deviceTypeDropDown != nullptr ? deviceTypeDropDown->getSelectedId() - 1 : 0;
        if (auto* type = deviceManager.getAvailableDeviceTypes()[index])
        {
            const QoAudioDeviceSettingsPanel::AudioDeviceSetupDetails details {
                &deviceManager, minInputChannels, maxInputChannels, minOutputChannels, maxOutputChannels,
                showChannelsAsStereoPairs
            };
            audioDeviceSettingsComp = std::make_unique<QoAudioDeviceSettingsPanel> (*type, details,
                                                                                   hideAdvancedOptionsWithButton, *this);
            // Behind the labels, the driver combo and the MIDI list, which it does not cover.
            addAndMakeVisible (audioDeviceSettingsComp.get(), 0);
        }
    }

    // updateDevices only refreshes the snapshot; updateContent makes the ListBox ask again for its
    // rows.
    midiInputsList->updateDevices();
    midiInputsList->updateContent();
    midiInputsList->repaint();

    // The layout runs again because the panel or the MIDI list may be new and not yet placed.
    resized();
}

void QoAudioDeviceSelectorComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The same proportions as the settings panel's, so the driver row and the MIDI frame line up
    // with the panel's labels and frames.
    const auto grid = QoAudioDeviceSettingsPanel::Grid::forSize (w, h);

    driverLabel.setBounds (grid.gap, 0, grid.columnWidth, grid.rowHeight);
    singleTypeLabel.setBounds (grid.gap + grid.columnWidth - grid.halfColumn, 0, grid.halfColumn, grid.rowHeight);
    // The MIDI label starts halfway down the right column, under the panel's output channel frame.
    midiLabel.setBounds (w - grid.gap - grid.columnWidth, (int) (0.5f * (float) h), grid.columnWidth, grid.rowHeight);

    for (auto* label : labels)
        QoAudioDeviceSettingsPanel::setFontIfDifferent (*label, grid.labelFont);

    if (deviceTypeDropDown != nullptr)
    {
        // The combo takes the single-type label's place, and the label is hidden behind it.
        deviceTypeDropDown->setBounds (singleTypeLabel.getBounds());
        singleTypeLabel.setVisible (false);
    }

    if (audioDeviceSettingsComp != nullptr)
    {
        // The panel is laid out even when setBounds leaves its size unchanged and so would not
        // call resized.
        audioDeviceSettingsComp->resized();
        audioDeviceSettingsComp->setBounds (0, 0, w, h);
    }

    // For a height of 600 with a row of 42 and a vertical gap of 19, the frame is 300 − 84 − 57 =
    // 159 tall and starts one gap below the MIDI label.
    midiFrame = { (float) midiLabel.getX(), (float) (midiLabel.getBottom() + grid.verticalGap), (float) grid.columnWidth,
                  0.5f * (float) h - 2.0f * (float) grid.rowHeight - 3.0f * (float) grid.verticalGap };
    repaint();

    // The row height comes from the frame, at least 24: a frame 159 tall gives rows of 28.
    midiInputsList->setRowHeight (QoAudioDeviceSettingsPanel::listRowHeight (midiFrame));
    midiInputsList->setBounds (midiFrame.toNearestInt().reduced (5));
}

void QoAudioDeviceSelectorComponent::paint (juce::Graphics& g)
{
    QoAudioDeviceSettingsPanel::fillListFrame (g, midiFrame, getHeight());
}

void QoAudioDeviceSelectorComponent::drawListRowText (juce::Graphics& g, juce::ListBox& list, const juce::String& text,
                                                      juce::Rectangle<int> area, bool isItemEnabled)
{
    // An item that is off is drawn at half the list's text alpha.
    const auto colour = list.findColour (juce::ListBox::textColourId, true).withMultipliedAlpha (isItemEnabled ? 1.0f : 0.5f);

    juce::AttributedString row;
    row.setJustification (juce::Justification::centredLeft);
    row.setWordWrap (juce::AttributedString::none);
    // The font is 0.6 of the area's height, and with no word wrap the name stays on one line.
    row.append (text, juce::Font (0.6f * (float) area.getHeight()), colour);

    juce::TextLayout layout;
    layout.createLayout (row, (float) area.getWidth(), (float) area.getHeight());
    layout.draw (g, area.toFloat());
}

void QoAudioDeviceSelectorComponent::paintDeviceListRow (juce::Graphics& g, juce::ListBox& list, const juce::String& text,
                                                         int width, int height, bool isItemEnabled)
{
    const auto listRowHeight = list.getRowHeight();
    // The tick is sized by the painted row height, but its right edge sits at the list's row
    // height, where listBoxItemClicked ends the tick's hit area.
    const auto tickSide = 0.75f * (float) height;

    // For rows of 28, the tick is 21 square, at x 7 and y 3.5.
    list.getLookAndFeel().drawTickBox (g, list, (float) listRowHeight - tickSide, ((float) height - tickSide) * 0.5f,
                                       tickSide, tickSide, isItemEnabled, true, true, false);
    // The text starts 5 pixels after the tick's column, for example at x 33 for rows of 28.
    drawListRowText (g, list, text, { listRowHeight + 5, 0, width - listRowHeight - 5, height }, isItemEnabled);
}

void QoAudioDeviceSelectorComponent::setUpDeviceList (juce::ListBox& list, juce::ListBoxModel& model,
                                                      juce::LookAndFeel& lookAndFeel)
{
    // Both callers pass the list itself as model and its own look and feel member.
    list.setModel (&model);
    list.setOutlineThickness (0);
    // The list's background is transparent, so the rounded frame painted behind it by
    // fillListFrame shows through.
    list.setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00000000));

    // These colours go on the look and feel, not the list, so they also reach the ticks that
    // drawTickBox paints and the list's scroll bar.
    for (const int id : { (int) juce::ToggleButton::tickColourId, (int) juce::ToggleButton::tickDisabledColourId,
                          (int) juce::ScrollBar::thumbColourId, (int) juce::ListBox::textColourId })
        lookAndFeel.setColour (id, TextColour);
    list.setLookAndFeel (&lookAndFeel);
}
