#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Reading and writing of the state document: the parameter tree's XML inside the binary
    block ("VC2!", a 32-bit little-endian length, the UTF-8 text, a zero byte) that the host
    state and the preset files share, and the file paths stored in it.

    Paths are written with "/" and read with either "/" or "\\", so documents written on
    Windows are understood. */
class StateDocument final
{
public:
    /** The document of a block, or null when the block is not a state document of the given
        type: shorter than 9 bytes, without the magic, with a length of 0 or less, text that
        is not valid UTF-8, not plain XML (a DOCTYPE, references other than the five named
        and numeric ones) or nested deeper than 32 elements, or a root tag that differs from
        stateType other than in letter case. The root tag is set to stateType exactly, text
        between elements is dropped, and parameter values that are not finite numbers are
        removed (the parameter then takes its default). Never reads past sizeInBytes; the
        stack it uses does not grow with the input. Any thread. */
    static std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes, const juce::Identifier& stateType);

    /** The document held in a file, as read(); null when the file cannot be read. */
    static std::unique_ptr<juce::XmlElement> readFile (const juce::File& file, const juce::Identifier& stateType);

    /** The block of a document. */
    static void write (const juce::XmlElement& document, juce::MemoryBlock& destination);

    /** The "PARAM" child whose "id" is parameterId, or null. */
    static juce::XmlElement* findParam (const juce::XmlElement& document, const juce::String& parameterId);

    /** A stored path with every "\\" turned into "/". */
    static juce::String withForwardSlashes (const juce::String& storedPath);

    /** The last element of a stored path (after the last "/" or "\\"). */
    static juce::String storedFileName (const juce::String& storedPath);

    /** The file a stored full path names; an empty file when the text is not an absolute
        path on this system. */
    static juce::File fileFromStoredPath (const juce::String& storedPath);

    /** The file a stored relative path names inside folder, or an empty file when the path
        leads outside it (absolute, or climbing out with ".."). */
    static juce::File fileInside (const juce::File& folder, const juce::String& storedRelativePath);

    /** The path of file relative to folder, with "/" separators; just the file name when the
        file is not inside folder. */
    static juce::String relativeStoredPath (const juce::File& file, const juce::File& folder);
};
