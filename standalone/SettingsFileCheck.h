#pragma once

#include <juce_core/juce_core.h>

#include "../disk/Disk.h"

#include <optional>

/** The reader and the writer of the standalone program's settings file, in the form the
    framework's PropertiesFile writes it (one PROPERTIES element of VALUE elements, each
    with a "val" attribute or the XML of its value as its child), with the text read once,
    by XmlReader, so that no other parser judges or reads it.

    What the program writes there is six keys: the device set-up (XML), the input mute,
    the plug-in state, the last state file and the window position. Whatever the reader
    accepts, the writer writes back as a file the reader accepts, also after the program
    replaced its own values: each key's value has a bound on its written size, and the
    bounds add up to less than maximumBytes. Any thread. */
class SettingsFileCheck final
{
public:
    /** Largest settings file read. Ours hold about 8 KB, most of it the plug-in state. */
    static constexpr size_t maximumBytes = 1024 * 1024;

    /** The settings held in the file: none when nothing stands at its place; nothing at all
        when the file is refused: not a regular file, larger than maximumBytes, not UTF-8,
        anything XmlReader refuses, another root than PROPERTIES, a value of ours
        written larger than its bound, or a value the framework's parser would read as XML
        (PropertySet::getXmlValue) that XmlReader refuses, or that nests deeper than the
        file could hold it (two levels less than TextLimits::maximumNesting: the file's
        PROPERTIES and VALUE stand around it). Keys that are not the
        program's are dropped. Never blocks. */
    static std::optional<juce::StringPairArray> read (const juce::File& file);

    /** The file's contents (Disk::readWhole within maximumBytes). */
    static Disk::Read readFile (const juce::File& file);

    /** The settings held in contents read by readFile, as read(): none too when the file
        could not be read or is not a regular file. */
    static std::optional<juce::StringPairArray> read (const Disk::Read& contents);

    /** The settings held in a text of length bytes, as read(). */
    static std::optional<juce::StringPairArray> readText (const char* text, size_t length);

    /** The file's text for these settings, as the framework writes it: a value that is XML
        XmlReader accepts as a child element, any other as a "val" attribute. */
    static juce::String textOf (const juce::StringPairArray& settings);

    /** True when read() takes the file, or nothing stands at its place. */
    static bool isAcceptable (const juce::File& file);

    /** Sets aside the regular file that contents were read from and that read() refused
        (Disk::setAside): renamed beside itself to "<name>.refused" (or ".refused.1", … when
        that is taken), so the program starts from empty settings and the user's file is
        kept, not written over at the next save. Answers the backup, or an empty file when
        nothing was moved (a read that failed, no regular file, a failed rename). */
    static juce::File setAside (const juce::File& file, const Disk::Read& contents);
};
