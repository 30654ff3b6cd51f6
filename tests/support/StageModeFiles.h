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

/** Starts from an empty data folder holding the shipped presets ("Default.xml" and the
    factory presets) and, when given, a stage-mode file of this text. */
inline void freshDataFolder (const juce::String& stageModeText = {})
{
    dataFolder().deleteRecursively();
    const juce::File shipped (VESKA_SOURCE_DIR "/resources/presets");
    for (const auto& preset : shipped.findChildFiles (juce::File::findFiles, false, "*.xml"))
    {
        const auto folder = preset.getFileName() == "Default.xml" ? presetFolder() : presetFolder().getChildFile ("Factory");
        folder.createDirectory();
        preset.copyFileTo (folder.getChildFile (preset.getFileName()));
    }
    presetFolder().getChildFile ("User").createDirectory();

    if (stageModeText.isNotEmpty())
        stageModeFile().replaceWithText (stageModeText, false, false, nullptr);
}
} // namespace test
