/*
 * Panel for the two amp channels: four knobs (gain and volume of each), six horizontal tone
 * sliders, their labels, a power switch and a channel switch, each tied to the processor's
 * parameter tree. Sliders are indexed 0 gain 1, 1 volume 1, 2 gain 2, 3 volume 2, 4–6 and 7–9 the
 * tone controls of channels 1 and 2. Every table below and the layout follow that order. paint
 * reads the power and channel parameters each time and lights only the selected channel while the
 * amp is on, and buttonClicked repaints after each switch click.
 */
#include "AmpComponent.h"
#include "EditorCallbacks.h"
#include "../processor/ParameterIds.h"
#include "../processor/constants/LookConstants.h"
#include "../dsp/RawParameter.h"

namespace
{
// Indices 0–5 are channel 1 and 6–11 channel 2, each as the channel name, the two knob names, then
// the three tone names.
const std::array<const char*, AmpComponent::numLabels> labelTexts {
    "CH 1", "GAIN", "VOLUME", "TREBLE", "MIDDLE", "BASS",
    "CH 2", "GAIN", "VOLUME", "TREBLE", "MIDDLE", "BASS"
};

/** Parameter, range and step of each slider, in slider-list order. */
struct SliderSpec
{
    const char* parameterId;
    double minimum, maximum, interval;
};

// These ranges replace the parameters' own steps once the attachments exist, so the gains move by
// 0.01 and the others by 0.5.
const std::array<SliderSpec, AmpComponent::numSliders> sliderSpecs { {
    { ParameterIds::gain1, 0.0, 1.0, 0.01 },
    { ParameterIds::volume1, -12.0, 12.0, 0.5 },
    { ParameterIds::gain2, 0.0, 1.0, 0.01 },
    { ParameterIds::volume2, -12.0, 12.0, 0.5 },
    { ParameterIds::treble1, -9.0, 9.0, 0.5 },
    { ParameterIds::middle1, -9.0, 9.0, 0.5 },
    { ParameterIds::bass1, -9.0, 9.0, 0.5 },
    { ParameterIds::treble2, -9.0, 9.0, 0.5 },
    { ParameterIds::middle2, -9.0, 9.0, 0.5 },
    { ParameterIds::bass2, -9.0, 9.0, 0.5 },
} };

/** Slider-list indices in the order the attachments are made: channel 1, then channel 2. */
constexpr std::array<int, AmpComponent::numSliders> attachmentOrder { 0, 1, 4, 5, 6, 2, 3, 7, 8, 9 };

/** Slider-list indices of each channel's controls. */
constexpr std::array<int, 5> channel1Sliders { 0, 1, 4, 5, 6 };
// paint colours each list by its own channel's lit state; together the two lists cover every
// slider once.
constexpr std::array<int, 5> channel2Sliders { 2, 3, 7, 8, 9 };

const juce::Colour grey { 0xFF888888 };

// The fill goes to both the rotary fill and the track, so the knobs and linear sliders of one
// channel match.
void setSliderColours (juce::Slider& slider, juce::Colour fill, juce::Colour thumb)
{
    slider.setColour (juce::Slider::rotarySliderFillColourId, fill);
    slider.setColour (juce::Slider::trackColourId, fill);
    slider.setColour (juce::Slider::thumbColourId, thumb);
}
} // namespace

AmpComponent::AmpComponent (QoPluginAudioProcessor& p)
    : processor (p),
      channelFont (DisplayTypeface.get()),
      channel2Colour (AccentOrange),
      channel1Colour (AccentGreen),
      channel1Glyph (IconGlyphs::channel1),
      channel2Glyph (IconGlyphs::channel2),
      knobNames { IconGlyphs::gain, IconGlyphs::volume, IconGlyphs::gain, IconGlyphs::volume },
      sliderStyles { juce::Slider::RotaryVerticalDrag, juce::Slider::RotaryVerticalDrag,
                     juce::Slider::RotaryVerticalDrag, juce::Slider::RotaryVerticalDrag,
                     juce::Slider::LinearHorizontal, juce::Slider::LinearHorizontal, juce::Slider::LinearHorizontal,
                     juce::Slider::LinearHorizontal, juce::Slider::LinearHorizontal, juce::Slider::LinearHorizontal }
{
    for (int i = 0; i < numLabels; ++i)
    {
        auto& label = labels[(size_t) i];
        label.setName (labelTexts[(size_t) i]);
        label.setText (labelTexts[(size_t) i], juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        addAndMakeVisible (label);
    }

    auto& tree = processor.parameters;

    // The attachment keeps the switch in step with the parameter; the listener only triggers a
    // repaint.
    powerAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, ParameterIds::isAmpOn, powerSwitch);
    powerSwitch.setLookAndFeel (&lookAndFeel);
    powerSwitch.setWantsKeyboardFocus (false);
    powerSwitch.addListener (this);
    powerSwitch.setComponentID ("pwr");
    addAndMakeVisible (powerSwitch);

    // Its on state selects channel 2, as paint reads it.
    channelAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, ParameterIds::ch1orCh2, channelSwitch);
    channelSwitch.setLookAndFeel (&lookAndFeel);
    channelSwitch.setWantsKeyboardFocus (false);
    channelSwitch.addListener (this);
    channelSwitch.setComponentID ("s_icn");
    channelSwitch.setTooltip ("CH1/CH2");
    addAndMakeVisible (channelSwitch);

    for (const auto index : attachmentOrder)
    {
        const auto& spec = sliderSpecs[(size_t) index];
        // A parameter missing from the tree leaves its slider unattached; setRange below still
        // applies.
        if (tree.getParameter (spec.parameterId) != nullptr)
            sliderAttachments[(size_t) index] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
                tree, spec.parameterId, sliders[(size_t) index]);
    }

    // After the attachments, which set the parameter's own (finer) step.
    for (int i = 0; i < numSliders; ++i)
        sliders[(size_t) i].setRange (sliderSpecs[(size_t) i].minimum, sliderSpecs[(size_t) i].maximum, sliderSpecs[(size_t) i].interval);

    for (int i = 0; i < numKnobs; ++i)
        sliders[(size_t) i].setName (knobNames[(size_t) i]);

    for (int i = 0; i < numSliders; ++i)
    {
        auto& slider = sliders[(size_t) i];
        slider.setLookAndFeel (&lookAndFeel);
        slider.setSliderStyle (sliderStyles[(size_t) i]);
        slider.setComponentID ("bdsl");
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        // The value pops up on drag and on hover, inside this component, and hides 2000 ms later.
        slider.setPopupDisplayEnabled (true, true, this, 2000);
        slider.textFromValueFunction = decibelValueText;
        addAndMakeVisible (slider);
    }

    // The gain knobs replace the decibel text set above with truncated percentages.
    sliders[0].textFromValueFunction = truncatedPercentValueText;
    sliders[2].textFromValueFunction = truncatedPercentValueText;
}

AmpComponent::~AmpComponent()
{
    // Look-and-feel pointers are dropped first, then the attachments are released here rather than
    // left to member destruction.
    powerSwitch.setLookAndFeel (nullptr);
    channelSwitch.setLookAndFeel (nullptr);
    for (auto& slider : sliders)
        slider.setLookAndFeel (nullptr);

    for (auto& attachment : sliderAttachments)
        attachment.reset();
    channelAttachment.reset();
    powerAttachment.reset();
}

void AmpComponent::paint (juce::Graphics&)
{
    auto& tree = processor.parameters;
    const bool ampOn = RawParameter::isOn (tree.getRawParameterValue (ParameterIds::isAmpOn));
    const bool channel2 = RawParameter::isOn (tree.getRawParameterValue (ParameterIds::ch1orCh2));
    // For example, amp on with ch1orCh2 at 0 lights channel 1 only; amp off lights neither.
    const bool channel1Lit = ampOn && ! channel2;
    const bool channel2Lit = ampOn && channel2;

    // Each label gets its colour once: a label set to one colour and then to another would
    // repaint, and so ask for this paint again, without end.
    for (int i = 0; i < numLabels; ++i)
    {
        // Label 3 (channel 1 treble) takes TextColour when channel 1 is lit and grey otherwise.
        // The channel names 0 and 6 take their channel colour when lit and the background colour
        // when not.
        auto colour = (i < 6 ? channel1Lit : channel2Lit) ? TextColour : grey;
        if (i == 0)
            colour = channel1Lit ? channel1Colour : BackgroundColour;
        else if (i == 6)
            colour = channel2Lit ? channel2Colour : BackgroundColour;

        labels[(size_t) i].setColour (juce::Label::textColourId, colour);
    }

    // Unlit sliders get a grey fill and a thumb in the background colour.
    for (const auto index : channel1Sliders)
        setSliderColours (sliders[(size_t) index], channel1Lit ? TextColour : grey, channel1Lit ? channel1Colour : BackgroundColour);
    for (const auto index : channel2Sliders)
        setSliderColours (sliders[(size_t) index], channel2Lit ? TextColour : grey, channel2Lit ? channel2Colour : BackgroundColour);

    // While the amp is on, the two tick colours show the channel colours; when it is off, both
    // fall to the background. The glyph shows the selected channel.
    channelSwitch.setColour (juce::ToggleButton::tickColourId, ampOn ? channel2Colour : BackgroundColour);
    channelSwitch.setColour (juce::ToggleButton::tickDisabledColourId, ampOn ? channel1Colour : BackgroundColour);
    channelSwitch.setButtonText (channel2 ? channel2Glyph : channel1Glyph);

    // The power switch takes the selected channel's colour, at half alpha (0x80) for its off
    // state.
    const auto channelColour = channel2 ? channel2Colour : channel1Colour;
    powerSwitch.setColour (juce::ToggleButton::tickColourId, channelColour);
    powerSwitch.setColour (juce::ToggleButton::tickDisabledColourId, channelColour.withAlpha ((juce::uint8) 0x80));
}

void AmpComponent::resized()
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const int centreX = (int) (width * 0.5f);

    // For a 1000 × 300 panel the channel switch is 78 px square at (461, 134), the power switch 43
    // px at (478, 19).
    const int switchSide = (int) (width * 0.0787f);
    channelSwitch.setBounds ((int) ((width - (float) switchSide) * 0.5f), (int) (height * 0.4468f), switchSide, switchSide);

    const int powerSide = (int) (width * 0.0433f);
    powerSwitch.setBounds ((int) ((width - (float) powerSide) * 0.5f), (int) (height * 0.0638f), powerSide, powerSide);

    // Knobs: volume next to the centre, gain outside it, on both sides.
    const int knob = (int) (height * 0.382f);
    const int gap = (int) (width * 0.08f);
    const int knobY = (int) (height * 0.07f);
    // At 1000 × 300 the knob is 114 and the gap 80. Volume 1 then sits at x 306, gain 1 at 112,
    // volume 2 at 580 and gain 2 at 774, so both outer edges are 112 px from the sides.
    const int volume1X = centreX - gap - knob;
    const int volume2X = centreX + gap;
    const int gain1X = volume1X - gap - knob;
    const int gain2X = volume2X + knob + gap;
    sliders[0].setBounds (gain1X, knobY, knob, knob);
    sliders[1].setBounds (volume1X, knobY, knob, knob);
    sliders[2].setBounds (gain2X, knobY, knob, knob);
    sliders[3].setBounds (volume2X, knobY, knob, knob);

    const int knobLabelHeight = (int) (height * 0.15f);
    const juce::Font knobLabelFont ((float) (int) ((float) knobLabelHeight * 0.7f));
    // Labels 1 and 2 go under knobs 0 and 1, labels 7 and 8 under knobs 2 and 3; the font is 70 %
    // of the label height, truncated.
    const std::array<std::pair<int, int>, 4> knobLabels { { { 1, 0 }, { 2, 1 }, { 7, 2 }, { 8, 3 } } };
    for (const auto& [labelIndex, sliderIndex] : knobLabels)
    {
        auto& label = labels[(size_t) labelIndex];
        const auto& knobBounds = sliders[(size_t) sliderIndex].getBounds();
        label.setBounds (knobBounds.getX(), knobBounds.getBottom(), knob, knobLabelHeight);
        label.setFont (knobLabelFont);
    }

    // Tone block: three rows of label and slider on each side of the centre.
    const int sliderWidth = (int) (width * 0.192f);
    const int sliderHeight = (int) (height * 0.038f);
    const int centreGap = (int) (width * 0.043f);
    const int toneLabelWidth = (int) (width * 0.104f);
    const int rowHeight = (int) (height * 0.115f);
    const int toneY = (int) (height * 0.644f);
    // At 1000 × 300 the rows are 34 px from y 193, and the sliders are 11 px high, offset by 11
    // px. Left sliders start at x 265 with their labels at 161, and right sliders at 543 with
    // their labels at 735.
    const int sliderOffset = (int) ((float) (rowHeight - sliderHeight) * 0.5f);
    const juce::Font toneLabelFont ((float) (int) ((float) rowHeight * 0.7f));

    for (int row = 0; row < 3; ++row)
    {
        const int rowY = toneY + row * rowHeight;

        auto& left = labels[(size_t) (3 + row)];
        left.setBounds (centreX - toneLabelWidth - centreGap - sliderWidth, rowY, toneLabelWidth, rowHeight);
        left.setFont (toneLabelFont);
        sliders[(size_t) (4 + row)].setBounds (centreX - centreGap - sliderWidth, rowY + sliderOffset, sliderWidth, sliderHeight);

        auto& right = labels[(size_t) (9 + row)];
        right.setBounds (centreX + centreGap + sliderWidth, rowY, toneLabelWidth, rowHeight);
        right.setFont (toneLabelFont);
        sliders[(size_t) (7 + row)].setBounds (centreX + centreGap, rowY + sliderOffset, sliderWidth, sliderHeight);
    }

    // The channel names fill the outer space beside the tone labels, three rows tall: at 1000 ×
    // 300, x 0–161 on the left and 839–1000 on the right.
    const auto& treble1 = labels[3].getBounds();
    labels[0].setBounds (0, treble1.getY(), treble1.getX(), 3 * rowHeight);
    const auto& treble2 = labels[9].getBounds();
    labels[6].setBounds (treble2.getRight(), treble2.getY(), getWidth() - treble2.getRight(), 3 * rowHeight);

    // Three rows at 55 %: 3 × 34 × 0.55 = 56.1 at 300 px height.
    channelFont.setHeight (3.0f * (float) rowHeight * 0.55f);
    labels[0].setFont (channelFont);
    labels[6].setFont (channelFont);
}

void AmpComponent::buttonClicked (juce::Button*)
{
    repaint();
}
