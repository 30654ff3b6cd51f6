#include "QoDynamicControl_I.h"
#include "../processor/ParameterIds.h"

void QoDynamicControl_I::prepare (double) {}
void QoDynamicControl_I::setParameterTree (juce::AudioProcessorValueTreeState&) {}
void QoDynamicControl_I::analyse (const float*, float, int) noexcept {}
void QoDynamicControl_I::resetDetector() noexcept {}

void attachDynamicControlParameters (QoDynamicControl_I& dynamicControl, juce::AudioProcessorValueTreeState& parameters)
{
    dynamicControl.isDynControlOnValue = parameters.getRawParameterValue (ParameterIds::isDynControlOn);
}
