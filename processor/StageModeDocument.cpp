#include "StageModeDocument.h"
#include "../disk/JsonReader.h"
#include "../disk/JsonWriter.h"
#include "../disk/Disk.h"

#include <cstring>
#include <iostream>

const char* const StageModeDocument::upgradeDoneLine = "--- UPDATE STAGE MODE JSON FILE DONE ---";

namespace
{
struct Upgrade
{
    const char* testKey;
    const char* ids[2];
    const char* midiTexts[2];
};

// In the order the actions were added by earlier releases.
const Upgrade upgrades[] {
    { "chorus", { "chorus", "phaser" }, { "PC 17", "PC 18" } },
    { "dyn_control", { "dyn_control", "tap_tempo" }, { "PC 19", "CC ON 64" } },
};

juce::DynamicObject* getObject (const juce::var& document, const juce::String& name)
{
    if (auto* root = document.getDynamicObject())
        return root->getProperty (name).getDynamicObject();

    return nullptr;
}

/** The document of a text, or void when it is not a usable document within the limits.
    What is accepted is also what can be written back: a text whose written form would be
    larger than the limit (a compact file grows by its indentation, a raw control character
    by its escape) is refused as well, so that no accepted file becomes one that cannot be
    saved. */
juce::var readDocument (const char* text, size_t numBytes)
{
    if (numBytes > StageModeDocument::maximumFileBytes)
        return {};

    auto document = JsonReader::parse (text, numBytes);
    if (! StageModeDocument::isUsable (document)
        || JsonWriter::toText (document).getNumBytesAsUTF8() > StageModeDocument::maximumFileBytes)
        return {};

    return document;
}

/** True for UTF-16 (after its byte-order mark) that the framework decodes exactly: it turns
    each unit into one character, so a zero would end the text early and a surrogate half
    would not make UTF-8. */
bool isBasicUtf16 (const juce::uint8* bytes, size_t size)
{
    if (size % 2 != 0)
        return false;

    const bool bigEndian = bytes[0] == 0xfe;
    for (size_t i = 2; i < size; i += 2)
    {
        const auto unit = bigEndian ? (bytes[i] << 8 | bytes[i + 1]) : (bytes[i + 1] << 8 | bytes[i]);
        if (unit == 0 || (unit >= 0xd800 && unit <= 0xdfff))
            return false;
    }

    return true;
}
} // namespace

StageModeDocument::LoadResult StageModeDocument::load (const juce::File& file, const juce::String& defaultText)
{
    LoadResult result;
    auto contents = readContents (file);
    if (contents.wasRead())
        result.document = parseContents (contents.bytes);

    if (isUsable (result.document))
    {
        result.fileContents = std::move (contents.bytes);
    }
    else
    {
        result.document = parse (defaultText);
        result.usesDefault = true;
    }

    result.upgradesApplied = upgrade (result.document);

    // A broken user file is never overwritten: the user may still mend it. Loading leaves
    // it where it is, and the owner moves it aside (moveAside) before its first write.
    if (result.upgradesApplied > 0 && ! result.usesDefault)
    {
        if (auto written = write (result.document, file))
        {
            result.written = true;
            result.fileContents = std::move (written);
        }

        if (result.written)
            for (int i = 0; i < result.upgradesApplied; ++i)
                std::cout << upgradeDoneLine << std::endl;
    }

    return result;
}

juce::var StageModeDocument::parse (const juce::String& text)
{
    // The bytes as they stand: a text made from bytes that are not UTF-8 holds them unchanged.
    const auto* bytes = text.toRawUTF8();
    return readDocument (bytes, std::strlen (bytes));
}

Disk::Read StageModeDocument::readContents (const juce::File& file)
{
    return Disk::readWhole (file, maximumFileBytes);
}

juce::var StageModeDocument::parseContents (const juce::MemoryBlock& contents)
{
    const auto* bytes = static_cast<const juce::uint8*> (contents.getData());
    const auto size = contents.getSize();
    if (size > maximumFileBytes)
        return {};

    // Decoded as the framework decodes a file's text: a byte-order mark chooses UTF-16.
    if (size >= 2 && ((bytes[0] == 0xfe && bytes[1] == 0xff) || (bytes[0] == 0xff && bytes[1] == 0xfe)))
        return isBasicUtf16 (bytes, size) ? parse (juce::String::createStringFromData (bytes, (int) size)) : juce::var();

    // UTF-8 is read as it lies in the file, so that a zero byte is seen too.
    const size_t start = size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf ? 3 : 0;
    return readDocument (reinterpret_cast<const char*> (bytes) + start, size - start);
}

juce::var StageModeDocument::read (const juce::File& file)
{
    const auto contents = readContents (file);
    return contents.wasRead() ? parseContents (contents.bytes) : juce::var();
}

bool StageModeDocument::isUsable (const juce::var& document)
{
    return getObject (document, "MIDI") != nullptr && getObject (document, "OSC") != nullptr
        && getObject (document, "scenes") != nullptr;
}

int StageModeDocument::upgrade (juce::var& document)
{
    auto* midi = getObject (document, "MIDI");
    auto* osc = getObject (document, "OSC");
    if (midi == nullptr || osc == nullptr)
        return 0;

    int applied = 0;
    for (const auto& step : upgrades)
    {
        // The test key counts as present whatever its value, null included.
        if (midi->hasProperty (step.testKey))
            continue;

        for (int i = 0; i < 2; ++i)
            osc->setProperty (step.ids[i], juce::String ("/") + step.ids[i]);

        for (int i = 0; i < 2; ++i)
            midi->setProperty (step.ids[i], juce::String (step.midiTexts[i]));

        ++applied;
    }

    return applied;
}

std::optional<juce::MemoryBlock> StageModeDocument::write (const juce::var& document, const juce::File& file)
{
    const auto text = JsonWriter::toText (document);
    const auto* bytes = text.toRawUTF8();
    const auto numBytes = text.getNumBytesAsUTF8();

    // A text that would not load at the next start is not written: the file keeps one that does.
    if (! isUsable (readDocument (bytes, numBytes)))
        return std::nullopt;

    // Through links to the file a read opens; anything but a regular file is refused.
    if (Disk::writeAtomically (file, bytes, numBytes).failed())
        return std::nullopt;

    return juce::MemoryBlock (bytes, numBytes);
}

juce::File StageModeDocument::moveAside (const juce::File& file, const Disk::Read& read)
{
    const auto backup = Disk::setAside (file, read, ".broken");
    if (backup != juce::File())
        std::cout << "--- STAGE MODE JSON FILE DID NOT LOAD, KEPT AS " << backup.getFullPathName() << " ---" << std::endl;

    return backup;
}

juce::String StageModeDocument::getSceneText (const juce::var& document, int sceneIndex, const juce::String& key)
{
    if (auto* scenes = getObject (document, "scenes"))
        if (auto* scene = scenes->getProperty (sceneKey (sceneIndex)).getDynamicObject())
            if (scene->hasProperty (key))
                return scene->getProperty (key).toString();

    return {};
}

bool StageModeDocument::setSceneText (juce::var& document, int sceneIndex, const juce::String& key, const juce::String& text)
{
    auto* scenes = getObject (document, "scenes");
    if (scenes == nullptr || sceneIndex < 0 || sceneIndex >= numScenes)
        return false;

    const auto name = sceneKey (sceneIndex);
    auto* scene = scenes->getProperty (name).getDynamicObject();
    if (scene == nullptr)
    {
        scene = new juce::DynamicObject();
        scenes->setProperty (name, juce::var (scene));
    }

    scene->setProperty (key, text);
    return true;
}

juce::String StageModeDocument::getEntryText (const juce::var& document, const juce::String& objectName, const juce::String& actionId)
{
    if (auto* object = getObject (document, objectName))
        if (object->hasProperty (actionId))
            return object->getProperty (actionId).toString();

    return {};
}

void StageModeDocument::setEntryText (juce::var& document, const juce::String& objectName, const juce::String& actionId, const juce::String& text)
{
    if (auto* object = getObject (document, objectName))
        object->setProperty (actionId, text);
}

juce::String StageModeDocument::sceneKey (int sceneIndex)
{
    return "scene_" + juce::String (sceneIndex + 1);
}

juce::String StageModeDocument::slotNameKey (int slot)
{
    return "slot_" + juce::String (slot + 1) + "_name";
}

juce::String StageModeDocument::slotPresetKey (int slot)
{
    return "slot_" + juce::String (slot + 1) + "_preset";
}
