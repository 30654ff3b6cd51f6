/*
 * Sets the reverb card's title and colour, then adds in order its power toggle, a LEVEL knob from
 * 0 to 1 in steps of 0.01 shown as percent, and the spill-over toggle.
 */
#include "ReverbComponent.h"
#include "EditorCallbacks.h"
#include "../processor/ParameterIds.h"
#include "../processor/constants/LookConstants.h"

ReverbComponent::ReverbComponent (QoPluginAudioProcessor& p)
    : CardComponent (p)
{
    setCardTitle ("REVERB");
    cardColour = ReverbCardColour;
    addPowerToggle (ParameterIds::isReverbOn);
    addKnob ("LEVEL", IconGlyphs::levelAlt, ParameterIds::reverbLevel, 0.0f, 1.0f, 0.01f, percentValueText, [] {});
    addSpilloverToggle (ParameterIds::isReverbSpillOverOn);
}
