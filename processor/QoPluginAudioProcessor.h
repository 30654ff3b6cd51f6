#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "MidiHandoff.h"
#include "MidiActionMap.h"
#include "PresetManager.h"
#include "ProgramRequestQueue.h"
#include "StageModeController.h"
#include "../dsp/QoTuner.h"
#include "../dsp/QoDynamicControl_I.h"
#include "../dsp/QoPrePostEQ_I.h"
#include "../dsp/QoNoiseGate_I.h"
#include "../dsp/QoComp_I.h"
#include "../dsp/QoOverdrive_I.h"
#include "../dsp/QoChorus_I.h"
#include "../dsp/QoPhaser_I.h"
#include "../dsp/QoAmp.h"
#include "../dsp/CabIrSelection.h"
#include "../dsp/HeadphoneCorrection.h"
#include "../dsp/QoDelay_I.h"
#include "../dsp/QoReverb_I.h"
#include "../dsp/OutputLimiter.h"
#include "../dsp/ParameterHandoff.h"

/** The plug-in processor: owns the parameters, every DSP object of the guitar chain,
    the data folders and the stage mode, and drives the chain block by block.

    The editor and the standalone panels read and write the public fields below
    directly, on the message thread.

    Which thread may change what (the whole rule, with its reasons, is processor/THREADS.md):
    - An audio thread is any thread that has ever processed a block of any instance
      (isAudioThread). It never locks, waits, allocates or opens a file: it reads parameter
      values, hands MIDI and program changes to the message thread, and changes nothing else.
    - Changes of the state as a whole (restores, saves, preset loads, remote actions, slots,
      scenes, the stage-mode document, the dynamic control's targets) are made with stateLock
      held, on whichever thread makes them, so none is ever half done under another.
    - The host's calls take stateLock and may wait for it; so do the editor's own actions.
    - The plug-in's own changes (its timers, OSC, MIDI, the stage-mode file) run on the message
      thread with a try-lock: while a host call holds the state they wait, in order, for a
      later tick, and then work from what the host left.
    - Single parameter values are set by anyone (host automation, the editor's controls); the
      last value set stands. */
class QoPluginAudioProcessor final : public juce::AudioProcessor,
                                     public juce::AudioProcessorValueTreeState::Listener,
                                     public juce::AsyncUpdater,
                                     public juce::Logger
{
public:
    /** Told when the stage-mode scene or slot changes. Message thread. */
    class StageModeListener
    {
    public:
        virtual ~StageModeListener() = default;
        virtual void stageModeChanged() = 0;
    };

    QoPluginAudioProcessor();
    ~QoPluginAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    /** Bypassed by the host: the dry guitar of the first input on both outputs. */
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    /** Runs remote action index - 1 (programs 1 … 20; 0 and others do nothing), after any
        requests still waiting. Any thread: at once on the calling thread, except on an audio
        thread (isAudioThread) and, while an editor is open, on threads other than the
        message thread: such a request is handed to the message thread, which runs the
        requests in the order they were made, unless a state restore comes first. An audio
        thread never waits here; another thread waits for room while the hand-over is full, up
        to two seconds, and then drops its request. */
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    /** Any thread; never while another thread restores the state. */
    void getStateInformation (juce::MemoryBlock& destData) override;
    /** Any thread. The restored state wins over every host program change made before it:
        those not yet carried out are dropped, so none runs after the restore; one under way
        on the message thread finishes first. */
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    /** Runs the action whose OSC address equals the address pattern of a received
        message (the receiver hands over only well-formed messages), after those still
        waiting; while a host call holds the state, it waits for the poller. Message thread. */
    void oscMessageReceived (const juce::String& addressPattern);
    /** Message thread, from the poll: dispatches every MIDI event waiting in the hand-off,
        in order, with isDispatchingMidi set meanwhile; does nothing when none waits or a
        host call holds the state (the events then wait for the next poll). */
    void handleAsyncUpdate() override;
    void logMessage (const juce::String& message) override;

    //==============================================================================
    /** Hands every DSP object the parameter changes made since the last call, so each
        recomputes what its processing reads: the only way a change reaches the chain.
        Audio thread, at the start of each block (processBlock calls it), or with audio
        stopped. */
    void applyParameterChanges() noexcept;

    /** Shows the page fxVisible holds: after a state restore or a preset load. Any thread
        that replaces the state. */
    void takePageFromState();

    /** Sets every switch whose host-facing value is not exactly 0 or 1 (a host may set
        0.19) to the value it stands for, so the host reads back exactly what the state
        holds. Run after every state restore and preset load: a restore that finds its
        value already in the tree leaves the odd value in place. Any thread that may set
        parameters. */
    void roundSwitchValues();

    /** Resets every DSP object (after a NaN or an infinity in the output, or a failed
        preset load). Audio thread, or with audio stopped. */
    void resetDsp() noexcept;

    /** Asks the audio thread to run resetDsp at the start of its next block.
        Any thread. */
    void requestDspReset() noexcept;

    /** Resets chorus, phaser, delay and reverb (a host transport start). */
    void resetTimeBasedEffects() noexcept;

    //==============================================================================
    // Stage mode and remote actions (see StageModeController). Message thread.

    /** Runs remote action index (0 … 19); other indices are ignored. */
    void performRemoteAction (int index);
    /** Reads and upgrades "StageMode.json", then binds the OSC port and reads the MIDI
        assignments. Once, from the constructor. */
    void loadStageModeFile();
    /** Writes the stage-mode document over its file. */
    void writeStageModeFile();
    /** The current scene's name; the file is written. */
    void setSceneName (const juce::String& text);
    /** The name of slot 0 … 5 of the current scene; the file is written. */
    void setSlotName (const juce::String& text, int slot);
    /** The preset (file name without extension) of slot 0 … 5 of the current scene. */
    void setSlotPreset (const juce::String& presetName, int slot);
    void addStageModeListener (StageModeListener* listener);
    void removeStageModeListener (StageModeListener* listener);
    /** Makes slot 0 … 5 current and loads its preset; -1 clears the slot. */
    void selectSlot (int slot);
    void nextScene();
    void previousScene();
    /** One host gesture around one change (normalised value 0 … 1). */
    void setParameterWithGesture (const juce::String& parameterId, float normalisedValue);
    /** Gives action index the MIDI event's assignment and writes the file. */
    void learnMidiForAction (const juce::MidiMessage& event, int actionIndex);
    /** True while this instance holds the OSC port. */
    bool isOscConnected() const noexcept { return stageMode.isOscConnected(); }
    /** True while stage-mode edits made here have not reached the file (its last write
        failed); they are held and written again (see StageModeController). */
    bool hasUnwrittenStageModeEdits() const noexcept { return stageMode.hasUnwrittenEdits(); }

    /** Makes sure the data folders exist and hold the default stage-mode document, presets
        and impulse responses (see DefaultContentInstaller). Runs at every construction. */
    void installDefaultContent();

    /** Sets the data folders from the user's Documents folder; when its path cannot be held
        exactly (Disk::isHeldExactly), leaves them empty, sets dataFolderNotice and says so
        on stderr. Once, from the constructor. */
    void setUpDataFolders();

    /** True in the standalone program, false in the plug-ins. */
    static bool isStandalone() noexcept;

    /** True on a thread that has processed a block of any instance (processBlock or
        processBlockBypassed), ever since: hosts spread one plug-in's blocks over several
        threads and call the plug-in from them, so such a thread is taken for an audio thread
        for good. Any thread. */
    static bool isAudioThread() noexcept;

    /** True while the delay takes its tempo from the host rather than from delayBpm: in a
        plug-in, with isDelaySyncOn on, once the host has given a tempo. Any thread. */
    bool isDelayOnHostTempo() const noexcept;

    //==============================================================================
    // Presets (message thread; see PresetManager)

    /** presetFolder / "Default.xml"; none without a data folder. */
    juce::File getDefaultPresetFile() const;

    /** presetFolder / name ("Factory", "User", "Default.xml"); none without a data folder. */
    juce::File inPresetFolder (const juce::String& name) const;

    /** Makes an existing preset file the active one (a missing file or a folder changes
        nothing), optionally clearing the stage-mode slot and loading it. isLoadingState
        stays set for 200 ms. A preset to be loaded that could not be read, or is damaged,
        changes nothing and answers why (see PresetManager::setActivePreset). */
    juce::Result setActivePreset (const juce::File& file, bool load, bool clearSlot);

    /** Why the last preset chosen to be loaded did not load, or the last Save was refused;
        empty once a preset loaded or was saved. While a host call holds the state, the
        answer last given, without waiting. Message thread. */
    juce::String getPresetProblem() const;

    /** Loads activePresetFile; the five set-up parameters keep their values. */
    void loadActivePreset();

    /** Writes the current state as a preset file. Answers the failure, with why, when
        nothing was written (see PresetManager::savePresetTo). */
    juce::Result savePresetTo (const juce::File& file);

    /** Writes the current state over activePresetFile. Returns false when nothing was
        written (see PresetManager::saveActivePreset). */
    bool saveActivePreset();

    /** True when the current state still equals the active preset, or there is no preset
        file to compare with; false while it cannot be read or is damaged (see
        PresetManager::isActivePresetUnchanged). While a host call
        holds the state, the answer last given, without waiting. */
    bool isActivePresetUnchanged();

    //==============================================================================
    // Window and gains
    // The editor's size and page: the editor sets them on the message thread, a host's save
    // and restore read and write them on its own.
    std::atomic<int> windowWidth { 910 };
    std::atomic<int> windowHeight { 700 };
    std::atomic<float>* inputGaindBValue = nullptr;
    float inputGainLinear = 1.0f;
    std::atomic<float>* outputGaindBValue = nullptr;
    float outputGainLinear = 1.0f;
    std::atomic<int> currentPage { 1 };
    /** The host's tempo truncated to whole beats per minute, 80 until a host gives one.
        Written by the audio thread (plug-ins), read by the editor. */
    std::atomic<int> hostBpm { 80 };
    /** True once the host has given a tempo (plug-ins); the delay follows it under sync. */
    std::atomic<bool> hasHostTempo { false };

    // Parameters
    juce::AudioProcessorValueTreeState parameters;

    // DSP objects, in chain order of construction
    QoTuner tuner;
    QoDynamicControl_I dynamicControl;
    QoPrePostEQ_I prePostEq;
    QoNoiseGate_I noiseGate;
    QoComp_I compressor;
    QoOverdrive_I overdrive;
    QoChorus_I chorus;
    QoPhaser_I phaser;
    QoAmp amp;
    CabIrSelection cabinet;
    HeadphoneCorrection headphoneCorrection;
    QoDelay_I delay;
    QoReverb_I reverb;

    // Block state and meters
    float meterReleaseCoefficient = 0.0f;
    /** Peak levels with a release: input, its copy, output left and right. Written by the
        audio thread, read by the editor. */
    std::atomic<float> meterLevels[4] {};
    double currentSampleRate = 48000.0;
    int currentBlockSize = 1;
    /** Set while a state is restored and for a while after a preset was made active (see
        PresetManager); the editor then holds back its modified marker. A host may restore
        from its own thread, so any thread. */
    std::atomic<bool> isLoadingState { false };

    // Data folders: Documents / "VESKA", its "IRs" and "Presets", and "Presets/StageMode.json".
    // All four are empty while the program runs without them (see dataFolderNotice).
    juce::File dataFolder;
    juce::File irFolder;
    juce::File presetFolder;
    juce::File stageModeFile;
    /** Why the program runs without its data folder, as the editor shows it; empty while it
        has one. */
    juce::String dataFolderNotice;

    // Stage mode and remote control
    juce::var stageModeDocument;
    int currentSceneIndex = 0;
    int currentSlotIndex = -1;
    juce::StringArray oscAddresses;
    juce::StringArray oscAddressTexts;
    MidiActionMap midiActionMap;
    juce::StringArray actionIds;
    juce::StringArray actionDisplayNames;
    juce::ListenerList<StageModeListener> stageModeListeners;
    juce::MidiBuffer midiCollector;
    std::atomic<bool> isDispatchingMidi { false };
    int midiLearnActionIndex = -1;
    juce::File activePresetFile;

    // End of chain and host transport
    OutputLimiter outputLimiter;
    bool wasPlaying = false;
    juce::AudioPlayHead::PositionInfo hostPosition;
    /** The host's last tempo as it gave it, 0 until it gives one. Audio thread. */
    double hostTempo = 0.0;
    juce::StringArray NonPresetParameterIds;

    /** Number of remote actions (host programs 1 … 20). */
    static constexpr int numRemoteActions = 20;

private:
    /** Polls, on the message thread, for MIDI and host-program changes handed over
        by other threads. */
    class MessageThreadPoller final : public juce::Timer
    {
    public:
        explicit MessageThreadPoller (QoPluginAudioProcessor& p) : processor (p) {}
        void timerCallback() override;

    private:
        QoPluginAudioProcessor& processor;
    };

    /** Hands every DSP object its raw parameter values and registers its listeners. The
        tree's raw values live as long as it does: once, at construction. */
    void bindParameterPointers();

    void processChunk (float* left, float* right, int numSamples) noexcept;
    static bool allFinite (const float* samples, int numSamples) noexcept;
    void updateMeterLevel (const float* samples, int numSamples, int meterIndex) noexcept;
    void recompute (double sampleRate, int samplesPerBlock);
    /** What a reset reaches: the whole chain for playback (the amplifier keeps its model
        state), the whole chain after a fault (model state included), or the time-based
        effects at a transport start. */
    enum class ResetScope
    {
        forPlayback,
        everything,
        timeBasedEffects
    };

    void resetStages (ResetScope scope) noexcept;
    void resetForPlayback() noexcept;
    void readHostTransport() noexcept;
    /** Runs the waiting host program changes in order, with stateLock held. */
    void runPendingProgramRequests();
    /** Runs the waiting OSC actions in order, with stateLock held. */
    void runPendingOscActions();
    /** Queues a program change for the message thread (see setCurrentProgram). */
    void handOverProgram (int index);

    static float decibelsToGain (float decibels) noexcept;

    MidiHandoff midiHandoff;
    /** The two gains' changes (dB) on their way to the audio thread. */
    ParameterHandoff gainChanges;
    std::atomic<bool> dspResetRequested { false };
    bool hasPrepared = false;
    int maxChunkSize = QoNoiseGate_I::gainVectorSize;
    // Left then right, one chunk each, that the chain works on. Zeroed here, so its pages
    // are resident before the audio thread first writes them.
    std::vector<float> chainSamples = std::vector<float> (2 * (size_t) QoNoiseGate_I::gainVectorSize, 0.0f);

    ProgramRequestQueue programRequests;
    /** OSC addresses received while a host call held the state, oldest first. Message
        thread. */
    juce::StringArray pendingOscAddresses;
    /** isActivePresetUnchanged's last answer. */
    std::atomic<bool> presetWasUnchanged { true };
    /** getPresetProblem's last answer. Message thread. */
    mutable juce::String lastPresetProblem;
    /** Held by whatever replaces the state as a whole or acts on it (state restores and
        saves, preset loads, remote actions, stage-mode edits, the dynamic control's targets,
        the poller's hand-overs), on whichever thread it runs, so no two of them change the
        state at once and a restore finds nothing half done and leaves nothing to undo it.
        Never taken by an audio thread; the message thread's own work only tries it. */
    juce::CriticalSection stateLock;

    StageModeController stageMode { *this, stateLock };
    MessageThreadPoller poller { *this };
    PresetManager presetManager { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QoPluginAudioProcessor)
};
