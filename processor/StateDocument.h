#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "../disk/Disk.h"

/** Reading and writing of the state document: the parameter tree's XML inside the binary
    block ("VC2!", a 32-bit little-endian length, the UTF-8 text, a zero byte) that the host
    state and the preset files share, and the file paths stored in it.

    Paths are written with "/" and read with either "/" or "\\", so documents written on
    Windows are understood. */
class StateDocument final
{
public:
    /** Longest document text read, in bytes. The documents this program writes are about
        4 KB; longer ones are refused before any parsing. */
    static constexpr int maximumTextBytes = 256 * 1024;

    /** Largest file read as a preset: a block around the longest text accepted. */
    static constexpr size_t maximumFileBytes = 8 + (size_t) maximumTextBytes + 1;

    /** Root attributes kept from a document besides the six the host state writes: names
        an older version wrote stay on the state tree, but only this many, so that no
        document can make the next saved state larger than a reader accepts. */
    static constexpr int maximumForeignRootAttributes = 32;

    /** Longest name or value, in characters, of a root attribute kept from a document,
        except the two paths ("cab_IRid", "activePreset"), which are kept when shorter than
        the system's longest path. What stays on the state tree is written back with every
        character that is not plain ASCII as a reference of up to ten bytes (a '"' as six):
        with these bounds every document read is written back well within
        maximumTextBytes. */
    static constexpr int maximumRootAttributeLength = 256;

    /** The document of a block, cleaned for the parameters, or null when the block is not
        a state document of the parameters' state type: shorter than 9 bytes, without the
        magic, with a length of 0 or less, text longer than maximumTextBytes or not valid
        UTF-8, anything XmlReader refuses (comments, processing instructions, CDATA, text
        inside elements, an attribute given twice, deep nesting), or a root tag that differs
        other than in letter case.

        What comes back holds only what the parameter tree may take: the root (its tag set
        to the state type exactly) with its attributes within the bounds above (others are
        dropped, as if absent), and one PARAM element per known
        parameter id, first one kept, with "id" and at most one "value". A value that is
        not a decimal number of a finite value (NumberForm::readAttributeNumber; one too
        small for a double is 0) is removed (the parameter then takes its default); a value
        outside the parameter's range is clamped to the range. The value is written back
        as the parameter holds it (on its steps), in a form the framework's reader reads as
        exactly that value (NumberForm::frameworkText), so the parameter gets the value
        judged here. Other elements,
        PARAMs of unknown ids and other attributes of a PARAM are dropped. Any thread. */
    static std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes,
                                                   const juce::AudioProcessorValueTreeState& parameters);

    /** The document held in a regular file, as read(); null when the file cannot be read,
        is not a regular file or is larger than a block of maximumTextBytes. Never blocks. */
    static std::unique_ptr<juce::XmlElement> readFile (const juce::File& file,
                                                       const juce::AudioProcessorValueTreeState& parameters);

    /** As readFile, and tells how the file was read: no document after Outcome::read or
        Outcome::tooLarge is a file that was read and refused (damaged); after any other
        outcome the file could not be read at all. */
    static std::unique_ptr<juce::XmlElement> readFile (const juce::File& file,
                                                       const juce::AudioProcessorValueTreeState& parameters,
                                                       Disk::Read::Outcome& outcome);

    /** The block of a document. */
    static void write (const juce::XmlElement& document, juce::MemoryBlock& destination);

    /** The "PARAM" child whose "id" is parameterId, or null. */
    static juce::XmlElement* findParam (const juce::XmlElement& document, const juce::String& parameterId);

    /** A stored path with every "\\" turned into "/". */
    static juce::String withForwardSlashes (const juce::String& storedPath);

    /** The last element of a stored path (after the last "/" or "\\"). */
    static juce::String storedFileName (const juce::String& storedPath);

    /** True when a stored path is shorter than the longest path the system accepts;
        longer ones are refused before any other work. */
    static bool isWithinPathLimit (const juce::String& storedPath);

    /** The file a stored full path names; an empty file when the text is not an absolute
        path on this system or is longer than the system allows. */
    static juce::File fileFromStoredPath (const juce::String& storedPath);

    /** The file a stored relative path names inside folder, or an empty file when the path
        leads outside it (absolute, or climbing out with "..") or is too long. */
    static juce::File fileInside (const juce::File& folder, const juce::String& storedRelativePath);

    /** The path of file relative to folder, with "/" separators; just the file name when the
        file is not inside folder. */
    static juce::String relativeStoredPath (const juce::File& file, const juce::File& folder);

    /** True when file lies below folder at any depth (not folder itself), told from the
        path texts in one comparison: no "." or ".." on the way (Disk::isInside). */
    static bool isInside (const juce::File& file, const juce::File& folder);

    /** For a stored full path from another home folder (copied, moved, another computer):
        the file at the same place below folder, found through the folder's own name and
        its parent's in the path ("…/VESKA/IRs/Cabs/A.wav" → folder/Cabs/A.wav). An empty
        file when the path does not run through such a folder or nothing is there. */
    static juce::File counterpartInside (const juce::File& folder, const juce::String& storedPath);
};
