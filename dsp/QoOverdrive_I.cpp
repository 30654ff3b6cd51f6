#include "QoOverdrive_I.h"
#include "../processor/ParameterIds.h"

void QoOverdrive_I::bindParameters (juce::AudioProcessorValueTreeState& parameters)
{
    isOverdriveOnValue = parameters.getRawParameterValue (ParameterIds::isOverdriveOn);
}
void QoOverdrive_I::prepare (double) {}
void QoOverdrive_I::process (float*, int) noexcept {}
void QoOverdrive_I::reset() noexcept {}
