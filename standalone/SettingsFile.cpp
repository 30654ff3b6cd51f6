#include "SettingsFile.h"
#include "SettingsFileCheck.h"

#include "../disk/Disk.h"

#include <cstring>
#include <iostream>

SettingsFile::SettingsFile (const juce::PropertiesFile::Options& optionsToUse)
    : PropertySet (optionsToUse.ignoreCaseOfKeyNames),
      file (optionsToUse.getDefaultFile()),
      options (optionsToUse)
{
    // A path the framework cannot hold exactly (a home folder named in Latin-1) names, in
    // its hands, other folders than the user's: nothing there is read, made or written.
    if (! Disk::isHeldExactly (file))
    {
        inMemoryOnly = true;
        std::cerr << "VESKA: the settings file " << file.getFullPathName().toRawUTF8() << " cannot be used: its path "
                  << "is not UTF-8 text. VESKA starts with default settings and does not save them in this run."
                  << std::endl;
        return;
    }

    const auto contents = SettingsFileCheck::readFile (file);
    if (const auto settings = SettingsFileCheck::read (contents))
    {
        getAllProperties().addArray (*settings);
        return;
    }

    // Kept aside, the user's file is never written over; the program starts as it does
    // the first time. A file that could not be read, or is no regular file, is left as it
    // is: nothing was judged.
    juce::String whyNot;
    if (contents.wasJudged())
    {
        if (SettingsFileCheck::setAside (file, contents) != juce::File())
            return;

        whyNot = "is not one VESKA can read, and it could not be renamed to " + file.getFileName() + ".refused";
    }
    else if (contents.outcome == Disk::Read::Outcome::notRegularFile)
    {
        whyNot = "is not one VESKA can read: it is not a regular file";
    }
    else
    {
        whyNot = "could not be read (" + juce::String (std::strerror (contents.error)) + ")";
    }

    inMemoryOnly = true;
    std::cerr << "VESKA: the settings file " << file.getFullPathName() << " " << whyNot << ". VESKA starts "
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
    else if (! file.getParentDirectory().createDirectory())
        failure = "its folder could not be made";
    else if (const auto written = Disk::writeAtomically (file, utf8, size); written.failed())
        failure = written.getErrorMessage();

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
