#include "QoPhaser_I.h"
#include "../processor/ParameterIds.h"

void QoPhaser_I::bindParameters (juce::AudioProcessorValueTreeState& parameters)
{
    isPhaserOnValue = parameters.getRawParameterValue (ParameterIds::isPhaserOn);
    isPhaserMonoStereoValue = parameters.getRawParameterValue (ParameterIds::isPhaserMonoStereo);
}
void QoPhaser_I::prepare (double) {}
void QoPhaser_I::processMono (float*, int, int) noexcept {}
void QoPhaser_I::processStereo (float*, float*, int) noexcept {}
void QoPhaser_I::reset() noexcept {}
