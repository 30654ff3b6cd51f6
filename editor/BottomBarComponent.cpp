/*
 * Builds the bottom strip of the editor, keeps every control bound to its parameter, and lays the
 * controls out again on each resize. The constructor attaches the switches and sliders to the
 * processor's parameters, then overrides the slider ranges and value texts, and starts a timer
 * that only repaints the four meters. A switch click repaints the bar, and paint then greys or
 * lights the three slider tracks from the switches' raw values. modifierKeysChanged records Ctrl
 * in ctrlHeld, which saveScreenshot checks when the invisible button over the maker name is
 * clicked.
 */
#include "editor/BottomBarComponent.h"

#include "disk/Disk.h"
#include "dsp/RawParameter.h"
#include "editor/EditorCallbacks.h"
#include "processor/ParameterIds.h"
#include "processor/QoPluginAudioProcessor.h"
#include "processor/constants/LookConstants.h"

namespace
{
/** A product of a proportion and a size, truncated to whole pixels. */
int scaled (float proportion, int size) noexcept
{
    // The result is cut toward zero, not rounded: 0.011538 of a width of 780 is 8.99964, which
    // gives 8.
    return (int) (proportion * (float) size);
}

void setFontIfChanged (juce::Label& label, const juce::Font& font)
{
    // Leaves a label alone when its font is already the wanted one, so a resize that does not
    // change the size does not set it again.
    if (label.getFont() != font)
        label.setFont (font);
}
} // namespace

BottomBarComponent::BottomBarComponent (QoPluginAudioProcessor& p)
    : processor (p),
      displayFont (DisplayTypeface.get()),
      meters { { { p, 0, true }, { p, 1, true }, { p, 2, false }, { p, 3, false } } }
{
    // The texts follow the order of labels (maker, input, output, version), and each label's name
    // is also its text.
    const juce::String labelTexts[] { "QOLT", "INPUT", "OUTPUT", "1.4.2" };
    for (size_t i = 0; i < labels.size(); ++i)
    {
        auto& label = *labels[i];
        label.setName (labelTexts[i]);
        label.setText (labelTexts[i], juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setColour (juce::Label::textColourId, TextColour);
        label.setEditable (false, false, false);
        addAndMakeVisible (label);
    }

    // The notice is added only when the processor has one, so otherwise it stays a non-child even
    // though resized still gives it bounds.
    if (processor.dataFolderNotice.isNotEmpty())
    {
        dataFolderNotice.setText (processor.dataFolderNotice, juce::dontSendNotification);
        dataFolderNotice.setJustificationType (juce::Justification::centred);
        dataFolderNotice.setColour (juce::Label::textColourId, AccentOrange);
        dataFolderNotice.setMinimumHorizontalScale (0.5f);
        dataFolderNotice.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (dataFolderNotice);
        // Hidden because the notice takes the version's exact bounds and font in resized.
        versionLabel.setVisible (false);
    }

    for (auto& meter : meters)
        addAndMakeVisible (meter);

    gateToggle.setButtonText (IconGlyphs::threshold);
    lowCutToggle.setButtonText (IconGlyphs::highPass);
    highCutToggle.setButtonText (IconGlyphs::lowPass);

    auto& state = processor.parameters;
    gateSwitchAttachment = std::make_unique<ButtonAttachment> (state, ParameterIds::isGateOn, gateToggle);
    lowCutSwitchAttachment = std::make_unique<ButtonAttachment> (state, ParameterIds::isLowCutOn, lowCutToggle);
    highCutSwitchAttachment = std::make_unique<ButtonAttachment> (state, ParameterIds::isHighCutOn, highCutToggle);

    for (size_t i = 0; i < toggles.size(); ++i)
    {
        auto& toggle = *toggles[i];
        // The icon glyph set just above also becomes the button's name.
        toggle.setName (toggle.getButtonText());
        toggle.setLookAndFeel (&lookAndFeel);
        toggle.setWantsKeyboardFocus (false);
        // The tooltips are indexed in the order of toggles (low cut, high cut, gate), not in the
        // order the attachments are made.
        toggle.setTooltip (toggleTooltips[i]);
        toggle.setColour (juce::ToggleButton::tickColourId, TextColour);
        toggle.setColour (juce::ToggleButton::tickDisabledColourId, BackgroundColour);
        // A click reaches buttonClicked, which repaints so the track colours follow the new switch
        // state.
        toggle.addListener (this);
        addAndMakeVisible (toggle);
    }

    screenshotButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    screenshotButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    // It is fully transparent but still visible, so it keeps taking clicks over the maker label,
    // where resized places it.
    screenshotButton.setAlpha (0.0f);
    screenshotButton.onClick = [this] { saveScreenshot(); };
    addAndMakeVisible (screenshotButton);

    gateThresholdAttachment = std::make_unique<SliderAttachment> (state, ParameterIds::gateThreshold, gateThresholdSlider);
    lowCutFreqAttachment = std::make_unique<SliderAttachment> (state, ParameterIds::lowCutFreq, lowCutSlider);
    highCutFreqAttachment = std::make_unique<SliderAttachment> (state, ParameterIds::highCutFreq, highCutSlider);
    inputGainAttachment = std::make_unique<SliderAttachment> (state, ParameterIds::inputGaindB, inputGainSlider);
    outputGainAttachment = std::make_unique<SliderAttachment> (state, ParameterIds::outputGaindB, outputGainSlider);

    // Ranges and texts come after the attachments, which install the parameter's own.
    gateThresholdSlider.setRange (-90.0, -40.0, 0.5);
    // The cast cuts the value toward zero, so -40.5 is shown as "-40 dB".
    gateThresholdSlider.textFromValueFunction = [] (double value) { return juce::String ((int) value) + " dB"; };
    lowCutSlider.setRange (50.0, 150.0, 1.0);
    lowCutSlider.textFromValueFunction = [] (double value) { return juce::String ((int) value) + " Hz"; };
    lowCutSlider.setComponentID ("cpslL");
    highCutSlider.setRange (6000.0, 20000.0, 1.0);
    // One decimal of kilohertz, so 6000 is shown as "6.0 kHz".
    highCutSlider.textFromValueFunction = [] (double value) { return juce::String (value / 1000.0, 1) + " kHz"; };
    highCutSlider.setComponentID ("cpslR");
    for (auto* gain : { &inputGainSlider, &outputGainSlider })
    {
        gain->setRange (-20.0, 20.0, 0.5);
        gain->textFromValueFunction = decibelValueText;
    }

    for (size_t i = 0; i < sliders.size(); ++i)
    {
        auto& slider = *sliders[i];
        slider.setSliderStyle (sliderStyles[i]);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setColour (juce::Slider::rotarySliderFillColourId, TextColour);
        // Shows the value text in a bubble on this bar while the slider is dragged or hovered, and
        // hides it 2000 ms after hovering.
        slider.setPopupDisplayEnabled (true, true, this, 2000);
        slider.setLookAndFeel (&lookAndFeel);
        addAndMakeVisible (slider);
    }

    // Started last, so the first tick finds the meters already built and added.
    startTimer (meterIntervalMs);
}

BottomBarComponent::~BottomBarComponent()
{
    // Stopped first, so no meter repaint can run while the bar is being torn down.
    stopTimer();

    // The controls let go of the member lookAndFeel before any member is destroyed.
    for (auto* slider : sliders)
        slider->setLookAndFeel (nullptr);

    for (auto* toggle : toggles)
    {
        toggle->removeListener (this);
        toggle->setLookAndFeel (nullptr);
    }

    // The attachments go before the controls they hold.
    gateThresholdAttachment.reset();
    lowCutFreqAttachment.reset();
    highCutFreqAttachment.reset();
    inputGainAttachment.reset();
    outputGainAttachment.reset();
    gateSwitchAttachment.reset();
    lowCutSwitchAttachment.reset();
    highCutSwitchAttachment.reset();
}

// Draws nothing; setColour on each slider makes that slider repaint itself. A raw value of exactly
// 0 gives InactiveColour, and any other value gives TextColour.
void BottomBarComponent::paint (juce::Graphics&)
{
    const auto trackColour = [] (const std::atomic<float>* switchValue)
    {
        return RawParameter::get (switchValue) == 0.0f ? InactiveColour : TextColour;
    };

    gateThresholdSlider.setColour (juce::Slider::trackColourId, trackColour (processor.noiseGate.isGateOnValue));
    lowCutSlider.setColour (juce::Slider::trackColourId, trackColour (processor.prePostEq.isLowCutOnValue));
    highCutSlider.setColour (juce::Slider::trackColourId, trackColour (processor.prePostEq.isHighCutOnValue));
}

void BottomBarComponent::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();

    const auto m = scaled (0.011538f, W);
    const auto mw = scaled (0.23078f, W);
    const auto my = scaled (0.28f, H);
    const auto mh = scaled (0.06f, H);
    const auto mg = scaled (0.015f, H);

    const auto makerY = scaled (0.38f, H);
    // Centred across the width: at W = 780 it starts at 234, is 312 wide, and runs from 0.38 of
    // the height to the bottom.
    makerLabel.setBounds ((int) (((float) W - 0.4f * (float) W) * 0.5f), makerY, scaled (0.4f, W), H - makerY);
    displayFont.setHeight (0.4f * (float) H);
    setFontIfChanged (makerLabel, displayFont);

    const auto versionY = scaled (0.86f, H);
    versionLabel.setBounds (0, versionY, W, H - versionY);
    // With H = 100 the version line starts at 86 and is 14 high, so its font is 7.7 high.
    setFontIfChanged (versionLabel, juce::Font (0.55f * (float) versionLabel.getHeight(), juce::Font::plain));
    dataFolderNotice.setBounds (versionLabel.getBounds());
    setFontIfChanged (dataFolderNotice, versionLabel.getFont());

    // The left pair sits at the left margin and the right pair against the right margin, with the
    // second row mh + mg below the first.
    meters[0].setBounds (m, my, mw, mh);
    meters[1].setBounds (m, my + mh + mg, mw, mh);
    meters[2].setBounds (W - mw - m, my, mw, mh);
    meters[3].setBounds (W - mw - m, my + mh + mg, mw, mh);

    // The switches sit centred between the lower meters and the bottom edge.
    const auto t = scaled (0.34f, H);
    // With H = 100 and W = 780: t = 34 and b = 28 + 6 + 1 + 6 = 41, so ty = (int) (25 × 0.5) + 41
    // = 53.
    const auto b = meters[1].getBottom();
    const auto ty = (int) ((float) (H - b - t) * 0.5f) + b;
    gateToggle.setBounds (m, ty, t, t);
    // The low-cut switch lines up with the right meters' left edge, and the high-cut switch sits
    // against the right margin.
    lowCutToggle.setBounds (W - mw - m, ty, t, t);
    highCutToggle.setBounds (W - t - m, ty, t, t);

    const auto sw = scaled (0.18f, W);
    const auto sh = scaled (0.35f, t);
    const auto sy = (int) ((float) (t - sh) * 0.5f) + ty;
    // Centred on the switches' row and ending at the left meters' right edge: sw = 140 and sh =
    // 11, so the slider is at x = 48, y = 64.
    gateThresholdSlider.setBounds (m + mw - sw, sy, sw, sh);

    // The two cut sliders meet in the middle between their switches.
    const auto cx = (int) ((float) ((W - t - m) + (W - mw - m) + t) * 0.5f);
    // At W = 780, cx = (738 + 626) / 2 = 682 and cw = 732 − 682 = 50, so low cut spans 632 to 682
    // and high cut spans 682 to 732.
    const auto cw = (W - mw - m + sw) - cx;
    highCutSlider.setBounds (cx, sy, cw, sh);
    lowCutSlider.setBounds (cx - cw, sy, cw, sh);

    const auto lw = scaled (0.19f, W);
    const auto lh = scaled (0.29f, H);
    // The captions end at 97% of the height: with H = 100, lh = 29 and ly = 68.
    const auto ly = (int) (0.97f * (float) H - (float) lh);
    inputLabel.setBounds (mw + 2 * m, ly, lw, lh);
    outputLabel.setBounds (W - lw - mw - 2 * m, ly, lw, lh);
    const juce::Font captionFont (0.6f * (float) lh, juce::Font::plain);
    setFontIfChanged (inputLabel, captionFont);
    setFontIfChanged (outputLabel, captionFont);

    const auto k = scaled (0.52f, H);
    // The knobs are centred over their captions and stand on them: with lw = 148 and k = 52 the
    // offset is 48 and the top is 16.
    const auto knobOffset = (int) ((float) (lw - k) * 0.5f);
    inputGainSlider.setBounds (knobOffset + mw + 2 * m, ly - k, k, k);
    outputGainSlider.setBounds (knobOffset + W - lw - mw - 2 * m, ly - k, k, k);

    screenshotButton.setBounds (makerLabel.getBounds());
}

void BottomBarComponent::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    ctrlHeld = modifiers.isCtrlDown();
}

void BottomBarComponent::timerCallback()
{
    for (auto& meter : meters)
        meter.repaint();
}

void BottomBarComponent::buttonClicked (juce::Button*)
{
    repaint();
}

void BottomBarComponent::saveScreenshot()
{
    if (! ctrlHeld)
        return;

    auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>();
    // There is no screenshot when the bar is not inside an editor.
    if (editor == nullptr)
        return;

    // A Desktop path the framework cannot hold exactly (not UTF-8) would lead its path
    // functions elsewhere: no screenshot then.
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    if (desktop == juce::File() || ! Disk::isHeldExactly (desktop))
        return;

    const auto name = processor.getName() + "_screenshot_" + juce::String (juce::Time::currentTimeMillis());
    const auto file = desktop.getChildFile (name).withFileExtension (".png");
    // Writes only when Disk::isInside places the built file in the Desktop folder.
    if (! Disk::isInside (file, desktop))
        return;

    // Renders the editor with its children at 2.5 times its size, so a 400 × 300 editor becomes
    // 1000 × 750 pixels.
    const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds(), true, 2.5f);

    // Cleared to transparent, so pixels outside the rounded clip (radius 70 image pixels) stay
    // see-through.
    juce::Image image (juce::Image::ARGB, snapshot.getWidth(), snapshot.getHeight(), true);
    {
        // The Graphics is scoped so it is finished with the image before the image is encoded.
        juce::Graphics g (image);
        juce::Path corners;
        corners.addRoundedRectangle (0.0f, 0.0f, (float) image.getWidth(), (float) image.getHeight(), 70.0f);
        g.reduceClipRegion (corners);
        g.drawImageAt (snapshot, 0, 0);
    }

    // Made whole in memory and written in one step: a second shot within the same
    // millisecond replaces the first, and a failed write leaves no part of a picture.
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat png;
    // Writes nothing when PNG encoding fails.
    if (png.writeImageToStream (image, stream))
        Disk::writeAtomically (file, stream.getData(), stream.getDataSize());
}
