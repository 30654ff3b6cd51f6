/*
 * Builds the dynamic-control overlay: a master switch and two vertical side sliders, and a
 * viewport over a content component holding one row per target. The constructor binds every
 * control to its parameter through an attachment, then overrides ranges and value texts. paint
 * recolours headers and rows on each repaint, using the master parameter's raw value and the
 * processor's per-target enabled flags. resized derives every size from the panel's width and
 * height. The destructor drops the attachments before the controls and the look-and-feel go.
 */
#include "editor/DynControlComponent.h"

#include "dsp/RawParameter.h"
#include "editor/EditorCallbacks.h"
#include "processor/ParameterIds.h"
#include "processor/QoPluginAudioProcessor.h"
#include "processor/constants/LookConstants.h"

namespace
{
// Builds a font of the given height and assigns it only when it differs from the label's current
// one, so repeated layouts leave an unchanged label alone.
void setFontIfChanged (juce::Label& label, float height)
{
    const juce::Font font (height);
    if (label.getFont() != font)
        label.setFont (font);
}

/** Value pop-up while dragged and hovered, gone 2 s after the hover ends. */
void showValuePopup (juce::Slider& slider, juce::Component& parent)
{
    // There is no text box, so the value is seen only in the pop-up, which is placed in parent.
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setPopupDisplayEnabled (true, true, &parent, 2000);
}

// Alpha 0x80 is half opacity; used for disabled switch ticks and for the rows of disabled targets.
juce::Colour dimmed (juce::Colour colour)
{
    return colour.withAlpha ((juce::uint8) 0x80);
}
} // namespace

DynControlComponent::DynControlComponent (QoPluginAudioProcessor& p)
    : processor (p)
{
    // The scroll bar's background and track are transparent; only its thumb shows, and paint sets
    // its colour.
    lookAndFeel.setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
    lookAndFeel.setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
    // Children inherit this look-and-feel; the destructor clears it before the member itself is
    // destroyed.
    setLookAndFeel (&lookAndFeel);

    auto& state = processor.parameters;
    // Kept as a pointer to the raw atomic value so paint can read the master switch without a
    // lookup.
    isDynControlOnValue = state.getRawParameterValue (ParameterIds::isDynControlOn);

    const std::pair<juce::Label*, const char*> headers[] { { &balanceLabel, "BALANCE" },
                                                           { &rhythmHeader, "RHYTM / BASS" },
                                                           { &leadHeader, "LEAD / TREBLE" },
                                                           { &smoothLabel, "SMOOTH" },
                                                           { &paramHeader, "PARAM" } };
    for (const auto& [label, text] : headers)
    {
        label->setText (text, juce::dontSendNotification);
        label->setJustificationType (juce::Justification::centred);
        label->setEditable (false, false, false);
        addAndMakeVisible (*label);
    }

    closeButton.setButtonText (IconGlyphs::close);
    closeButton.setComponentID ("icn");
    closeButton.setTooltip ("Close");
    closeButton.setColour (juce::TextButton::textColourOffId, TextColour);
    closeButton.setColour (juce::TextButton::textColourOnId, TextColour.darker (0.05f));
    closeButton.onClick = closeOverlay (*this);
    addAndMakeVisible (closeButton);

    // False: the viewport does not own rowsContent, which is a member of this panel.
    viewport.setViewedComponent (&rowsContent, false);
    addAndMakeVisible (viewport);

    for (int i = 0; i < numTargets; ++i)
    {
        const auto row = (size_t) i;

        auto& label = targetLabels[row];
        label.setText (DynamicTargetNames[row], juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centredLeft);
        label.setEditable (false, false, false);
        rowsContent.addAndMakeVisible (label);

        auto& toggle = targetToggles[row];
        toggle.setComponentID ("pwr");
        toggle.setColour (juce::ToggleButton::tickColourId, DynamicTargetColours[row]);
        toggle.setColour (juce::ToggleButton::tickDisabledColourId, dimmed (DynamicTargetColours[row]));
        // A click repaints the panel, so paint recolours the row from the processor's enabled flag
        // for that target.
        toggle.onClick = repaintOwner (*this);
        toggleAttachments[row] = std::make_unique<ButtonAttachment> (state, ParameterIds::isDynOn (i), toggle);
        rowsContent.addAndMakeVisible (toggle);

        rhythmAttachments[row] = std::make_unique<SliderAttachment> (state, ParameterIds::dynRhytmVal (i), rhythmSliders[row]);
        leadAttachments[row] = std::make_unique<SliderAttachment> (state, ParameterIds::dynLeadVal (i), leadSliders[row]);

        // Ranges and texts after the attachments, which install the parameter's own.
        for (auto* slider : { &rhythmSliders[row], &leadSliders[row] })
        {
            slider->setSliderStyle (juce::Slider::LinearHorizontal);
            // Rows 1 and 3 run from −12 to 12 dB in 0.5 steps; every other row runs from 0 to 1 in
            // 0.01 steps.
            if (isVolumeRow (i))
            {
                slider->setRange (-12.0, 12.0, 0.5);
                slider->setComponentID ("bdsl");
                slider->textFromValueFunction = decibelValueText;
            }
            else
            {
                slider->setRange (0.0, 1.0, 0.01);
                slider->textFromValueFunction = percentValueText;
            }
            // The pop-up's parent is this panel, not rowsContent, so it is placed in the whole
            // overlay rather than in the scrolled rows.
            showValuePopup (*slider, *this);
            rowsContent.addAndMakeVisible (*slider);
        }
    }

    masterToggle.setButtonText (IconGlyphs::power);
    masterToggle.setComponentID ("b_icn");
    masterToggle.setColour (juce::ToggleButton::tickColourId, TextColour);
    masterToggle.setColour (juce::ToggleButton::tickDisabledColourId, InactiveColour);
    masterToggle.onClick = repaintOwner (*this);
    masterAttachment = std::make_unique<ButtonAttachment> (state, ParameterIds::isDynControlOn, masterToggle);
    addAndMakeVisible (masterToggle);

    balanceAttachment = std::make_unique<SliderAttachment> (state, ParameterIds::dynBal, balanceSlider);
    smoothAttachment = std::make_unique<SliderAttachment> (state, ParameterIds::dynSmooth, smoothSlider);
    balanceSlider.setComponentID ("bdsl");
    // Example: 0.75 reads "50% Lead", 0.25 reads "50% Rhytm", and exactly 0.5 reads "Balanced".
    balanceSlider.textFromValueFunction = balanceValueText;
    smoothSlider.textFromValueFunction = truncatedPercentValueText;
    for (auto* slider : { &balanceSlider, &smoothSlider })
    {
        slider->setSliderStyle (juce::Slider::LinearVertical);
        // Set after the attachments, as for the row sliders, so this range replaces the one the
        // attachment installed.
        slider->setRange (0.0, 1.0, 0.01);
        showValuePopup (*slider, *this);
        addAndMakeVisible (*slider);
    }
}

DynControlComponent::~DynControlComponent()
{
    // The attachments go before the controls they hold.
    balanceAttachment.reset();
    smoothAttachment.reset();
    masterAttachment.reset();
    for (auto& attachment : rhythmAttachments)
        attachment.reset();
    for (auto& attachment : leadAttachments)
        attachment.reset();
    for (auto& attachment : toggleAttachments)
        attachment.reset();

    // The inherited look-and-feel pointer must be cleared before the lookAndFeel member is
    // destroyed.
    setLookAndFeel (nullptr);
}

void DynControlComponent::paint (juce::Graphics& g)
{
    g.setColour (PanelColour);
    // cornerSize is set by resized; before the first layout it keeps its default of 10.
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerSize);

    const auto masterColour = RawParameter::isOn (isDynControlOnValue) ? TextColour : InactiveColour;
    for (auto* header : { &balanceLabel, &rhythmHeader, &leadHeader, &smoothLabel, &paramHeader })
        header->setColour (juce::Label::textColourId, masterColour);
    balanceSlider.setColour (juce::Slider::trackColourId, masterColour);
    smoothSlider.setColour (juce::Slider::trackColourId, masterColour);
    // The thumb colour lives in the shared look-and-feel. The scroll bar is repainted only when
    // that colour actually changes, so paint does not keep scheduling repaints of it.
    if (lookAndFeel.findColour (juce::ScrollBar::thumbColourId) != masterColour)
    {
        lookAndFeel.setColour (juce::ScrollBar::thumbColourId, masterColour);
        viewport.getVerticalScrollBar().repaint();
    }

    for (size_t row = 0; row < (size_t) numTargets; ++row)
    {
        // Reads the processor's flag for this target rather than the toggle's state.
        const auto enabled = processor.dynamicControl.targetEnabled[row].load (std::memory_order_relaxed);
        const auto rowColour = enabled ? DynamicTargetColours[row] : dimmed (DynamicTargetColours[row]);
        rhythmSliders[row].setColour (juce::Slider::trackColourId, rowColour);
        leadSliders[row].setColour (juce::Slider::trackColourId, rowColour);
        targetLabels[row].setColour (juce::Label::textColourId, enabled ? TextColour : InactiveColour);
    }

    g.setColour (PanelShadeColour);
    // A darker rounded field behind the list; the rows, as children, are drawn over it.
    g.fillRoundedRectangle (viewport.getBounds().toFloat(), cornerSize);
}

void DynControlComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The product is truncated toward zero, not rounded.
    const auto scaled = [] (float proportion, int size) { return (int) (proportion * (float) size); };

    cornerSize = 0.01181f * (float) w;

    // Example, w = 1000: s = 38 and m = 15, so the close button sits at (15, 15) and the master
    // switch at (947, 15).
    const auto s = scaled (0.038f, w);
    const auto m = scaled (0.4f, s);
    closeButton.setBounds (m, m, s, s);
    masterToggle.setBounds (w - m - s, m, s, s);

    // l is the width of each side column: SMOOTH on the left, BALANCE on the right. b is the
    // height of their captions along the bottom.
    const auto l = scaled (0.13f, w);
    const auto b = scaled (0.1f, h);
    balanceLabel.setBounds (w - l, h - b, l, b);
    smoothLabel.setBounds (0, h - b, l, b);
    setFontIfChanged (balanceLabel, 0.65f * (float) b);
    setFontIfChanged (smoothLabel, 0.65f * (float) b);

    // The sliders and the list start below the top buttons plus a margin on either side: 38 + 30 =
    // 68 in the example.
    const auto top = s + 2 * m;
    const auto q = scaled (0.16f, l);
    // Each side slider is 16 % of its column wide, centred in that column, and runs from top down
    // to its caption.
    balanceSlider.setBounds (w - l + (l - q) / 2, top, q, (h - b) - top);
    smoothSlider.setBounds ((l - q) / 2, top, q, (h - b) - top);

    const auto vw = w - 2 * l;
    viewport.setBounds (l, top, vw, scaled (0.95f, h - top));

    // The column headers sit above the right part of the list.
    const auto N = scaled (0.36f, vw);
    // Example, vw = 740: the LEAD and RHYTM / BASS columns are N = 266 wide and PARAM is O = 148,
    // stacked leftwards from the viewport's right edge.
    const auto O = scaled (0.2f, vw);
    leadHeader.setBounds (viewport.getRight() - N, m, N, s);
    rhythmHeader.setBounds (leadHeader.getX() - N, m, N, s);
    paramHeader.setBounds (rhythmHeader.getX() - O, m, O, s);
    for (auto* header : { &leadHeader, &rhythmHeader, &paramHeader })
        setFontIfChanged (*header, (float) s);

    // The rows are taller than the list, which scrolls up and down: they leave the vertical
    // bar its width, or the list would scroll sideways too.
    const auto rowsWidth = juce::jmin (scaled (0.985f, vw), vw - viewport.getScrollBarThickness());
    // Ten rows of height 2 × s each.
    rowsContent.setSize (juce::jmax (0, rowsWidth), 20 * s);

    // Every target name at one size: the header's, or smaller where the widest would not
    // fit the column unsqueezed.
    const auto labelBorder = lookAndFeel.getLabelBorderSize (targetLabels[0]).getLeftAndRight();
    const auto targetFont = QoLookAndFeel::fontFittingWidth (juce::Font ((float) s),
                                                             juce::StringArray (DynamicTargetNames.data(), numTargets),
                                                             (float) (O - labelBorder));

    const auto rowHeight = 2 * s;
    // The toggle column is as wide as the distance from the list's left edge to the PARAM header,
    // so every name sits under that header.
    const auto t = paramHeader.getX() - viewport.getX();
    // Sliders are 80 % of a column wide and 60 % of s tall, centred in their cell. Example, s = 38
    // and N = 266: a = 212, e = 22, dx = 27, dy = 27.
    const auto a = scaled (0.8f, N);
    const auto e = scaled (0.6f, s);
    const auto dx = (N - a) / 2;
    const auto dy = (rowHeight - e) / 2;

    for (size_t row = 0; row < (size_t) numTargets; ++row)
    {
        const auto y = rowHeight * (int) row;
        targetToggles[row].setBounds (0, y, t, rowHeight);
        targetLabels[row].setBounds (t, y, O, rowHeight);
        setFontIfChanged (targetLabels[row], targetFont.getHeight());
        rhythmSliders[row].setBounds (t + O + dx, y + dy, a, e);
        // The lead slider starts one full column (a + 2 × dx = N) after the rhythm slider, so it
        // lines up under the LEAD header.
        leadSliders[row].setBounds (rhythmSliders[row].getX() + a + 2 * dx, y + dy, a, e);
    }
}
