#include "CabIrSelection.h"
#include "ConvolutionQueuePool.h"
#include "IrWavReader.h"
#include "RegularFileInputStream.h"
#include "../processor/ParameterIds.h"

#include <juce_dsp/juce_dsp.h>

#include <BinaryData.h>

namespace
{
constexpr auto loadOptions = std::make_tuple (juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::no,
                                              juce::dsp::Convolution::Normalise::yes);

/** The default impulse response compiled into the program, decoded. */
IrWavReader::Samples embeddedDefaultIr()
{
    int size = 0;
    if (const auto* data = BinaryData::getNamedResource ("CHP_AmericanClassic_wav", size); data != nullptr && size > 0)
    {
        juce::MemoryInputStream input (data, (size_t) size, false);
        if (auto samples = IrWavReader::read (input))
            return std::move (*samples);
    }

    jassertfalse;
    return {};
}
} // namespace

CabIrSelection::CabIrSelection()
    : loaderQueue (ConvolutionQueuePool::take()),
      convolution (std::make_unique<juce::dsp::Convolution> (juce::dsp::Convolution::NonUniform { headSize }, *loaderQueue))
{
    auto samples = embeddedDefaultIr();
    source = { std::move (samples.buffer), samples.sampleRate, true };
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
    RegularFileInputStream input (file);
    return input.openedOk() && IrWavReader::readFormat (input).has_value();
}

juce::String CabIrSelection::resolveIrPath (const juce::String& fullPath) const
{
    if (fullPath.isNotEmpty() && juce::File::isAbsolutePath (fullPath) && isUsableIrFile (juce::File (fullPath)))
        return fullPath;

    return defaultIr;
}

CabIrSelection::IrSource CabIrSelection::sourceFor (const juce::String& chosenPath)
{
    // The samples are decoded here, on the message thread, by a reader that looks at
    // nothing but the format and the data: the convolution's loader only ever gets a
    // buffer, never a file to parse.
    if (juce::File::isAbsolutePath (chosenPath))
    {
        RegularFileInputStream input ((juce::File (chosenPath)));
        if (input.openedOk())
            if (auto samples = IrWavReader::read (input))
                return { std::move (samples->buffer), samples->sampleRate, false };
    }

    auto samples = embeddedDefaultIr();
    return { std::move (samples.buffer), samples.sampleRate, true };
}

void CabIrSelection::install (IrSource&& chosen)
{
    juce::AudioBuffer<float> copy (chosen.samples);
    const auto rate = chosen.sampleRate;
    {
        const juce::SpinLock::ScopedLockType lock (sourceLock);
        std::swap (source, chosen);
        std::swap (handOff, copy);
        handOffRate = rate;
    }
    // The replaced buffers are freed here, outside the lock the audio thread tries.
}

void CabIrSelection::setDefaultIr (const juce::String& fullPath)
{
    defaultIr = fullPath;
    currentIr = fullPath;

    install (sourceFor (currentIr));
}

void CabIrSelection::setIrFile (const juce::String& fullPath)
{
    if (fullPath == currentIr)
        return;

    const auto chosenPath = resolveIrPath (fullPath);
    if (chosenPath == currentIr)
        return;

    currentIr = chosenPath;
    install (sourceFor (currentIr));
    irPending.store (true);

    onChange();
}

void CabIrSelection::prepare (double sampleRate, int blockSize)
{
    preparedBlockSize = juce::jmax (1, blockSize);

    convolution->reset();
    irPending.store (false);

    // Loading before prepare makes prepare install the response, so the very first block
    // is already filtered. Only this thread writes source, so it is read without the lock.
    queueLoad (juce::AudioBuffer<float> (source.samples), source.sampleRate);
    convolution->prepare ({ sampleRate, (juce::uint32) preparedBlockSize, 1 });

    cabGain = sampleRate >= 96000.0 ? 2.0f : 2.8f;
}

void CabIrSelection::queueLoad (juce::AudioBuffer<float>&& samples, double samplesRate) noexcept
{
    if (samples.getNumSamples() == 0)
        return;

    // The buffer moves into the loader's job: no allocation, no copy on this thread.
    const auto [stereo, trim, normalise] = loadOptions;
    convolution->loadImpulseResponse (std::move (samples), samplesRate, stereo, trim, normalise);
}

void CabIrSelection::loadPendingIr() noexcept
{
    const juce::SpinLock::ScopedTryLockType lock (sourceLock);
    if (! lock.isLocked())
        return;

    irPending.store (false);
    queueLoad (std::move (handOff), handOffRate);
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
