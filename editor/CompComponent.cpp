/*
 * Builds the compressor card: the title, the accent colour before the power switch that reads it,
 * and one knob from 0 to 1 in 0.01 steps.
 */
#include "CompComponent.h"
#include "EditorCallbacks.h"
#include "../processor/ParameterIds.h"
#include "../processor/constants/LookConstants.h"

CompComponent::CompComponent (QoPluginAudioProcessor& p)
    : CardComponent (p)
{
    setCardTitle ("COMPRESSOR");
    cardColour = CompCardColour;
    addPowerToggle (ParameterIds::isCompOn);
    addKnob ("COMPRESSION", IconGlyphs::comp, ParameterIds::compCompression, 0.0f, 1.0f, 0.01f, percentValueText, [] {});
}
