#include "SettingsFile.h"
#include "SettingsFileCheck.h"

#include "../processor/DefaultContentInstaller.h"

#include <iostream>

SettingsFile::SettingsFile (const juce::PropertiesFile::Options& optionsToUse)
    : PropertySet (optionsToUse.ignoreCaseOfKeyNames),
      file (optionsToUse.getDefaultFile()),
      options (optionsToUse)
{
    if (const auto settings = SettingsFileCheck::read (file))
    {
        getAllProperties().addArray (*settings);
        return;
    }

    // Kept aside, the user's file is never written over; the program starts as it does
    // the first time.
    const auto whyNot = SettingsFileCheck::setAside (file);
    if (whyNot.isEmpty())
        return;

    inMemoryOnly = true;
    std::cerr << "VESKA: the settings file " << file.getFullPathName() << " is not one VESKA can read, and it "
              << "could not be renamed to " << file.getFileName() << ".refused (" << whyNot << "). VESKA starts "
              << "with default settings and does not save them in this run." << std::endl;
}

SettingsFile::~SettingsFile()
{
    saveIfNeeded();
}

bool SettingsFile::saveIfNeeded()
{
    const juce::ScopedLock settingsLock (getLock());
    return ! needsWriting || save();
}

bool SettingsFile::save()
{
    const juce::ScopedLock settingsLock (getLock());
    stopTimer();

    if (options.doNotSave || inMemoryOnly || file == juce::File())
        return false;

    const auto text = SettingsFileCheck::textOf (getAllProperties());
    const auto utf8 = text.toRawUTF8();
    const auto size = text.getNumBytesAsUTF8();

    juce::String failure;
    if (! SettingsFileCheck::readText (utf8, size).has_value())
        failure = "they would not read back";
    else if (! file.getParentDirectory().createDirectory() || ! DefaultContentInstaller::writeAtomically (file, utf8, (int) size))
        failure = "the file could not be written";

    if (failure.isNotEmpty())
    {
        std::cerr << "VESKA: the settings were not saved to " << file.getFullPathName() << ": " << failure << "."
                  << std::endl;
        return false;
    }

    needsWriting = false;
    return true;
}

void SettingsFile::propertyChanged()
{
    needsWriting = true;

    if (options.millisecondsBeforeSaving > 0)
        startTimer (options.millisecondsBeforeSaving);
    else if (options.millisecondsBeforeSaving == 0)
        saveIfNeeded();
}

void SettingsFile::timerCallback()
{
    saveIfNeeded();
}
