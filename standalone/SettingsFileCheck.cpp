#include "SettingsFileCheck.h"

#include "../disk/Disk.h"
#include "../disk/XmlReader.h"
#include "../processor/StateDocument.h"


namespace
{
/** The keys the framework's plug-in holder and window write, each with the most its
    VALUE may take in the written file. */
struct ProgramKey
{
    const char* name;
    size_t writtenBytes;
};

constexpr ProgramKey programKeys[] {
    { "filterState", 512 * 1024 }, // the largest state block as base64 text: about 350,000 bytes
    { "audioSetup", 128 * 1024 },
    { "lastStateFile", 64 * 1024 },
    { "shouldMuteInput", 4 * 1024 },
    { "windowX", 4 * 1024 },
    { "windowY", 4 * 1024 },
};

constexpr size_t boundsTogether()
{
    size_t sum = 0;
    for (const auto& key : programKeys)
        sum += key.writtenBytes;
    return sum;
}

static_assert (boundsTogether() < SettingsFileCheck::maximumBytes,
               "a file of values within their bounds must stay readable");
static_assert ((StateDocument::maximumFileBytes * 4) / 3 + 64 < programKeys[0].writtenBytes,
               "the largest state the processor writes must fit its bound");

const ProgramKey* findProgramKey (const juce::String& name)
{
    for (const auto& key : programKeys)
        if (name == key.name)
            return &key;
    return nullptr;
}

/** How deep a value's XML may nest: written as a child of VALUE inside PROPERTIES, it
    is two levels deeper in the file, which the reader reads within the same limit. */
constexpr int valueNesting = TextLimits::maximumNesting - 2;

std::unique_ptr<juce::XmlElement> parseAsXml (const juce::String& text)
{
    return XmlReader::parse (text.toRawUTF8(), text.getNumBytesAsUTF8(), valueNesting);
}

juce::String asValueText (const juce::XmlElement& element)
{
    return element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

/** True when the framework's parser, handed this text as XML (PropertySet::getXmlValue,
    PropertiesFile's writer), could start reading an element: a '<' in it, and a '<' or
    whitespace first. A text that starts otherwise ends its reading at once. */
bool mayReadAsMarkup (const juce::String& text)
{
    const auto first = text[0];
    return text.containsChar ('<') && (first == '<' || juce::CharacterFunctions::isWhitespace (first));
}
} // namespace

Disk::Read SettingsFileCheck::readFile (const juce::File& file)
{
    return Disk::readWhole (file, maximumBytes);
}

std::optional<juce::StringPairArray> SettingsFileCheck::read (const juce::File& file)
{
    return read (readFile (file));
}

std::optional<juce::StringPairArray> SettingsFileCheck::read (const Disk::Read& contents)
{
    if (contents.outcome == Disk::Read::Outcome::missing)
        return juce::StringPairArray (false);

    if (! contents.wasRead())
        return std::nullopt;

    return readText (static_cast<const char*> (contents.bytes.getData()), contents.bytes.getSize());
}

std::optional<juce::StringPairArray> SettingsFileCheck::readText (const char* text, size_t length)
{
    if (length > maximumBytes)
        return std::nullopt;

    const auto document = XmlReader::parse (text, length);
    if (document == nullptr || ! document->hasTagName ("PROPERTIES"))
        return std::nullopt;

    juce::StringPairArray settings (false);

    for (auto* entry : document->getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = entry->getStringAttribute ("name");
        const auto* key = findProgramKey (name);
        if (key == nullptr)
            continue;

        juce::String value;
        if (const auto* child = entry->getFirstChildElement())
        {
            value = asValueText (*child);
        }
        else
        {
            // Held as the text the framework's own writer and reader would make of it, so
            // it reads back the same; one that reader could take as markup we did not
            // judge refuses the file.
            value = entry->getStringAttribute ("val");
            if (const auto xml = parseAsXml (value))
                value = asValueText (*xml);
            else if (mayReadAsMarkup (value))
                return std::nullopt;
        }

        juce::StringPairArray alone (false);
        alone.set (name, value);
        if (textOf (alone).getNumBytesAsUTF8() > key->writtenBytes)
            return std::nullopt;

        settings.set (name, value);
    }

    // What is taken is written back at the next save with the values' XML as elements of
    // the file, so it must fit the reader's limits as the whole file too (two values of
    // 3,000 elements each, taken from "val" attributes, would not).
    const auto written = textOf (settings);
    if (XmlReader::parse (written.toRawUTF8(), written.getNumBytesAsUTF8()) == nullptr)
        return std::nullopt;

    return settings;
}

juce::String SettingsFileCheck::textOf (const juce::StringPairArray& settings)
{
    juce::XmlElement document ("PROPERTIES");

    for (int i = 0; i < settings.size(); ++i)
    {
        auto* entry = document.createNewChildElement ("VALUE");
        entry->setAttribute ("name", settings.getAllKeys()[i]);

        const auto& value = settings.getAllValues()[i];
        if (auto xml = parseAsXml (value))
            entry->addChildElement (xml.release());
        else
            entry->setAttribute ("val", value);
    }

    return document.toString();
}

bool SettingsFileCheck::isAcceptable (const juce::File& file)
{
    return read (file).has_value();
}

juce::File SettingsFileCheck::setAside (const juce::File& file, const Disk::Read& contents)
{
    return Disk::setAside (file, contents, ".refused");
}
