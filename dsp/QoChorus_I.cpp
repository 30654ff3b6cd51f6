#include "QoChorus_I.h"
#include "../processor/ParameterIds.h"

void QoChorus_I::bindParameters (juce::AudioProcessorValueTreeState& parameters)
{
    isChorusOnValue = parameters.getRawParameterValue (ParameterIds::isChorusOn);
    isChorusMonoStereoValue = parameters.getRawParameterValue (ParameterIds::isChorusMonoStereo);
}
void QoChorus_I::prepare (double) {}
void QoChorus_I::processMono (float*, int) noexcept {}
void QoChorus_I::processStereo (float*, float*, int) noexcept {}
void QoChorus_I::reset() noexcept {}
