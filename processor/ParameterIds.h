/*
 * Gives each host parameter of the processor its string id, for the layout builder and every other
 * place that reads or writes a parameter by id. Most ids are one constant each. The ten
 * dynamic-control bands share three prefixes, and the helpers below append the band number to
 * them, so band 3's on switch is "isDynOn_3". A constant's C++ name need not match its string, and
 * only the string is stored.
 */
#pragma once

#include <juce_core/juce_core.h>

/** Every parameter id of the processor, in host order. Ids are part of saved states,
    presets and host automation: never rename one. */
namespace ParameterIds
{
// In the layout both gains are float parameters from -20 to 20 with default 0; "dB" is part of the
// stored id string.
inline constexpr const char* inputGaindB = "inputGaindB";
inline constexpr const char* outputGaindB = "outputGaindB";
// Despite its name, fxVisible is a float parameter from 0 to 3 with default 1, not an on/off
// switch.
inline constexpr const char* fxVisible = "fxVisible";
inline constexpr const char* isTunerMuted = "isTunerMuted";
inline constexpr const char* tunerPitch = "tunerPitch";
inline constexpr const char* isDynControlOn = "isDynControlOn";
inline constexpr const char* dynBal = "dynBal";
inline constexpr const char* dynSmooth = "dynSmooth";
// These three are prefixes only, and no parameter has these exact ids. isDynOn, dynRhytmVal and
// dynLeadVal append a decimal band number. The layout adds bands 0 … numDynamicBands − 1 one band
// at a time: the band's switch, then its rhythm value, then its lead value.
inline constexpr const char* isDynOnPrefix = "isDynOn_";
// The string is matched exactly in stored documents, so its spelling stays as it stands.
inline constexpr const char* dynRhytmValPrefix = "dynRhytmVal_";
inline constexpr const char* dynLeadValPrefix = "dynLeadVal_";
inline constexpr const char* isLowCutOn = "isLowCutOn";
inline constexpr const char* lowCutFreq = "lowCutFreq";
inline constexpr const char* isHighCutOn = "isHighCutOn";
inline constexpr const char* highCutFreq = "highCutFreq";
inline constexpr const char* isGateOn = "isGateOn";
inline constexpr const char* gateThreshold = "gateThreshold";
inline constexpr const char* isCompOn = "isCompOn";
inline constexpr const char* compCompression = "compCompression";
inline constexpr const char* isOverdriveOn = "isOverdriveOn";
inline constexpr const char* odDrive = "odDrive";
inline constexpr const char* odTone = "odTone";
inline constexpr const char* odLevel = "odLevel";
inline constexpr const char* isAmpOn = "isAmpOn";
// ch1orCh2 is an on/off parameter with default off, which the layout adds before the ten channel
// controls.
inline constexpr const char* ch1orCh2 = "ch1orCh2";
// The constant names drop the underscore that the strings keep: gain1 holds "gain_1", and bass2
// holds "bass_2".
inline constexpr const char* gain1 = "gain_1";
inline constexpr const char* volume1 = "volume_1";
inline constexpr const char* treble1 = "treble_1";
inline constexpr const char* middle1 = "middle_1";
inline constexpr const char* bass1 = "bass_1";
inline constexpr const char* gain2 = "gain_2";
inline constexpr const char* volume2 = "volume_2";
inline constexpr const char* treble2 = "treble_2";
inline constexpr const char* middle2 = "middle_2";
inline constexpr const char* bass2 = "bass_2";
inline constexpr const char* isCabOn = "isCabOn";
inline constexpr const char* isChorusOn = "isChorusOn";
// Despite the "is" prefix, isChorusMonoStereo and isPhaserMonoStereo are float parameters ranging
// 0 … 2. isDelayMonoStereo, by contrast, is an on/off switch.
inline constexpr const char* isChorusMonoStereo = "isChorusMonoStereo";
inline constexpr const char* chorusLevel = "chorusLevel";
inline constexpr const char* chorusRate = "chorusRate";
inline constexpr const char* chorusDepth = "chorusDepth";
inline constexpr const char* isPhaserOn = "isPhaserOn";
inline constexpr const char* isPhaserMonoStereo = "isPhaserMonoStereo";
inline constexpr const char* phaserLevel = "phaserLevel";
inline constexpr const char* phaserRate = "phaserRate";
inline constexpr const char* phaserDepth = "phaserDepth";
inline constexpr const char* isDelayOn = "isDelayOn";
inline constexpr const char* isDelaySyncOn = "isDelaySyncOn";
inline constexpr const char* isDelayDigitalAnalog = "isDelayDigitalAnalog";
inline constexpr const char* isDelayMonoStereo = "isDelayMonoStereo";
inline constexpr const char* isDelaySpillOverOn = "isDelaySpillOverOn";
inline constexpr const char* delayLevel = "delayLevel";
inline constexpr const char* delayFeedback = "delayFeedback";
inline constexpr const char* delayTimeDivision = "delayTimeDivision";
inline constexpr const char* delayBpm = "delayBpm";
inline constexpr const char* isReverbOn = "isReverbOn";
inline constexpr const char* isReverbSpillOverOn = "isReverbSpillOverOn";
inline constexpr const char* reverbLevel = "reverbLevel";

/** Number of dynamic-control bands (level targets). */
inline constexpr int numDynamicBands = 10;

/** "isDynOn_" + band, band 0 … 9. */
inline juce::String isDynOn (int band) { return isDynOnPrefix + juce::String (band); }
/** "dynRhytmVal_" + band, band 0 … 9. */
inline juce::String dynRhytmVal (int band) { return dynRhytmValPrefix + juce::String (band); }
/** "dynLeadVal_" + band, band 0 … 9. */
inline juce::String dynLeadVal (int band) { return dynLeadValPrefix + juce::String (band); }
} // namespace ParameterIds
