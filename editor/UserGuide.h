#pragma once

#include <juce_core/juce_core.h>

/** Where the user guide that ships with the product lies. The guide is one HTML file: beside
    the standalone program, and in the Resources folder of the VST3 bundle
    (VESKA.vst3/Contents/Resources, two levels above the plug-in's library in
    Contents/<architecture>). Neither is part of the embedded resources. */
class UserGuide final
{
public:
    /** The guide's file name, the same in both deliverables (the build copies it there). */
    static constexpr const char* fileName = "VESKA-User-Guide.html";

    /** The guide that belongs to the program or plug-in library moduleFile: the file beside
        it, else the one in the bundle's Resources folder; an empty File when neither exists.
        Any thread. */
    static juce::File findFor (const juce::File& moduleFile);

    /** The guide of the module this code runs in (the standalone program, the VST3 library,
        or the test program); an empty File when it has none. */
    static juce::File find();
};
