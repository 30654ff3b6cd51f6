#pragma once

#include <juce_core/juce_core.h>

namespace test
{
/** The data folder a processor made now would use (under the test's private home). */
inline juce::File dataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("VESKA");
}

inline juce::File presetFolder() { return dataFolder().getChildFile ("Presets"); }
inline juce::File stageModeFile() { return presetFolder().getChildFile ("StageMode.json"); }

/** The shipped default stage-mode document, as text. */
inline juce::String defaultStageModeText()
{
    return juce::File (VESKA_SOURCE_DIR "/resources/stage_mode/StageMode.json").loadFileAsString();
}

/** Starts from an empty data folder (the next processor installs the default content),
    holding only a stage-mode file of this text when one is given. */
inline void freshDataFolder (const juce::String& stageModeText = {})
{
    dataFolder().deleteRecursively();

    if (stageModeText.isNotEmpty())
    {
        presetFolder().createDirectory();
        stageModeFile().replaceWithText (stageModeText, false, false, nullptr);
    }
}
} // namespace test
