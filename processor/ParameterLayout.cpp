/*
 * Builds the processor's parameter layout. createParameterLayout adds every parameter in a fixed
 * sequence through small per-section helpers, and that sequence is the order in which the
 * processor lists its parameters. All helpers go through two adders: addBool wraps
 * makeBoolParameter and addFloat wraps makeFloat. Both name each parameter with
 * parameterDisplayName, so a display name always follows its id. Every parameter carries version
 * hint 1 in its ParameterID. The dynamic bands take their ranges and defaults from
 * DynamicBandTable, indexed by band number.
 */
#include "ParameterLayout.h"
#include "ParameterIds.h"

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

std::unique_ptr<juce::AudioParameterFloat> makeFloat (const juce::String& id, float minimum, float maximum, float defaultValue)
{
    // The short form: linear range with a step of 0.01 in the parameter's own units.
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, parameterDisplayName (id),
                                                        minimum, maximum, defaultValue);
}

// makeBoolParameter takes the display name as an argument, so this wrapper is where a bool
// parameter's name is derived from its id.
void addBool (Layout& layout, const juce::String& id, bool defaultValue)
{
    layout.add (makeBoolParameter (id, parameterDisplayName (id), defaultValue));
}

void addFloat (Layout& layout, const juce::String& id, float minimum, float maximum, float defaultValue)
{
    layout.add (makeFloat (id, minimum, maximum, defaultValue));
}

void addTunerParameters (Layout& layout)
{
    addBool (layout, ParameterIds::isTunerMuted, true);
    // The range is 432 … 445 with default 440, in the 0.01 steps that makeFloat gives every float
    // parameter.
    addFloat (layout, ParameterIds::tunerPitch, 432.0f, 445.0f, 440.0f);
}

void addDynamicControlParameters (Layout& layout)
{
    addBool (layout, ParameterIds::isDynControlOn, true);
    addFloat (layout, ParameterIds::dynBal, 0.0f, 1.0f, 0.5f);
    addFloat (layout, ParameterIds::dynSmooth, 0.0f, 1.0f, 0.5f);

    // Each pass adds one band's three parameters. For band 1, the rhythm and lead values range -12
    // … 12 with defaults -3 and 1, read at index 1 of DynamicBandTable. numDynamicBands must not
    // exceed the ten entries of each table array.
    for (int band = 0; band < ParameterIds::numDynamicBands; ++band)
    {
        // Every band's own switch starts off, while isDynControlOn above starts on.
        addBool (layout, ParameterIds::isDynOn (band), false);
        addFloat (layout, ParameterIds::dynRhytmVal (band), DynamicBandTable::minimum[band],
                  DynamicBandTable::maximum[band], DynamicBandTable::rhythmDefault[band]);
        addFloat (layout, ParameterIds::dynLeadVal (band), DynamicBandTable::minimum[band],
                  DynamicBandTable::maximum[band], DynamicBandTable::leadDefault[band]);
    }
}

void addCutFilterParameters (Layout& layout)
{
    addBool (layout, ParameterIds::isLowCutOn, false);
    addFloat (layout, ParameterIds::lowCutFreq, 50.0f, 150.0f, 60.0f);
    addBool (layout, ParameterIds::isHighCutOn, false);
    addFloat (layout, ParameterIds::highCutFreq, 6000.0f, 20000.0f, 16000.0f);
}

void addOverdriveParameters (Layout& layout)
{
    addBool (layout, ParameterIds::isOverdriveOn, false);
    addFloat (layout, ParameterIds::odDrive, 0.0f, 1.0f, 0.5f);
    addFloat (layout, ParameterIds::odTone, 0.0f, 1.0f, 0.5f);
    addFloat (layout, ParameterIds::odLevel, 0.0f, 1.0f, 0.5f);
}

// Called once per channel with that channel's five ids, so both channels get identical ranges:
// gain 0 … 1 with default 0.5, volume -12 … 12, and three tone controls -9 … 9. Every control
// except gain defaults to 0.
void addAmpChannel (Layout& layout, const char* gain, const char* volume, const char* treble, const char* middle, const char* bass)
{
    addFloat (layout, gain, 0.0f, 1.0f, 0.5f);
    addFloat (layout, volume, -12.0f, 12.0f, 0.0f);
    addFloat (layout, treble, -9.0f, 9.0f, 0.0f);
    addFloat (layout, middle, -9.0f, 9.0f, 0.0f);
    addFloat (layout, bass, -9.0f, 9.0f, 0.0f);
}

void addAmpParameters (Layout& layout)
{
    addBool (layout, ParameterIds::isAmpOn, false);
    // Channel selection is a single bool that defaults to off. Both channels' controls exist
    // whichever channel it selects.
    addBool (layout, ParameterIds::ch1orCh2, false);
    addAmpChannel (layout, ParameterIds::gain1, ParameterIds::volume1, ParameterIds::treble1, ParameterIds::middle1, ParameterIds::bass1);
    addAmpChannel (layout, ParameterIds::gain2, ParameterIds::volume2, ParameterIds::treble2, ParameterIds::middle2, ParameterIds::bass2);
}

// Shared by chorus and phaser, which differ only in the defaults of level and of the two following
// controls. The mode parameter is a float 0 … 2 with default 0 for both.
void addModulationParameters (Layout& layout, const char* isOn, const char* mode, const char* level, float levelDefault,
                              const char* first, float firstDefault, const char* second, float secondDefault)
{
    addBool (layout, isOn, false);
    addFloat (layout, mode, 0.0f, 2.0f, 0.0f);
    addFloat (layout, level, 0.0f, 1.0f, levelDefault);
    addFloat (layout, first, 0.0f, 1.0f, firstDefault);
    addFloat (layout, second, 0.0f, 1.0f, secondDefault);
}

void addChorusParameters (Layout& layout)
{
    addModulationParameters (layout, ParameterIds::isChorusOn, ParameterIds::isChorusMonoStereo, ParameterIds::chorusLevel, 0.8f,
                             ParameterIds::chorusRate, 0.3f, ParameterIds::chorusDepth, 0.4f);
}

void addPhaserParameters (Layout& layout)
{
    addModulationParameters (layout, ParameterIds::isPhaserOn, ParameterIds::isPhaserMonoStereo, ParameterIds::phaserLevel, 0.8f,
                             ParameterIds::phaserRate, 0.5f, ParameterIds::phaserDepth, 0.5f);
}

void addDelayParameters (Layout& layout)
{
    addBool (layout, ParameterIds::isDelayOn, false);
    // Of the five delay switches, only sync and mono/stereo start on.
    addBool (layout, ParameterIds::isDelaySyncOn, true);
    addBool (layout, ParameterIds::isDelayDigitalAnalog, false);
    addBool (layout, ParameterIds::isDelayMonoStereo, true);
    addBool (layout, ParameterIds::isDelaySpillOverOn, false);
    addFloat (layout, ParameterIds::delayLevel, 0.0f, 1.0f, 0.2f);
    addFloat (layout, ParameterIds::delayFeedback, 0.0f, 1.0f, 0.25f);
    // A float 0 … 14 with default 8. With the 0.01 step it can also hold values between whole
    // numbers.
    addFloat (layout, ParameterIds::delayTimeDivision, 0.0f, 14.0f, 8.0f);
    addFloat (layout, ParameterIds::delayBpm, 40.0f, 180.0f, 80.0f);
}

void addReverbParameters (Layout& layout)
{
    addBool (layout, ParameterIds::isReverbOn, false);
    addBool (layout, ParameterIds::isReverbSpillOverOn, false);
    addFloat (layout, ParameterIds::reverbLevel, 0.0f, 1.0f, 0.25f);
}
} // namespace

// Upper-cases only the first character and keeps the rest, so "gain_1" gives "Gain_1" and
// "isCabOn" gives "IsCabOn". An empty id gives an empty name.
juce::String parameterDisplayName (const juce::String& id)
{
    return id.substring (0, 1).toUpperCase() + id.substring (1);
}

std::unique_ptr<juce::AudioParameterBool> makeBoolParameter (const juce::String& id, const juce::String& name, bool defaultValue)
{
    // Bool parameters carry the same version hint 1 as the float ones that makeFloat builds.
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, defaultValue);
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    // The order of these calls fixes the parameter order. Inserting a parameter anywhere but at
    // the end shifts the index of every parameter after it.
    Layout layout;
    addFloat (layout, ParameterIds::inputGaindB, -20.0f, 20.0f, 0.0f);
    addFloat (layout, ParameterIds::outputGaindB, -20.0f, 20.0f, 0.0f);
    addFloat (layout, ParameterIds::fxVisible, 0.0f, 3.0f, 1.0f);
    addTunerParameters (layout);
    addDynamicControlParameters (layout);
    addCutFilterParameters (layout);
    addBool (layout, ParameterIds::isGateOn, false);
    // The threshold ranges -90 … -40 with default -80. It is added directly here, like the
    // compressor pair below, rather than through a section helper.
    addFloat (layout, ParameterIds::gateThreshold, -90.0f, -40.0f, -80.0f);
    addBool (layout, ParameterIds::isCompOn, false);
    addFloat (layout, ParameterIds::compCompression, 0.0f, 1.0f, 0.6f);
    addOverdriveParameters (layout);
    addAmpParameters (layout);
    addBool (layout, ParameterIds::isCabOn, false);
    addChorusParameters (layout);
    addPhaserParameters (layout);
    addDelayParameters (layout);
    addReverbParameters (layout);
    // 85 parameters in all: 3 + 2 + 33 + 4 + 2 + 2 + 4 + 12 + 1 + 5 + 5 + 9 + 3.
    return layout;
}
