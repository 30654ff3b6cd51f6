#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace test
{
/** The fields of a WAV file built byte by byte, so a test can put any value into any of
    them. The samples are silent except one value of 0.5 at impulseAt in the first channel
    and at impulseAt + 1 in the second. */
struct WavBytes
{
    juce::uint16 formatTag = 1;
    juce::uint16 channels = 1;
    juce::uint32 rate = 48000;
    juce::uint16 bits = 24;
    int blockAlignChange = 0;     // added to channels × bytes per sample
    bool extensible = false;      // the 40-byte format chunk, with formatTag in its sub-format
    int frames = 256;
    int impulseAt = 10;
    bool dataBeforeFormat = false;
    /** Chunks written between the format and the data chunk, id and body. */
    std::vector<std::pair<juce::String, juce::MemoryBlock>> extraChunks;
    /** When set, written as the data chunk's size instead of the true one. */
    std::optional<juce::uint32> dataSizeField;
    /** When not empty, the data chunk holds exactly these samples, as 32-bit floats (set
        formatTag 3, bits 32 and channels 1 to match); frames and impulseAt are ignored. */
    std::vector<float> floatSamples;

    juce::MemoryBlock build() const
    {
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt (0); // patched below
        out.write ("WAVE", 4);

        const auto writeChunk = [&out] (const char* id, const juce::MemoryBlock& body, std::optional<juce::uint32> sizeField = {})
        {
            out.write (id, 4);
            out.writeInt ((int) sizeField.value_or ((juce::uint32) body.getSize()));
            out.write (body.getData(), body.getSize());
            if (body.getSize() % 2 != 0)
                out.writeByte (0);
        };

        if (! dataBeforeFormat)
            writeChunk ("fmt ", formatBody());
        for (const auto& [id, body] : extraChunks)
            writeChunk (id.toRawUTF8(), body);
        writeChunk ("data", dataBody(), dataSizeField);
        if (dataBeforeFormat)
            writeChunk ("fmt ", formatBody());

        juce::MemoryBlock file (out.getData(), out.getDataSize());
        const auto riffSize = (juce::uint32) file.getSize() - 8;
        std::memcpy (static_cast<char*> (file.getData()) + 4, &riffSize, 4); // little-endian hosts only
        return file;
    }

    juce::MemoryBlock formatBody() const
    {
        const int bytesPerSample = bits / 8;
        const auto blockAlign = (juce::uint16) (channels * bytesPerSample + blockAlignChange);
        juce::MemoryOutputStream out;
        out.writeShort ((short) (extensible ? 0xfffe : formatTag));
        out.writeShort ((short) channels);
        out.writeInt ((int) rate);
        out.writeInt ((int) (rate * blockAlign));
        out.writeShort ((short) blockAlign);
        out.writeShort ((short) bits);
        if (extensible)
        {
            const unsigned char guidTail[] { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
            out.writeShort (22);
            out.writeShort ((short) bits);
            out.writeInt (channels == 1 ? 4 : 3); // speaker positions
            out.writeInt (formatTag);
            out.write (guidTail, sizeof (guidTail));
        }
        return { out.getData(), out.getDataSize() };
    }

    juce::MemoryBlock dataBody() const
    {
        if (! floatSamples.empty())
            return { floatSamples.data(), floatSamples.size() * sizeof (float) }; // little-endian hosts only

        const int bytesPerSample = juce::jmax (1, bits / 8);
        juce::MemoryBlock data ((size_t) (frames * juce::jmax (1, (int) channels) * bytesPerSample), true);
        for (int channel = 0; channel < juce::jmin (2, (int) channels); ++channel)
        {
            const int frame = impulseAt + channel;
            if (frame >= frames)
                continue;
            auto* sample = static_cast<juce::uint8*> (data.getData()) + (frame * channels + channel) * bytesPerSample;
            writeHalfScale (sample, bytesPerSample);
        }
        if (bits == 8) // unsigned: silence is 128
            for (size_t i = 0; i < data.getSize(); ++i)
                data[i] = (char) (juce::uint8) (data[i] == 0 ? 128 : 128 + 64);
        return data;
    }

    void writeHalfScale (juce::uint8* sample, int bytesPerSample) const
    {
        if (formatTag == 3)
        {
            const float half = 0.5f;
            std::memcpy (sample, &half, 4);
            return;
        }
        sample[bytesPerSample - 1] = 0x40; // the top byte of a little-endian integer: half of full scale
    }
};

/** The byte offset of a chunk's 4-byte id in a RIFF file, or -1. */
inline int findChunk (const juce::MemoryBlock& file, const char* id)
{
    const auto* bytes = static_cast<const char*> (file.getData());
    for (size_t at = 12; at + 8 <= file.getSize();)
    {
        if (std::memcmp (bytes + at, id, 4) == 0)
            return (int) at;
        juce::uint32 size;
        std::memcpy (&size, bytes + at + 4, 4);
        at += 8 + (size_t) juce::ByteOrder::swapIfBigEndian (size) + (size & 1);
    }
    return -1;
}

/** Writes value into numBytes bytes at offset at, little-endian. */
inline void setLittleEndian (juce::MemoryBlock& file, int at, juce::uint32 value, int numBytes)
{
    for (int i = 0; i < numBytes; ++i)
        file[(size_t) (at + i)] = (char) ((value >> (8 * i)) & 0xff);
}
} // namespace test
