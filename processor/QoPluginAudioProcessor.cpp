#include "QoPluginAudioProcessor.h"
#include "ParameterIds.h"
#include "ParameterLayout.h"
#include "DefaultContentInstaller.h"
#include "StageModeDocument.h"
#include "StateDocument.h"
#include "../disk/Disk.h"
#include "../dsp/RawParameter.h"
#include "../editor/QoPluginAudioProcessorEditor.h"

#include <iostream>

namespace
{
const juce::String productName { "VESKA" };
constexpr int pollIntervalMs = 10;

/** The most OSC actions that wait for a host call to end; later ones are dropped. */
constexpr int maxPendingOscActions = 64;

/** How long a thread that may wait gives the message thread to make room for its program
    change, in ms, before the change is dropped. */
constexpr int programHandOverWaitMs = 2000;

// Set by a thread's first block and never cleared. The static TLS model: a plug-in is loaded
// with dlopen, where a variable of the dynamic model is allocated with malloc at its first
// use in each thread, which for this one is that thread's first block.
[[gnu::tls_model ("initial-exec")]] thread_local bool hasProcessedBlock = false;
} // namespace

//==============================================================================
QoPluginAudioProcessor::QoPluginAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", isStandalone() ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "STATE", createParameterLayout())
{
    setUpDataFolders();

    actionIds = { "next_scene", "prev_scene", "slot_1", "slot_2", "slot_3", "slot_4", "slot_5", "slot_6",
                  "next_slot", "prev_slot", "tuner", "compressor", "overdrive", "amp_ch", "delay", "reverb",
                  "chorus", "phaser", "dyn_control", "tap_tempo" };
    actionDisplayNames = { "Next Scene", "Prev Scene", "Slot 1", "Slot 2", "Slot 3", "Slot 4", "Slot 5", "Slot 6",
                           "Next Slot", "Prev Slot", "Tuner", "Compressor", "Overdrive", "Amp Ch", "Delay", "Reverb",
                           "Chorus", "Phaser", "Dyn Control", "Tap Tempo" };

    NonPresetParameterIds = { ParameterIds::inputGaindB, ParameterIds::outputGaindB, ParameterIds::fxVisible,
                              ParameterIds::isTunerMuted, ParameterIds::tunerPitch };

    installDefaultContent();
    loadStageModeFile();

    parameters.state = juce::ValueTree (productName + "_STATE");

    bindParameterPointers();
    parameters.addParameterListener (ParameterIds::inputGaindB, this);
    parameters.addParameterListener (ParameterIds::outputGaindB, this);
    dynamicControl.setParameterTree (parameters, stateLock);

    cabinet.setDefaultIr (irFolder == juce::File() ? juce::String()
                                                   : irFolder.getChildFile ("CHP_AmericanClassic.wav").getFullPathName());
    // Without a data folder, or one the default preset could not be written into, there is
    // no default: nothing was chosen, so nothing is said not to have loaded.
    if (const auto defaultPreset = getDefaultPresetFile(); Disk::isRegularFile (defaultPreset))
        setActivePreset (defaultPreset, true, true);

    poller.startTimer (pollIntervalMs);

    juce::Logger::setCurrentLogger (this);
    juce::Logger::writeToLog ("Starting " + productName);
}

QoPluginAudioProcessor::~QoPluginAudioProcessor()
{
    juce::Logger::setCurrentLogger (nullptr);
    poller.stopTimer();

    // Stage-mode edits that could not be written yet get a last try: the next start reads
    // the file, not this instance's memory.
    if (hasUnwrittenStageModeEdits())
        writeStageModeFile();
}

//==============================================================================
const juce::String QoPluginAudioProcessor::getName() const { return productName; }
void QoPluginAudioProcessor::releaseResources() {}
double QoPluginAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool QoPluginAudioProcessor::acceptsMidi() const { return true; }
bool QoPluginAudioProcessor::producesMidi() const { return false; }
bool QoPluginAudioProcessor::isMidiEffect() const { return false; }
bool QoPluginAudioProcessor::hasEditor() const { return true; }
int QoPluginAudioProcessor::getNumPrograms() { return numRemoteActions + 1; }
int QoPluginAudioProcessor::getCurrentProgram() { return 0; }
void QoPluginAudioProcessor::changeProgramName (int, const juce::String&) {}
void QoPluginAudioProcessor::logMessage (const juce::String&) {}

juce::AudioProcessorEditor* QoPluginAudioProcessor::createEditor()
{
    return new QoPluginAudioProcessorEditor (*this);
}

void QoPluginAudioProcessor::setUpDataFolders()
{
    // The framework takes a path for Unicode text: one it cannot hold exactly (a home folder
    // named in Latin-1) would lead its path functions to other places, or round in a circle.
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    if (! Disk::isHeldExactly (documents))
    {
        dataFolderNotice = "Nothing is saved: the path of your Documents folder is not UTF-8 text.";
        std::cerr << "VESKA: the data folder in " << documents.getFullPathName().toRawUTF8()
                  << " cannot be used: its path is not UTF-8 text. VESKA runs without it: presets, impulse "
                  << "responses and the stage-mode file are neither read nor written." << std::endl;
        return;
    }

    dataFolder = documents.getChildFile (productName);
    irFolder = dataFolder.getChildFile ("IRs");
    presetFolder = dataFolder.getChildFile ("Presets");
    stageModeFile = presetFolder.getChildFile ("StageMode.json");
}

void QoPluginAudioProcessor::installDefaultContent()
{
    DefaultContentInstaller::install ({ dataFolder, irFolder, presetFolder, stageModeFile });
}

bool QoPluginAudioProcessor::isStandalone() noexcept
{
    return juce::JUCEApplicationBase::isStandaloneApp();
}

bool QoPluginAudioProcessor::isAudioThread() noexcept
{
    return hasProcessedBlock;
}

bool QoPluginAudioProcessor::isDelayOnHostTempo() const noexcept
{
    return ! isStandalone() && hasHostTempo.load() && RawParameter::isOn (delay.isDelaySyncOnValue);
}

const juce::String QoPluginAudioProcessor::getProgramName (int index)
{
    if (index == 0)
        return "Default";

    if (index >= 1 && index <= numRemoteActions)
        return actionDisplayNames[index - 1];

    return {};
}

void QoPluginAudioProcessor::setCurrentProgram (int index)
{
    if (index <= 0 || index > numRemoteActions)
        return;

    // A thread that processes blocks never waits for the state lock nor reads a preset: its
    // change waits for the message thread. That is any thread that has processed a block,
    // of this instance or another: a host may run one instance's blocks on whichever of its
    // process threads is free, and call the controller (the framework's VST3 wrapper turns
    // the program parameter into this call) from inside processing, before this instance's
    // first block on that thread or its first block at all.
    if (isAudioThread())
    {
        handOverProgram (index);
        return;
    }

    // The host's interface thread: in a plug-in on Linux it is not the framework's message
    // thread until the host has shown an editor. Handed over, the change would run on the
    // plug-in's own message thread at some later time, during or after a state restore the
    // host makes next, and its edits would reach the host from a thread not its own (the
    // framework's host applies those only at its next call, after that restore). It runs
    // here, in the host's order; the wrapper tells the host of the changed values with the
    // next block. Only a call beside an open editor, whose components hear of changes on the
    // message thread, waits for the message thread too.
    if (juce::MessageManager::existsAndIsCurrentThread() || getActiveEditor() == nullptr)
    {
        const juce::ScopedLock lock (stateLock);
        runPendingProgramRequests();
        performRemoteAction (index - 1);
        return;
    }

    handOverProgram (index);
}

void QoPluginAudioProcessor::handOverProgram (int index)
{
    if (programRequests.push (index))
        return;

    // Full: requests the message thread has not taken yet, which it does every poll unless
    // a host call holds the state. An audio thread cannot wait for room, and its change is
    // dropped; another thread waits a while (the change is the host's, in its order).
    if (isAudioThread())
        return;

    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) programHandOverWaitMs;
    while (! programRequests.push (index))
    {
        if (juce::Time::getMillisecondCounter() >= giveUpAt)
            return;
        juce::Thread::sleep (1);
    }
}

void QoPluginAudioProcessor::runPendingProgramRequests()
{
    while (const auto index = programRequests.pop())
        performRemoteAction (index - 1);
}

void QoPluginAudioProcessor::MessageThreadPoller::timerCallback()
{
    // A host restoring the state on another thread is never waited for here: what was
    // handed over waits for the next tick, and a program change the restore supersedes is
    // dropped by it meanwhile.
    const juce::ScopedTryLock lock (processor.stateLock);
    if (! lock.isLocked())
        return;

    processor.runPendingProgramRequests();
    processor.runPendingOscActions();
    processor.handleAsyncUpdate();
}

bool QoPluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.inputBuses.isEmpty() || layouts.outputBuses.isEmpty())
        return false;

    // The plug-ins take only a stereo input, even for a mono track. Ardour agrees to a mono
    // input and then still passes two input channels, which JUCE's VST3 wrapper answers with
    // silence; offered stereo only, every host feeds a mono track's guitar on the left, the
    // one channel the chain reads. Only plain left and right: other two-channel sets
    // (surround pairs, centre and LFE) would put the guitar and the sound where a host
    // routes other speakers.
    const auto input = isStandalone() ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    return layouts.getMainInputChannelSet() == input && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

//==============================================================================
void QoPluginAudioProcessor::bindParameterPointers()
{
    inputGaindBValue = parameters.getRawParameterValue (ParameterIds::inputGaindB);
    outputGaindBValue = parameters.getRawParameterValue (ParameterIds::outputGaindB);
    takePageFromState();

    tuner.bindParameters (parameters);
    attachDynamicControlParameters (dynamicControl, parameters);
    prePostEq.bindParameters (parameters);
    noiseGate.bindParameters (parameters);
    compressor.bindParameters (parameters);
    overdrive.bindParameters (parameters);
    attachAmpParameters (amp, parameters);
    cabinet.bindOnSwitch (parameters.getRawParameterValue (ParameterIds::isCabOn));
    chorus.bindParameters (parameters);
    phaser.bindParameters (parameters);
    attachDelayParameters (delay, parameters);
    reverb.bindParameters (parameters);
}

float QoPluginAudioProcessor::decibelsToGain (float decibels) noexcept
{
    return decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
}

void QoPluginAudioProcessor::takePageFromState()
{
    currentPage = (int) parameters.getRawParameterValue (ParameterIds::fxVisible)->load();
}

void QoPluginAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == ParameterIds::inputGaindB)
        gainChanges.post (0, newValue);
    else if (parameterID == ParameterIds::outputGaindB)
        gainChanges.post (1, newValue);
}

void QoPluginAudioProcessor::applyParameterChanges() noexcept
{
    gainChanges.take ([this] (int slot, float decibels)
    {
        (slot == 0 ? inputGainLinear : outputGainLinear) = decibelsToGain (decibels);
    });

    // Switches, modes and the delay's and the tuner's values are atomics read as they are.
    dynamicControl.applyParameterChanges();
    prePostEq.applyParameterChanges();
    noiseGate.applyParameterChanges();
    compressor.applyParameterChanges();
    overdrive.applyParameterChanges();
    chorus.applyParameterChanges();
    phaser.applyParameterChanges();
    amp.applyParameterChanges();
    headphoneCorrection.applySelection();
    reverb.applyParameterChanges();
}

//==============================================================================
void QoPluginAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const bool changed = (int) sampleRate != (int) currentSampleRate || samplesPerBlock != currentBlockSize;

    // What changed while audio was stopped; a recompute then takes every value afresh.
    applyParameterChanges();

    // The very first call always recomputes, even when it matches the placeholders.
    if (changed || ! hasPrepared)
        recompute (sampleRate, samplesPerBlock);

    hasPrepared = true;
    dspResetRequested.store (false);
    resetForPlayback();
}

void QoPluginAudioProcessor::recompute (double sampleRate, int samplesPerBlock)
{
    currentSampleRate = sampleRate;
    currentBlockSize = samplesPerBlock;
    maxChunkSize = juce::jlimit (1, QoNoiseGate_I::gainVectorSize, samplesPerBlock > 0 ? samplesPerBlock : QoNoiseGate_I::gainVectorSize);

    meterReleaseCoefficient = (float) std::exp (-juce::MathConstants<double>::twoPi / sampleRate / 3.0);

    tuner.prepare (sampleRate, samplesPerBlock);
    dynamicControl.prepare (sampleRate);
    inputGainLinear = decibelsToGain (inputGaindBValue->load());
    outputGainLinear = decibelsToGain (outputGaindBValue->load());
    prePostEq.prepare (sampleRate);
    noiseGate.prepare (sampleRate);
    compressor.prepare (sampleRate);
    overdrive.prepare (sampleRate);
    chorus.prepare (sampleRate);
    phaser.prepare (sampleRate);
    amp.prepare (sampleRate);
    cabinet.prepare (sampleRate, samplesPerBlock);
    headphoneCorrection.prepare (sampleRate);
    delay.prepare (sampleRate);
    reverb.prepare (sampleRate);
    outputLimiter.prepare (sampleRate);
}

void QoPluginAudioProcessor::resetForPlayback() noexcept
{
    resetStages (ResetScope::forPlayback);
}

void QoPluginAudioProcessor::resetDsp() noexcept
{
    resetStages (ResetScope::everything);
}

void QoPluginAudioProcessor::requestDspReset() noexcept
{
    dspResetRequested.store (true);
}

void QoPluginAudioProcessor::resetTimeBasedEffects() noexcept
{
    resetStages (ResetScope::timeBasedEffects);
}

void QoPluginAudioProcessor::resetStages (ResetScope scope) noexcept
{
    // The one list of what a reset clears: a new stage joins here, in its own scope. The
    // tuner, the meters and the gains are never reset.
    const bool wholeChain = scope != ResetScope::timeBasedEffects;

    if (wholeChain)
    {
        dynamicControl.resetDetector();
        noiseGate.reset();
        compressor.resetEnvelope();
        overdrive.reset();
        amp.reset (scope == ResetScope::everything); // the LSTM state only after a fault
        cabinet.reset();
        prePostEq.reset();
        headphoneCorrection.reset();
    }

    chorus.reset();
    phaser.reset();
    delay.reset();
    reverb.reset();

    if (wholeChain)
        outputLimiter.reset();
}

//==============================================================================
void QoPluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    hasProcessedBlock = true;

    // Never turned away, not even while a dispatch runs: the events wait in the hand-off
    // and follow in the next dispatch, so no footswitch press is lost.
    if (! midiMessages.isEmpty())
        midiHandoff.publish (midiMessages);

    juce::ScopedNoDenormals noDenormals;

    if (dspResetRequested.exchange (false))
        resetDsp();

    applyParameterChanges();

    const int numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() < 2 || numSamples <= 0)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    if (! isStandalone())
    {
        readHostTransport();
        delay.setHostTempo (hostTempo);
    }

    // The chain works on a copy, and the output buffer receives only finished samples: a
    // device whose server hands on a buffer whose block ran late (a JACK server in its
    // asynchronous mode, when the chain takes longer than a period, as it can with every
    // stage on at its top settings) must never play the chain's halfway state, which
    // before the limiter is up to 20 dB louder than what leaves it. Long blocks run in
    // pieces no longer than the prepared block (and the gate's vector).
    auto* chainLeft = chainSamples.data();
    auto* chainRight = chainLeft + QoNoiseGate_I::gainVectorSize;

    for (int start = 0; start < numSamples; start += maxChunkSize)
    {
        const int count = juce::jmin (maxChunkSize, numSamples - start);
        std::copy_n (left + start, count, chainLeft);
        std::copy_n (right + start, count, chainRight);
        processChunk (chainLeft, chainRight, count);

        // A stage that went non-finite would go on so (and an infinity would switch the
        // limiter off for good): the whole chain starts again from rest, and the block is
        // not heard.
        if (! allFinite (chainLeft, count) || ! allFinite (chainRight, count))
        {
            resetDsp();
            buffer.clear();
            return;
        }

        std::copy_n (chainLeft, count, left + start);
        std::copy_n (chainRight, count, right + start);
    }
}

bool QoPluginAudioProcessor::allFinite (const float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        if (! std::isfinite (samples[i]))
            return false;

    return true;
}

void QoPluginAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    hasProcessedBlock = true;

    // The chain plays the guitar of the first input on both sides, so its bypass does too.
    // A host may feed nothing to the second input: Ardour gives a mono track's guitar to the
    // first alone when the plug-in takes MIDI, and switched off in its mixer, the plug-in
    // would otherwise pass the guitar on the left only.
    if (buffer.getNumChannels() >= 2)
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
}

void QoPluginAudioProcessor::readHostTransport() noexcept
{
    auto* hostPlayHead = getPlayHead();
    if (hostPlayHead == nullptr)
        return;

    const auto position = hostPlayHead->getPosition();
    if (! position.hasValue())
        return;

    hostPosition = *position;
    const bool playing = position->getIsPlaying();
    if (playing && ! wasPlaying)
        resetTimeBasedEffects();

    wasPlaying = playing;

    // A position without a tempo (or with a nonsensical one) keeps the last tempo given.
    if (const auto bpm = position->getBpm(); bpm.hasValue() && *bpm > 0.0 && *bpm < 1.0e6)
    {
        hostTempo = *bpm;
        hostBpm.store ((int) *bpm);
        hasHostTempo.store (true);
    }
}

void QoPluginAudioProcessor::processChunk (float* left, float* right, int numSamples) noexcept
{
    float* channels[] = { left, right };
    tuner.process (channels, 2, numSamples);

    if (dynamicControl.isEnabled())
        dynamicControl.analyse (left, inputGainLinear, numSamples);

    if (prePostEq.isLowCutEnabled())
        prePostEq.processLowCut (left, numSamples);

    noiseGate.computeGains (left, numSamples);

    juce::FloatVectorOperations::multiply (left, inputGainLinear, numSamples);
    juce::FloatVectorOperations::multiply (right, inputGainLinear, numSamples);

    updateMeterLevel (left, numSamples, 0);
    meterLevels[1].store (meterLevels[0].load (std::memory_order_relaxed), std::memory_order_relaxed);

    if (compressor.isEnabled())
        compressor.process (left, numSamples);

    phaser.processMono (left, numSamples, 0);

    if (chorus.isEnabled() && chorus.mode() == 0)
        chorus.processMono (left, numSamples);

    if (overdrive.isEnabled())
        overdrive.process (left, numSamples);

    amp.process (left, numSamples);

    if (cabinet.isEnabled())
    {
        cabinet.process (left, numSamples);
        juce::FloatVectorOperations::multiply (left, cabinet.cabGain, numSamples);
        juce::FloatVectorOperations::multiply (right, cabinet.cabGain, numSamples);
    }

    if (prePostEq.isHighCutEnabled())
        prePostEq.processHighCut (left, numSamples);

    noiseGate.applyGains (left, numSamples);

    phaser.processMono (left, numSamples, 1);

    if (chorus.isEnabled() && chorus.mode() == 1)
        chorus.processMono (left, numSamples);

    if (isStandalone())
        headphoneCorrection.process (left, numSamples);

    juce::FloatVectorOperations::copy (right, left, numSamples);

    if (phaser.isEnabled() && phaser.mode() == 2)
        phaser.processStereo (left, right, numSamples);

    if (chorus.isEnabled() && chorus.mode() == 2)
        chorus.processStereo (left, right, numSamples);

    if (delay.isEnabled())
        delay.process (left, right, numSamples, true);
    else if (delay.isTailActive())
        delay.process (left, right, numSamples, false);

    if (reverb.isEnabled())
        reverb.process (left, right, numSamples, true);
    else if (reverb.isTailActive())
        reverb.process (left, right, numSamples, false);

    juce::FloatVectorOperations::multiply (left, outputGainLinear, numSamples);
    juce::FloatVectorOperations::multiply (right, outputGainLinear, numSamples);

    updateMeterLevel (left, numSamples, 2);
    updateMeterLevel (right, numSamples, 3);

    if (isStandalone())
    {
        outputLimiter.process (left, numSamples, 0);
        outputLimiter.process (right, numSamples, 1);
    }
}

void QoPluginAudioProcessor::updateMeterLevel (const float* samples, int numSamples, int meterIndex) noexcept
{
    auto level = meterLevels[meterIndex].load (std::memory_order_relaxed);
    const auto release = meterReleaseCoefficient;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto magnitude = std::abs (samples[i]);
        level = magnitude > level ? magnitude : magnitude + (level - magnitude) * release;
    }

    meterLevels[meterIndex].store (level, std::memory_order_relaxed);
}

//==============================================================================
void QoPluginAudioProcessor::handleAsyncUpdate()
{
    // The flag goes up only around a real dispatch; the collector then holds exactly the
    // events being dispatched, and events arriving meanwhile wait in the hand-off.
    if (! midiHandoff.hasPending())
        return;

    // The poller holds the lock already; any other caller gets the same rule, and the
    // events wait in the hand-off while a host call holds the state.
    const juce::ScopedTryLock lock (stateLock);
    if (! lock.isLocked())
        return;

    isDispatchingMidi.store (true);

    if (midiHandoff.take (midiCollector))
        stageMode.dispatchMidi (midiCollector);

    isDispatchingMidi.store (false);
}

void QoPluginAudioProcessor::oscMessageReceived (const juce::String& addressPattern)
{
    if (pendingOscAddresses.size() < maxPendingOscActions)
        pendingOscAddresses.add (addressPattern);

    // The message thread never waits for a host call: the poller tries again every tick.
    const juce::ScopedTryLock lock (stateLock);
    if (lock.isLocked())
        runPendingOscActions();
}

void QoPluginAudioProcessor::runPendingOscActions()
{
    juce::StringArray addresses;
    addresses.swapWith (pendingOscAddresses);

    for (const auto& address : addresses)
        stageMode.handleOscMessage (address);
}

void QoPluginAudioProcessor::performRemoteAction (int index)
{
    const juce::ScopedLock lock (stateLock);
    stageMode.performRemoteAction (index);
}

void QoPluginAudioProcessor::loadStageModeFile()
{
    const juce::ScopedLock lock (stateLock);
    stageMode.loadStageModeFile();
}

void QoPluginAudioProcessor::writeStageModeFile()
{
    const juce::ScopedLock lock (stateLock);
    stageMode.writeStageModeFile();
}

void QoPluginAudioProcessor::setSceneName (const juce::String& text)
{
    const juce::ScopedLock lock (stateLock);
    stageMode.setCurrentSceneText ("name", text);
}

void QoPluginAudioProcessor::setSlotName (const juce::String& text, int slot)
{
    const juce::ScopedLock lock (stateLock);
    if (slot >= 0 && slot < StageModeDocument::numSlots)
        stageMode.setCurrentSceneText (StageModeDocument::slotNameKey (slot), text);
}

void QoPluginAudioProcessor::setSlotPreset (const juce::String& presetName, int slot)
{
    const juce::ScopedLock lock (stateLock);
    if (slot >= 0 && slot < StageModeDocument::numSlots)
        stageMode.setCurrentSceneText (StageModeDocument::slotPresetKey (slot), presetName);
}

void QoPluginAudioProcessor::addStageModeListener (StageModeListener* listener) { stageModeListeners.add (listener); }
void QoPluginAudioProcessor::removeStageModeListener (StageModeListener* listener) { stageModeListeners.remove (listener); }

void QoPluginAudioProcessor::selectSlot (int slot)
{
    const juce::ScopedLock lock (stateLock);
    stageMode.selectSlot (slot);
}

void QoPluginAudioProcessor::nextScene()
{
    const juce::ScopedLock lock (stateLock);
    stageMode.nextScene();
}

void QoPluginAudioProcessor::previousScene()
{
    const juce::ScopedLock lock (stateLock);
    stageMode.previousScene();
}

void QoPluginAudioProcessor::setParameterWithGesture (const juce::String& parameterId, float normalisedValue)
{
    stageMode.setParameterWithGesture (parameterId, normalisedValue);
}

void QoPluginAudioProcessor::learnMidiForAction (const juce::MidiMessage& event, int actionIndex)
{
    const juce::ScopedLock lock (stateLock);
    stageMode.learnMidiForAction (event, actionIndex);
}

//==============================================================================
void QoPluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (stateLock);

    // copyState flushes values the parameter tree has not yet written into its state, so a
    // knob moved just before saving is saved.
    auto xml = parameters.copyState().createXml();
    if (xml == nullptr)
        return;

    int width = windowWidth;
    int height = windowHeight;
    if (auto* editor = getActiveEditor(); editor != nullptr && isStandalone())
    {
        width = editor->getWidth();
        height = editor->getHeight();
    }

    xml->setAttribute ("windowWidth", width);
    xml->setAttribute ("windowHeight", height);
    xml->setAttribute ("cab_IRid", cabinet.getCurrentIr());
    xml->setAttribute ("activePreset", activePresetFile.getFullPathName());
    xml->setAttribute ("verId", PresetManager::versionText);
    xml->setAttribute ("headphone_EQid", headphoneCorrection.getHeadphoneModelName());
    StateDocument::write (*xml, destData);
}

void QoPluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A host may restore from its own thread while the message thread carries out a program
    // change or loads a preset: the restore waits for it, and they never interleave.
    const juce::ScopedLock lock (stateLock);
    isLoadingState = true;

    if (auto xml = StateDocument::read (data, sizeInBytes, parameters))
    {
        // Program changes the host made before this restore and not yet carried out would
        // undo it (the tuner page shown, a slot's preset loaded over it): the restored state
        // supersedes them. A block that does not read restores nothing and drops nothing.
        programRequests.clear();

        windowWidth = xml->getIntAttribute ("windowWidth");
        windowHeight = xml->getIntAttribute ("windowHeight");
        xml->removeAttribute ("windowWidth");
        xml->removeAttribute ("windowHeight");

        headphoneCorrection.selectHeadphoneProfileByModel (xml->getStringAttribute ("headphone_EQid"));
        xml->removeAttribute ("headphone_EQid");

        // Only a preset file of our own folders may become the active preset: "Save" writes
        // over it.
        if (const auto preset = presetManager.statePresetFile (xml->getStringAttribute ("activePreset")); preset != juce::File())
            setActivePreset (preset, false, true);
        xml->removeAttribute ("activePreset");

        cabinet.setIrFile (presetManager.stateIrPath (xml->getStringAttribute ("cab_IRid")));

        xml->removeAttribute ("verId");
        xml->removeAttribute ("cab_IRid");

        parameters.replaceState (juce::ValueTree::fromXml (*xml));
        roundSwitchValues();
        takePageFromState();
    }

    isLoadingState = false;
}

void QoPluginAudioProcessor::roundSwitchValues()
{
    for (auto* parameter : getParameters())
    {
        if (auto* toggle = dynamic_cast<juce::AudioParameterBool*> (parameter))
        {
            const auto value = parameter->getValue();
            if (value != 0.0f && value != 1.0f)
                parameter->setValueNotifyingHost (toggle->get() ? 1.0f : 0.0f);
        }
    }
}

//==============================================================================
juce::File QoPluginAudioProcessor::getDefaultPresetFile() const
{
    return inPresetFolder ("Default.xml");
}

juce::File QoPluginAudioProcessor::inPresetFolder (const juce::String& name) const
{
    // The framework's child of no folder is a place in the root folder.
    return presetFolder == juce::File() ? juce::File() : presetFolder.getChildFile (name);
}

juce::Result QoPluginAudioProcessor::setActivePreset (const juce::File& file, bool load, bool clearSlot)
{
    const juce::ScopedLock lock (stateLock);
    return presetManager.setActivePreset (file, load, clearSlot);
}

juce::String QoPluginAudioProcessor::getPresetProblem() const
{
    // Asked by the editor's timer: a host call holding the state is not waited for.
    const juce::ScopedTryLock lock (stateLock);
    if (lock.isLocked())
        lastPresetProblem = presetManager.getLoadProblem();

    return lastPresetProblem;
}

void QoPluginAudioProcessor::loadActivePreset()
{
    const juce::ScopedLock lock (stateLock);
    presetManager.loadActivePreset();
}

juce::Result QoPluginAudioProcessor::savePresetTo (const juce::File& file)
{
    const juce::ScopedLock lock (stateLock);
    return presetManager.savePresetTo (file);
}

bool QoPluginAudioProcessor::saveActivePreset()
{
    const juce::ScopedLock lock (stateLock);
    return presetManager.saveActivePreset().wasOk();
}

bool QoPluginAudioProcessor::isActivePresetUnchanged()
{
    // Asked by the editor's timer: a host call holding the state is not waited for.
    const juce::ScopedTryLock lock (stateLock);
    if (lock.isLocked())
        presetWasUnchanged = presetManager.isActivePresetUnchanged();

    return presetWasUnchanged;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QoPluginAudioProcessor();
}
