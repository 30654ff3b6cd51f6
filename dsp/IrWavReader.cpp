/*
 * Walks the chunks of a RIFF WAVE stream to find and check the format chunk and the first data
 * chunk, then decodes the first channel of that data into a float buffer. readFormat locates both
 * chunks, has parseFormatChunk check the sample layout, and limits the frame count. read calls
 * readFormat, seeks to the data and converts it piece by piece with decodeSample. Every multi-byte
 * field is read little-endian through u16 and u32, and any failure returns nothing rather than a
 * partial result.
 */
#include "IrWavReader.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr juce::uint16 formatPcm = 1;
constexpr juce::uint16 formatFloat = 3;
constexpr juce::uint16 formatExtensible = 0xfffe;

// Bytes 4 … 15 of the sub-format identifier that every standard extensible format shares
// (the first four hold the plain format tag).
constexpr unsigned char extensibleGuidTail[] { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };

// RIFF stores fields little-endian, so bytes 0x34 0x12 give 0x1234.
juce::uint16 u16 (const unsigned char* bytes) noexcept { return (juce::uint16) (bytes[0] | (bytes[1] << 8)); }

juce::uint32 u32 (const unsigned char* bytes) noexcept
{
    return (juce::uint32) bytes[0] | ((juce::uint32) bytes[1] << 8) | ((juce::uint32) bytes[2] << 16) | ((juce::uint32) bytes[3] << 24);
}

/** The sample layout of a format chunk's body, checked; nothing for any other. */
std::optional<IrWavReader::Format> parseFormatChunk (const unsigned char* body, juce::uint32 size)
{
    // The plain chunk holds 16 bytes: tag, channels, rate, byte rate (unused here), block align
    // and bits.
    if (size < 16)
        return std::nullopt;

    auto tag = u16 (body);
    const auto channels = u16 (body + 2);
    const auto rate = u32 (body + 4);
    const auto blockAlign = u16 (body + 12);
    const auto bits = u16 (body + 14);

    if (tag == formatExtensible)
    {
        // The extensible form needs 40 bytes and an extension size of at least 22. Its real tag is
        // the first four bytes of the sub-format at offset 24, and it must fit 16 bits so the cast
        // below loses nothing.
        if (size < 40 || u16 (body + 16) < 22 || std::memcmp (body + 28, extensibleGuidTail, sizeof (extensibleGuidTail)) != 0
            || u32 (body + 24) > 0xffff)
            return std::nullopt;

        tag = (juce::uint16) u32 (body + 24);
    }

    IrWavReader::Format format;
    format.isFloat = tag == formatFloat;

    const bool supportedSamples = (tag == formatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32))
                                  || (tag == formatFloat && bits == 32);
    // Requiring blockAlign to be channels × bytes lets read step frames by that product: 2
    // channels of 24 bits must announce 6.
    if (! supportedSamples || (channels != 1 && channels != 2) || blockAlign != channels * (bits / 8)
        || (double) rate < IrWavReader::minimumRate || (double) rate > IrWavReader::maximumRate)
        return std::nullopt;

    format.numChannels = channels;
    format.bytesPerSample = bits / 8;
    format.sampleRate = (double) rate;
    return format;
}

float decodeSample (const unsigned char* bytes, const IrWavReader::Format& format) noexcept
{
    switch (format.bytesPerSample)
    {
        case 1: return (float) ((int) bytes[0] - 128) / 128.0f; // 8-bit samples are unsigned
        case 2: return (float) (juce::int16) u16 (bytes) / 32768.0f;
        // The three bytes fill the top of a 32-bit word, and the signed shift by 8 brings the sign
        // down: bytes 00 00 80 give −8388608, which is −1.0.
        case 3: return (float) ((juce::int32) (((juce::uint32) bytes[0] << 8) | ((juce::uint32) bytes[1] << 16)
                                               | ((juce::uint32) bytes[2] << 24)) >> 8) / 8388608.0f;
        default: break;
    }

    // Four-byte samples are either integers, scaled by 2^31 in double so the divisor is exact, or
    // floats copied bit for bit and not rescaled.
    const auto word = u32 (bytes);
    if (! format.isFloat)
        return (float) ((double) (juce::int32) word / 2147483648.0);

    float value;
    std::memcpy (&value, &word, 4);
    return value;
}
} // namespace

std::optional<IrWavReader::Format> IrWavReader::readFormat (juce::InputStream& input)
{
    const auto fileSize = input.getTotalLength();
    unsigned char header[12];

    if (fileSize < 12 || ! input.setPosition (0) || input.read (header, 12) != 12
        || std::memcmp (header, "RIFF", 4) != 0 || std::memcmp (header + 8, "WAVE", 4) != 0)
        return std::nullopt;

    std::optional<Format> format;
    juce::int64 dataStart = -1, dataSize = 0;

    // Stops once both chunks are found, or when no 8-byte chunk header fits before the end.
    for (juce::int64 position = 12; position + 8 <= fileSize && (! format.has_value() || dataStart < 0);)
    {
        unsigned char chunkHeader[8];
        if (! input.setPosition (position) || input.read (chunkHeader, 8) != 8)
            return std::nullopt;

        const auto size = (juce::int64) u32 (chunkHeader + 4);
        const auto body = position + 8;
        const bool insideFile = size <= fileSize - body;

        if (std::memcmp (chunkHeader, "fmt ", 4) == 0 && ! format.has_value())
        {
            // Only the fields of the extensible form are needed; a longer chunk's tail is
            // its own business.
            unsigned char fields[40] {};
            // Reads at most 40 bytes. parseFormatChunk gets the announced size, so it only looks
            // past 16 bytes when the chunk holds them.
            const auto toRead = (int) juce::jmin ((juce::int64) sizeof (fields), size);
            if (! insideFile || input.read (fields, toRead) != toRead)
                return std::nullopt;

            format = parseFormatChunk (fields, (juce::uint32) size);
            if (! format.has_value())
                return std::nullopt;
        }
        else if (std::memcmp (chunkHeader, "data", 4) == 0 && dataStart < 0)
        {
            if (! insideFile)
                return std::nullopt;

            dataStart = body;
            dataSize = size;
        }

        if (! insideFile)
            break; // a chunk running past the end hides whatever follows it

        // An odd-sized chunk is followed by one pad byte: a 7-byte chunk at 12 puts the next
        // header at 12 + 8 + 7 + 1 = 28.
        position = body + size + (size & 1);
    }

    if (! format.has_value() || dataStart < 0)
        return std::nullopt;

    format->dataStart = dataStart;
    // Longer responses are cut to the longest a cabinet needs: their end is reverberation,
    // not cabinet, and reading it only costs time and memory.
    format->numFrames = juce::jmin (dataSize / (format->numChannels * format->bytesPerSample),
                                    (juce::int64) (maximumSeconds * format->sampleRate));

    // A data chunk shorter than one frame gives zero frames.
    if (format->numFrames < 1)
        return std::nullopt;

    return format;
}

std::optional<IrWavReader::Samples> IrWavReader::read (juce::InputStream& input)
{
    const auto format = readFormat (input);
    if (! format.has_value() || ! input.setPosition (format->dataStart))
        return std::nullopt;

    Samples samples;
    samples.sampleRate = format->sampleRate;
    samples.buffer.setSize (1, (int) format->numFrames);
    auto* destination = samples.buffer.getWritePointer (0);

    const int bytesPerFrame = format->numChannels * format->bytesPerSample;
    constexpr int framesPerPiece = 4096;
    // One piece of 4096 frames is reused on every pass, so a full second at 768 kHz takes 188
    // reads.
    juce::HeapBlock<unsigned char> piece ((size_t) (framesPerPiece * bytesPerFrame));

    bool hasSound = false;

    for (juce::int64 done = 0; done < format->numFrames;)
    {
        const auto frames = (int) juce::jmin ((juce::int64) framesPerPiece, format->numFrames - done);
        if (input.read (piece.get(), frames * bytesPerFrame) != frames * bytesPerFrame)
            return std::nullopt;

        for (int frame = 0; frame < frames; ++frame)
        {
            // Only the first sample of each frame is decoded, so a second channel is neither kept
            // nor checked.
            const auto sample = decodeSample (piece.get() + frame * bytesPerFrame, *format);
            if (! std::isfinite (sample))
                return std::nullopt;

            hasSound = hasSound || sample != 0.0f;
            destination[done + frame] = sample;
        }

        done += frames;
    }

    // Silence cannot be brought to any level: such a file is no impulse response.
    if (! hasSound)
        return std::nullopt;

    return samples;
}
