/*
 * Builds the phaser card by handing the phaser's power, routing-mode, level, rate and depth
 * parameter ids to the shared modulation card.
 */
#include "PhaserComponent.h"
#include "../processor/ParameterIds.h"
#include "../processor/constants/LookConstants.h"

PhaserComponent::PhaserComponent (QoPluginAudioProcessor& p)
    : ModulationCardComponent (p, "PHASER", PhaserCardColour,
                               { ParameterIds::isPhaserOn, ParameterIds::isPhaserMonoStereo, ParameterIds::phaserLevel,
                                 ParameterIds::phaserRate, ParameterIds::phaserDepth })
{
}
