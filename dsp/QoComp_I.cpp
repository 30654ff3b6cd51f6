#include "QoComp_I.h"
#include "../processor/ParameterIds.h"

void QoComp_I::bindParameters (juce::AudioProcessorValueTreeState& parameters)
{
    isCompOnValue = parameters.getRawParameterValue (ParameterIds::isCompOn);
}
void QoComp_I::prepare (double) {}
void QoComp_I::process (float*, int) noexcept {}
void QoComp_I::resetEnvelope() noexcept {}
