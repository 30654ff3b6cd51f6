#include "QoDelay_I.h"
#include "../processor/ParameterIds.h"

void QoDelay_I::prepare (double) {}
void QoDelay_I::process (float*, float*, int, bool) noexcept {}
void QoDelay_I::reset() noexcept {}

void attachDelayParameters (QoDelay_I& delay, juce::AudioProcessorValueTreeState& parameters)
{
    delay.isDelayOnValue = parameters.getRawParameterValue (ParameterIds::isDelayOn);
}
