/*
 * Builds the overdrive card: title, colour, the power toggle bound to isOverdriveOn, and DRIVE,
 * TONE and LEVEL knobs, each spanning 0 to 1 in steps of 0.01, shown as percent, with no change
 * callback.
 */
#include "OverdriveComponent.h"
#include "EditorCallbacks.h"
#include "../processor/ParameterIds.h"
#include "../processor/constants/LookConstants.h"

OverdriveComponent::OverdriveComponent (QoPluginAudioProcessor& p)
    : CardComponent (p)
{
    setCardTitle ("OVERDRIVE");
    cardColour = OverdriveCardColour;
    addPowerToggle (ParameterIds::isOverdriveOn);
    addKnob ("DRIVE", IconGlyphs::gain, ParameterIds::odDrive, 0.0f, 1.0f, 0.01f, percentValueText, [] {});
    addKnob ("TONE", IconGlyphs::treble, ParameterIds::odTone, 0.0f, 1.0f, 0.01f, percentValueText, [] {});
    addKnob ("LEVEL", IconGlyphs::volume, ParameterIds::odLevel, 0.0f, 1.0f, 0.01f, percentValueText, [] {});
}
