/*
 * Moves up to ten target parameters between a rhythm value and a lead value, following how hard
 * the input is played. Listener callbacks feed settings to the detector: dynSmooth directly, and
 * dynBal through a handoff that the audio thread takes at each block. A band switch updates
 * targetEnabled and the detector's own enable. A 33 ms message-thread timer reads the detector's
 * lead amount and writes each enabled target under the owner's state lock, skipping any tick that
 * finds the lock taken. setParameterTree must run before the timer writes anything.
 */
#include "QoDynamicControl_I.h"
#include "../processor/ParameterIds.h"

// Band i moves targetIds[i]; the order must match the isDynOn, dynRhytmVal and dynLeadVal band
// numbers.
const std::array<const char*, QoDynamicControl_I::numTargets> QoDynamicControl_I::targetIds {
    ParameterIds::gain1, ParameterIds::volume1, ParameterIds::gain2,       ParameterIds::volume2,    ParameterIds::odDrive,
    ParameterIds::odLevel, ParameterIds::chorusLevel, ParameterIds::phaserLevel, ParameterIds::delayLevel, ParameterIds::reverbLevel
};

namespace
{
juce::StringArray listenedIds()
{
    // One list serves both registering and removing listeners, so the two stay in step.
    juce::StringArray ids { ParameterIds::dynBal, ParameterIds::dynSmooth };

    for (int band = 0; band < ParameterIds::numDynamicBands; ++band)
        ids.add (ParameterIds::isDynOn (band));

    return ids;
}
} // namespace

QoDynamicControl_I::~QoDynamicControl_I()
{
    // The timer stops first, so no tick runs while the object is torn down.
    stopTimer();

    // boundParameters is set only by setParameterTree.
    if (boundParameters != nullptr)
        for (const auto& id : listenedIds())
            boundParameters->removeParameterListener (id, this);
}

void attachDynamicControlParameters (QoDynamicControl_I& dynamicControl, juce::AudioProcessorValueTreeState& parameters)
{
    dynamicControl.isDynControlOnValue = parameters.getRawParameterValue (ParameterIds::isDynControlOn);
    dynamicControl.dynBalValue = parameters.getRawParameterValue (ParameterIds::dynBal);
    dynamicControl.dynSmoothValue = parameters.getRawParameterValue (ParameterIds::dynSmooth);

    for (const auto& id : listenedIds())
        parameters.addParameterListener (id, &dynamicControl);
}

void QoDynamicControl_I::setParameterTree (juce::AudioProcessorValueTreeState& parameters, const juce::CriticalSection& stateLock)
{
    parameterTree = &parameters;
    boundParameters = &parameters;
    ownerStateLock = &stateLock;

    // Timers belong to the message thread; starting it here keeps prepareToPlay (which may
    // run on an audio or device thread) away from it. It writes nothing until a target is on.
    if (! isTimerRunning())
        startTimer (timerIntervalMs);
}

void QoDynamicControl_I::prepare (double sampleRate)
{
    detector.prepare ((float) sampleRate);
    loadBandSettings();
}

void QoDynamicControl_I::loadBandSettings()
{
    detector.setCrossover (RawParameter::get (dynBalValue));
    detector.setWindows (RawParameter::get (dynSmoothValue));

    if (parameterTree != nullptr)
    {
        for (int band = 0; band < numTargets; ++band)
        {
            // Enables are read from the tree directly, since listener calls may have been missed
            // while audio was stopped.
            targetEnabled[(size_t) band].store (RawParameter::isOn (parameterTree->getRawParameterValue (ParameterIds::isDynOn (band))));
        }

        // Done inside the tree check, because without a tree targetEnabled is not reloaded.
        updateDetectorEnabled();
    }

    // The timer is started only from the message thread; from any other thread it waits for
    // setParameterTree.
    if (juce::MessageManager::existsAndIsCurrentThread() && ! isTimerRunning())
        startTimer (timerIntervalMs);
}

void QoDynamicControl_I::analyse (const float* samples, float inputGain, int numSamples) noexcept
{
    detector.process (samples, inputGain, numSamples);
}

void QoDynamicControl_I::updateDetectorEnabled() noexcept
{
    bool any = false;
    for (const auto& enabled : targetEnabled)
        any = any || enabled.load();

    // A reset is requested whenever a band is on, so the detector restarts from a clean state when
    // it is enabled.
    if (any)
        detector.requestReset();

    detector.enabled.store (any);
}

void QoDynamicControl_I::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == ParameterIds::dynBal)
    {
        // Posted in slot 0 and taken by applyParameterChanges on the audio thread, rather than
        // written into the detector here.
        changes.post (0, newValue);
    }
    else if (parameterID == ParameterIds::dynSmooth)
    {
        detector.setWindows (newValue);
    }
    else if (parameterID.contains (ParameterIds::isDynOnPrefix))
    {
        // The band number is the id's trailing integer; a number outside 0 … 9 is ignored.
        const auto band = parameterID.getTrailingIntValue();
        if (band >= 0 && band < numTargets)
        {
            targetEnabled[(size_t) band].store ((int) newValue != 0);
            updateDetectorEnabled();
        }
    }
}

void QoDynamicControl_I::timerCallback()
{
    // No lock has been handed over before setParameterTree, so the tick does nothing.
    if (ownerStateLock == nullptr)
        return;

    // Never waits on the message thread: a host call holding the state is waited out by
    // skipping this tick.
    const juce::ScopedTryLock lock (*ownerStateLock);
    if (lock.isLocked())
        updateTargets();
}

void QoDynamicControl_I::applyParameterChanges() noexcept
{
    changes.take ([this] (int, float balance) { detector.setCrossover (balance); });
}

void QoDynamicControl_I::updateTargets()
{
    if (parameterTree == nullptr || ! isEnabled())
        return;

    // Clamped, so a value always lies between a band's rhythm and lead values. For example, rhythm
    // 0.2, lead 0.8 and amount 0.5 give 0.5.
    const auto amount = juce::jlimit (0.0f, 1.0f, detector.getLeadAmount());

    for (int band = 0; band < numTargets; ++band)
    {
        // Read from the tree rather than targetEnabled, so a state just restored by the host is
        // followed at once.
        if (! RawParameter::isOn (parameterTree->getRawParameterValue (ParameterIds::isDynOn (band))))
            continue;

        auto* parameter = parameterTree->getParameter (targetIds[(size_t) band]);
        if (parameter == nullptr)
            continue;

        const auto rhythm = RawParameter::get (parameterTree->getRawParameterValue (ParameterIds::dynRhytmVal (band)));
        const auto lead = RawParameter::get (parameterTree->getRawParameterValue (ParameterIds::dynLeadVal (band)));
        const auto value = rhythm + (lead - rhythm) * amount;

        // Every target's range is linear, so this is (v − min) / (max − min): the two volume
        // targets go from −12 … 12 dB to 0 … 1, the others are 0 … 1 already.
        parameter->beginChangeGesture();
        // Each write is wrapped in its own gesture, so a host recording automation sees it as a
        // separate edit.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        parameter->endChangeGesture();
    }
}
