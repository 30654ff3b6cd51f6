#include "PresetManager.h"
#include "ParameterIds.h"
#include "QoPluginAudioProcessor.h"
#include "StateDocument.h"
#include "../disk/Disk.h"

#include <sys/stat.h>

namespace
{
/** Two parameter values closer than this count as equal for the modified marker. */
constexpr double unchangedTolerance = 0.01;

/** A file read whole, or found larger than the reader takes: one its reader judged. */
bool wasJudged (Disk::Read::Outcome outcome)
{
    return outcome == Disk::Read::Outcome::read || outcome == Disk::Read::Outcome::tooLarge;
}

/** Nothing there to read, or something that is no regular file. */
bool wasAbsent (Disk::Read::Outcome outcome)
{
    return outcome == Disk::Read::Outcome::missing || outcome == Disk::Read::Outcome::notRegularFile;
}
} // namespace

const juce::String PresetManager::versionText { "1.4.2" };

PresetManager::PresetManager (QoPluginAudioProcessor& owner) : processor (owner) {}

PresetManager::~PresetManager()
{
    stopTimer();
}

//==============================================================================
juce::Result PresetManager::setActivePreset (const juce::File& file, bool load, bool clearSlot)
{
    if (load)
    {
        // Nothing changes before the preset's document is in hand: a preset that did not
        // load never becomes the one Save writes over.
        const bool wasLoadingState = processor.isLoadingState.load();
        processor.isLoadingState = true;

        if (const auto loaded = loadPresetFile (file); loaded.failed())
        {
            processor.isLoadingState = wasLoadingState;
            loadProblem = loaded.getErrorMessage();
            return loaded;
        }

        loadProblem.clear();
    }
    else
    {
        if (! Disk::isRegularFile (file))
            return juce::Result::fail (goneText);

        processor.isLoadingState = true;
        processor.activePresetFile = file;
        loadProblem.clear();
    }

    if (clearSlot)
        processor.currentSlotIndex = -1;

    // A member timer rather than a free-standing delayed call: it dies with the processor,
    // so it can never fire into an instance a host has already deleted. A second preset
    // made active within the guard extends it.
    loadingGuardStartMs = juce::Time::getMillisecondCounterHiRes();
    startTimer (loadingGuardMs);
    return juce::Result::ok();
}

void PresetManager::timerCallback()
{
    // The framework's timer thread counts a timer just started from its own last wake-up,
    // so the first call can come up to about 100 ms early: the guard ends only once its
    // whole time has passed, and waits out the rest otherwise.
    const auto remainingMs = loadingGuardMs - (juce::Time::getMillisecondCounterHiRes() - loadingGuardStartMs);
    if (remainingMs > 0.0)
    {
        startTimer (juce::jmax (1, (int) std::ceil (remainingMs)));
        return;
    }

    stopTimer();
    processor.isLoadingState = false;
}

bool PresetManager::isAcceptableActivePreset (const juce::File& file) const
{
    return file.getFileExtension().equalsIgnoreCase (".xml") && StateDocument::isInside (file, processor.presetFolder)
           && Disk::isRegularFile (file);
}

juce::String PresetManager::stateIrPath (const juce::String& storedPath) const
{
    if (! StateDocument::isWithinPathLimit (storedPath))
        return {};

    const auto& irFolder = processor.irFolder;
    const auto stored = StateDocument::fileFromStoredPath (storedPath);
    if (StateDocument::isInside (stored, irFolder) && stored.existsAsFile())
        return stored.getFullPathName();

    // Another home's file, which may well still exist there: this user's own copy plays,
    // and the cabinet panel lists it.
    if (const auto here = StateDocument::counterpartInside (irFolder, storedPath); here.existsAsFile())
        return here.getFullPathName();

    if (const auto sameName = StateDocument::fileInside (irFolder, StateDocument::storedFileName (storedPath));
        sameName.existsAsFile())
        return sameName.getFullPathName();

    return stored.getFullPathName();
}

juce::File PresetManager::statePresetFile (const juce::String& storedPath) const
{
    if (! StateDocument::isWithinPathLimit (storedPath))
        return {};

    const auto& presetFolder = processor.presetFolder;
    const auto stored = StateDocument::fileFromStoredPath (storedPath);
    if (StateDocument::isInside (stored, presetFolder))
        return isAcceptableActivePreset (stored) ? stored : juce::File();

    // Only a file of our own folders may become active ("Save" writes over it): another
    // home's preset is taken from this user's folders.
    if (const auto here = StateDocument::counterpartInside (presetFolder, storedPath); isAcceptableActivePreset (here))
        return here;

    const auto name = StateDocument::storedFileName (storedPath);
    for (const auto& folder : { presetFolder, presetFolder.getChildFile ("User"), presetFolder.getChildFile ("Factory") })
        if (const auto sameName = StateDocument::fileInside (folder, name); isAcceptableActivePreset (sameName))
            return sameName;

    return {};
}

juce::String PresetManager::presetIrPath (const juce::String& storedIrId) const
{
    if (storedIrId.isEmpty() || ! StateDocument::isWithinPathLimit (storedIrId))
        return processor.cabinet.getDefaultIr();

    const auto inside = StateDocument::fileInside (processor.irFolder, storedIrId);
    if (inside != juce::File())
        return inside.getFullPathName();

    // A path that leads out of the impulse-response folder is never followed: only a file
    // of the same name inside it is.
    const auto name = StateDocument::storedFileName (storedIrId);
    const auto sameName = StateDocument::fileInside (processor.irFolder, name);
    if (sameName != juce::File() && sameName.existsAsFile())
        return sameName.getFullPathName();

    return processor.cabinet.getDefaultIr();
}

//==============================================================================
bool PresetManager::loadActivePreset()
{
    return loadPresetFile (processor.activePresetFile).wasOk();
}

juce::Result PresetManager::loadPresetFile (const juce::File& file)
{
    auto& parameters = processor.parameters;

    try
    {
        const auto stamp = stampOf (file);
        auto outcome = Disk::Read::Outcome::failed;
        auto document = StateDocument::readFile (file, parameters, outcome);
        if (document == nullptr)
        {
            // Only a file that was read whole is known to be damaged; one that could not be
            // read may be perfectly good.
            return juce::Result::fail (wasJudged (outcome) ? damagedText : wasAbsent (outcome) ? goneText : notReadText);
        }

        processor.activePresetFile = file;
        if (stamp.has_value())
            takeSnapshot (file, *stamp, document.get());

        // The player's set-up stays as it is, whatever the preset says; a preset without
        // one of these entries gets it, so the parameter does not fall back to its default.
        for (const auto& id : processor.NonPresetParameterIds)
        {
            auto* param = StateDocument::findParam (*document, id);
            if (param == nullptr)
            {
                param = document->createNewChildElement ("PARAM");
                param->setAttribute ("id", id);
            }

            if (const auto* value = parameters.getRawParameterValue (id))
                param->setAttribute ("value", (double) value->load());
        }

        parameters.replaceState (juce::ValueTree::fromXml (*document));
        processor.roundSwitchValues();
        processor.cabinet.setIrFile (presetIrPath (document->getStringAttribute ("cab_IRid")));
        processor.takePageFromState();

        if (auto* editor = processor.getActiveEditor())
            editor->repaint();

        return juce::Result::ok();
    }
    catch (...)
    {
        // The reset runs on the audio thread at its next block, never beside it.
        processor.requestDspReset();
        return juce::Result::fail (damagedText);
    }
}

juce::Result PresetManager::saveActivePreset()
{
    // A host's restore names its preset without reading it: a file that cannot be read now
    // holds what was never seen here, and is not replaced blindly. A damaged one was read
    // (saving mends it), and a missing one is made again.
    const auto& file = processor.activePresetFile;
    if (Disk::readWhole (file, StateDocument::maximumFileBytes).outcome == Disk::Read::Outcome::failed)
    {
        loadProblem = notSavedUnreadText;
        return juce::Result::fail (notSavedUnreadText);
    }

    return savePresetTo (file);
}

juce::Result PresetManager::savePresetTo (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.getParentDirectory().isDirectory())
        return juce::Result::fail ("no folder to save " + file.getFileName() + " in");

    auto document = processor.parameters.copyState().createXml();
    if (document == nullptr)
        return juce::Result::fail ("no state to save");

    document->setAttribute ("cab_IRid", StateDocument::relativeStoredPath (juce::File (processor.cabinet.getCurrentIr()),
                                                                           processor.irFolder));
    document->setAttribute ("verId", versionText);

    juce::MemoryBlock block;
    StateDocument::write (*document, block);

    // Replaced only once the new text is complete, so a failed or short write (a full disk)
    // never destroys the preset that was there; a link is written through.
    const auto written = Disk::writeAtomically (file, block.getData(), block.getSize());
    if (written.wasOk())
        loadProblem.clear();

    return written;
}

std::optional<PresetManager::FileStamp> PresetManager::stampOf (const juce::File& file)
{
    struct stat status {};
    const auto path = file.getFullPathName();
    if (path.isEmpty() || ::stat (path.toRawUTF8(), &status) != 0 || ! S_ISREG (status.st_mode))
        return std::nullopt;

    const auto nanoseconds = [] (const timespec& time) { return (juce::int64) time.tv_sec * 1000000000 + time.tv_nsec; };
    return FileStamp { (juce::int64) status.st_dev, (juce::int64) status.st_ino, (juce::int64) status.st_size,
                       nanoseconds (status.st_mtim), nanoseconds (status.st_ctim) };
}

void PresetManager::takeSnapshot (const juce::File& file, const FileStamp& stamp, const juce::XmlElement* document)
{
    snapshot = {};
    snapshot.file = file;
    snapshot.stamp = stamp;
    snapshot.readable = document != nullptr;
    if (document == nullptr)
        return;

    // The document is already cleaned: one PARAM per known id, each value usable.
    for (auto* param : document->getChildWithTagNameIterator ("PARAM"))
        if (param->hasAttribute ("value"))
            snapshot.values.emplace (param->getStringAttribute ("id"), param->getDoubleAttribute ("value"));

    snapshot.storedIrId = document->getStringAttribute ("cab_IRid");
}

bool PresetManager::isActivePresetUnchanged()
{
    // Asked every second: the file is read again only when it changed, so a large or slow
    // file costs nothing while it stays as it is.
    const auto& file = processor.activePresetFile;
    const auto stamp = stampOf (file);
    if (! stamp.has_value())
        return true;

    if (snapshot.file != file || snapshot.stamp != *stamp)
    {
        auto outcome = Disk::Read::Outcome::failed;
        const auto document = StateDocument::readFile (file, processor.parameters, outcome);
        if (! wasJudged (outcome))
        {
            // Not kept, so the next question reads again. Gone meanwhile: nothing to compare
            // with. Not readable: what the file holds is not known, so not claimed unchanged.
            snapshot = {};
            return wasAbsent (outcome);
        }

        takeSnapshot (file, *stamp, document.get());
    }

    // A damaged file does not hold the current state either.
    if (! snapshot.readable)
        return false;

    auto& parameters = processor.parameters;

    // Under tempo sync a plug-in's delay plays at the host's tempo, so the tempo parameter
    // is not what the preset sounds like; sessions saved by earlier releases also hold the
    // host's tempo there (their editor copied it in). Either way it is not an edit.
    const auto* tempoSync = parameters.getRawParameterValue (ParameterIds::isDelaySyncOn);
    const bool tempoIsTheHosts = ! QoPluginAudioProcessor::isStandalone() && tempoSync != nullptr && tempoSync->load() != 0.0f;

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || processor.NonPresetParameterIds.contains (ranged->paramID)
            || (tempoIsTheHosts && ranged->paramID == ParameterIds::delayBpm))
            continue;

        // As a load applies it: a missing entry or value is the default, and a value is
        // brought into the parameter's range.
        auto presetValue = (double) ranged->convertFrom0to1 (ranged->getDefaultValue());
        if (const auto stored = snapshot.values.find (ranged->paramID); stored != snapshot.values.end())
            presetValue = ranged->convertFrom0to1 (ranged->convertTo0to1 ((float) stored->second));

        const auto currentValue = (double) parameters.getRawParameterValue (ranged->paramID)->load();
        if (std::abs (presetValue - currentValue) > unchangedTolerance)
            return false;
    }

    const auto& cabinet = processor.cabinet;
    const auto currentIr = cabinet.getCurrentIr();
    auto presetIr = presetIrPath (snapshot.storedIrId);
    if (presetIr != currentIr)
    {
        // Deciding whether the preset's file plays means decoding it: only when it changed.
        const auto irStamp = stampOf (juce::File::isAbsolutePath (presetIr) ? juce::File (presetIr) : juce::File());
        if (! snapshot.isIrResolved || snapshot.resolvedIrStamp != irStamp)
        {
            snapshot.resolvedIr = cabinet.resolveIrPath (presetIr);
            snapshot.resolvedIrStamp = irStamp;
            snapshot.isIrResolved = true;
        }
        presetIr = snapshot.resolvedIr;
    }

    return presetIr == currentIr;
}
