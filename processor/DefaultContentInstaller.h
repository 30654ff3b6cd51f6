#pragma once

#include <juce_core/juce_core.h>

/** Keeps the user's data folders stocked with the default content compiled into the
    program: the stage-mode document, the default and factory presets and the factory
    cabinet impulse responses.

    Runs at every construction of the processor, on the thread that constructs it
    (the message thread in practice). A file whose modification time is at or after
    the release reference time counts as current and is left alone, so presets the
    user saved over stay; older or missing files are written afresh. The stage-mode
    document is written only when it is missing. Nothing is reported: a folder that
    cannot be made or a file that cannot be written is passed over.

    Every file is written by Disk::writeAtomically, so a failed write (a full disk)
    never leaves a truncated file that a later run would count as current. No folder
    that holds anything is ever removed, a link put in a default file's place is left
    alone, and nothing outside the data folder is touched. A data folder whose path is not
    held exactly (Disk::isHeldExactly: not UTF-8) gets nothing: no folder is made and no
    file written anywhere. */
class DefaultContentInstaller final
{
public:
    /** The places the installer fills; the processor's data-folder members. */
    struct Folders
    {
        juce::File dataFolder;    ///< Documents / "VESKA"
        juce::File irFolder;      ///< dataFolder / "IRs"
        juce::File presetFolder;  ///< dataFolder / "Presets"
        juce::File stageModeFile; ///< presetFolder / "StageMode.json"
    };

    /** Creates the folder tree and installs every missing or outdated default file. */
    static void install (const Folders& folders);

    /** 5 January 2025, 00:00:00 local time: files modified at or after it count as current. */
    static juce::Time releaseReferenceTime();

    /** Applies the replacement rule to one target and one embedded resource (by identifier):
        leaves a current target, a link and a folder that holds anything alone, otherwise
        writes the resource's bytes over the target. Only targets inside dataFolder are
        written. Returns true when the file was written. */
    static bool installResource (const juce::File& target, const char* resourceIdentifier,
                                 const juce::File& dataFolder);
};
