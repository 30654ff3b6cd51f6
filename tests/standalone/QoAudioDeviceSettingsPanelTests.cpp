/*
 * Tests the audio settings page, built from QoAudioDeviceSelectorComponent and its
 * QoAudioDeviceSettingsPanel, on the fake device types. DevicePage builds a selector at a given
 * size over a FakeDeviceManager and a HeadphoneCorrection. The tests then read the bounds, items
 * and states of its child controls. Changes are made with synchronous notifications, and settle()
 * then pumps messages so the device manager's change broadcasts reach the panel before anything is
 * checked. Further tests cover the rule that moves channel enable bits and the headphone menu
 * built from the correction's profile table.
 */
#include "standalone/QoAudioDeviceSelectorComponent.h"
#include "standalone/QoAudioDeviceSettingsPanel.h"
#include "standalone/FakeAudioDevices.h"
#include "dsp/HeadphoneCorrection.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using Panel = QoAudioDeviceSettingsPanel;
using ChannelList = Panel::ChannelSelectorListBox;

// The type's first argument is its name. true means input and output devices are chosen in
// separate combos.
std::unique_ptr<test::FakeDeviceType> separateType (std::vector<test::FakeDeviceSpec> devices)
{
    return std::make_unique<test::FakeDeviceType> ("Fake ALSA", std::move (devices), true);
}

// false means one device choice serves both inputs and outputs.
std::unique_ptr<test::FakeDeviceType> combinedType (std::vector<test::FakeDeviceSpec> devices)
{
    return std::make_unique<test::FakeDeviceType> ("Fake ASIO", std::move (devices), false);
}

/** A selector of the default 910 × 602 content area on fake devices, with its panel. */
struct DevicePage
{
    // The members are declared correction, devices, then selector. So the selector is built after
    // the manager and correction it uses and destroyed before them.
    explicit DevicePage (std::vector<std::unique_ptr<test::FakeDeviceType>> types, int width = 910, int height = 602)
        : devices (std::move (types))
    {
        selector = std::make_unique<QoAudioDeviceSelectorComponent> (devices.manager, 1, 1, 2, 2, true, false, false, false,
                                                                     &correction);
        selector->setSize (width, height);
    }

    // dynamic_cast to a reference throws std::bad_cast if the settings component is of another
    // kind.
    Panel& panel() const { return dynamic_cast<Panel&> (*selector->audioDeviceSettingsComp); }

    /** Lets the device manager's change messages arrive. */
    void settle() const { test::pumpMessages (30); }

    HeadphoneCorrection correction;
    test::FakeDeviceManager devices;
    std::unique_ptr<QoAudioDeviceSelectorComponent> selector;
};

// Gathers ID and text pairs in menu order, so a comparison checks the IDs, the texts and their
// order.
std::vector<std::pair<int, juce::String>> itemsOf (const juce::ComboBox& combo)
{
    std::vector<std::pair<int, juce::String>> items;
    for (int i = 0; i < combo.getNumItems(); ++i)
        items.emplace_back (combo.getItemId (i), combo.getItemText (i));
    return items;
}

// A single type with separate inputs and outputs, holding one device.
std::vector<std::unique_ptr<test::FakeDeviceType>> oneType (test::FakeDeviceSpec spec)
{
    std::vector<std::unique_ptr<test::FakeDeviceType>> types;
    types.push_back (separateType ({ std::move (spec) }));
    return types;
}
} // namespace

//==============================================================================
TEST (DeviceSelector, twoDriversGetAComboInTheTopRowAndThePanelLiesBehindEverything)
{
    std::vector<std::unique_ptr<test::FakeDeviceType>> types;
    // Two types make the selector offer a driver combo instead of a fixed label.
    types.push_back (separateType ({ { "Card" } }));
    types.push_back (combinedType ({ { "Interface" } }));
    DevicePage page (std::move (types));
    auto& selector = *page.selector;

    // Grid at 910 × 602: columns 409 wide, gaps 30, rows 42 high, vertical gaps 19.
    ASSERT_NE (selector.deviceTypeDropDown, nullptr);
    EXPECT_EQ (itemsOf (*selector.deviceTypeDropDown),
               (std::vector<std::pair<int, juce::String>> { { 1, "Fake ALSA" }, { 2, "Fake ASIO" } }));
    EXPECT_EQ (selector.deviceTypeDropDown->getText(), "Fake ALSA");
    EXPECT_EQ (selector.deviceTypeDropDown->getComponentID(), "setcb");
    // The combo fills the right half of the first column: x = 30 + 409 - 204 = 235, so its right
    // edge meets the column's at 439.
    EXPECT_EQ (selector.deviceTypeDropDown->getBounds(), juce::Rectangle<int> (235, 0, 204, 42));
    EXPECT_FALSE (selector.singleTypeLabel.isVisible());
    EXPECT_EQ (selector.driverLabel.getBounds(), juce::Rectangle<int> (30, 0, 409, 42));
    // The MIDI label starts the bottom half in the second column: y 301 is half of 602.
    EXPECT_EQ (selector.midiLabel.getBounds(), juce::Rectangle<int> (471, 301, 409, 42));
    EXPECT_FLOAT_EQ (selector.driverLabel.getFont().getHeight(), 0.7f * 42.0f);

    ASSERT_NE (selector.audioDeviceSettingsComp, nullptr);
    // Child index 0 puts the panel behind every other child of the selector, and it covers the
    // whole selector.
    EXPECT_EQ (selector.getIndexOfChildComponent (selector.audioDeviceSettingsComp.get()), 0);
    EXPECT_EQ (selector.audioDeviceSettingsComp->getBounds(), selector.getLocalBounds());

    // MIDI frame: from below the label to 2 rows and 3 gaps short of the bottom half.
    EXPECT_EQ (selector.midiFrame, juce::Rectangle<float> (471.0f, 362.0f, 409.0f, 301.0f - 84.0f - 57.0f));
    // The list is inset by 5 within the MIDI frame: 471 + 5, 362 + 5, 409 - 10 = 399, 160 - 10 =
    // 150.
    EXPECT_EQ (selector.midiInputsList->getBounds(), juce::Rectangle<int> (476, 367, 399, 150));
    EXPECT_EQ (selector.midiInputsList->getRowHeight(), 28);
    EXPECT_EQ (selector.midiInputsList->noItemsMessage, "(No MIDI inputs available)");

    // Switching the driver makes a new panel for the new type. The old panel is watched
    // through a safe pointer: the new one may well be built at the old one's address.
    juce::Component::SafePointer<Panel> firstPanel (&page.panel());
    // A synchronous notification lets the selector switch types before returning; settle then
    // delivers the manager's change messages.
    selector.deviceTypeDropDown->setSelectedId (2, juce::sendNotificationSync);
    page.settle();
    EXPECT_EQ (page.devices.manager.getCurrentAudioDeviceType(), "Fake ASIO");
    EXPECT_EQ (selector.audioDeviceSettingsCompType, "Fake ASIO");
    EXPECT_EQ (firstPanel.getComponent(), nullptr) << "the first panel was replaced";
    // The new panel works on the second registered type.
    EXPECT_EQ (&page.panel().type, page.devices.manager.getAvailableDeviceTypes()[1]);
}

TEST (DeviceSelector, oneDriverShowsItsLabelAndATinySelectorKeepsItsListValid)
{
    // At 20 × 16 the grid leaves no room, and the MIDI list gets a size of zero.
    DevicePage page (oneType ({ "Card" }), 20, 16);
    auto& selector = *page.selector;

    EXPECT_EQ (selector.deviceTypeDropDown, nullptr);
    EXPECT_TRUE (selector.singleTypeLabel.isVisible());
    EXPECT_EQ (selector.singleTypeLabel.getText(), "Core Audio");

    EXPECT_EQ (selector.midiInputsList->getWidth(), 0);
    EXPECT_EQ (selector.midiInputsList->getHeight(), 0);
    EXPECT_EQ (selector.midiInputsList->getRowHeight(), 24);
}

//==============================================================================
TEST (DeviceSettingsPanel, offersOnlyTheUsualRatesAndPowerOfTwoBufferSizes)
{
    // Of these, only 44100, 48000 and 96000 Hz and 32, 64, 512 and 1024 samples are offered. 88200
    // is dropped, and so are 16 and 2048, which are powers of two, so the filter is narrower than
    // every power of two.
    test::FakeDeviceSpec card { "Card" };
    card.sampleRates = { 44100.0, 48000.0, 88200.0, 96000.0 };
    card.bufferSizes = { 16, 32, 48, 64, 480, 512, 1024, 2048 };
    DevicePage page (oneType (card));
    auto& panel = page.panel();

    ASSERT_NE (panel.sampleRateDropDown, nullptr);
    // Each item's ID is its own rate or size, which lets setSelectedId take a value directly.
    EXPECT_EQ (itemsOf (*panel.sampleRateDropDown),
               (std::vector<std::pair<int, juce::String>> { { 44100, "44100 Hz" }, { 48000, "48000 Hz" }, { 96000, "96000 Hz" } }));
    ASSERT_NE (panel.bufferSizeDropDown, nullptr);
    EXPECT_EQ (itemsOf (*panel.bufferSizeDropDown),
               (std::vector<std::pair<int, juce::String>> { { 32, "32 samples" }, { 64, "64 samples" },
                                                            { 512, "512 samples" }, { 1024, "1024 samples" } }));

    // Choosing items changes the device.
    panel.sampleRateDropDown->setSelectedId (96000, juce::sendNotificationSync);
    panel.bufferSizeDropDown->setSelectedId (64, juce::sendNotificationSync);
    page.settle();
    auto* device = page.devices.manager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getCurrentSampleRate(), 96000.0);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 64);
    EXPECT_EQ (panel.sampleRateDropDown->getSelectedId(), 96000);
    EXPECT_EQ (panel.bufferSizeDropDown->getSelectedId(), 64);

    // A rate or size that is not offered shows as text, with nothing selected.
    auto setup = page.devices.manager.getAudioDeviceSetup();
    // The setup is changed through the manager rather than the combos, so the panel must follow a
    // device state it did not choose.
    setup.sampleRate = 88200.0;
    setup.bufferSize = 480;
    ASSERT_TRUE (page.devices.manager.setAudioDeviceSetup (setup, true).isEmpty());
    page.settle();
    EXPECT_EQ (panel.sampleRateDropDown->getText(), "88200 Hz");
    EXPECT_EQ (panel.sampleRateDropDown->getSelectedId(), 0);
    EXPECT_EQ (panel.bufferSizeDropDown->getSelectedId(), 0);
}

TEST (DeviceSettingsPanel, separateDevicesLayoutOnTheProportionalGrid)
{
    DevicePage page (oneType ({ "Card" }));
    auto& panel = page.panel();

    // One input and two outputs: nothing to choose, so no lists, only their frames.
    EXPECT_EQ (panel.inputChanList, nullptr);
    EXPECT_EQ (panel.outputChanList, nullptr);
    // The frames sit two rows down: y 122 = 2 × 61, the row height 42 plus the gap 19. Their
    // height is 160.
    EXPECT_EQ (panel.inputFrame, juce::Rectangle<float> (30.0f, 122.0f, 409.0f, 160.0f));
    EXPECT_EQ (panel.outputFrame, juce::Rectangle<float> (471.0f, 122.0f, 409.0f, 160.0f));

    // Rows are 61 apart from the top and from the bottom half at 301. The correction label sits
    // only 32 below the headphones label.
    const std::vector<std::pair<juce::Label*, juce::Rectangle<int>>> labels {
        { &panel.inputLabel, { 30, 61, 409, 42 } },       { &panel.outputLabel, { 471, 61, 409, 42 } },
        { &panel.deviceLabel, { 471, 0, 409, 42 } },      { &panel.sampleRateLabel, { 30, 301, 409, 42 } },
        { &panel.bufferSizeLabel, { 30, 362, 409, 42 } }, { &panel.headphonesLabel, { 30, 423, 409, 42 } },
        { &panel.correctionLabel, { 30, 455, 409, 42 } },
    };
    for (const auto& [label, bounds] : labels)
        EXPECT_EQ (label->getBounds(), bounds) << label->getText();
    EXPECT_FALSE (panel.deviceLabel.isVisible()) << "separate inputs and outputs have their own rows";

    ASSERT_NE (panel.inputDeviceDropDown, nullptr);
    ASSERT_NE (panel.outputDeviceDropDown, nullptr);
    EXPECT_EQ (panel.inputDeviceDropDown->getBounds(), juce::Rectangle<int> (235, 61, 204, 42));
    EXPECT_EQ (panel.outputDeviceDropDown->getBounds(), juce::Rectangle<int> (676, 61, 204, 42));
    EXPECT_EQ (panel.sampleRateDropDown->getBounds(), juce::Rectangle<int> (235, 301, 204, 42));
    EXPECT_EQ (panel.bufferSizeDropDown->getBounds(), juce::Rectangle<int> (235, 362, 204, 42));
    // The headphone combo is centred between the top of the headphones row, 423, and the bottom of
    // the correction row, 455 + 42 = 497, which gives y 439.
    EXPECT_EQ (panel.headphoneDropDown->getBounds(), juce::Rectangle<int> (235, (423 + 497 - 42) / 2, 204, 42));
    EXPECT_EQ (panel.showUIButton, nullptr);
    EXPECT_EQ (panel.resetDeviceButton, nullptr);

    // The device names come first, followed by the "none" entry with ID -1.
    EXPECT_EQ (itemsOf (*panel.outputDeviceDropDown),
               (std::vector<std::pair<int, juce::String>> { { 1, "Card" }, { -1, "<< NONE >>" } }));
    EXPECT_EQ (panel.outputDeviceDropDown->getSelectedId(), 1);
    EXPECT_EQ (panel.inputDeviceDropDown->getSelectedId(), 1);
}

TEST (DeviceSettingsPanel, deviceWithoutSeparateInputsPicksOneDeviceInTheTopRowAndOffersItsControlPanel)
{
    test::FakeDeviceSpec interface { "Interface" };
    interface.hasControlPanel = true;
    std::vector<std::unique_ptr<test::FakeDeviceType>> types;
    types.push_back (combinedType ({ interface }));
    DevicePage page (std::move (types));
    auto& panel = page.panel();

    EXPECT_EQ (panel.inputDeviceDropDown, nullptr);
    ASSERT_NE (panel.outputDeviceDropDown, nullptr);
    // With a combined type, the single device combo takes the right half of the second column in
    // the top row: 471 + 409 - 204 = 676.
    EXPECT_EQ (panel.outputDeviceDropDown->getBounds(), juce::Rectangle<int> (676, 0, 204, 42));
    EXPECT_TRUE (panel.deviceLabel.isVisible());

    // Buttons below "CORRECTION": 0.45 column wide, 0.86 row high, inset by 10.
    ASSERT_NE (panel.showUIButton, nullptr);
    ASSERT_NE (panel.resetDeviceButton, nullptr);
    EXPECT_EQ (panel.showUIButton->getButtonText(), "CONTROL PANEL");
    EXPECT_EQ (panel.resetDeviceButton->getButtonText(), "RESET DEVICE");
    EXPECT_EQ (panel.showUIButton->getComponentID(), "stxt");
    // 0.45 × 409 rounds to 184 and 0.86 × 42 to 36. The buttons start at 30 + 10 = 40 and end at
    // 439 - 10 = 429, and y 516 is one row below the correction label (455 + 61).
    EXPECT_EQ (panel.showUIButton->getBounds(), juce::Rectangle<int> (40, 516, 184, 36));
    EXPECT_EQ (panel.resetDeviceButton->getBounds(), juce::Rectangle<int> (245, 516, 184, 36));
    EXPECT_TRUE (panel.showUIButton->isVisible());
}

TEST (DeviceSettingsPanel, choosingNoDeviceClearsTheDeviceControlsAndAFailedOpenShowsTheError)
{
    std::vector<std::unique_ptr<test::FakeDeviceType>> types;
    types.push_back (separateType ({ { "Card" }, { "Broken" } }));
    DevicePage page (std::move (types));
    auto& panel = page.panel();

    // With no device on either side the device closes, and the rate and buffer combos are removed.
    panel.outputDeviceDropDown->setSelectedId (-1, juce::sendNotificationSync);
    panel.inputDeviceDropDown->setSelectedId (-1, juce::sendNotificationSync);
    page.settle();
    EXPECT_EQ (page.devices.manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (panel.sampleRateDropDown, nullptr);
    EXPECT_EQ (panel.bufferSizeDropDown, nullptr);
    EXPECT_EQ (panel.outputDeviceDropDown->getSelectedId(), -1);
    EXPECT_EQ (panel.errorMessageBox, nullptr);

    // ID 2 is the "Broken" device. Its open fails, an error box appears, and the combo goes back
    // to the device actually open, which is none.
    panel.outputDeviceDropDown->setSelectedId (2, juce::sendNotificationSync);
    page.settle();
    ASSERT_NE (panel.errorMessageBox, nullptr);
    EXPECT_EQ (panel.errorMessageBox->getName(), "Error when trying to open audio device!");
    EXPECT_EQ (panel.outputDeviceDropDown->getSelectedId(), -1) << "the combo shows the device actually open";

    // Choosing the working device again opens it and rebuilds the device controls.
    panel.outputDeviceDropDown->setSelectedId (1, juce::sendNotificationSync);
    page.settle();
    EXPECT_NE (page.devices.manager.getCurrentAudioDevice(), nullptr);
    EXPECT_NE (panel.sampleRateDropDown, nullptr);
}

//==============================================================================
TEST (ChannelSelector, enableBitsStayWithinTheLimits)
{
    struct Case { juce::String before; int index, minimum, maximum; juce::String after; };
    const std::vector<Case> cases {
        { "1", 2, 1, 1, "100" },     // the single input moves to the chosen channel
        { "100", 0, 1, 1, "1" },     // ... also downwards
        { "1", 0, 1, 1, "1" },       // the last active channel stays
        { "11", 3, 2, 2, "1010" },   // above the lowest: the lowest makes room
        { "1100", 1, 2, 2, "110" },  // below the lowest: the highest makes room
        { "11", 1, 2, 2, "11" },     // at the minimum nothing is cleared
        { "111", 1, 2, 2, "101" },   // above the minimum a set bit clears
    };
    // Bits are parsed in base 2 with the lowest channel on the right, so "100" means only channel
    // 2 is active.
    for (const auto& c : cases)
    {
        juce::BigInteger bits;
        bits.parseString (c.before, 2);
        ChannelList::flipChannelEnableBit (bits, c.index, c.minimum, c.maximum);
        EXPECT_EQ (bits.toString (2), c.after) << c.before << " index " << c.index;
    }
}

TEST (ChannelSelector, listsAppearForSpareChannelsAndTicksMoveTheActiveChannels)
{
    // Four inputs and six outputs leave spare channels on both sides, so both lists exist.
    test::FakeDeviceSpec card { "Card", 4, 6 };
    DevicePage page (oneType (card));
    auto& panel = page.panel();

    ASSERT_NE (panel.inputChanList, nullptr);
    ASSERT_NE (panel.outputChanList, nullptr);
    EXPECT_EQ (panel.inputChanList->items, juce::StringArray ("In 1", "In 2", "In 3", "In 4"));
    EXPECT_EQ (panel.outputChanList->getNumRows(), 6);
    // Like the MIDI list, the channel list is inset by 5 within its frame: 30 + 5, 122 + 5, 399 ×
    // 150.
    EXPECT_EQ (panel.inputChanList->getBounds(), juce::Rectangle<int> (35, 127, 399, 150));
    EXPECT_EQ (panel.inputChanList->getRowHeight(), 28);

    auto& manager = page.devices.manager;
    auto& inputs = *panel.inputChanList;
    // Opening with one input enables channel 0 first.
    EXPECT_TRUE (inputs.isChannelEnabled (0));

    // Return always flips; a click on a name only selects; a click on the tick of an
    // inactive channel moves the input there; an active channel's tick does nothing.
    inputs.returnKeyPressed (2);
    page.settle();
    EXPECT_EQ (manager.getAudioDeviceSetup().inputChannels.toString (2), "100");

    // The model's click handler is called directly with a made-up event. x 5 lands on the tick and
    // x 200 on the name, as the following checks show.
    const auto click = [&] (juce::ListBox& list, int row, int x)
    {
        // x is in the row's coordinates, which start at the list's left edge.
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), { (float) x, 5.0f },
                                      juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &list, &list,
                                      juce::Time::getCurrentTime(), { (float) x, 5.0f }, juce::Time::getCurrentTime(), 1, false);
        list.getModel()->listBoxItemClicked (row, event);
        page.settle();
    };

    click (*panel.inputChanList, 3, 200);
    EXPECT_EQ (manager.getAudioDeviceSetup().inputChannels.toString (2), "100") << "a click on the name selects only";
    EXPECT_TRUE (panel.inputChanList->isRowSelected (3));

    click (*panel.inputChanList, 3, 5);
    EXPECT_EQ (manager.getAudioDeviceSetup().inputChannels.toString (2), "1000");

    click (*panel.inputChanList, 3, 5);
    EXPECT_EQ (manager.getAudioDeviceSetup().inputChannels.toString (2), "1000") << "the active tick stays";

    // The outputs start as "11" with limits two and two. Row 4 lies above the lowest active
    // channel, so bit 0 is cleared, giving "10010". The device's active outputs then agree.
    click (*panel.outputChanList, 4, 5);
    EXPECT_EQ (manager.getAudioDeviceSetup().outputChannels.toString (2), "10010");
    EXPECT_EQ (manager.getCurrentAudioDevice()->getActiveOutputChannels().toString (2), "10010");
}

TEST (ChannelSelector, aListShowsOnlyWhereAChannelIsLeftToChoose)
{
    // One input and two outputs are used: a list needs more channels than that. A
    // two-channel device (as JACK's usual system device) offers its inputs only.
    struct Case { int inputs, outputs; bool inputList, outputList; };
    // Two inputs against one used gives an input list only; three outputs against two used gives
    // an output list only.
    for (const auto& c : { Case { 2, 2, true, false }, Case { 1, 3, false, true } })
    {
        DevicePage page (oneType ({ "Card", c.inputs, c.outputs }));
        auto& panel = page.panel();
        SCOPED_TRACE (juce::String (c.inputs) + " in, " + juce::String (c.outputs) + " out");

        EXPECT_EQ (panel.inputChanList != nullptr, c.inputList);
        EXPECT_EQ (panel.outputChanList != nullptr, c.outputList);
        if (panel.inputChanList != nullptr)
            EXPECT_EQ (panel.inputChanList->getNumRows(), c.inputs);
        if (panel.outputChanList != nullptr)
            EXPECT_EQ (panel.outputChanList->getNumRows(), c.outputs);
    }
}

//==============================================================================
TEST (HeadphoneChoice, menuGroupsTheModelsByBrandWithIdsInTableOrder)
{
    HeadphoneCorrection correction;
    juce::StringArray brands;
    juce::Array<juce::StringArray> models;
    // The brands and models are filled in step, so models[i] holds the model names under
    // brands[i].
    Panel::buildHeadphoneMenu (correction, brands, models);

    EXPECT_EQ (brands, juce::StringArray ({ "NONE", "SENNHEISER", "BEYERDYNAMIC", "SONY", "SUPERLUX", "AUDIO-TECHNICA",
                                            "AKG", "SHURE", "MONOPRICE", "PHILIPS" }));
    ASSERT_EQ (models.size(), brands.size());
    EXPECT_EQ (models[1], juce::StringArray ({ "HD280 PRO", "HD599", "HD600", "HD650", "HD25", "HD201" }));
    EXPECT_EQ (models[6].size(), 9);
    EXPECT_EQ (models[9], juce::StringArray ("FIDELIO X2HR"));

    DevicePage page (oneType ({ "Card" }));
    auto& combo = *page.panel().headphoneDropDown;
    // There is one item per profile, and each ID is the profile's table index plus one.
    ASSERT_EQ (combo.getNumItems(), HeadphoneCorrection::numProfiles);
    for (int i = 0; i < combo.getNumItems(); ++i)
    {
        EXPECT_EQ (combo.getItemId (i), i + 1);
        EXPECT_EQ (combo.getItemText (i), correction.profiles[(size_t) i].model) << i;
    }
    EXPECT_EQ (combo.getText(), "NONE");

    // Sub-menus: the first brand is a plain item, each further brand one sub-menu.
    int subMenus = 0;
    // Walks the top level of the combo's menu. Nine sub-menus for ten brands means only the first
    // brand is a plain item.
    for (juce::PopupMenu::MenuItemIterator item (*combo.getRootMenu()); item.next();)
        subMenus += item.getItem().subMenu != nullptr ? 1 : 0;
    EXPECT_EQ (subMenus, 9);
}

TEST (HeadphoneChoice, choosingAModelSwitchesTheCorrectionAndANewPageShowsIt)
{
    auto page = std::make_unique<DevicePage> (oneType ({ "Card" }));
    auto& combo = *page->panel().headphoneDropDown;

    // ID 5 selects the profile at table index 4.
    combo.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (page->correction.getHeadphoneModelName(), "HD650");
    // The choice takes effect only when applySelection runs.
    page->correction.applySelection(); // as the audio thread does at its next block
    EXPECT_TRUE (page->correction.active);

    // The selector is made anew on every opening: the new one shows the active model.
    page->selector = std::make_unique<QoAudioDeviceSelectorComponent> (page->devices.manager, 1, 1, 2, 2, true, false,
                                                                       false, false, &page->correction);
    // The new selector reads the correction's current model, so its combo opens on ID 5.
    auto& reopened = *page->panel().headphoneDropDown;
    EXPECT_EQ (reopened.getSelectedId(), 5);
    EXPECT_EQ (reopened.getText(), "HD650");

    // ID 1 is the first profile, named "NONE". Once applied, the correction is inactive.
    reopened.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (page->correction.getHeadphoneModelName(), "NONE");
    page->correction.applySelection();
    EXPECT_FALSE (page->correction.active);
}
