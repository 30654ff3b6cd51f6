#include "QoTuner.h"
#include "../processor/ParameterIds.h"

void QoTuner::bindParameters (juce::AudioProcessorValueTreeState&) {}
void QoTuner::prepare (double, int) {}
void QoTuner::process (float* const*, int, int) noexcept {}
