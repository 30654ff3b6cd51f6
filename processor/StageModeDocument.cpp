#include "StageModeDocument.h"
#include "../disk/JsonReader.h"
#include "../disk/JsonWriter.h"
#include "../dsp/RegularFileInputStream.h"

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

/** Where a write of file goes: the file itself, or for a symbolic link (a file kept in a
    synced folder) the file it leads to, through any chain of links, even when that file does
    not exist yet. Empty for links that lead round in a circle. */
juce::File followLinks (const juce::File& file)
{
    auto target = file;
    for (int hops = 0; target.isSymbolicLink(); ++hops)
    {
        if (hops == 40) // as many as the system follows before it gives up (ELOOP)
            return {};
        target = target.getLinkedTarget();
    }

    return target;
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
    const auto contents = readContents (file);
    if (contents.has_value())
        result.document = parseContents (*contents);

    if (isUsable (result.document))
    {
        result.fileContents = contents;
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

std::optional<juce::MemoryBlock> StageModeDocument::readContents (const juce::File& file)
{
    // Only from a regular file: a pipe in its place would block the reader.
    return RegularFileInputStream::readWhole (file, maximumFileBytes);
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
    return contents.has_value() ? parseContents (*contents) : juce::var();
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

    // Through a link to its target, in the target's folder: the rename below replaces the
    // target and leaves the link as it is.
    const auto target = followLinks (file);
    if (target == juce::File())
        return std::nullopt;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! out.write (bytes, numBytes))
            return std::nullopt;

        out.flush();
        if (out.getStatus().failed())
            return std::nullopt;
    }

    // A full disk can leave a short file behind a successful-looking write: compare.
    juce::MemoryBlock written;
    if (! temporary.getFile().loadFileAsData (written) || written.getSize() != numBytes
        || std::memcmp (written.getData(), bytes, numBytes) != 0)
        return std::nullopt;

    // rename(): a reader sees the old file or the new one, never a part of either.
    if (! temporary.overwriteTargetFileWithTemporary())
        return std::nullopt;

    return written;
}

juce::File StageModeDocument::moveAside (const juce::File& link)
{
    // The file the broken text is in: a link stays, to take the next write through it.
    const auto file = followLinks (link);
    if (file == juce::File())
        return {};
    if (! file.exists())
        return link;

    auto backup = file.getSiblingFile (file.getFileName() + ".broken");
    for (int number = 1; backup.exists(); ++number)
        backup = file.getSiblingFile (file.getFileName() + ".broken." + juce::String (number));

    if (! file.moveFileTo (backup))
        return {};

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
