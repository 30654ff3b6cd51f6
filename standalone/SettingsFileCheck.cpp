#include "SettingsFileCheck.h"

#include "../dsp/RegularFileInputStream.h"
#include "../processor/PlainXmlScan.h"

#include <cstdio>

bool SettingsFileCheck::isAcceptable (const juce::File& file)
{
    if (! file.exists())
        return true;

    auto contents = RegularFileInputStream::readWhole (file, maximumBytes);
    if (! contents.has_value())
        return false;

    const auto size = contents->getSize();
    contents->append ("\0", 1); // the framework's parser reads up to a zero byte
    const auto* text = static_cast<const char*> (contents->getData());

    if (! juce::CharPointer_UTF8::isValidString (text, (int) size) || ! PlainXmlScan::accepts (text, size))
        return false;

    const auto document = juce::parseXML (juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + size)));
    return document != nullptr && document->getTagName().equalsIgnoreCase ("PROPERTIES");
}

bool SettingsFileCheck::setAsideIfRefused (const juce::File& file)
{
    if (isAcceptable (file))
        return false;

    // A plain rename, which moves a link or a pipe itself and never opens it.
    const auto refused = file.getSiblingFile (file.getFileName() + ".refused");
    return std::rename (file.getFullPathName().toRawUTF8(), refused.getFullPathName().toRawUTF8()) == 0;
}
