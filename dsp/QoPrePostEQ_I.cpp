#include "QoPrePostEQ_I.h"
#include "../processor/ParameterIds.h"

void QoPrePostEQ_I::bindParameters (juce::AudioProcessorValueTreeState& parameters)
{
    isLowCutOnValue = parameters.getRawParameterValue (ParameterIds::isLowCutOn);
    isHighCutOnValue = parameters.getRawParameterValue (ParameterIds::isHighCutOn);
}
void QoPrePostEQ_I::prepare (double) {}
void QoPrePostEQ_I::processLowCut (float*, int) noexcept {}
void QoPrePostEQ_I::processHighCut (float*, int) noexcept {}
void QoPrePostEQ_I::reset() noexcept {}
