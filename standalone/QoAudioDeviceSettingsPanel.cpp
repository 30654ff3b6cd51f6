/*
 * Builds the device settings panel for one audio device type and writes each choice the user makes
 * to the device manager through setAudioDeviceSetup. Every change message from the manager runs
 * updateAllControls, which refills the device combos, keeps or drops the channel lists and
 * rebuilds the rate and buffer combos and the control-panel button from the current device. It
 * then lays the panel out again with the Grid that QoAudioDeviceSelectorComponent also uses. Each
 * combo handler passes updateConfig the one kind of change it stands for. The headphone combo
 * lists the correction's profiles by brand and selects a profile by model name.
 */
#include "standalone/QoAudioDeviceSettingsPanel.h"

#include "standalone/QoAudioDeviceSelectorComponent.h"
#include "dsp/HeadphoneCorrection.h"
#include "processor/constants/LookConstants.h"

namespace
{
/** The sample rates offered, whatever else a device supports. */
bool isOfferedSampleRate (int rate)
{
    // These are compared after rounding, so a device's 44100.0 matches 44100.
    return rate == 44100 || rate == 48000 || rate == 96000;
}

/** The buffer sizes offered: powers of two from 32 to 1024 samples. */
bool isOfferedBufferSize (int size)
{
    // The lower bound of 17 together with the power-of-two test makes 32 the smallest size
    // offered.
    return size >= 17 && size <= 1024 && juce::isPowerOfTwo (size);
}

} // namespace

//==============================================================================
QoAudioDeviceSettingsPanel::Grid QoAudioDeviceSettingsPanel::Grid::forSize (int width, int height)
{
    // Example: 1000 × 600 gives columns of 450, gaps of 33, rows of 42, a vertical gap of 19, half
    // columns of 225 and a font of 29.4.
    const auto w = (float) width;
    const auto h = (float) height;
    const auto column = 0.45f * w;
    const auto rowHeight = (int) (0.07f * h);

    // The tenth of the width left beside the two columns, in three equal gaps (in single
    // precision, 1 − 2 × 0.45 is 0.100000024).
    return { (int) column, (int) ((1.0f - 2.0f * 0.45f) * w / 3.0f), rowHeight, (int) (0.033f * h),
             (int) (0.5f * column), juce::Font (0.7f * (float) rowHeight, juce::Font::plain) };
}

void QoAudioDeviceSettingsPanel::setFontIfDifferent (juce::Label& label, const juce::Font& font)
{
    // setFont is skipped when nothing changes, so a layout pass does not repaint every label.
    if (label.getFont() != font)
        label.setFont (font);
}

int QoAudioDeviceSettingsPanel::listRowHeight (juce::Rectangle<float> frame)
{
    // A frame 159 tall gives rows of 28. Frames under 134.4 tall get the minimum of 24.
    return juce::jmax (24, (int) (frame.getHeight() / 5.6f));
}

void QoAudioDeviceSettingsPanel::fillListFrame (juce::Graphics& g, juce::Rectangle<float> frame, int ownerHeight)
{
    // Frames stay empty until the first layout pass, and nothing is drawn for them.
    if (frame.isEmpty())
        return;

    g.setColour (BackgroundColour.withAlpha ((juce::uint8) 0xB2));
    g.fillRoundedRectangle (frame, 0.035f * (float) ownerHeight);
}

//==============================================================================
QoAudioDeviceSettingsPanel::ChannelSelectorListBox::ChannelSelectorListBox (const AudioDeviceSetupDetails& setupDetails,
                                                                            BoxType boxType,
                                                                            const juce::String& noItemsText)
    : ListBox ({}, nullptr),
      setup (setupDetails),
      type (boxType),
      noItemsMessage (noItemsText)
{
    // The list is its own model, through its private ListBoxModel base, and uses its own look and
    // feel member.
    QoAudioDeviceSelectorComponent::setUpDeviceList (*this, *this, lookAndFeel);
    refresh();
}

QoAudioDeviceSettingsPanel::ChannelSelectorListBox::~ChannelSelectorListBox()
{
    // The look and feel member is destroyed before the ListBox base, so it is detached first.
    setLookAndFeel (nullptr);
}

void QoAudioDeviceSettingsPanel::ChannelSelectorListBox::refresh()
{
    // Cleared first, so with no open device the list is empty and paint shows the message instead.
    items.clear();

    // Channels are listed one by one: the selector never asks for stereo pairs.
    if (auto* device = setup.manager->getCurrentAudioDevice())
        items = type == audioInputType ? device->getInputChannelNames() : device->getOutputChannelNames();

    updateContent();
    repaint();
}

bool QoAudioDeviceSettingsPanel::ChannelSelectorListBox::isChannelEnabled (int row) const
{
    const auto current = setup.manager->getAudioDeviceSetup();
    // BigInteger reads 0 past its highest bit, so a channel the setup never mentions counts as
    // off.
    return (type == audioInputType ? current.inputChannels : current.outputChannels)[row];
}

void QoAudioDeviceSettingsPanel::ChannelSelectorListBox::flipEnablement (int row)
{
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    // The change is made on a copy of the current setup and then applied as a whole.
    auto config = setup.manager->getAudioDeviceSetup();

    if (type == audioInputType)
    {
        // The default flag is cleared, otherwise the manager would pick its own channels instead
        // of these bits.
        config.useDefaultInputChannels = false;
        flipChannelEnableBit (config.inputChannels, row, setup.minNumInputChannels, setup.maxNumInputChannels);
    }
    else
    {
        config.useDefaultOutputChannels = false;
        flipChannelEnableBit (config.outputChannels, row, setup.minNumOutputChannels, setup.maxNumOutputChannels);
    }

    // The setup is applied with true, so the device counts as chosen. The manager's change message
    // then refreshes every list through updateAllControls.
    setup.manager->setAudioDeviceSetup (config, true);
}

void QoAudioDeviceSettingsPanel::ChannelSelectorListBox::flipChannelEnableBit (juce::BigInteger& channels, int index,
                                                                               int minimum, int maximum)
{
    // A channel that is on goes off only while more than the minimum are on, so with a minimum
    // equal to the maximum, as here, it stays on.
    if (channels[index])
    {
        if (channels.countNumberOfSetBits() > minimum)
            channels.clearBit (index);
        return;
    }

    // At the maximum, turning a channel on turns another one off. A row above the lowest active
    // channel drops the lowest; any other row drops the highest. Example: outputs {0,1} and row 3
    // give {1,3}; outputs {2,3} and row 0 give {0,2}; input {1} and row 0 give {0}.
    if (channels.countNumberOfSetBits() >= maximum)
    {
        const auto lowest = channels.findNextSetBit (0);
        channels.clearBit (index > lowest ? lowest : channels.getHighestBit());
    }

    channels.setBit (index);
}

void QoAudioDeviceSettingsPanel::ChannelSelectorListBox::paint (juce::Graphics& g)
{
    ListBox::paint (g);

    if (items.isEmpty())
    {
        g.setColour (TextColour);
        g.setFont (juce::Font (0.5f * (float) getRowHeight()));
        g.drawText (noItemsMessage, getLocalBounds(), juce::Justification::centred, true);
    }
}

int QoAudioDeviceSettingsPanel::ChannelSelectorListBox::getNumRows()
{
    return items.size();
}

void QoAudioDeviceSettingsPanel::ChannelSelectorListBox::paintListBoxItem (int row, juce::Graphics& g,
                                                                           int width, int height, bool)
{
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    // The row is filled with the list's background colour, which setUpDeviceList makes
    // transparent.
    g.fillAll (findColour (juce::ListBox::backgroundColourId, true));
    QoAudioDeviceSelectorComponent::paintDeviceListRow (g, *this, items[row], width, height, isChannelEnabled (row));
}

void QoAudioDeviceSettingsPanel::ChannelSelectorListBox::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    selectRow (row);

    // The tick of an active channel does nothing: the limits keep exactly that many active.
    if (e.x < getRowHeight() && ! isChannelEnabled (row))
        flipEnablement (row);
}

void QoAudioDeviceSettingsPanel::ChannelSelectorListBox::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (! isChannelEnabled (row))
        flipEnablement (row);
}

void QoAudioDeviceSettingsPanel::ChannelSelectorListBox::returnKeyPressed (int row)
{
    // Unlike a click, Return also reaches a channel that is on, and flipChannelEnableBit then
    // keeps it on while the count is at the minimum.
    flipEnablement (row);
}

//==============================================================================
QoAudioDeviceSettingsPanel::QoAudioDeviceSettingsPanel (juce::AudioIODeviceType& deviceType,
                                                        const AudioDeviceSetupDetails& setupDetails, bool,
                                                        QoAudioDeviceSelectorComponent& selector)
    : type (deviceType),
      setup (setupDetails),
      parent (selector)
{
    for (auto* label : labels)
    {
        label->setJustificationType (juce::Justification::centredLeft);
        label->setColour (juce::Label::textColourId, TextColour);
        addAndMakeVisible (label);
    }

    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, BackgroundColour);
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, BackgroundColour.brighter (0.1f));

    // The type is scanned before updateAllControls asks it for device names.
    type.scanForDevices();
    setup.manager->addChangeListener (this);
    updateAllControls();

    // The headphone combo is made after the first update, but resized checks it for null. It
    // exists even without a correction, and is then empty.
    headphoneDropDown = std::make_unique<juce::ComboBox>();
    styleComboBox (*headphoneDropDown);
    addAndMakeVisible (headphoneDropDown.get());

    if (auto* correction = parent.headphoneCorrection)
    {
        juce::StringArray brandNames;
        juce::Array<juce::StringArray> modelNames;
        buildHeadphoneMenu (*correction, brandNames, modelNames);

        // Entry 0 ("NONE") is a plain item; every further brand is a sub-menu. Item ids
        // count across the sub-menus, so each equals its profile's table index + 1.
        int nextId = 1;
        if (! brandNames.isEmpty())
            headphoneDropDown->addItem (brandNames[0], nextId++);

        for (int b = 1; b < brandNames.size(); ++b)
        {
            juce::PopupMenu models;
            for (const auto& model : modelNames.getReference (b))
                models.addItem (nextId++, model);
            headphoneDropDown->getRootMenu()->addSubMenu (brandNames[b], models);
        }

        // Item indexes count across the sub-menus, so the profile in use is found by its model
        // name wherever it sits. If no name matches, nothing is selected.
        const auto active = correction->getHeadphoneModelName();
        for (int i = 0; i < headphoneDropDown->getNumItems(); ++i)
        {
            if (headphoneDropDown->getItemText (i) == active)
            {
                headphoneDropDown->setSelectedId (headphoneDropDown->getItemId (i), juce::dontSendNotification);
                break;
            }
        }
    }

    // The handler is set last, so the initial selection above does not change the correction.
    headphoneDropDown->onChange = [this] { onHeadphoneCorrectionChanged(); };
    resized();
}

QoAudioDeviceSettingsPanel::~QoAudioDeviceSettingsPanel()
{
    // Removed first, so no change message reaches updateAllControls while the controls are being
    // freed.
    setup.manager->removeChangeListener (this);

    // Each combo and button points at the panel's own look and feel, so each is detached before
    // the look and feel can go.
    for (auto* combo : { outputDeviceDropDown.get(), inputDeviceDropDown.get(), sampleRateDropDown.get(),
                         bufferSizeDropDown.get(), headphoneDropDown.get() })
        if (combo != nullptr)
            combo->setLookAndFeel (nullptr);

    for (auto* button : { showUIButton.get(), resetDeviceButton.get() })
        if (button != nullptr)
            button->setLookAndFeel (nullptr);

    errorMessageBox = nullptr;
    inputChanList = nullptr;
    outputChanList = nullptr;
    showUIButton = nullptr;
    resetDeviceButton = nullptr;
}

void QoAudioDeviceSettingsPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateAllControls();
}

void QoAudioDeviceSettingsPanel::styleComboBox (juce::ComboBox& combo)
{
    combo.setLookAndFeel (&lookAndFeel);
    combo.setJustificationType (juce::Justification::centred);
    combo.setWantsKeyboardFocus (false);
    combo.setComponentID ("setcb");
}

void QoAudioDeviceSettingsPanel::styleButton (juce::TextButton& button)
{
    button.setLookAndFeel (&lookAndFeel);
    button.setColour (juce::TextButton::textColourOffId, TextColour);
    button.setColour (juce::TextButton::textColourOnId, TextColour.darker (0.05f));
    button.setWantsKeyboardFocus (false);
    button.setComponentID ("stxt");
    addAndMakeVisible (button);
}

//==============================================================================
void QoAudioDeviceSettingsPanel::updateAllControls()
{
    // The device combos and buttons come first. The lists and the rate and buffer combos below
    // need an open device.
    updateOutputsComboBox();
    updateInputsComboBox();
    updateControlPanelButton();
    updateResetButton();

    if (auto* device = setup.manager->getCurrentAudioDevice())
    {
        // A list only where there is a choice: more channels than the minimum in use.
        if (setup.maxNumOutputChannels > 0 && setup.minNumOutputChannels < device->getOutputChannelNames().size())
        {
            if (outputChanList == nullptr)
            {
                outputChanList = std::make_unique<ChannelSelectorListBox> (
                    setup, ChannelSelectorListBox::audioOutputType, TRANS ("(no audio output channels found)"));
                addAndMakeVisible (outputChanList.get());
            }
            // An existing list is kept and only re-reads its channel names, so its scroll position
            // survives.
            outputChanList->refresh();
        }
        else
        {
            // The device has no more channels than the minimum, so there is nothing to choose, and
            // the list is dropped.
            outputChanList = nullptr;
        }

        if (setup.maxNumInputChannels > 0 && setup.minNumInputChannels < device->getInputChannelNames().size())
        {
            if (inputChanList == nullptr)
            {
                inputChanList = std::make_unique<ChannelSelectorListBox> (
                    setup, ChannelSelectorListBox::audioInputType, TRANS ("(no audio input channels found)"));
                addAndMakeVisible (inputChanList.get());
            }
            inputChanList->refresh();
        }
        else
        {
            inputChanList = nullptr;
        }

        updateSampleRateComboBox (device);
        updateBufferSizeComboBox (device);
    }
    else
    {
        // With no open device, no device-dependent control is left, and the device combos show
        // nothing selected.
        inputChanList = nullptr;
        outputChanList = nullptr;
        sampleRateDropDown = nullptr;
        bufferSizeDropDown = nullptr;

        for (auto* combo : { outputDeviceDropDown.get(), inputDeviceDropDown.get() })
            if (combo != nullptr)
                combo->setSelectedId (-1, juce::dontSendNotification);
    }

    // This makes the controls created above take on the look and feel and repaint with it.
    sendLookAndFeelChange();
    resized();
}

void QoAudioDeviceSettingsPanel::addNamesToDeviceBox (juce::ComboBox& combo, bool isInputs)
{
    // Item ids are device index + 1, so that selectCurrentDevice can map getIndexOfDevice back to
    // an item.
    combo.clear (juce::dontSendNotification);

    const auto names = type.getDeviceNames (isInputs);
    for (int i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            combo.addItem (names[i], i + 1);

    // The "NONE" item has id −1. updateConfig reads a negative id as no device and gives an empty
    // name.
    combo.addItem ("<< NONE >>", -1);
    combo.setSelectedId (-1, juce::dontSendNotification);
}

void QoAudioDeviceSettingsPanel::selectCurrentDevice (juce::ComboBox* combo, bool isInput)
{
    if (combo == nullptr)
        return;

    // An index of −1, meaning the open device is not of this type or there is none, selects
    // "NONE".
    const auto index = type.getIndexOfDevice (setup.manager->getCurrentAudioDevice(), isInput);
    combo->setSelectedId (index < 0 ? -1 : index + 1, juce::dontSendNotification);
}

void QoAudioDeviceSettingsPanel::updateOutputsComboBox()
{
    // A type with a single device for both directions still needs this combo, since the one device
    // is chosen here even when no outputs are wanted.
    if (setup.maxNumOutputChannels > 0 || ! type.hasSeparateInputsAndOutputs())
    {
        if (outputDeviceDropDown == nullptr)
        {
            outputDeviceDropDown = std::make_unique<juce::ComboBox>();
            styleComboBox (*outputDeviceDropDown);
            outputDeviceDropDown->onChange = [this] { updateConfig (true, false, false, false); };
            addAndMakeVisible (outputDeviceDropDown.get());
        }

        addNamesToDeviceBox (*outputDeviceDropDown, false);
    }

    selectCurrentDevice (outputDeviceDropDown.get(), false);
}

void QoAudioDeviceSettingsPanel::updateInputsComboBox()
{
    // A separate input combo exists only when the type has separate inputs and outputs.
    if (setup.maxNumInputChannels > 0 && type.hasSeparateInputsAndOutputs())
    {
        if (inputDeviceDropDown == nullptr)
        {
            inputDeviceDropDown = std::make_unique<juce::ComboBox>();
            styleComboBox (*inputDeviceDropDown);
            inputDeviceDropDown->onChange = [this] { updateConfig (false, true, false, false); };
            addAndMakeVisible (inputDeviceDropDown.get());
        }

        addNamesToDeviceBox (*inputDeviceDropDown, true);
    }

    selectCurrentDevice (inputDeviceDropDown.get(), true);
}

void QoAudioDeviceSettingsPanel::updateSampleRateComboBox (juce::AudioIODevice* device)
{
    if (sampleRateDropDown != nullptr)
    {
        sampleRateDropDown->clear (juce::dontSendNotification);
        // The old handler is detached while the list is rebuilt and attached again at the end.
        sampleRateDropDown->onChange = nullptr;
    }
    else
    {
        sampleRateDropDown = std::make_unique<juce::ComboBox>();
        styleComboBox (*sampleRateDropDown);
        addAndMakeVisible (sampleRateDropDown.get());
    }

    for (const auto rate : device->getAvailableSampleRates())
    {
        // The item id is the rate itself (48000 for "48000 Hz"), so updateConfig reads the rate
        // straight from getSelectedId. Rates that round to the same number are added once.
        const auto hz = juce::roundToInt (rate);
        if (isOfferedSampleRate (hz) && sampleRateDropDown->indexOfItemId (hz) < 0)
            sampleRateDropDown->addItem (juce::String (hz) + " Hz", hz);
    }

    // A current rate that is not offered stays shown as text, with no item selected.
    sampleRateDropDown->setText (juce::String (juce::roundToInt (device->getCurrentSampleRate())) + " Hz",
                                 juce::dontSendNotification);
    // A rate shown only as text, for example 88200, has a selected id of 0, so updateConfig
    // ignores it until an offered rate is picked.
    sampleRateDropDown->onChange = [this] { updateConfig (false, false, true, false); };
}

void QoAudioDeviceSettingsPanel::updateBufferSizeComboBox (juce::AudioIODevice* device)
{
    if (bufferSizeDropDown != nullptr)
    {
        bufferSizeDropDown->clear (juce::dontSendNotification);
        bufferSizeDropDown->onChange = nullptr;
    }
    else
    {
        bufferSizeDropDown = std::make_unique<juce::ComboBox>();
        styleComboBox (*bufferSizeDropDown);
        addAndMakeVisible (bufferSizeDropDown.get());
    }

    // Here too the id is the size itself. A current size that is not offered, such as 2048, leaves
    // nothing selected.
    for (const auto size : device->getAvailableBufferSizes())
        if (isOfferedBufferSize (size) && bufferSizeDropDown->indexOfItemId (size) < 0)
            bufferSizeDropDown->addItem (juce::String (size) + " samples", size);

    bufferSizeDropDown->setSelectedId (device->getCurrentBufferSizeSamples(), juce::dontSendNotification);
    bufferSizeDropDown->onChange = [this] { updateConfig (false, false, false, true); };
}

void QoAudioDeviceSettingsPanel::updateConfig (bool updateOutputDevice, bool updateInputDevice,
                                               bool updateSampleRate, bool updateBufferSize)
{
    auto config = setup.manager->getAudioDeviceSetup();
    juce::String error;

    // Each handler passes exactly one flag, so each call makes one kind of change.
    if (updateOutputDevice || updateInputDevice)
    {
        if (outputDeviceDropDown != nullptr)
            config.outputDeviceName = outputDeviceDropDown->getSelectedId() < 0 ? juce::String()
                                                                                : outputDeviceDropDown->getText();
        if (inputDeviceDropDown != nullptr)
            config.inputDeviceName = inputDeviceDropDown->getSelectedId() < 0 ? juce::String()
                                                                              : inputDeviceDropDown->getText();
        // A type with a single device uses the output combo's choice for both directions.
        if (! type.hasSeparateInputsAndOutputs())
            config.inputDeviceName = config.outputDeviceName;

        // The side whose device changed goes back to the manager's default channels, since its old
        // channel bits may not fit the new device.
        if (updateInputDevice)
            config.useDefaultInputChannels = true;
        else
            config.useDefaultOutputChannels = true;

        // The manager's answer is an error text; it is empty when the device opened.
        error = setup.manager->setAudioDeviceSetup (config, true);

        // The combos are reselected from the device the manager actually opened, which may differ
        // from the choice when opening failed.
        selectCurrentDevice (inputDeviceDropDown.get(), true);
        selectCurrentDevice (outputDeviceDropDown.get(), false);
        updateControlPanelButton();
        resized();
    }
    else if (updateSampleRate)
    {
        // An id of 0 means the shown rate is not an offered item, and nothing is applied.
        if (sampleRateDropDown != nullptr && sampleRateDropDown->getSelectedId() > 0)
        {
            config.sampleRate = sampleRateDropDown->getSelectedId();
            error = setup.manager->setAudioDeviceSetup (config, true);
        }
    }
    else if (updateBufferSize)
    {
        if (bufferSizeDropDown != nullptr && bufferSizeDropDown->getSelectedId() > 0)
        {
            config.bufferSize = bufferSizeDropDown->getSelectedId();
            error = setup.manager->setAudioDeviceSetup (config, true);
        }
    }

    // Any failed change ends in the alert, whatever kind it was.
    if (error.isNotEmpty())
        showError (error);
}

void QoAudioDeviceSettingsPanel::showError (const juce::String& error)
{
    // A new box replaces, and so deletes, a box from an earlier error.
    errorMessageBox = std::make_unique<juce::AlertWindow> (TRANS ("Error when trying to open audio device!"), error,
                                                           juce::MessageBoxIconType::WarningIcon);
    errorMessageBox->addButton (TRANS ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));

    // The box stays owned here; "OK" only hides it.
    juce::Component::SafePointer<juce::AlertWindow> box (errorMessageBox.get());
    errorMessageBox->enterModalState (true, juce::ModalCallbackFunction::create ([box] (int)
    {
        if (box != nullptr)
            box->setVisible (false);
    }));
}

void QoAudioDeviceSettingsPanel::updateControlPanelButton()
{
    // The button is rebuilt on every call, so its presence always follows the current device.
    showUIButton = nullptr;

    auto* device = setup.manager->getCurrentAudioDevice();
    if (device != nullptr && device->hasControlPanel())
    {
        showUIButton = std::make_unique<juce::TextButton> ("CONTROL PANEL");
        showUIButton->setTooltip ("Opens the device's own control panel");
        styleButton (*showUIButton);
        showUIButton->onClick = [this]
        {
            // A true result from the device's panel is taken as a change, and the device is closed
            // and reopened to pick it up. The program's window is then brought back in front.
            if (showDeviceControlPanel())
            {
                setup.manager->closeAudioDevice();
                setup.manager->restartLastAudioDevice();
                getTopLevelComponent()->toFront (true);
            }
        };
    }

    resized();
}

void QoAudioDeviceSettingsPanel::updateResetButton()
{
    auto* device = setup.manager->getCurrentAudioDevice();
    // Like the control-panel button, this button exists only for a device that has a control
    // panel.
    if (device == nullptr || ! device->hasControlPanel())
    {
        resetDeviceButton = nullptr;
        return;
    }

    // An existing button is kept; only a new one needs a layout pass.
    if (resetDeviceButton == nullptr)
    {
        resetDeviceButton = std::make_unique<juce::TextButton> ("RESET DEVICE");
        resetDeviceButton->setTooltip ("Resets the audio interface - sometimes needed after changing a device's "
                                       "properties in its custom control panel");
        styleButton (*resetDeviceButton);
        resetDeviceButton->onClick = [this] { resetDevice(); };
        resized();
    }
}

bool QoAudioDeviceSettingsPanel::showDeviceControlPanel()
{
    auto* device = setup.manager->getCurrentAudioDevice();
    if (device == nullptr)
        return false;

    // Blocks the program's own windows while the device's panel is open.
    juce::Component modalWindow;
    modalWindow.setOpaque (true);
    modalWindow.addToDesktop (0);
    modalWindow.enterModalState();

    // The local component stays modal until showControlPanel returns, and the modal state ends
    // when it is destroyed on return.
    return device->showControlPanel();
}

void QoAudioDeviceSettingsPanel::resetDevice()
{
    // The device is closed and then reopened with the setup the manager last used.
    setup.manager->closeAudioDevice();
    setup.manager->restartLastAudioDevice();
}

//==============================================================================
void QoAudioDeviceSettingsPanel::buildHeadphoneMenu (const HeadphoneCorrection& correction,
                                                     juce::StringArray& brandNames,
                                                     juce::Array<juce::StringArray>& modelNames)
{
    const auto& profiles = correction.profiles;

    // Brands are kept in the order they first appear in the table.
    for (const auto& profile : profiles)
        brandNames.addIfNotAlreadyThere (profile.brand);

    // One cursor through the table for all brands: the table keeps each brand together.
    size_t cursor = 0;
    for (const auto& brand : brandNames)
    {
        juce::StringArray models;
        // Example: a table A, A, B gives brand A the first two rows and brand B the third, with
        // one cursor and no pass back.
        while (cursor < profiles.size() && profiles[cursor].brand == brand)
            models.addIfNotAlreadyThere (profiles[cursor++].model);
        modelNames.add (models);
    }
}

void QoAudioDeviceSettingsPanel::onHeadphoneCorrectionChanged()
{
    // The index is the selected id − 1, which matches because the constructor numbers the items in
    // table order across the sub-menus.
    if (auto* correction = parent.headphoneCorrection)
        correction->selectHeadphoneProfileByModel (headphoneDropDown->getItemText (headphoneDropDown->getSelectedId() - 1));
}

//==============================================================================
void QoAudioDeviceSettingsPanel::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // Example below for 1000 × 600: the right column starts at 517, and the combos sit at x 258
    // and 775.
    const auto grid = Grid::forSize (w, h);
    const auto rightX = w - grid.gap - grid.columnWidth;

    inputLabel.setBounds (grid.gap, grid.rowHeight + grid.verticalGap, grid.columnWidth, grid.rowHeight);
    outputLabel.setBounds (rightX, inputLabel.getY(), grid.columnWidth, grid.rowHeight);
    deviceLabel.setBounds (rightX, 0, grid.columnWidth, grid.rowHeight);
    sampleRateLabel.setBounds (grid.gap, (int) (0.5f * (float) h), grid.columnWidth, grid.rowHeight);
    bufferSizeLabel.setBounds (grid.gap, sampleRateLabel.getBottom() + grid.verticalGap, grid.columnWidth, grid.rowHeight);
    headphonesLabel.setBounds (grid.gap, bufferSizeLabel.getBottom() + grid.verticalGap, grid.columnWidth, grid.rowHeight);
    correctionLabel.setBounds (grid.gap, (int) (0.98f * (float) headphonesLabel.getBottom()), grid.columnWidth, grid.rowHeight);

    for (auto* label : labels)
        setFontIfDifferent (*label, grid.labelFont);

    // For 1000 × 600, the frames start at 122, one gap below the channel labels, and end one gap
    // above the sample-rate label at 300.
    const auto frameY = (float) (outputLabel.getBottom() + grid.verticalGap);
    // The height is cut to whole pixels: 300 − 19 − 122 = 159.
    const auto frameHeight = (float) (int) ((float) sampleRateLabel.getY() - (float) grid.verticalGap - frameY);
    inputFrame = { (float) inputLabel.getX(), frameY, (float) grid.columnWidth, frameHeight };
    outputFrame = { (float) outputLabel.getX(), frameY, (float) grid.columnWidth, frameHeight };
    repaint();
    // Both frames have the same height, so one row height serves both lists.
    const auto rowHeight = listRowHeight (inputFrame);

    // Combos: half a column wide, at the right end of their column.
    const auto leftComboX = (int) inputFrame.getX() + grid.columnWidth - grid.halfColumn;
    const auto rightComboX = (int) outputFrame.getX() + grid.columnWidth - grid.halfColumn;

    if (inputDeviceDropDown != nullptr)
        inputDeviceDropDown->setBounds (leftComboX, inputLabel.getY(), grid.halfColumn, grid.rowHeight);

    // A type without separate inputs and outputs picks one device, in the top row.
    const bool separate = type.hasSeparateInputsAndOutputs();
    // The device label shows only for a type with a single device; that type's one combo then sits
    // in the top row beside it.
    deviceLabel.setVisible (! separate);
    if (outputDeviceDropDown != nullptr)
        outputDeviceDropDown->setBounds (rightComboX, separate ? outputLabel.getY() : deviceLabel.getY(),
                                         grid.halfColumn, grid.rowHeight);

    if (sampleRateDropDown != nullptr)
    {
        sampleRateDropDown->setBounds (leftComboX, sampleRateLabel.getY(), grid.halfColumn, grid.rowHeight);
        sampleRateDropDown->setVisible (true);
    }

    if (bufferSizeDropDown != nullptr)
    {
        bufferSizeDropDown->setBounds (leftComboX, bufferSizeLabel.getY(), grid.halfColumn, grid.rowHeight);
        bufferSizeDropDown->setVisible (true);
    }

    if (headphoneDropDown != nullptr)
    {
        // The combo is centred between the top of the headphones label and the bottom of the
        // correction label: for 1000 × 600, (422 + 496 − 42) / 2 = 438.
        const auto y = (headphonesLabel.getY() + correctionLabel.getBottom() - grid.rowHeight) / 2;
        headphoneDropDown->setBounds (leftComboX, y, grid.halfColumn, grid.rowHeight);
        headphoneDropDown->setVisible (true);
    }

    // The lists sit 5 pixels inside their frames, so the rounded frame shows around them.
    if (outputChanList != nullptr)
    {
        outputChanList->setRowHeight (rowHeight);
        outputChanList->setBounds (outputFrame.toNearestInt().reduced (5));
    }

    if (inputChanList != nullptr)
    {
        inputChanList->setRowHeight (rowHeight);
        inputChanList->setBounds (inputFrame.toNearestInt().reduced (5));
    }

    // For 1000 × 600 the buttons are 202 × 36 at y 515, inset 11 from each end of the left column:
    // x 44 and x 270.
    const auto buttonY = correctionLabel.getBottom() + grid.verticalGap;
    const auto buttonWidth = (int) (0.45f * (float) grid.columnWidth);
    const auto buttonHeight = (int) (0.86f * (float) grid.rowHeight);
    const auto inset = (int) ((float) grid.columnWidth * (1.0f - 2.0f * 0.45f) * 0.25f);

    if (showUIButton != nullptr)
    {
        showUIButton->setBounds (grid.gap + inset, buttonY, buttonWidth, buttonHeight);
        showUIButton->setVisible (true);
    }

    if (resetDeviceButton != nullptr)
    {
        resetDeviceButton->setBounds (grid.gap + grid.columnWidth - inset - buttonWidth, buttonY, buttonWidth, buttonHeight);
        resetDeviceButton->setVisible (true);
    }
}

void QoAudioDeviceSettingsPanel::paint (juce::Graphics& g)
{
    fillListFrame (g, inputFrame, getHeight());
    fillListFrame (g, outputFrame, getHeight());
}
