#include "DefaultContentInstaller.h"

#include "BinaryData.h"
#include "../disk/Disk.h"

namespace
{
void createFolderIfMissing (const juce::File& folder)
{
    if (! folder.isDirectory())
        folder.createDirectory();
}
} // namespace

juce::Time DefaultContentInstaller::releaseReferenceTime()
{
    return juce::Time (2025, 0, 5, 0, 0, 0, 0, true);
}

void DefaultContentInstaller::install (const Folders& folders)
{
    // The framework's folder of a path it cannot hold exactly can be the path itself, and
    // the folders made on the way would be others than the user's.
    if (folders.dataFolder == juce::File() || ! Disk::isHeldExactly (folders.dataFolder))
        return;

    createFolderIfMissing (folders.dataFolder);
    createFolderIfMissing (folders.presetFolder);

    // The stage-mode document holds the player's own set-up: written once, never replaced.
    // A link that leads nowhere yet (a synced folder not there) is the player's too: the
    // stage mode runs on the built-in default and its first edit is written through it.
    if (! folders.stageModeFile.exists() && ! folders.stageModeFile.isSymbolicLink()
        && Disk::isInside (folders.stageModeFile, folders.dataFolder))
    {
        folders.stageModeFile.getParentDirectory().createDirectory();
        Disk::writeAtomically (folders.stageModeFile, BinaryData::StageMode_json, BinaryData::StageMode_jsonSize);
    }

    createFolderIfMissing (folders.presetFolder.getChildFile ("User"));
    createFolderIfMissing (folders.presetFolder.getChildFile ("Factory"));

    juce::StringArray presetIds, impulseResponseIds;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String identifier (BinaryData::namedResourceList[i]);

        if (identifier.contains ("xml"))
            presetIds.add (identifier);
        else if (identifier.contains ("wav"))
            impulseResponseIds.add (identifier);
    }

    for (const auto& identifier : presetIds)
    {
        const juce::String fileName (BinaryData::getNamedResourceOriginalFilename (identifier.toRawUTF8()));
        const auto folder = fileName.contains ("Default") ? folders.presetFolder
                                                         : folders.presetFolder.getChildFile ("Factory");
        installResource (folder.getChildFile (fileName), identifier.toRawUTF8(), folders.dataFolder);
    }

    createFolderIfMissing (folders.dataFolder.getChildFile ("IRs"));

    for (const auto& identifier : impulseResponseIds)
    {
        const juce::String fileName (BinaryData::getNamedResourceOriginalFilename (identifier.toRawUTF8()));
        installResource (folders.irFolder.getChildFile (fileName), identifier.toRawUTF8(), folders.dataFolder);
    }
}

bool DefaultContentInstaller::installResource (const juce::File& target, const char* resourceIdentifier,
                                               const juce::File& dataFolder)
{
    // A link the user put in a default file's place is the user's: it is never written
    // through nor replaced.
    if (! Disk::isInside (target, dataFolder) || ! Disk::isHeldExactly (target) || target.isSymbolicLink())
        return false;

    if (target.exists() && target.getLastModificationTime() >= releaseReferenceTime())
        return false;

    // A folder of that name is removed only when it is empty; one that holds anything
    // stays and the resource is not written.
    if (target.isDirectory())
    {
        if (target.getNumberOfChildFiles (juce::File::findFilesAndDirectories) > 0 || ! target.deleteFile())
            return false;
    }

    int size = 0;
    const char* data = BinaryData::getNamedResource (resourceIdentifier, size);

    if (data == nullptr || size == 0)
        return false;

    target.getParentDirectory().createDirectory();
    return Disk::writeAtomically (target, data, (size_t) size).wasOk();
}
