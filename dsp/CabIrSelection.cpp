#include "CabIrSelection.h"
#include "../processor/ParameterIds.h"

void CabIrSelection::bindParameters (juce::AudioProcessorValueTreeState& parameters)
{
    isCabOnValue = parameters.getRawParameterValue (ParameterIds::isCabOn);
}
void CabIrSelection::prepare (double sampleRate, int)
{
    cabGain = sampleRate >= 96000.0 ? 2.0f : 2.8f;
}
void CabIrSelection::process (float*, int) noexcept {}
void CabIrSelection::reset() noexcept {}
