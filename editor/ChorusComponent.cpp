/*
 * Builds the chorus card entirely through ModulationCardComponent, handing it the title, accent
 * colour and five chorus parameter ids; it adds nothing of its own.
 */
#include "ChorusComponent.h"
#include "../processor/ParameterIds.h"
#include "../processor/constants/LookConstants.h"

ChorusComponent::ChorusComponent (QoPluginAudioProcessor& p)
    : ModulationCardComponent (p, "CHORUS", ChorusCardColour,
                               { ParameterIds::isChorusOn, ParameterIds::isChorusMonoStereo, ParameterIds::chorusLevel,
                                 ParameterIds::chorusRate, ParameterIds::chorusDepth })
{
}
