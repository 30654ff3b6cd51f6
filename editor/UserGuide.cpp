#include "UserGuide.h"

juce::File UserGuide::findFor (const juce::File& moduleFile)
{
    if (moduleFile == juce::File())
        return {};

    const auto folder = moduleFile.getParentDirectory();

    for (const auto& candidate : { folder.getChildFile (fileName),
                                   folder.getParentDirectory().getChildFile ("Resources").getChildFile (fileName) })
        if (candidate.existsAsFile())
            return candidate;

    return {};
}

juce::File UserGuide::find()
{
    // In a plug-in this is the shared library itself, not the host program.
    return findFor (juce::File::getSpecialLocation (juce::File::currentExecutableFile));
}
