#include "SettingsFileCheck.h"

#include "../dsp/RegularFileInputStream.h"
#include "../processor/PlainXmlScan.h"

#include <cstdio>

bool SettingsFileCheck::isAcceptable (const juce::File& file)
{
    if (! file.exists())
        return true;

    const auto contents = RegularFileInputStream::readWhole (file, maximumBytes);
    if (! contents.has_value())
        return false;

    const auto document = PlainXmlScan::parse (static_cast<const char*> (contents->getData()), contents->getSize());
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
