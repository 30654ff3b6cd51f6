/*
 * Builds the plug-in's main window: a fixed-aspect editor holding a top bar, an amp panel, a
 * bottom bar, one of four pages (tuner or a set of effect cards) and three overlay panels that
 * start hidden. An invisible slider attached to the fxVisible parameter carries the page; the four
 * invisible page buttons set it asynchronously, and sliderValueChanged stores the page in the
 * processor, lays out, repaints and shows that page's cards. resized derives every bound from
 * fractions of the editor's size and caps the height to 86% of the display's usable height, and a
 * one-second timer rechecks this. paint caches all panel backgrounds in one image keyed by size,
 * page, card power and pixel scale, and renders it again only when that key changes.
 */
#include "editor/QoPluginAudioProcessorEditor.h"

#include "processor/ParameterIds.h"
#include "processor/QoPluginAudioProcessor.h"
#include "processor/constants/LookConstants.h"
#include "standalone/QoAudioDeviceSelectorComponent.h"
#include "standalone/X11DesktopWindow.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <climits>

namespace
{
// Period of the timer that rechecks the display the editor sits on.
constexpr int displayCheckIntervalMs = 1000;
constexpr int tooltipDelayMs = 200;
// The native title bar is tried up to three times, 5 ms apart, so the retries wait at most 10 ms
// in all.
constexpr int nativeTitleBarAttempts = 3;
constexpr juce::uint32 nativeTitleBarRetryMs = 5;
} // namespace

QoPluginAudioProcessorEditor::QoPluginAudioProcessorEditor (QoPluginAudioProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      audioProcessor (processorToUse),
      tooltipWindow (tooltipDelayMs),
      ioSettings (processorToUse),
      stageMode (processorToUse),
      dynControl (processorToUse),
      topBar (processorToUse),
      ampPanel (processorToUse),
      bottomBar (processorToUse),
      compCard (processorToUse),
      overdriveCard (processorToUse),
      cabCard (processorToUse),
      chorusCard (processorToUse),
      phaserCard (processorToUse),
      delayCard (processorToUse),
      reverbCard (processorToUse),
      tunerPanel (processorToUse),
      panelShadow (ShadowColour, 52, { 0, 24 }),
      discShadow (ShadowColour, 80, { 0, 9 }),
      pageGlyphFont (juce::Font (IconTypeface.get()).withHeight (14.0f)),
      pageGlyphs { IconGlyphs::tuner, IconGlyphs::home, IconGlyphs::modulations, IconGlyphs::timeEffects }
{
    // Keeps host and corner resizes in proportion; resized uses the same aspectRatio when it
    // shrinks the editor to fit the display.
    getConstrainer()->setFixedAspectRatio (aspectRatio);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);

    // Hosts may resize the plug-in; the standalone window follows the editor instead.
    setResizable (! QoPluginAudioProcessor::isStandalone(), true);
    // Restores the size the destructor stored the last time an editor closed.
    setSize (audioProcessor.windowWidth, audioProcessor.windowHeight);

    // The corner still resizes when dragged, it is just never drawn.
    if (resizableCorner != nullptr)
        resizableCorner->setAlpha (0.0f);

    // Every component without a look and feel of its own draws with the default one.
    auto& defaultLook = getLookAndFeel();
    defaultLook.setDefaultSansSerifTypeface (TextTypeface.get());
    defaultLook.setColour (juce::ResizableWindow::backgroundColourId, PanelColour);
    defaultLook.setColour (juce::ComboBox::backgroundColourId, PanelColour);
    defaultLook.setColour (juce::PopupMenu::backgroundColourId, BackgroundColour);
    defaultLook.setColour (juce::PopupMenu::highlightedBackgroundColourId, BackgroundColour.brighter (0.1f));
    defaultLook.setColour (juce::TextButton::buttonColourId, PanelColour);
    defaultLook.setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00000000));
    defaultLook.setColour (juce::ScrollBar::thumbColourId, TextColour);

    // The tooltip window is not a child of the editor, so it needs the look set directly; the
    // destructor clears it again before lookAndFeel goes away.
    tooltipWindow.setLookAndFeel (&lookAndFeel);
    tooltipWindow.setOpaque (false);

    // The attachment gives the slider the parameter's value before the editor listens, so
    // construction never switches the page.
    pageSliderAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        audioProcessor.parameters, ParameterIds::fxVisible, pageSlider);
    pageSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    pageSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // Steps of 1 from 0 to 3 give exactly one value per page button; sliderValueChanged casts the
    // value straight to the page number.
    pageSlider.setRange (0.0, 3.0, 1.0);
    pageSlider.setAlpha (0.0f);
    // Added after the attachment has set the slider, so the starting value raises no callback.
    pageSlider.addListener (this);

    // Children added later sit above earlier ones, so the cards and tuner cover the bottom bar
    // where they overlap.
    for (auto* child : std::initializer_list<juce::Component*> { &bottomBar, &topBar, &ampPanel, &compCard,
                                                                 &overdriveCard, &cabCard, &chorusCard, &phaserCard,
                                                                 &delayCard, &reverbCard, &tunerPanel })
        addAndMakeVisible (child);

    // Added after the cards so that, once shown, the overlays lie above them.
    for (auto* overlay : std::initializer_list<juce::Component*> { &stageMode, &dynControl, &ioSettings })
    {
        addAndMakeVisible (overlay);
        overlay->setVisible (false);
    }

    // Only these two are watched: componentVisibilityChanged hides the top bar while either is
    // shown; ioSettings covers the whole editor anyway.
    stageMode.addComponentListener (this);
    dynControl.addComponentListener (this);

    topBar.onDynamicControlClicked = [this] { showDynamicControlPanel(); };
    topBar.onStageModeClicked = [this] { showStageModePanel(); };
    topBar.onAudioSettingsClicked = [this] { showAudioSettingsPanel(); };

    // Invisible but clickable, above everything else; the editor paints the page switch.
    for (size_t k = 0; k < pageButtons.size(); ++k)
    {
        auto& button = pageButtons[k];
        button.setAlpha (0.0f);
        button.setTooltip (pageNames[k]);
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00000000));
        button.setOpaque (false);
        button.addListener (this);
        addAndMakeVisible (button);
    }

    // The first layout came from setSize before any page was shown, so visibility is set here from
    // the processor's stored page.
    showCurrentPage();

    if (QoPluginAudioProcessor::isStandalone())
        useNativeTitleBarOfMainWindow();

    startTimer (displayCheckIntervalMs);
}

QoPluginAudioProcessorEditor::~QoPluginAudioProcessorEditor()
{
    // Stopped first so no callback lays out or repaints while the editor is being torn down.
    stopTimer();
    // The next editor's constructor reads this size back.
    audioProcessor.windowWidth = getWidth();
    audioProcessor.windowHeight = getHeight();

    pageSlider.removeListener (this);
    for (auto& button : pageButtons)
        button.removeListener (this);
    stageMode.removeComponentListener (this);
    dynControl.removeComponentListener (this);

    // A component must not keep a pointer to a look and feel that is about to be destroyed.
    tooltipWindow.setLookAndFeel (nullptr);

    // Stage-mode edits made in this window that could not be written yet get another try.
    if (audioProcessor.hasUnwrittenStageModeEdits())
        audioProcessor.writeStageModeFile();
}

//==============================================================================
void QoPluginAudioProcessorEditor::useNativeTitleBarOfMainWindow()
{
    // Index 0 is taken as the standalone application's main window; with none there is nothing to
    // change.
    auto* mainWindow = juce::TopLevelWindow::getTopLevelWindow (0);
    if (mainWindow == nullptr)
        return;

    // The platform layer may throw while the window is still being set up: retry briefly,
    // and keep the window's own title bar if it keeps failing.
    for (int attempt = 0; attempt < nativeTitleBarAttempts; ++attempt)
    {
        try
        {
            mainWindow->setUsingNativeTitleBar (true);
            return;
        }
        catch (...)
        {
            // No wait after the last failed attempt, only between attempts.
            if (attempt + 1 < nativeTitleBarAttempts)
                juce::Time::waitForMillisecondCounter (juce::Time::getMillisecondCounter() + nativeTitleBarRetryMs);
        }
    }
}

//==============================================================================
void QoPluginAudioProcessorEditor::showDynamicControlPanel()
{
    dynControl.setVisible (true);
    repaint();
}

void QoPluginAudioProcessorEditor::showStageModePanel()
{
    // Menus and state are refreshed before the panel becomes visible, so it never shows stale
    // presets for a frame.
    stageMode.rebuildSlotPresetMenus();
    stageMode.stageModeChanged();
    stageMode.setVisible (true);
    repaint();
}

void QoPluginAudioProcessorEditor::showAudioSettingsPanel()
{
    // In a plug-in build the host owns the audio device, so the button only repaints.
    if (juce::JUCEApplicationBase::isStandaloneApp())
    {
        if (auto* holder = juce::StandalonePluginHolder::getInstance())
        {
            // A new selector every time, so it shows the devices as they are now.
            ioSettings.content = std::make_unique<QoAudioDeviceSelectorComponent> (
                holder->deviceManager, 1, 1, 2, 2, true, false, false, false, &audioProcessor.headphoneCorrection);
            ioSettings.addAndMakeVisible (*ioSettings.content);
            // contentArea is a float rectangle set by the panel; it is rounded to whole pixels
            // here.
            ioSettings.content->setBounds (ioSettings.contentArea.toNearestInt());
            ioSettings.setVisible (true);
        }
    }

    repaint();
}

void QoPluginAudioProcessorEditor::componentVisibilityChanged (juce::Component&)
{
    // These overlays leave the editor's margin free around them, and the product name
    // beneath reaches into it: its first letter would show beside the overlay's edge.
    topBar.setVisible (! (stageMode.isVisible() || dynControl.isVisible()));
}

//==============================================================================
int QoPluginAudioProcessorEditor::getMaxEditorHeight (juce::Component& component)
{
    auto* topLevel = component.getTopLevelComponent();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (topLevel->getScreenBounds(), false);

    if (display == nullptr)
        return INT_MAX;

    // The framework's usable area of a display on Linux is the whole display: the panels
    // and task bars that the window manager keeps free are taken off here.
    const auto area = X11DesktopWindow::getUsableArea (*display);
    // Example: a usable height of 1000 pixels allows an editor at most 860 high. With no display
    // found, INT_MAX means no cap.
    return (int) ((float) area.getHeight() * 0.86f);
}

void QoPluginAudioProcessorEditor::timerCallback()
{
    // With two or more displays the window may have moved to one of another size, so it lays out
    // and repaints every second; with one display it only acts when the editor has grown past the
    // cap.
    if (juce::Desktop::getInstance().getDisplays().displays.size() >= 2)
    {
        resized();
        repaint();
    }
    else if (getHeight() > getMaxEditorHeight (*this))
    {
        resized();
    }
}

//==============================================================================
void QoPluginAudioProcessorEditor::resized()
{
    const int maxHeight = getMaxEditorHeight (*this);
    if (getHeight() > maxHeight)
        setBounds (getX(), getY(), (int) (maxHeight * aspectRatio), maxHeight);

    const int w = getWidth();
    const int h = getHeight();
    const auto fw = (float) w;
    const auto fh = (float) h;

    // Example: a width of 1300 gives margin 14.999 and m 14; the float stays in use as the corner
    // radius of the panels.
    margin = fw * 0.011538f;
    const int m = (int) margin;

    ioSettings.setBounds (0, 0, w, h);

    const int topHeight = (int) (fh * 0.1225f);
    const int ampHeight = (int) (fh * 0.47f);
    topBar.setBounds (0, 0, w, topHeight);
    ampPanel.setBounds (m, topHeight, w - 2 * m, ampHeight);

    const auto ampBounds = ampPanel.getBounds();
    const auto aw = (float) ampBounds.getWidth();
    const auto ay = (float) ampBounds.getY();
    const auto ah = (float) ampBounds.getHeight();
    const int halfWidth = (int) (aw * 0.492f);
    ampLeftArea = { m, topHeight, halfWidth, ampHeight };
    // Both halves line up with the amp panel's edges, leaving a middle strip of aw minus
    // 2·halfWidth, e.g. 1272 − 2·625 = 22 pixels, where the discs sit.
    ampRightArea = { w - m - halfWidth, topHeight, halfWidth, ampHeight };

    // Both discs are centred on the editor's width, sized from the amp panel's width and placed by
    // fractions of its height.
    const auto largeDisc = aw * 0.0787f;
    largeDiscArea = { (fw - largeDisc) * 0.5f, ay + ah * 0.4468f, largeDisc, largeDisc };
    const auto smallDisc = aw * 0.0433f;
    smallDiscArea = { (fw - smallDisc) * 0.5f, ay + ah * 0.0638f, smallDisc, smallDisc };

    const int cardsY = topHeight + ampHeight + m;
    const int cardHeight = (int) (fh * 0.22f);
    const int cardWidth = (int) (fw * 0.23078f);

    // Only the current page's cards get new bounds; the others keep old ones but are hidden by
    // showCurrentPage, which is why a page change calls resized.
    switch (audioProcessor.currentPage)
    {
        case 3:
            delayCard.setBounds (m, cardsY, w - 3 * m - cardWidth, cardHeight);
            reverbCard.setBounds (w - m - cardWidth, cardsY, cardWidth, cardHeight);
            break;
        case 2:
            chorusCard.setBounds (m, cardsY, halfWidth, cardHeight);
            phaserCard.setBounds (w - m - halfWidth, cardsY, halfWidth, cardHeight);
            break;
        case 1:
            compCard.setBounds (m, cardsY, cardWidth, cardHeight);
            // The overdrive card takes what is left between two cardWidth cards, with a gap of m
            // on each side of it.
            overdriveCard.setBounds (2 * m + cardWidth, cardsY, w - 4 * m - 2 * cardWidth, cardHeight);
            cabCard.setBounds (w - m - cardWidth, cardsY, cardWidth, cardHeight);
            break;
        default:
            tunerPanel.setBounds (m, cardsY, w - 2 * m, cardHeight);
            break;
    }

    // The bottom bar takes all height left under the cards, so rounding leaves no empty strip at
    // the bottom.
    bottomBar.setBounds (0, cardsY + cardHeight, w, h - cardsY - cardHeight);

    const int side = (int) (fw * 0.05f);
    const int buttonsY = (int) ((float) bottomBar.getY() * 1.02f);
    const int gap = (int) ((float) side * 0.09f);
    // Centres four buttons and three gaps: with w 1300, side 65 and gap 5, firstX is (1300 − 260 −
    // 15) / 2 = 512.
    const int firstX = (int) ((float) (w - 4 * side - 3 * gap) * 0.5f);
    for (size_t k = 0; k < pageButtons.size(); ++k)
    {
        pageButtonAreas[k] = { firstX + (int) k * (side + gap), buttonsY, side, side };
        pageButtons[k].setBounds (pageButtonAreas[k]);
    }

    // Starts at the margin and ends at the amp panel's bottom (m + ay − m + ah), covering top bar
    // and amp panel but not the cards.
    const juce::Rectangle<int> overlayArea (m, m, w - 2 * m, (int) ay - m + (int) ah);
    stageMode.setBounds (overlayArea);
    dynControl.setBounds (overlayArea);
}

// Bit i is set when the current page's card i is powered; it is part of the panel image key, so
// toggling a card's power repaints its darker or lighter panel. The tuner page has no cards and
// gives 0.
int QoPluginAudioProcessorEditor::cardPowerBits() const
{
    const auto bits = [this] (const auto& powerIds)
    {
        int result = 0;
        for (size_t i = 0; i < powerIds.size(); ++i)
        {
            const auto* power = audioProcessor.parameters.getRawParameterValue (powerIds[i]);
            // A missing parameter counts as on, matching how paintPanels colours the card.
            if (power == nullptr || power->load() != 0.0f)
                result |= 1 << i;
        }
        return result;
    };

    switch (audioProcessor.currentPage)
    {
        case 0: return 0;
        case 2: return bits (modPowerIds);
        case 3: return bits (echoPowerIds);
        default: return bits (homePowerIds);
    }
}

void QoPluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    ++paintCounts.paints;

    // The image has the display's own pixels, so a scaled display shows it as sharp as a
    // direct drawing.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Any change in size, page, card power or pixel scale makes the cached image out of date.
    const PanelImageKey key { getWidth(), getHeight(), audioProcessor.currentPage, cardPowerBits(), scale };

    if (panelImage.isNull() || ! (key == panelImageKey))
    {
        // Example: 1300 wide at scale 2 gives a 2600-pixel image; jmax keeps a zero-size editor
        // from asking for an empty image.
        const auto imageWidth = juce::jmax (1, juce::roundToInt ((float) key.width * scale));
        const auto imageHeight = juce::jmax (1, juce::roundToInt ((float) key.height * scale));
        // An image of the right pixel size is reused without clearing; paintPanels begins with
        // fillAll over the whole area.
        if (panelImage.isNull() || panelImage.getWidth() != imageWidth || panelImage.getHeight() != imageHeight)
            panelImage = juce::Image (juce::Image::ARGB, imageWidth, imageHeight, false);

        juce::Graphics imageGraphics (panelImage);
        // Maps the editor's logical coordinates onto the image's pixels, so paintPanels draws as
        // if painting the editor itself.
        imageGraphics.addTransform (juce::AffineTransform::scale ((float) imageWidth / (float) juce::jmax (1, key.width),
                                                                  (float) imageHeight / (float) juce::jmax (1, key.height)));
        paintPanels (imageGraphics);
        panelImageKey = key;
        ++paintCounts.panelRenders;
    }

    // At scale 1 the image is copied one to one; otherwise it is drawn into the logical bounds,
    // which the scaled context maps back to one image pixel per physical pixel.
    if (panelImage.getWidth() == getWidth() && panelImage.getHeight() == getHeight())
        g.drawImageAt (panelImage, 0, 0);
    else
        g.drawImage (panelImage, getLocalBounds().toFloat());
}

void QoPluginAudioProcessorEditor::paintPanels (juce::Graphics& g)
{
    g.fillAll (PanelColour.darker (0.12f));

    for (const auto& area : { ampLeftArea, ampRightArea })
        panelShadow.drawForRectangle (g, area);

    g.setColour (PanelColour);
    for (const auto& area : { ampLeftArea, ampRightArea })
        g.fillRoundedRectangle (area.toFloat(), margin);

    // cards and powerIds are parallel arrays: card i's panel colour comes from power parameter i.
    const auto paintCardPanels = [&] (const auto& cards, const auto& powerIds)
    {
        for (size_t i = 0; i < cards.size(); ++i)
        {
            const auto bounds = cards[i]->getBounds();
            panelShadow.drawForRectangle (g, bounds);

            const auto* power = audioProcessor.parameters.getRawParameterValue (powerIds[i]);
            const bool isOn = power == nullptr || power->load() != 0.0f;
            g.setColour (isOn ? PanelColour : PanelColour.darker (0.2f));
            g.fillRoundedRectangle (bounds.toFloat(), margin);
        }
    };

    switch (audioProcessor.currentPage)
    {
        case 0:
            panelShadow.drawForRectangle (g, tunerPanel.getBounds());
            g.setColour (PanelColour);
            g.fillRoundedRectangle (tunerPanel.getBounds().toFloat(), margin);
            break;
        case 2: paintCardPanels (modCards, modPowerIds); break;
        case 3: paintCardPanels (echoCards, echoPowerIds); break;
        default: paintCardPanels (homeCards, homePowerIds); break;
    }

    juce::Path discs;
    discs.addEllipse (largeDiscArea);
    discs.addEllipse (smallDiscArea);
    discShadow.drawForPath (g, discs);
    g.setColour (PanelColour);
    g.fillPath (discs);

    // The page switch: a dark capsule under the four buttons, the current page on a light disc.
    const auto& first = pageButtonAreas[0];
    // Glyphs are sized to 78% of a button's height, so they scale with the window.
    g.setFont (pageGlyphFont.withHeight (0.78f * (float) pageButtonAreas[1].getHeight()));
    g.setColour (BackgroundColour);
    // A corner radius of half the height gives the capsule round ends; it spans from the first
    // button's left edge to the fourth's right edge.
    g.fillRoundedRectangle (juce::Rectangle<int>::leftTopRightBottom (first.getX(), first.getY(), pageButtonAreas[3].getRight(),
                                                                      first.getBottom())
                                .toFloat(),
                            (float) first.getHeight() * 0.5f);

    for (int k = 0; k < (int) pageButtonAreas.size(); ++k)
    {
        const auto& area = pageButtonAreas[(size_t) k];
        // The current page is drawn inverted: a light disc with its glyph in the background
        // colour.
        if (k == audioProcessor.currentPage)
        {
            g.setColour (TextColour);
            g.fillEllipse (area.toFloat().reduced (0.05f * (float) area.getHeight()));
            g.setColour (BackgroundColour);
        }
        else
        {
            g.setColour (TextColour);
        }

        g.drawFittedText (pageGlyphs[(size_t) k], area, juce::Justification::centred, 1);
    }
}

//==============================================================================
void QoPluginAudioProcessorEditor::showCurrentPage()
{
    // Exactly one page's components are visible at a time; any value other than 1, 2 or 3 shows
    // none of the card sets.
    const int page = audioProcessor.currentPage;

    for (auto* card : homeCards)
        card->setVisible (page == 1);
    for (auto* card : modCards)
        card->setVisible (page == 2);
    for (auto* card : echoCards)
        card->setVisible (page == 3);
    tunerPanel.setVisible (page == 0);
}

void QoPluginAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    for (size_t k = 0; k < pageButtons.size(); ++k)
        if (button == &pageButtons[k])
            pageSlider.setValue ((double) k, juce::sendNotificationAsync);
}

// Reached from the page buttons and also when the fxVisible parameter changes through the
// attachment, e.g. from host automation.
void QoPluginAudioProcessorEditor::sliderValueChanged (juce::Slider*)
{
    // The page is stored before resized, so the layout and the panel image key both use the new
    // page.
    audioProcessor.currentPage = (int) pageSlider.getValue();
    resized();
    repaint();
    showCurrentPage();
}
