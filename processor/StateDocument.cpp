#include "StateDocument.h"
#include "../disk/NumberForm.h"
#include "../disk/XmlReader.h"

#include "../disk/Disk.h"

#include <climits>
#include <set>

namespace
{
constexpr juce::uint32 blockMagic = 0x21324356; // "VC2!"
constexpr int headerSize = 8;

/** A decimal integer of at most nine digits, optionally negative. */
bool isPlainInteger (const juce::String& text)
{
    const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;
    return digits.isNotEmpty() && digits.length() <= 9 && digits.containsOnly ("0123456789");
}

/** The root attributes the host state writes; they always stay. */
bool isOwnRootAttribute (const juce::String& name)
{
    for (const auto* own : { "windowWidth", "windowHeight", "cab_IRid", "activePreset", "verId", "headphone_EQid" })
        if (name == own)
            return true;
    return false;
}

/** A new document with only what the parameter tree may take from the parsed one. The
    framework's tree connects any child that carries a parameter's id, whatever its tag,
    and keeps the last of two attributes of one name; neither can reach it from here. */
std::unique_ptr<juce::XmlElement> cleanDocument (const juce::XmlElement& parsed,
                                                 const juce::AudioProcessorValueTreeState& parameters)
{
    auto document = std::make_unique<juce::XmlElement> (parameters.state.getType());

    int foreign = 0;
    for (int i = 0; i < parsed.getNumAttributes(); ++i)
    {
        const auto& name = parsed.getAttributeName (i);
        const auto& value = parsed.getAttributeValue (i);

        // The framework's integer reader negates the lowest int (undefined behaviour): a
        // size that is no plain integer counts as absent.
        if ((name == "windowWidth" || name == "windowHeight") && ! isPlainInteger (value))
            continue;

        // Whatever stays on the tree is written into the next state and preset, so it is
        // kept only as long as that stays readable; a longer path would not be followed.
        const bool isPath = name == "cab_IRid" || name == "activePreset";
        if (isPath ? ! StateDocument::isWithinPathLimit (value)
                   : name.length() > StateDocument::maximumRootAttributeLength
                         || value.length() > StateDocument::maximumRootAttributeLength)
            continue;

        if (isOwnRootAttribute (name) || ++foreign <= StateDocument::maximumForeignRootAttributes)
            document->setAttribute (name, value);
    }

    std::set<juce::String> seen;
    for (auto* child : parsed.getChildIterator())
    {
        if (child->getTagName() != "PARAM" || ! child->hasAttribute ("id"))
            continue;

        const auto id = child->getStringAttribute ("id");
        auto* parameter = parameters.getParameter (id);
        if (parameter == nullptr || ! seen.insert (id).second)
            continue;

        auto* param = document->createNewChildElement ("PARAM");
        param->setAttribute ("id", id);

        if (! child->hasAttribute ("value"))
            continue;

        // Read once, here; the parameter tree reads the value again through the framework's
        // own number reader, so it is handed a text that reader reads as exactly the value
        // judged (it reads 0e400 as infinity, and 0.0000000000000000001e19 as 0), brought
        // into the range and onto the steps as the parameter takes it: the document then
        // says what the parameter holds, and the tree keeps no other text for it.
        if (const auto value = NumberForm::readAttributeNumber (child->getStringAttribute ("value").trim()))
        {
            const auto& range = parameter->getNormalisableRange();
            const auto inRange = (float) juce::jlimit ((double) range.start, (double) range.end, *value);
            const auto held = parameter->convertFrom0to1 (parameter->convertTo0to1 (inRange));
            param->setAttribute ("value", NumberForm::frameworkText ((double) held));
        }
    }

    return document;
}
} // namespace

std::unique_ptr<juce::XmlElement> StateDocument::read (const void* data, int sizeInBytes,
                                                       const juce::AudioProcessorValueTreeState& parameters)
{
    if (data == nullptr || sizeInBytes <= headerSize)
        return nullptr;

    if (juce::ByteOrder::littleEndianInt (data) != blockMagic)
        return nullptr;

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (declaredLength <= 0)
        return nullptr;

    const auto textLength = juce::jmin (sizeInBytes - headerSize, declaredLength);
    if (textLength > maximumTextBytes)
        return nullptr;

    const auto parsed = XmlReader::parse (static_cast<const char*> (juce::addBytesToPointer (data, headerSize)),
                                             (size_t) textLength);
    if (parsed == nullptr || ! parsed->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        return nullptr;

    return cleanDocument (*parsed, parameters);
}

std::unique_ptr<juce::XmlElement> StateDocument::readFile (const juce::File& file,
                                                           const juce::AudioProcessorValueTreeState& parameters)
{
    Disk::Read::Outcome outcome;
    return readFile (file, parameters, outcome);
}

std::unique_ptr<juce::XmlElement> StateDocument::readFile (const juce::File& file,
                                                           const juce::AudioProcessorValueTreeState& parameters,
                                                           Disk::Read::Outcome& outcome)
{
    const auto contents = Disk::readWhole (file, maximumFileBytes);
    outcome = contents.outcome;
    if (! contents.wasRead())
        return nullptr;

    return read (contents.bytes.getData(), (int) contents.bytes.getSize(), parameters);
}

void StateDocument::write (const juce::XmlElement& document, juce::MemoryBlock& destination)
{
    juce::AudioProcessor::copyXmlToBinary (document, destination);
}

juce::XmlElement* StateDocument::findParam (const juce::XmlElement& document, const juce::String& parameterId)
{
    for (auto* param : document.getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == parameterId)
            return param;

    return nullptr;
}

juce::String StateDocument::withForwardSlashes (const juce::String& storedPath)
{
    return storedPath.replaceCharacter ('\\', '/');
}

juce::String StateDocument::storedFileName (const juce::String& storedPath)
{
    return withForwardSlashes (storedPath).fromLastOccurrenceOf ("/", false, false);
}

bool StateDocument::isWithinPathLimit (const juce::String& storedPath)
{
    return storedPath.getNumBytesAsUTF8() < (size_t) PATH_MAX;
}

juce::File StateDocument::fileFromStoredPath (const juce::String& storedPath)
{
    const auto path = withForwardSlashes (storedPath);
    return isWithinPathLimit (path) && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

juce::File StateDocument::fileInside (const juce::File& folder, const juce::String& storedRelativePath)
{
    const auto path = withForwardSlashes (storedRelativePath);
    if (path.isEmpty() || ! isWithinPathLimit (path) || juce::File::isAbsolutePath (path)
        || folder.getFullPathName().isEmpty())
        return {};

    // The framework keeps ".." inside the path text, so a climbing path is refused outright.
    if (juce::StringArray::fromTokens (path, "/", {}).contains (".."))
        return {};

    const auto file = folder.getChildFile (path);
    return isInside (file, folder) && isWithinPathLimit (file.getFullPathName()) ? file : juce::File();
}

juce::String StateDocument::relativeStoredPath (const juce::File& file, const juce::File& folder)
{
    if (isInside (file, folder))
        return withForwardSlashes (file.getRelativePathFrom (folder));

    return file.getFileName();
}

bool StateDocument::isInside (const juce::File& file, const juce::File& folder)
{
    return Disk::isInside (file, folder);
}

juce::File StateDocument::counterpartInside (const juce::File& folder, const juce::String& storedPath)
{
    const auto path = withForwardSlashes (storedPath);
    if (! isWithinPathLimit (path) || folder.getFullPathName().isEmpty())
        return {};

    const auto marker = "/" + folder.getParentDirectory().getFileName() + "/" + folder.getFileName() + "/";
    const auto at = path.indexOf (marker);
    if (at < 0)
        return {};

    const auto file = fileInside (folder, path.substring (at + marker.length()));
    return file.exists() ? file : juce::File();
}
