#pragma once

#include <juce_core/juce_core.h>

/** The check the standalone program's settings file passes before the framework's
    PropertiesFile reads it. That reader opens whatever stands at the file's place (a named
    pipe blocks it for ever) and hands the text to the framework's recursive XML parser
    without any bound. What the program writes there is one PROPERTIES element of VALUE
    elements, each with a value attribute or the XML of a value as its child (the device
    set-up), all of which PlainXmlScan accepts; anything else is no settings file of ours.
    Message thread, before the settings are first opened. */
class SettingsFileCheck final
{
public:
    /** Largest settings file read. Ours hold about 8 KB, most of it the plug-in state. */
    static constexpr size_t maximumBytes = 1024 * 1024;

    /** True when nothing stands at file's place, or when it is a regular file of at most
        maximumBytes whose text is UTF-8 that PlainXmlScan accepts, with a PROPERTIES root.
        Never blocks. */
    static bool isAcceptable (const juce::File& file);

    /** When what stands at file's place is not acceptable, renames it to its name with
        ".refused" added (replacing an older one there), so the program starts from empty
        settings and the user's file is kept, not written over at the next save. Returns
        true when something was set aside. */
    static bool setAsideIfRefused (const juce::File& file);
};
