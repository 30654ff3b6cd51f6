#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/AmpComponent.h"
#include "editor/BottomBarComponent.h"
#include "editor/CabComponent.h"
#include "editor/ChorusComponent.h"
#include "editor/CompComponent.h"
#include "editor/DelayComponent.h"
#include "editor/DynControlComponent.h"
#include "editor/IOSettingsComponent.h"
#include "editor/KeyboardFocusKeeper.h"
#include "editor/OverdriveComponent.h"
#include "editor/PhaserComponent.h"
#include "editor/QoLookAndFeel.h"
#include "editor/QoTooltipWindow.h"
#include "editor/ReverbComponent.h"
#include "editor/StageModeComponent.h"
#include "editor/TopBarComponent.h"
#include "editor/TunerComponent.h"

#include <array>
#include <memory>

class QoPluginAudioProcessor;

/** The plug-in's editor window: owns every panel, lays them out in fixed proportions of its
    size, paints the rounded panels and the page switch behind them, and shows one of four
    pages of effect cards (0 Tuner, 1 Home, 2 Mod, 3 Echo).

    The page follows the parameter "fxVisible" through a hidden slider and is kept in the
    processor's currentPage; the size is kept in the processor's windowWidth/windowHeight,
    so a reopened editor comes back as it was closed. The editor keeps the ratio 1.3 between
    806 × 620 and 1560 × 1200, and shrinks to 0.86 of its display's usable height when it
    would not fit. Message thread only. */
class QoPluginAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                           private juce::Timer,
                                           private juce::Slider::Listener,
                                           private juce::Button::Listener,
                                           private juce::ComponentListener
{
public:
    explicit QoPluginAudioProcessorEditor (QoPluginAudioProcessor& processorToUse);

    /** Stores the current size in the processor for the next editor and the saved state. */
    ~QoPluginAudioProcessorEditor() override;

    /** Draws the panels, their shadows and the page switch from an image that is drawn
        again only when the size, the page, a shown card's power or the display scale
        changes: the blurred shadows are far too costly for the repaints the meters and the
        tuner cause behind them many times a second. */
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Draws the panels, their shadows and the page switch straight into g, as paint shows
        them; the source of paint's image. */
    void paintPanels (juce::Graphics& g);

    /** How often paint ran, and how often it had to draw its image again. For diagnostics
        and tests; message thread only. */
    struct PaintCounts
    {
        int paints = 0;
        int panelRenders = 0;
    };

    const PaintCounts& getPaintCounts() const noexcept { return paintCounts; }

    /** Makes exactly the cards (or the tuner panel) of the processor's currentPage visible. */
    void showCurrentPage();

    /** 0.86 × the usable height of the display that holds the component's top-level window
        (its part within the desktop's work area, where the window manager announces one),
        truncated; no limit (INT_MAX) when no display holds it. */
    static int getMaxEditorHeight (juce::Component& component);

    /** Fixed proportion of the editor's size: minimum and maximum size, and their ratio. */
    static constexpr int minimumWidth = 806, minimumHeight = 620;
    static constexpr int maximumWidth = 1560, maximumHeight = 1200;
    static constexpr double aspectRatio = 1.3;

private:
    void timerCallback() override;
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    /** The stage-mode and dynamic-control overlays: the top bar hides while one is open. */
    void componentVisibilityChanged (juce::Component&) override;

    void showDynamicControlPanel();
    void showStageModePanel();
    void showAudioSettingsPanel();
    void useNativeTitleBarOfMainWindow();

    /** The on/off state of the current page's card panels, one bit per card. */
    int cardPowerBits() const;

    /** What the panel image shows; any difference means drawing it again. */
    struct PanelImageKey
    {
        int width = 0, height = 0, page = -1, cardPowers = 0;
        float scale = 0.0f;

        bool operator== (const PanelImageKey& other) const noexcept
        {
            return width == other.width && height == other.height && page == other.page
                   && cardPowers == other.cardPowers && scale == other.scale;
        }
    };

    QoPluginAudioProcessor& audioProcessor;
    QoLookAndFeel lookAndFeel;
    QoTooltipWindow tooltipWindow;
    float margin = 30.0f;

    IOSettingsComponent ioSettings;
    StageModeComponent stageMode;
    DynControlComponent dynControl;
    TopBarComponent topBar;
    AmpComponent ampPanel;
    juce::Rectangle<int> ampLeftArea, ampRightArea;
    juce::Rectangle<float> largeDiscArea, smallDiscArea;
    BottomBarComponent bottomBar;

    CompComponent compCard;
    OverdriveComponent overdriveCard;
    CabComponent cabCard;
    std::array<juce::Component*, 3> homeCards { &compCard, &overdriveCard, &cabCard };
    std::array<const char*, 3> homePowerIds { "isCompOn", "isOverdriveOn", "isCabOn" };

    ChorusComponent chorusCard;
    PhaserComponent phaserCard;
    std::array<juce::Component*, 2> modCards { &chorusCard, &phaserCard };
    std::array<const char*, 2> modPowerIds { "isChorusOn", "isPhaserOn" };

    DelayComponent delayCard;
    ReverbComponent reverbCard;
    std::array<juce::Component*, 2> echoCards { &delayCard, &reverbCard };
    std::array<const char*, 2> echoPowerIds { "isDelayOn", "isReverbOn" };

    TunerComponent tunerPanel;

    juce::DropShadow panelShadow;
    juce::DropShadow discShadow;
    juce::Image panelImage;
    PanelImageKey panelImageKey;
    PaintCounts paintCounts;
    juce::Font pageGlyphFont;
    std::array<juce::String, 4> pageGlyphs;
    std::array<juce::Rectangle<int>, 4> pageButtonAreas;
    std::array<juce::TextButton, 4> pageButtons;
    std::array<juce::String, 4> pageNames { "Tuner", "Home", "Mod", "Echo" };
    juce::Slider pageSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> pageSliderAttachment;

    // Text fields take typing also where a host embeds the editor's window in its own.
    KeyboardFocusKeeper focusKeeper { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QoPluginAudioProcessorEditor)
};
