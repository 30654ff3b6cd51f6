#include "QoReverb_I.h"
#include "../processor/ParameterIds.h"

void QoReverb_I::bindParameters (juce::AudioProcessorValueTreeState& parameters)
{
    isReverbOnValue = parameters.getRawParameterValue (ParameterIds::isReverbOn);
}
void QoReverb_I::prepare (double) {}
void QoReverb_I::process (float*, float*, int, bool) noexcept {}
void QoReverb_I::reset() noexcept {}
