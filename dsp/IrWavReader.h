#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

/** Reads an impulse response from a RIFF WAVE file, walking the chunks itself.

    Only the format chunk and the sample data are ever looked at: metadata chunks (text in
    any encoding, sizes of any value) are skipped by their sizes and never reach a parser.
    A file is accepted only in a form this reader decodes and the cabinet can use:
    - 1 or 2 channels of 8, 16, 24 or 32-bit integer or 32-bit float samples, in the plain
      or the extensible format chunk;
    - a block align of exactly channels × bytes per sample;
    - 8 … 768 kHz;
    - a data chunk that lies inside the file, with at least one frame; only its first
      maximumSeconds are read.
    The samples themselves must be finite numbers, and not all zero.
    Any thread; reads only from the stream it is given. */
class IrWavReader final
{
public:
    /** What the format and data chunks announce, once checked. */
    struct Format
    {
        int numChannels = 0;
        int bytesPerSample = 0;
        bool isFloat = false;
        double sampleRate = 0.0;
        /** Position of the first sample frame in the stream, in bytes. */
        juce::int64 dataStart = 0;
        /** Frames that will be read: those of the data chunk, at most maximumSeconds. */
        juce::int64 numFrames = 0;
    };

    /** The first channel's samples, full scale ±1, at their own rate. */
    struct Samples
    {
        juce::AudioBuffer<float> buffer;
        double sampleRate = 0.0;
    };

    /** The checked format of the file in the stream, or nothing when it is not one the
        cabinet accepts. Reads the headers only. */
    static std::optional<Format> readFormat (juce::InputStream& input);

    /** The first channel of an accepted file (the cabinet is mono), or nothing when the
        file is refused, cannot be read to its end, holds a sample that is not a finite
        number (in the channel read) or holds only zeros. Allocates the buffer. */
    static std::optional<Samples> read (juce::InputStream& input);

    /** Longest impulse response read, in seconds; the rest of a longer one is left out.
        A cabinet's response has died away long before (the factory ones fall 80 dB within
        160 ms), so a second keeps every real cabinet, room microphones included. */
    static constexpr double maximumSeconds = 1.0;
    static constexpr double minimumRate = 8000.0;
    static constexpr double maximumRate = 768000.0;
};
