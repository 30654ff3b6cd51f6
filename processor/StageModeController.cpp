#include "StageModeController.h"
#include "QoPluginAudioProcessor.h"
#include "../disk/FolderLock.h"
#include "ParameterIds.h"
#include "StageModeDocument.h"

#include "BinaryData.h"

#include <juce_osc/juce_osc.h>

int StageModeController::oscPort = 9093;
int StageModeController::retryIntervalMs = 3000;
int StageModeController::fileLockTimeoutMs = 1000;
const char* const StageModeController::oscAddressPrefix = "/VESKA";

namespace
{
enum ActionIndex
{
    nextSceneAction = 0,
    previousSceneAction = 1,
    firstSlotAction = 2,
    nextSlotAction = 8,
    previousSlotAction = 9,
    tunerAction = 10,
    dynamicControlAction = 18,
    tapTempoAction = 19
};

// Actions 11 … 17 switch one parameter each.
const char* const toggledParameterIds[] { ParameterIds::isCompOn, ParameterIds::isOverdriveOn, ParameterIds::ch1orCh2,
                                          ParameterIds::isDelayOn, ParameterIds::isReverbOn, ParameterIds::isChorusOn,
                                          ParameterIds::isPhaserOn };
constexpr int firstToggleAction = 11;

constexpr double minimumTapBpm = 40.0;
constexpr double maximumTapBpm = 180.0;

juce::String embeddedDefaultDocument()
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource ("StageMode_json", size);
    return data != nullptr ? juce::String::fromUTF8 (data, size) : juce::String();
}

/** The address of an action, or empty when the document's text does not make a valid one
    (OSC allows printable ASCII without space and # * , ? [ ] { } in its parts). */
juce::String makeOscAddress (const juce::String& tail)
{
    if (tail.isNotEmpty() && ! tail.startsWithChar ('/'))
        return {};

    const auto address = StageModeController::oscAddressPrefix + tail;
    try
    {
        juce::OSCAddress check (address);
        juce::ignoreUnused (check);
    }
    catch (const juce::OSCFormatError&)
    {
        return {};
    }

    return address;
}

double tapIntervalToBpm (double milliseconds)
{
    return milliseconds > 0.0 ? 60000.0 / milliseconds : std::numeric_limits<double>::infinity();
}
} // namespace

StageModeController::StageModeController (QoPluginAudioProcessor& owner, const juce::CriticalSection& lock)
    : processor (owner), stateLock (lock), oscReceiver ([this] (const juce::String& address) { processor.oscMessageReceived (address); })
{
}

StageModeController::~StageModeController()
{
    stopTimer();
    oscReceiver.disconnect();
}

//==============================================================================
void StageModeController::loadStageModeFile()
{
    StageModeDocument::LoadResult result;
    {
        // An upgrade writes the file back: not over another process's edit made meanwhile.
        const FolderLock lock (processor.stageModeFile.getParentDirectory(), fileLockTimeoutMs);
        result = StageModeDocument::load (processor.stageModeFile, embeddedDefaultDocument());
    }

    processor.stageModeDocument = result.document;
    fileContentsHeld = std::move (result.fileContents);
    setUpRemoteControl();
}

bool StageModeController::writeStageModeFile()
{
    return editDocument ([] (bool) { return DocumentChange(); });
}

bool StageModeController::editDocument (const std::function<DocumentChange (bool tookUpFile)>& makeChange)
{
    const auto& file = processor.stageModeFile;
    bool tookUpFile = false;
    bool written = false;
    {
        // Reading, editing and replacing the file is one step for every instance that
        // takes the lock: none of them writes over what another wrote in between.
        const FolderLock lock (file.getParentDirectory(), fileLockTimeoutMs);

        auto contents = StageModeDocument::readContents (file);
        bool mayWrite = true;

        if (! fileContentsHeld.has_value() || ! contents.wasRead() || contents.bytes != *fileContentsHeld)
        {
            auto document = contents.wasRead() ? StageModeDocument::parseContents (contents.bytes) : juce::var();

            if (StageModeDocument::isUsable (document))
            {
                StageModeDocument::upgrade (document);

                // What this instance could not write yet is kept on what it takes up.
                for (const auto& change : unwrittenChanges)
                    change (document);

                processor.stageModeDocument = document;
                fileContentsHeld = std::move (contents.bytes);
                readAssignments();
                tookUpFile = true;
            }
            else if (contents.wasJudged())
            {
                // The user's scenes and assignments, or another instance's, in a form that
                // does not load: kept beside the new file, never written over.
                mayWrite = StageModeDocument::moveAside (file, contents) != juce::File();
            }
            else if (contents.outcome != Disk::Read::Outcome::missing)
            {
                // Not read (no descriptor left, an I/O error, no permission) or not a file
                // (a folder, a pipe, a device, links round in a circle): whatever is there is
                // kept as it is, and the edit is held until a read succeeds.
                mayWrite = false;
            }
        }

        if (auto change = makeChange (tookUpFile))
        {
            change (processor.stageModeDocument);
            unwrittenChanges.push_back (std::move (change));
        }

        if (mayWrite && StageModeDocument::isUsable (processor.stageModeDocument))
        {
            if (auto bytes = StageModeDocument::write (processor.stageModeDocument, file))
            {
                fileContentsHeld = std::move (bytes);
                written = true;
            }
        }
    }

    const bool failureChanged = writeFailed == written;
    writeFailed = ! written;
    if (written)
        unwrittenChanges.clear();
    updateRetryTimer();

    // After the edit, so that the panel showing it reads the document that holds it.
    if (tookUpFile || failureChanged)
        notifyListeners();

    return written;
}

void StageModeController::setCurrentSceneText (const juce::String& key, const juce::String& text)
{
    const int scene = processor.currentSceneIndex;
    const auto shown = StageModeDocument::getSceneText (processor.stageModeDocument, scene, key);

    editDocument ([&] (bool tookUpFile) -> DocumentChange
    {
        // Storing what this instance showed changes nothing (the stage-mode panel stores
        // every slot's preset again when it opens): another instance's change stands.
        if (tookUpFile && text == shown)
            return {};

        return [scene, key, text] (juce::var& document) { StageModeDocument::setSceneText (document, scene, key, text); };
    });
}

void StageModeController::setUpRemoteControl()
{
    connectOscPort();
    readAssignments();
}

void StageModeController::readAssignments()
{
    processor.oscAddresses.clear();
    processor.oscAddressTexts.clear();

    for (int i = 0; i < processor.actionIds.size(); ++i)
    {
        const auto& id = processor.actionIds[i];
        const auto address = makeOscAddress (StageModeDocument::getEntryText (processor.stageModeDocument, "OSC", id));

        processor.oscAddresses.add (address);
        processor.oscAddressTexts.add (address.isNotEmpty() ? address + " 1" : juce::String());

        processor.midiActionMap.parseText (i, StageModeDocument::getEntryText (processor.stageModeDocument, "MIDI", id));
    }
}

void StageModeController::connectOscPort()
{
    if (oscPort <= 0)
        oscReceiver.disconnect();
    else
        oscReceiver.connect (oscPort);

    // The first instance keeps the port; a later one tries again now and then, from the
    // message thread, and takes the port once it is free.
    updateRetryTimer();
}

void StageModeController::updateRetryTimer()
{
    const bool portWanted = oscPort > 0 && ! oscReceiver.isConnected();

    if (! portWanted && ! writeFailed)
        stopTimer();
    else if (! isTimerRunning())
        startTimer (retryIntervalMs);
}

void StageModeController::timerCallback()
{
    // A write may take up a changed file: never beside a host call that holds the state,
    // and never waiting for one on the message thread. The next beat tries again.
    const juce::ScopedTryLock lock (stateLock);
    if (! lock.isLocked())
        return;

    if (oscPort > 0 && ! oscReceiver.isConnected())
        oscReceiver.connect (oscPort);

    // Writes the edits held (and updates the timer); while the disk stays full, that is
    // one attempt per beat.
    if (writeFailed)
        writeStageModeFile();
    else
        updateRetryTimer();
}

//==============================================================================
void StageModeController::performRemoteAction (int index)
{
    if (index < 0 || index >= QoPluginAudioProcessor::numRemoteActions)
        return;

    const int slot = processor.currentSlotIndex;

    switch (index)
    {
        case nextSceneAction:
            nextScene();
            break;

        case previousSceneAction:
            previousScene();
            break;

        case nextSlotAction:
            if (slot == StageModeDocument::numSlots - 1)
            {
                nextScene();
                selectSlot (0);
            }
            else if (slot != -1)
            {
                selectSlot (slot + 1);
            }
            break;

        case previousSlotAction:
            if (slot == 0)
            {
                previousScene();
                selectSlot (StageModeDocument::numSlots - 1);
            }
            else if (slot != -1)
            {
                selectSlot (slot - 1);
            }
            break;

        case tunerAction:
            toggleTunerPage();
            break;

        case dynamicControlAction:
            toggleParameter (ParameterIds::isDynControlOn);
            repaintEditor();
            break;

        case tapTempoAction:
            tapTempo();
            break;

        default:
            if (index >= firstSlotAction && index < firstSlotAction + StageModeDocument::numSlots)
                selectSlot (index - firstSlotAction);
            else
                toggleParameter (toggledParameterIds[index - firstToggleAction]);
            break;
    }
}

void StageModeController::selectSlot (int slot)
{
    const auto previousSlot = processor.currentSlotIndex;
    processor.currentSlotIndex = slot;

    const auto presetName = StageModeDocument::getSceneText (processor.stageModeDocument, processor.currentSceneIndex,
                                                             StageModeDocument::slotPresetKey (slot));
    if (presetName.isNotEmpty())
    {
        const auto defaultPreset = processor.getDefaultPresetFile();
        auto loaded = juce::Result::ok();

        if (presetName == defaultPreset.getFileNameWithoutExtension())
            loaded = processor.setActivePreset (defaultPreset, true, false);
        else if (const auto file = findSlotPreset (presetName); file != juce::File())
            loaded = processor.setActivePreset (file, true, false);

        // The previous preset still plays: its slot stays the one shown. The listeners are
        // told all the same, so the editor shows why.
        if (loaded.failed())
            processor.currentSlotIndex = previousSlot;
    }

    notifyListeners();
}

juce::File StageModeController::findSlotPreset (const juce::String& presetName) const
{
    // Factory presets come first, so a user preset of the same name never hides one.
    for (const auto* folderName : { "Factory", "User" })
    {
        const auto folder = processor.inPresetFolder (folderName);
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
            if (file.getFileExtension().equalsIgnoreCase (".xml") && file.getFileNameWithoutExtension() == presetName)
                return file;
    }

    return {};
}

void StageModeController::nextScene()
{
    processor.currentSceneIndex = (processor.currentSceneIndex + 1) % StageModeDocument::numScenes;
    processor.currentSlotIndex = -1;
    notifyListeners();
}

void StageModeController::previousScene()
{
    processor.currentSlotIndex = -1;
    processor.currentSceneIndex = processor.currentSceneIndex > 0 ? processor.currentSceneIndex - 1
                                                                  : StageModeDocument::numScenes - 1;
    notifyListeners();
}

void StageModeController::notifyListeners()
{
    processor.stageModeListeners.call ([] (QoPluginAudioProcessor::StageModeListener& l) { l.stageModeChanged(); });
}

//==============================================================================
void StageModeController::setParameterWithGesture (const juce::String& parameterId, float normalisedValue)
{
    auto* parameter = processor.parameters.getParameter (parameterId);
    if (parameter == nullptr)
        return;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalisedValue);
    parameter->endChangeGesture();
}

void StageModeController::toggleParameter (const juce::String& parameterId)
{
    if (auto* value = processor.parameters.getRawParameterValue (parameterId))
        setParameterWithGesture (parameterId, value->load() == 0.0f ? 1.0f : 0.0f);
}

void StageModeController::toggleTunerPage()
{
    if (processor.currentPage != 0)
    {
        processor.currentPage = 0;
        setParameterWithGesture (ParameterIds::fxVisible, 0.0f);
    }
    else
    {
        processor.currentPage = 1;
        setParameterWithGesture (ParameterIds::fxVisible, 1.0f / 3.0f);
    }

    repaintEditor();
}

void StageModeController::tapTempo()
{
    auto& delay = processor.delay;
    const double now = juce::Time::getMillisecondCounterHiRes();

    const double previousBpm = tapIntervalToBpm (delay.lastTapTime - delay.previousTapTime);
    double bpm = tapIntervalToBpm (now - delay.lastTapTime);

    if (std::abs (previousBpm - bpm) < 10.0)
        bpm = (bpm + previousBpm) * 0.5;

    delay.previousTapTime = delay.lastTapTime;
    delay.lastTapTime = now;

    // Taps further apart than 1.5 s only restart the measurement.
    if (bpm < minimumTapBpm)
        return;

    bpm = juce::jmin (bpm, maximumTapBpm);
    setParameterWithGesture (ParameterIds::delayBpm, (float) ((bpm - minimumTapBpm) / (maximumTapBpm - minimumTapBpm)));
}

void StageModeController::repaintEditor()
{
    if (auto* editor = processor.getActiveEditor())
        editor->repaint();
}

//==============================================================================
void StageModeController::handleOscMessage (const juce::String& addressPattern)
{
    if (addressPattern.isEmpty())
        return;

    const int index = processor.oscAddresses.indexOf (addressPattern);
    if (index >= 0)
        performRemoteAction (index);
}

void StageModeController::dispatchMidi (const juce::MidiBuffer& events)
{
    for (const auto metadata : events)
    {
        const auto event = metadata.getMessage();

        if (processor.midiLearnActionIndex != -1)
        {
            const int actionIndex = processor.midiLearnActionIndex;
            processor.midiLearnActionIndex = -1;
            learnMidiForAction (event, actionIndex);
            continue;
        }

        const int actionIndex = processor.midiActionMap.findAction (event);
        if (actionIndex != -1)
            performRemoteAction (actionIndex);
    }
}

void StageModeController::learnMidiForAction (const juce::MidiMessage& event, int actionIndex)
{
    if (actionIndex < 0 || actionIndex >= QoPluginAudioProcessor::numRemoteActions)
        return;

    editDocument ([&] (bool) -> DocumentChange
    {
        auto& map = processor.midiActionMap;
        const int moved = map.assign (event, actionIndex);

        // An action left unassigned (its file text unreadable) keeps its text in the file.
        std::vector<std::pair<juce::String, juce::String>> entries;
        if (map.getType (actionIndex) != MidiActionMap::unassigned)
            entries.emplace_back (processor.actionIds[actionIndex], map.getText (actionIndex, true));
        if (moved != actionIndex)
            entries.emplace_back (processor.actionIds[moved], map.getText (moved, true));

        return [entries] (juce::var& document)
        {
            for (const auto& [id, text] : entries)
                StageModeDocument::setEntryText (document, "MIDI", id, text);
        };
    });

    repaintEditor();
}
