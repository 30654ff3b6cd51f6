#include "StateDocument.h"

namespace
{
constexpr juce::uint32 blockMagic = 0x21324356; // "VC2!"
constexpr int headerSize = 8;

/** True for a plain decimal number ("-12.5", "0.25", "1e-05") short enough to read safely:
    the framework's reader overflows on long exponents. */
bool isPlainNumber (const juce::String& text)
{
    if (text.isEmpty() || text.length() > 64)
        return false;

    auto p = text.getCharPointer();
    if (*p == '-' || *p == '+')
        ++p;

    int mantissaDigits = 0;
    while (p.isDigit()) { ++p; ++mantissaDigits; }
    if (*p == '.')
    {
        ++p;
        while (p.isDigit()) { ++p; ++mantissaDigits; }
    }

    if (mantissaDigits == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '-' || *p == '+')
            ++p;

        int exponentDigits = 0;
        while (p.isDigit()) { ++p; ++exponentDigits; }
        if (exponentDigits == 0 || exponentDigits > 4)
            return false;
    }

    return p.isEmpty();
}

/** Removes values a parameter cannot take (NaN, infinity, no number at all), so a damaged
    document never puts a NaN into the chain; the parameter then takes its default. */
void removeUnusableValues (juce::XmlElement& document)
{
    for (auto* param : document.getChildWithTagNameIterator ("PARAM"))
    {
        if (! param->hasAttribute ("value"))
            continue;

        const auto text = param->getStringAttribute ("value").trim();
        if (! isPlainNumber (text) || ! std::isfinite (text.getDoubleValue()))
            param->removeAttribute ("value");
        else if (text != param->getStringAttribute ("value"))
            param->setAttribute ("value", text);
    }
}
} // namespace

std::unique_ptr<juce::XmlElement> StateDocument::read (const void* data, int sizeInBytes, const juce::Identifier& stateType)
{
    if (data == nullptr || sizeInBytes <= headerSize)
        return nullptr;

    if (juce::ByteOrder::littleEndianInt (data) != blockMagic)
        return nullptr;

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (declaredLength <= 0)
        return nullptr;

    // The text is copied with zero bytes after it: the framework's UTF-8 decoding of a
    // malformed last character would otherwise read past the caller's block.
    const auto textLength = juce::jmin (sizeInBytes - headerSize, declaredLength);
    juce::HeapBlock<char> text ((size_t) textLength + 4, true);
    std::memcpy (text.get(), juce::addBytesToPointer (data, headerSize), (size_t) textLength);

    if (! juce::CharPointer_UTF8::isValidString (text.get(), textLength))
        return nullptr;

    auto document = juce::parseXML (juce::String (juce::CharPointer_UTF8 (text.get()),
                                                  juce::CharPointer_UTF8 (text.get() + textLength)));
    if (document == nullptr || ! document->getTagName().equalsIgnoreCase (stateType.toString()))
        return nullptr;

    document->setTagName (stateType.toString());
    removeUnusableValues (*document);
    return document;
}

std::unique_ptr<juce::XmlElement> StateDocument::readFile (const juce::File& file, const juce::Identifier& stateType)
{
    if (! file.existsAsFile())
        return nullptr;

    juce::MemoryBlock contents;
    if (! file.loadFileAsData (contents) || contents.getSize() > (size_t) std::numeric_limits<int>::max())
        return nullptr;

    return read (contents.getData(), (int) contents.getSize(), stateType);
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

juce::File StateDocument::fileFromStoredPath (const juce::String& storedPath)
{
    const auto path = withForwardSlashes (storedPath);
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

juce::File StateDocument::fileInside (const juce::File& folder, const juce::String& storedRelativePath)
{
    const auto path = withForwardSlashes (storedRelativePath);
    if (path.isEmpty() || juce::File::isAbsolutePath (path) || folder.getFullPathName().isEmpty())
        return {};

    // The framework keeps ".." inside the path text, so a climbing path is refused outright.
    if (juce::StringArray::fromTokens (path, "/", {}).contains (".."))
        return {};

    const auto file = folder.getChildFile (path);
    return file.isAChildOf (folder) ? file : juce::File();
}

juce::String StateDocument::relativeStoredPath (const juce::File& file, const juce::File& folder)
{
    if (file.isAChildOf (folder))
        return withForwardSlashes (file.getRelativePathFrom (folder));

    return file.getFileName();
}
