#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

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

    /** Makes an existing plain file the active preset: sets isLoadingState for 200 ms,
        clears the stage-mode slot when clearSlot, loads it when load. A missing file or a
        folder changes nothing. */
    void setActivePreset (const juce::File& file, bool load, bool clearSlot);

    /** Loads the active preset into the parameters, keeping the five set-up parameters, and
        selects its impulse response. A missing or damaged file changes nothing. Returns
        true when a document was applied. */
    bool loadActivePreset();

    /** Writes the current state as a preset file (through a temporary sibling, renamed into
        place). Returns false when the file could not be written; the folder is not made. */
    bool savePresetTo (const juce::File& file);

    /** True when the current parameters (all but the five set-up ones, within 0.01) and the
        impulse response equal the active preset as a load would apply it; also true when
        the active preset cannot be read. In the plug-ins the tempo is left out while tempo
        sync is on, since it is then the host's. */
    bool isActivePresetUnchanged();

    /** The full path of the impulse response a preset's "cab_IRid" selects: the file inside
        irFolder it names; for a path leading outside irFolder, the file of that name in
        irFolder; else the default. setIrFile's own fallback still applies to the result. */
    juce::String presetIrPath (const juce::String& storedIrId) const;

    /** True for a file a host state may name as the active preset: an existing ".xml" file
        inside presetFolder. */
    bool isAcceptableActivePreset (const juce::File& file) const;

    /** The version written into every preset and state document. */
    static const juce::String versionText;

    /** How long isLoadingState stays set after a preset is made active, in milliseconds. */
    static constexpr int loadingGuardMs = 200;

private:
    void timerCallback() override;

    QoPluginAudioProcessor& processor;
    /** When the running loading guard started (Time::getMillisecondCounterHiRes). */
    std::atomic<double> loadingGuardStartMs { 0.0 };
};
