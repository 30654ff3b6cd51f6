#include "QoAmp.h"
#include "../processor/ParameterIds.h"

void QoAmp::prepare (double) {}
void QoAmp::process (float*, int) noexcept {}
void QoAmp::reset (bool) noexcept {}

void attachAmpParameters (QoAmp& amp, juce::AudioProcessorValueTreeState& parameters)
{
    amp.isAmpOnValue = parameters.getRawParameterValue (ParameterIds::isAmpOn);
}
