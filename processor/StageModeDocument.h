#pragma once

#include <juce_core/juce_core.h>

#include "../disk/Disk.h"

#include <optional>

/** Reading, upgrading and writing "StageMode.json", the stage mode's document: the MIDI
    and OSC assignments of the 20 remote actions ("MIDI", "OSC", keyed by action id) and
    64 scenes of a name and six slots ("scenes" / "scene_1" … "scene_64").

    The document itself is a `juce::var` tree held by the processor; these functions work
    on it. Message thread. */
class StageModeDocument final
{
public:
    static constexpr int numScenes = 64;
    static constexpr int numSlots = 6;

    /** Largest stage-mode file read or written, in bytes. The program's own files are
        about 28 kB; a larger one is refused as a file that does not load. */
    static constexpr size_t maximumFileBytes = 1024 * 1024;

    /** The console line printed for each upgrade applied to the file. */
    static const char* const upgradeDoneLine;

    /** What loading the file gave. */
    struct LoadResult
    {
        juce::var document;
        /** The file was missing, could not be read or did not load: the embedded default is
            held and the file was left as it is (a file that exists holds the user's own
            work; moveAside keeps one that did not load before anything is written over it). */
        bool usesDefault = false;
        /** Upgrades the document needed (0, 1 or 2). */
        int upgradesApplied = 0;
        /** The upgraded document was written back. */
        bool written = false;
        /** The file's contents that the document stands for: those read, or those written
            back after an upgrade. None when usesDefault. */
        std::optional<juce::MemoryBlock> fileContents;
    };

    /** Reads the file, falls back to the default text when the file does not hold a usable
        document, applies the upgrades for files of earlier releases and writes an upgraded
        file back once. Prints upgradeDoneLine once per upgrade when that write succeeded. */
    static LoadResult load (const juce::File& file, const juce::String& defaultText);

    /** Parses a text (JsonReader); void when it is not a usable document, or larger than
        maximumFileBytes, or would be written back (JsonWriter) larger than that. */
    static juce::var parse (const juce::String& text);

    /** The file's contents as they are now (Disk::readWhole within maximumFileBytes): every
        read of the file goes through here. */
    static Disk::Read readContents (const juce::File& file);

    /** Parses a file's contents: UTF-8 with or without a byte-order mark, or UTF-16 with
        one (characters up to U+FFFF). Void when they do not hold a usable document. */
    static juce::var parseContents (const juce::MemoryBlock& contents);

    /** Parses a file's text as it is now, without upgrading it; void when the file is
        missing or does not hold a usable document. */
    static juce::var read (const juce::File& file);

    /** True when the tree is an object holding the objects "MIDI", "OSC" and "scenes". */
    static bool isUsable (const juce::var& document);

    /** Adds the actions that earlier releases lacked (chorus and phaser; dynamic control and
        tap tempo) to "MIDI" and "OSC". Answers how many of the two upgrades ran. */
    static int upgrade (juce::var& document);

    /** Writes the document's text over the file (Disk::writeAtomically): a symbolic link
        (a file kept in a synced folder) is written through, the file it leads to is
        replaced and the link stays. Answers the contents written. On any failure (a full
        disk, a folder that may not be written, a link to a folder, a pipe or a device, or
        round in a circle) the old file stays as it was and nothing is answered; a text that
        would not load again (larger than maximumFileBytes, nested too deep) is not written
        either. */
    static std::optional<juce::MemoryBlock> write (const juce::var& document, const juce::File& file);

    /** Sets aside the file that read judged and that did not load (Disk::setAside): renamed
        to the first free one of "<name>.broken", "<name>.broken.1" … beside itself (for a
        link, the file it leads to, in its own folder; the link stays), with one console line
        naming the backup. Answers the backup, or an empty file when nothing was moved: a read
        that failed or found no regular file, a file changed since, a failed rename. The
        backup is never deleted. */
    static juce::File moveAside (const juce::File& file, const Disk::Read& read);

    /** The text of a property of scene 0 … 63 ("name", "slot_1_preset", …); empty when
        the scene or the property is missing. */
    static juce::String getSceneText (const juce::var& document, int sceneIndex, const juce::String& key);

    /** Sets a text property of scene 0 … 63, creating the scene object when it is missing.
        Answers false when the document has no "scenes" object or the index is out of range. */
    static bool setSceneText (juce::var& document, int sceneIndex, const juce::String& key, const juce::String& text);

    /** The text of an entry of the "MIDI" or "OSC" object; empty when missing. */
    static juce::String getEntryText (const juce::var& document, const juce::String& objectName, const juce::String& actionId);

    /** Sets a text entry of the "MIDI" or "OSC" object (added at the end when missing). */
    static void setEntryText (juce::var& document, const juce::String& objectName, const juce::String& actionId, const juce::String& text);

    /** "scene_" + (index + 1). */
    static juce::String sceneKey (int sceneIndex);
    /** "slot_" + (slot + 1) + "_name". */
    static juce::String slotNameKey (int slot);
    /** "slot_" + (slot + 1) + "_preset". */
    static juce::String slotPresetKey (int slot);
};
