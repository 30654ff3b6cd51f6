#include "QoNoiseGate_I.h"
#include "../processor/ParameterIds.h"

void QoNoiseGate_I::bindParameters (juce::AudioProcessorValueTreeState&) {}
void QoNoiseGate_I::prepare (double) {}
void QoNoiseGate_I::computeGains (const float*, int) noexcept {}
void QoNoiseGate_I::applyGains (float*, int) const noexcept {}
void QoNoiseGate_I::reset() noexcept {}
