#include "CabIrSelection.h"
#include "ConvolutionQueuePool.h"
#include "../processor/ParameterIds.h"

#include <juce_dsp/juce_dsp.h>

#include <BinaryData.h>

namespace
{
constexpr auto loadOptions = std::make_tuple (juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::no,
                                              (size_t) 0, juce::dsp::Convolution::Normalise::yes);

constexpr double minimumIrRate = 8000.0;
constexpr double maximumIrRate = 768000.0;

/** True when the file is a RIFF WAVE file whose chunks all lie inside it. The framework's
    WAV reader trusts each chunk's size (it allocates by it and does arithmetic on it that
    overflows for absurd ones), so no other file may reach it. */
bool hasChunksInsideFile (const juce::File& file)
{
    juce::FileInputStream input (file);
    const auto fileSize = input.getTotalLength();
    char header[12];

    if (! input.openedOk() || fileSize < 12 || input.read (header, 12) != 12
        || std::memcmp (header, "RIFF", 4) != 0 || std::memcmp (header + 8, "WAVE", 4) != 0)
        return false;

    for (juce::int64 position = 12; position + 8 <= fileSize;)
    {
        juce::uint32 sizeField = 0;
        if (! input.setPosition (position + 4) || input.read (&sizeField, 4) != 4)
            return false;

        const auto chunkSize = (juce::int64) juce::ByteOrder::swapIfBigEndian (sizeField);
        if (chunkSize > fileSize - position - 8)
            return false;

        position += 8 + chunkSize + (chunkSize & 1);
    }

    return true;
}

/** The default impulse response compiled into the program. */
const char* embeddedDefaultIr (int& size) noexcept
{
    return BinaryData::getNamedResource ("CHP_AmericanClassic_wav", size);
}
} // namespace

CabIrSelection::CabIrSelection()
    : loaderQueue (ConvolutionQueuePool::take()),
      convolution (std::make_unique<juce::dsp::Convolution> (juce::dsp::Convolution::NonUniform { headSize }, *loaderQueue))
{
    source.embedded = true;
}

CabIrSelection::~CabIrSelection()
{
    convolution.reset();
    ConvolutionQueuePool::giveBack (std::move (loaderQueue));
}

void CabIrSelection::bindParameters (juce::AudioProcessorValueTreeState& parameters)
{
    isCabOnValue = parameters.getRawParameterValue (ParameterIds::isCabOn);
}

bool CabIrSelection::isUsableIrFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    // Impulse responses are WAV files. The reader believes the sizes in the header and the
    // convolution's loader allocates as many samples as it announces, resampled to the
    // processing rate: the file must hold every sample it announces, at a rate audio
    // interfaces run at (a rate of a few hertz would blow a short file up a thousandfold).
    auto stream = file.createInputStream();
    if (stream == nullptr || ! hasChunksInsideFile (file))
        return false;

    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
    if (reader == nullptr || reader->numChannels == 0 || reader->sampleRate < minimumIrRate
        || reader->sampleRate > maximumIrRate)
        return false;

    const auto bytesPerFrame = juce::jmax ((juce::int64) 1, (juce::int64) reader->numChannels * reader->bitsPerSample / 8);
    return reader->lengthInSamples > 0 && reader->lengthInSamples <= file.getSize() / bytesPerFrame
           && reader->lengthInSamples <= std::numeric_limits<int>::max();
}

juce::String CabIrSelection::resolveIrPath (const juce::String& fullPath) const
{
    if (fullPath.isNotEmpty() && juce::File::isAbsolutePath (fullPath) && isUsableIrFile (juce::File (fullPath)))
        return fullPath;

    return defaultIr;
}

CabIrSelection::IrSource CabIrSelection::sourceFor (const juce::String& chosenPath) const
{
    if (juce::File::isAbsolutePath (chosenPath) && isUsableIrFile (juce::File (chosenPath)))
        return { juce::File (chosenPath), false };

    return { {}, true };
}

void CabIrSelection::setDefaultIr (const juce::String& fullPath)
{
    defaultIr = fullPath;
    currentIr = fullPath;

    const auto chosen = sourceFor (currentIr);
    const juce::SpinLock::ScopedLockType lock (sourceLock);
    source = chosen;
}

void CabIrSelection::setIrFile (const juce::String& fullPath)
{
    if (fullPath == currentIr)
        return;

    const auto chosenPath = resolveIrPath (fullPath);
    if (chosenPath == currentIr)
        return;

    currentIr = chosenPath;
    const auto chosen = sourceFor (currentIr);
    {
        const juce::SpinLock::ScopedLockType lock (sourceLock);
        source = chosen;
    }
    irPending.store (true);

    onChange();
}

void CabIrSelection::prepare (double sampleRate, int blockSize)
{
    preparedBlockSize = juce::jmax (1, blockSize);

    convolution->reset();
    irPending.store (false);

    // Loading before prepare makes prepare install the response, so the very first block
    // is already filtered.
    {
        const juce::SpinLock::ScopedLockType lock (sourceLock);
        queueLoad (source);
    }
    convolution->prepare ({ sampleRate, (juce::uint32) preparedBlockSize, 1 });

    cabGain = sampleRate >= 96000.0 ? 2.0f : 2.8f;
}

void CabIrSelection::queueLoad (const IrSource& irSource) noexcept
{
    const auto [stereo, trim, size, normalise] = loadOptions;

    if (! irSource.embedded)
    {
        convolution->loadImpulseResponse (irSource.file, stereo, trim, size, normalise);
        return;
    }

    int dataSize = 0;
    if (const auto* data = embeddedDefaultIr (dataSize); data != nullptr && dataSize > 0)
        convolution->loadImpulseResponse (data, (size_t) dataSize, stereo, trim, size, normalise);
}

void CabIrSelection::loadPendingIr() noexcept
{
    const juce::SpinLock::ScopedTryLockType lock (sourceLock);
    if (! lock.isLocked())
        return;

    irPending.store (false);
    queueLoad (source);
}

void CabIrSelection::process (float* samples, int numSamples) noexcept
{
    if (irPending.load())
        loadPendingIr();

    if (preparedBlockSize == 0)
        return;

    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        float* channels[] = { samples + start };
        juce::dsp::AudioBlock<float> block (channels, 1, (size_t) juce::jmin (preparedBlockSize, numSamples - start));
        convolution->process (juce::dsp::ProcessContextReplacing<float> (block));
    }
}

void CabIrSelection::reset() noexcept
{
    convolution->reset();
}
