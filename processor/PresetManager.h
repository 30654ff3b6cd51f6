#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <map>
#include <optional>

class QoPluginAudioProcessor;

/** The processor's preset files: making a file the active preset, loading it into the
    parameter tree, saving the current state as a preset, and telling whether the current
    state still equals the active preset.

    Works on the processor's public fields (activePresetFile, isLoadingState,
    currentSlotIndex, the folders, the parameters and the cabinet). Message thread, except
    setActivePreset without loading, which a host's state restore may call from its own
    thread. */
class PresetManager final : private juce::Timer
{
public:
    explicit PresetManager (QoPluginAudioProcessor& owner);
    ~PresetManager() override;

    /** Makes an existing regular file the active preset: sets isLoadingState for 200 ms,
        clears the stage-mode slot when clearSlot, loads it when load. A missing file, a
        folder or anything else that is not a regular file (a named pipe) changes nothing.

        With load, the file becomes active only once its document was read and applied: a
        file that could not be read (no descriptor left, no permission, an I/O error) or was
        read and found damaged changes nothing at all (the active preset, the sound, the
        slot), and the failure answers with the reason the editor shows (see loadProblem).
        Without load (a host's restore naming its preset, a file just saved) the file is
        only named. */
    juce::Result setActivePreset (const juce::File& file, bool load, bool clearSlot);

    /** Loads the active preset into the parameters, keeping the five set-up parameters, and
        selects its impulse response. A missing or damaged file changes nothing. Returns
        true when a document was applied. */
    bool loadActivePreset();

    /** Writes the current state over the active preset, as savePresetTo. Refused, with
        nothing written, while the active preset's file exists but cannot be read: what it
        holds was never seen here (a host's restore only names it), so it is not replaced
        blindly. */
    juce::Result saveActivePreset();

    /** Why the last preset chosen to be loaded was not (one of the texts below), or why the
        last Save was refused; empty once a preset was made active or saved. Changed and
        read only under the processor's state lock (a host's restore names its preset from
        its own thread). */
    const juce::String& getLoadProblem() const noexcept { return loadProblem; }

    /** What the editor shows when a chosen preset could not be read, or was read and found
        damaged, and so did not load; and when Save was refused for an unreadable preset. */
    static constexpr const char* notReadText = "Not loaded: the preset could not be read.";
    static constexpr const char* damagedText = "Not loaded: the preset is damaged.";
    static constexpr const char* goneText = "Not loaded: the preset is no longer there.";
    static constexpr const char* notSavedUnreadText = "Not saved: the preset could not be read.";

    /** Writes the current state as a preset file (Disk::writeAtomically: a failed write
        leaves the file that was there). Answers the failure, with why, when the file could
        not be written (a full disk, a folder that may not be written or is missing, a name
        the system refuses, a place that is no regular file); the folder is not made. */
    juce::Result savePresetTo (const juce::File& file);

    /** True when the current parameters (all but the five set-up ones, within 0.01) and the
        impulse response equal the active preset as a load would apply it; also true when
        there is no regular file to compare with (none active, deleted, a pipe in its place).
        False when the file is there but could not be read or is damaged: the current state
        is then not known to be in it. In the plug-ins the tempo is left out while tempo
        sync is on, since it is then the host's. The file is read again only when its size,
        times or identity changed since it was last read. */
    bool isActivePresetUnchanged();

    /** The full path of the impulse response a preset's "cab_IRid" selects: the file inside
        irFolder it names; for a path leading outside irFolder, the file of that name in
        irFolder; else the default. setIrFile's own fallback still applies to the result. */
    juce::String presetIrPath (const juce::String& storedIrId) const;

    /** True for a file a host state may name as the active preset: an existing regular
        ".xml" file inside presetFolder. */
    bool isAcceptableActivePreset (const juce::File& file) const;

    /** The full path of the impulse response a host state's "cab_IRid" (a full path)
        selects. A path inside irFolder stands for itself. Another home's path (a home
        folder copied or moved, another computer) is looked up in this user's irFolder
        first: at the same place below the IR folder, then by name directly inside it; the
        stored path itself only when neither exists. setIrFile's fallback still applies. */
    juce::String stateIrPath (const juce::String& storedPath) const;

    /** The active preset a host state's "activePreset" (a full path) names: the stored file
        when it lies inside presetFolder; for another home's path the file at the same place
        in this user's presetFolder, else one of that name in presetFolder, "User" or
        "Factory". An empty file when none is an acceptable active preset. */
    juce::File statePresetFile (const juce::String& storedPath) const;

    /** The version written into every preset and state document. */
    static const juce::String versionText;

    /** How long isLoadingState stays set after a preset is made active, in milliseconds. */
    static constexpr int loadingGuardMs = 200;

private:
    /** Reads file and, when it holds a preset, makes it the active one and applies it. */
    juce::Result loadPresetFile (const juce::File& file);

    /** Identity, size and times of a regular file (device, inode, size, modification and
        change time in nanoseconds). */
    using FileStamp = std::array<juce::int64, 5>;

    /** What the modified check compares with: the active preset's values as a load applies
        them, and its stored impulse response. */
    struct PresetSnapshot
    {
        juce::File file;
        FileStamp stamp {};
        bool readable = false;
        std::map<juce::String, double> values;
        juce::String storedIrId;
        /** The impulse response the stored one resolves to, and the stamp of the stored
            file when that was decided: a file that stays as it is is not decoded again. */
        juce::String resolvedIr;
        std::optional<FileStamp> resolvedIrStamp;
        bool isIrResolved = false;
    };

    static std::optional<FileStamp> stampOf (const juce::File& file);
    void takeSnapshot (const juce::File& file, const FileStamp& stamp, const juce::XmlElement* document);
    void timerCallback() override;

    QoPluginAudioProcessor& processor;
    PresetSnapshot snapshot;
    juce::String loadProblem;
    /** When the running loading guard started (Time::getMillisecondCounterHiRes). */
    std::atomic<double> loadingGuardStartMs { 0.0 };
};
