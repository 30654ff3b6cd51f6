/*
 * Tests the impulse-response WAV reader and the cabinet's file check. Every supported format must
 * decode to its first channel alone, whatever metadata chunks surround it. Malformed headers must
 * be refused by readFormat, by read and by CabIrSelection::isUsableIrFile on a written file.
 * Headers that pass must still be refused when the samples are not finite or are all zero. Longer
 * responses are cut to maximumSeconds. Files are built with test::WavBytes and then sometimes
 * patched at byte offsets within their chunks.
 */
#include <gtest/gtest.h>

#include "dsp/CabIrSelection.h"
#include "dsp/IrWavReader.h"
#include "support/WavBytes.h"

#include <limits>

namespace
{
// Takes the text without its terminating null, so "odd" makes a three-byte chunk that needs a pad
// byte.
juce::MemoryBlock textChunk (const char* text)
{
    return { text, std::strlen (text) };
}

std::optional<IrWavReader::Samples> readBytes (const juce::MemoryBlock& file)
{
    // Reads the block in place through a MemoryInputStream, without copying it.
    juce::MemoryInputStream input (file, false);
    return IrWavReader::read (input);
}

bool formatIsAccepted (const juce::MemoryBlock& file)
{
    // Only the header is parsed here; comparing this with readBytes tells header refusals apart
    // from sample refusals.
    juce::MemoryInputStream input (file, false);
    return IrWavReader::readFormat (input).has_value();
}
} // namespace

TEST (IrWavReader, everySupportedFormatDecodesTheFirstChannelWhateverMetadataSurroundsIt)
{
    // Each case starts from the default WavBytes, mono 24-bit as the first case's name says, and
    // changes only the fields its edit sets.
    const auto with = [] (auto edit) { test::WavBytes wav; edit (wav); return wav; };

    struct Case { const char* name; test::WavBytes wav; };
    const Case cases[] = {
        { "mono 24-bit", {} },
        { "mono 8-bit (unsigned)", with ([] (auto& w) { w.bits = 8; }) },
        { "mono 16-bit", with ([] (auto& w) { w.bits = 16; }) },
        { "mono 32-bit integer", with ([] (auto& w) { w.bits = 32; }) },
        { "mono 32-bit float", with ([] (auto& w) { w.formatTag = 3; w.bits = 32; }) },
        { "stereo 16-bit", with ([] (auto& w) { w.channels = 2; w.bits = 16; }) },
        { "stereo float, extensible", with ([] (auto& w) { w.channels = 2; w.formatTag = 3; w.bits = 32; w.extensible = true; }) },
        { "mono 24-bit, extensible", with ([] (auto& w) { w.extensible = true; }) },
        { "data before the format", with ([] (auto& w) { w.dataBeforeFormat = true; }) },
        { "an odd-sized chunk with its pad byte", with ([] (auto& w) { w.extraChunks.push_back ({ "JUNK", textChunk ("odd") }); }) },
        { "iXML that is not UTF-8", with ([] (auto& w) { w.extraChunks.push_back ({ "iXML", textChunk ("<x\xFB>") }); }) },
        { "axml that is not UTF-8", with ([] (auto& w) { w.extraChunks.push_back ({ "axml", textChunk ("<x\xFB>\xC3") }); }) },
        { "LIST INFO that is not UTF-8",
          with ([] (auto& w) { w.extraChunks.push_back ({ "LIST", textChunk ("INFOINAM\x06\0\0\0\xFF\xFE\xC0\xAF\xED\xA0") }); }) },
        { "bext that is not UTF-8", with ([] (auto& w)
          {
              juce::MemoryBlock bext (602);
              bext.fillWith (0xFB);
              w.extraChunks.push_back ({ "bext", bext });
          }) },
        { "a metadata chunk with an absurd size field inside",
          with ([] (auto& w) { w.extraChunks.push_back ({ "smpl", textChunk ("\xff\xff\xff\xff\x80\0\0\0") }); }) },
        { "a second at 768 kHz", with ([] (auto& w) { w.rate = 768000; w.frames = 768000; }) },
    };

    for (const auto& c : cases)
    {
        // Each file must decode, keep its rate and frame count, and give exactly one channel.
        const auto samples = readBytes (c.wav.build());
        ASSERT_TRUE (samples.has_value()) << c.name;
        EXPECT_EQ (samples->sampleRate, (double) c.wav.rate) << c.name;
        ASSERT_EQ (samples->buffer.getNumChannels(), 1) << c.name;
        ASSERT_EQ (samples->buffer.getNumSamples(), c.wav.frames) << c.name;

        // Only the first channel's impulse, at half scale; the second channel's is a
        // sample later and must not show.
        const auto* read = samples->buffer.getReadPointer (0);
        // The impulse must appear at half scale within 1e-6 for every sample width, including
        // unsigned 8-bit.
        for (int i = 0; i < c.wav.frames; ++i)
            ASSERT_NEAR (read[i], i == c.wav.impulseAt ? 0.5f : 0.0f, 1.0e-6f) << c.name << ", sample " << i;
    }
}

TEST (IrWavReader, headersTheCabinetCannotReadAreRefusedAsFilesToo)
{
    // A file from the given fields, then with bytes changed where a builder cannot put them.
    using Edit = std::function<void (juce::MemoryBlock& file, int fmt, int data)>;
    // Builds a file from the fields, then optionally patches bytes. The patch gets the offsets of
    // the "fmt " and "data" chunk ids, so the field offsets count from the chunk id: 4 is the
    // chunk size, 10 the channel count, 22 the bits per sample.
    const auto make = [] (const std::function<void (test::WavBytes&)>& fields, const Edit& bytes = {})
    {
        test::WavBytes wav;
        fields (wav);
        auto file = wav.build();
        if (bytes)
            bytes (file, test::findChunk (file, "fmt "), test::findChunk (file, "data"));
        return file;
    };
    const auto plain = [] (test::WavBytes&) {};
    // Writes `value` little-endian into numBytes bytes at that offset within the format chunk.
    const auto field = [] (int offset, juce::uint32 value, int numBytes) -> Edit
    { return [=] (auto& file, int fmt, int) { test::setLittleEndian (file, fmt + offset, value, numBytes); }; };

    struct Case { const char* name; juce::MemoryBlock file; };
    // Read as signed 16-bit, 0x8000 is −32768 channels and 0xFFFD is −3. A 14-byte format chunk
    // ends before the bits-per-sample field. The oversized LIST chunk sends the chunk walk past
    // the file's end before the data chunk is reached.
    const Case cases[] = {
        // The framework reads the channel count as a signed 16-bit number.
        { "0x8000 channels", make (plain, field (10, 0x8000, 2)) },
        { "0xFFFD channels", make (plain, field (10, 0xfffd, 2)) },
        { "no channels", make (plain, field (10, 0, 2)) },
        { "3 channels", make ([] (auto& w) { w.channels = 3; }) },
        { "0 bits", make (plain, field (22, 0, 2)) },
        { "7 bits", make (plain, field (22, 7, 2)) },
        { "65 bits", make (plain, field (22, 65, 2)) },
        { "255 bits", make (plain, field (22, 255, 2)) },
        { "block align one more", make ([] (auto& w) { w.blockAlignChange = 1; }) },
        { "block align one less", make ([] (auto& w) { w.channels = 2; w.blockAlignChange = -1; }) },
        { "rate 0", make ([] (auto& w) { w.rate = 0; }) },
        { "rate below 8 kHz", make ([] (auto& w) { w.rate = 7999; }) },
        { "rate above 768 kHz", make ([] (auto& w) { w.rate = 768001; }) },
        { "16-bit float", make ([] (auto& w) { w.formatTag = 3; w.bits = 16; }) },
        { "64-bit float", make ([] (auto& w) { w.formatTag = 3; w.bits = 64; }) },
        { "compressed (ADPCM)", make ([] (auto& w) { w.formatTag = 2; w.bits = 16; }) },
        { "extensible of an unknown kind", make ([] (auto& w) { w.extensible = true; }, field (8 + 36, 0x12345678, 4)) },
        { "a data size past the end", make ([] (auto& w) { w.dataSizeField = 256 * 3 + 1; }) },
        { "a data size of 0xFFFFFFFF", make ([] (auto& w) { w.dataSizeField = 0xffffffffu; }) },
        { "a format size past the end", make (plain, field (4, 0xfffffff0u, 4)) },
        { "a format chunk too short", make (plain, field (4, 14, 4)) },
        { "a metadata chunk past the end hiding the data",
          make ([] (auto& w) { w.extraChunks.push_back ({ "LIST", textChunk ("INFO") }); },
                [] (auto& file, int, int) { test::setLittleEndian (file, test::findChunk (file, "LIST") + 4, 0x7ffffff0, 4); }) },
        { "no frames", make ([] (auto& w) { w.frames = 0; }) },
        { "no data chunk", make (plain, [] (auto& file, int, int data) { file.setSize ((size_t) data); }) },
        { "no format chunk", make (plain, [] (auto& file, int fmt, int) { std::memcpy (static_cast<char*> (file.getData()) + fmt, "fmx ", 4); }) },
        { "not RIFF", make (plain, [] (auto& file, int, int) { std::memcpy (file.getData(), "RIFX", 4); }) },
        { "cut inside the header", make (plain, [] (auto& file, int, int) { file.setSize (10); }) },
    };

    // createTempFile only names a unique path; createDirectory makes it a folder. Every case
    // overwrites the same file in it.
    const auto folder = juce::File::createTempFile ("refused-irs");
    folder.createDirectory();

    for (const auto& c : cases)
    {
        // Each file must be refused three ways: header only, full read, and the cabinet's check on
        // a file on disk.
        EXPECT_FALSE (formatIsAccepted (c.file)) << c.name;
        EXPECT_FALSE (readBytes (c.file).has_value()) << c.name;

        const auto file = folder.getChildFile ("Refused.WAV");
        file.replaceWithData (c.file.getData(), c.file.getSize());
        EXPECT_FALSE (CabIrSelection::isUsableIrFile (file)) << c.name;
    }

    // The checks above are EXPECTs, so a failing case does not stop this cleanup.
    folder.deleteRecursively();
}

// Past the header, the samples themselves: a response must be finite numbers and not
// silence, or the cabinet could not bring it to its level.
TEST (IrWavReader, samplesThatAreNotFiniteOrOnlyZerosAreRefused)
{
    // A mono 32-bit float file of 0.25 samples, with one sample at `at` replaced by `value`.
    const auto floats = [] (float value, int at)
    {
        test::WavBytes wav;
        wav.formatTag = 3;
        wav.bits = 32;
        wav.floatSamples.assign (64, 0.25f);
        wav.floatSamples[(size_t) at] = value;
        return wav.build();
    };
    const auto silent = [] (juce::uint16 tag, juce::uint16 bits)
    {
        test::WavBytes wav;
        wav.formatTag = tag;
        wav.bits = bits;
        // An impulse index equal to the frame count lies one past the last frame, so every written
        // sample is zero.
        wav.impulseAt = wav.frames; // no impulse
        return wav.build();
    };

    struct Case { const char* name; juce::MemoryBlock file; };
    const Case cases[] = {
        { "a NaN", floats (std::numeric_limits<float>::quiet_NaN(), 3) },
        { "a signalling NaN as the last sample", floats (std::numeric_limits<float>::signaling_NaN(), 63) },
        { "an infinity", floats (std::numeric_limits<float>::infinity(), 0) },
        { "a negative infinity", floats (-std::numeric_limits<float>::infinity(), 10) },
        { "24-bit silence", silent (1, 24) },
        { "float silence", silent (3, 32) },
        { "8-bit silence", silent (1, 8) },
    };

    for (const auto& c : cases)
    {
        // The header is accepted, so the refusal can only come from the samples.
        EXPECT_TRUE (formatIsAccepted (c.file)) << c.name;
        EXPECT_FALSE (readBytes (c.file).has_value()) << c.name;
    }
}

TEST (IrWavReader, aLongerResponseIsCutToTheLongestAtAnyRate)
{
    for (const juce::uint32 rate : { 8000u, 48000u, 768000u })
    {
        test::WavBytes wav;
        wav.rate = rate;
        wav.frames = (int) rate + 1;
        wav.impulseAt = (int) rate; // only in the frame past the second
        const auto file = wav.build();

        juce::MemoryInputStream input (file, false);
        const auto format = IrWavReader::readFormat (input);
        ASSERT_TRUE (format.has_value()) << rate;
        // At 48 kHz the header reports 48000 frames, so the 48001st frame, which holds the
        // impulse, is dropped.
        EXPECT_EQ (format->numFrames, (juce::int64) (IrWavReader::maximumSeconds * rate)) << rate;
        // What remains is all zeros, so the full read refuses it.
        EXPECT_FALSE (readBytes (file).has_value()) << rate << ": what is left is silence";

        // Moving the impulse to the last kept frame leaves a response that is not silent: it is
        // kept at rate frames, with its 0.5 in the final sample.
        wav.impulseAt = (int) rate - 1;
        const auto kept = readBytes (wav.build());
        ASSERT_TRUE (kept.has_value()) << rate;
        EXPECT_EQ (kept->buffer.getNumSamples(), (int) rate) << rate;
        EXPECT_EQ (kept->buffer.getSample (0, (int) rate - 1), 0.5f) << rate;
    }
}
