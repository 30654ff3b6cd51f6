#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "OscDatagramReceiver.h"

#include <functional>
#include <optional>
#include <vector>

class QoPluginAudioProcessor;

/** The stage mode behind the processor's stage-mode operations: loads and edits the
    stage-mode document, binds the OSC port, and runs the 20 remote actions (scenes and
    slots, effect switches, the tuner page, tap tempo) from OSC messages, MIDI events with
    MIDI learn, and host programs.

    It works on the processor's public stage-mode fields (`stageModeDocument`,
    `currentSceneIndex`, `currentSlotIndex`, `oscAddresses`, `midiActionMap`, …), so the
    editor keeps reading those directly. Called with the owner's state lock held: on the
    message thread, or on a host's thread for a host program. */
class StageModeController final : private juce::Timer
{
public:
    /** The UDP port the OSC receiver binds, on every local address; 0 leaves OSC off.
        The test program turns it off, so only the tests that need the port take it. */
    static int oscPort;

    /** How often an instance tries again what it could not do, in ms: bind the OSC port
        (which goes to a later instance once the one holding it is gone), and write the
        stage-mode file after a failed write. */
    static int retryIntervalMs;

    /** How long an edit waits for another process's instance to finish its own edit of the
        stage-mode file, in ms, before it goes on regardless. */
    static int fileLockTimeoutMs;

    /** The text every OSC address starts with. */
    static const char* const oscAddressPrefix;

    /** stateLock is the lock the owner holds while it changes its state as a whole: the
        controller's own timer works only while it can take it at once. Both outlive the
        controller. */
    StageModeController (QoPluginAudioProcessor& owner, const juce::CriticalSection& stateLock);

    ~StageModeController() override;

    /** Reads, upgrades and holds the document, then sets up remote control: binds the OSC
        port, registers one address per action and reads the MIDI assignments. Once, from
        the processor's constructor. */
    void loadStageModeFile();

    /** Writes the document over the stage-mode file, as an edit that changes nothing
        (see setCurrentSceneText). Answers whether the file was written. */
    bool writeStageModeFile();

    /** Sets a text property of the current scene ("name", "slot_1_name", …) and writes
        the file. Other instances (in this host, in other hosts, the standalone program)
        and the user write the same file, so before the edit the file is looked at again:

        - unchanged since this instance last read or wrote it (compared byte for byte):
          the edit goes into the document held;
        - changed, and it loads: this instance takes it up (names, slots, MIDI and OSC
          assignments) and the edit goes into it; the stage-mode listeners are told, so the
          editor shows what was taken up. A text this instance already held for the key
          then changes nothing, so that storing a shown value again does not undo another
          instance's change to it;
        - changed, or never loaded, and it was read whole and does not load: it holds
          someone's work, so it is moved aside to a backup beside it first (moveAside);
          when that fails nothing is written. A file that is gone is simply written again;
        - it could not be read (no descriptor left, an I/O error, no permission) or is not a
          regular file (a link to a folder, a pipe or a device, links round in a circle):
          it is left as it is and nothing is written; the edit is held.

        The file is replaced in one step (a hidden temporary file renamed over it); a
        failed write keeps the old file, and the edit stays in the document held (see
        hasUnwrittenEdits). */
    void setCurrentSceneText (const juce::String& key, const juce::String& text);

    /** True while edits made here have not reached the stage-mode file: the last write
        failed (a full disk, a folder that may not be written, a damaged file that could not
        be moved aside, a document too large to be read again) or was not made (a file that
        could not be read, or is not a regular file). The edits stay in the document held,
        and are made again on a changed file that is taken up meanwhile; the file is written
        again every retryIntervalMs, at every edit and once more when the editor closes and
        when the processor ends, until a write succeeds. The stage-mode listeners are told
        when this changes. */
    bool hasUnwrittenEdits() const noexcept { return writeFailed; }

    /** True while this instance holds the OSC port. */
    bool isOscConnected() const noexcept { return oscReceiver.isConnected(); }

    /** Runs action 0 … 19; other indices do nothing. */
    void performRemoteAction (int index);

    /** Makes slot 0 … 5 of the current scene current and loads its preset; -1 clears the
        slot. A preset that does not load (unreadable, damaged) leaves the slot that was
        current. Notifies the stage-mode listeners in every case. */
    void selectSlot (int slot);

    /** Next scene (64 wraps to 1), no slot; loads nothing. */
    void nextScene();

    /** Previous scene (1 wraps to 64), no slot; loads nothing. */
    void previousScene();

    /** One host gesture around one change of a parameter (normalised value 0 … 1). */
    void setParameterWithGesture (const juce::String& parameterId, float normalisedValue);

    /** Runs the action whose OSC address equals the message's address pattern, exactly
        (a pattern with wildcards matches nothing). */
    void handleOscMessage (const juce::String& addressPattern);

    /** Dispatches one block's events in order: the first completes a pending MIDI learn,
        every other event runs the action assigned to it. */
    void dispatchMidi (const juce::MidiBuffer& events);

    /** MIDI learn: gives action k the event's assignment, stores it (and that of an action
        that had to give it up) in the document, writes the file and repaints the editor.
        An edit as setCurrentSceneText makes: a changed file is taken up first, and the
        assignment is made among the assignments it holds. */
    void learnMidiForAction (const juce::MidiMessage& event, int actionIndex);

    /** Tells every stage-mode listener that the scene or slot changed. */
    void notifyListeners();

private:
    void setUpRemoteControl();
    void readAssignments();
    /** A change to a document, to make again on a file taken up before it was written. */
    using DocumentChange = std::function<void (juce::var& document)>;

    /** One edit of the shared file (see setCurrentSceneText): makeChange runs after a
        changed file was taken up and answers the change to make, or none. */
    bool editDocument (const std::function<DocumentChange (bool tookUpFile)>& makeChange);
    void updateRetryTimer();
    void connectOscPort();
    void timerCallback() override;
    void toggleParameter (const juce::String& parameterId);
    void toggleTunerPage();
    void tapTempo();
    void repaintEditor();
    juce::File findSlotPreset (const juce::String& presetName) const;

    QoPluginAudioProcessor& processor;
    const juce::CriticalSection& stateLock;
    OscDatagramReceiver oscReceiver;
    /** The stage-mode file's contents as this instance last read or wrote them, when the
        document held stands for them; none while the document held is the default standing
        in for a file that was missing or did not load. */
    std::optional<juce::MemoryBlock> fileContentsHeld;
    /** The changes made since the last write that succeeded, while writes fail. */
    std::vector<DocumentChange> unwrittenChanges;
    bool writeFailed = false;

    JUCE_DECLARE_NON_COPYABLE (StageModeController)
};
