#include "CabIrSelection.h"
#include "IrWavReader.h"
#include "../disk/RegularFileInputStream.h"

#include <BinaryData.h>

#include <cerrno>
#include <cmath>

namespace
{
/** The first channel of an impulse response at another rate, resampled as the
    framework's convolution has always done it, so factory responses sound as before at
    every rate. */
juce::AudioBuffer<float> resampled (juce::AudioBuffer<float>& samples, double fromRate, double toRate)
{
    const auto factorReading = fromRate / toRate;
    juce::MemoryAudioSource memorySource (samples, false);
    juce::ResamplingAudioSource resamplingSource (&memorySource, false, 1);

    const auto finalSize = juce::roundToInt (juce::jmax (1.0, samples.getNumSamples() / factorReading));
    resamplingSource.setResamplingRatio (factorReading);
    resamplingSource.prepareToPlay (finalSize, fromRate);

    juce::AudioBuffer<float> result (1, finalSize);
    resamplingSource.getNextAudioBlock ({ &result, 0, finalSize });
    return result;
}

/** The response at the processing rate, at the level every cabinet plays at: a total
    energy of 1/64 (the framework's normalisation, computed here in double precision so
    that no finite response overflows it or falls below it). */
std::vector<float> responseAtRate (const juce::AudioBuffer<float>& samples, double fromRate, double toRate)
{
    const int length = samples.getNumSamples();
    const auto* input = samples.getReadPointer (0);

    double peak = 0.0;
    for (int i = 0; i < length; ++i)
        peak = std::max (peak, std::abs ((double) input[i]));

    // First brought to a peak between 0.5 and 1 by a power of two, which the level below
    // undoes exactly: the resampler and the sums then never meet values near the ends of
    // the float range.
    int exponent = 0;
    std::frexp (peak, &exponent);
    juce::AudioBuffer<float> working (1, length);
    auto* scaled = working.getWritePointer (0);
    for (int i = 0; i < length; ++i)
        scaled[i] = (float) std::ldexp ((double) input[i], -exponent);

    if (fromRate != toRate)
        working = resampled (working, fromRate, toRate);

    const auto* atRate = working.getReadPointer (0);
    double energy = 0.0;
    for (int i = 0; i < working.getNumSamples(); ++i)
        energy += (double) atRate[i] * (double) atRate[i];

    // A response of a few samples resampled far down may come out empty: it then plays as
    // a plain wire at the same level.
    if (! (energy > 0.0 && std::isfinite (energy)))
        return { 0.125f };

    const auto gain = 0.125 / std::sqrt (energy);
    std::vector<float> response ((size_t) working.getNumSamples());
    for (size_t i = 0; i < response.size(); ++i)
        response[i] = (float) ((double) atRate[i] * gain);
    return response;
}
} // namespace

CabIrSelection::CabIrSelection() : source (embeddedDefault()) {}

CabIrSelection::~CabIrSelection()
{
    delete pending.exchange (nullptr);
    delete retired.exchange (nullptr);
}

CabIrSelection::Decoded CabIrSelection::decode (const juce::String& fullPath)
{
    // Read by a reader that looks at nothing but the format and the data: nothing else
    // ever parses the file.
    if (fullPath.isEmpty() || ! juce::File::isAbsolutePath (fullPath))
        return {};

    // As the disk layer tells them apart: nothing there, or something that is no regular
    // file, is refused; a failed open or read says nothing about the file.
    RegularFileInputStream input ((juce::File (fullPath)));
    if (! input.openedOk())
        return { std::nullopt, ! input.isNotRegularFile() && input.getOpenError() != ENOENT };

    auto samples = IrWavReader::read (input);
    if (input.hadReadError())
        return { std::nullopt, true };

    if (! samples.has_value())
        return {};

    return { IrSource { std::move (samples->buffer), samples->sampleRate, false }, false };
}

CabIrSelection::IrSource CabIrSelection::embeddedDefault()
{
    int size = 0;
    if (const auto* data = BinaryData::getNamedResource ("CHP_AmericanClassic_wav", size); data != nullptr && size > 0)
    {
        juce::MemoryInputStream input (data, (size_t) size, false);
        if (auto samples = IrWavReader::read (input))
            return { std::move (samples->buffer), samples->sampleRate, true };
    }

    jassertfalse;
    juce::AudioBuffer<float> wire (1, 1);
    wire.setSample (0, 0, 1.0f);
    return { std::move (wire), 48000.0, true };
}

bool CabIrSelection::isUsableIrFile (const juce::File& file)
{
    return decode (file.getFullPathName()).source.has_value();
}

juce::String CabIrSelection::resolveIrPath (const juce::String& fullPath) const
{
    const auto decoded = decode (fullPath);
    return decoded.source.has_value() || decoded.couldNotRead ? fullPath : getDefaultIr();
}

juce::String CabIrSelection::getCurrentIr() const
{
    const std::lock_guard<std::mutex> lock (pathMutex);
    return currentIr;
}

bool CabIrSelection::isCurrentIrUnread() const
{
    const std::lock_guard<std::mutex> lock (pathMutex);
    return currentIrUnread;
}

juce::String CabIrSelection::getDefaultIr() const
{
    const std::lock_guard<std::mutex> lock (pathMutex);
    return defaultIr;
}

bool CabIrSelection::isUsingEmbeddedDefault() const
{
    const std::lock_guard<std::mutex> lock (builderMutex);
    return source.embedded;
}

void CabIrSelection::setOnChange (std::function<void()> callback)
{
    const std::lock_guard<std::mutex> lock (callbackMutex);
    onChange = std::move (callback);
}

void CabIrSelection::notifyChange()
{
    // Called on a copy, outside the lock: the callback may set another one, and whoever
    // sets one never waits for a call under way.
    std::function<void()> callback;
    {
        const std::lock_guard<std::mutex> lock (callbackMutex);
        callback = onChange;
    }

    if (callback)
        callback();
}

void CabIrSelection::setDefaultIr (const juce::String& fullPath)
{
    auto decoded = decode (fullPath);

    const std::lock_guard<std::mutex> lock (builderMutex);
    source = decoded.source.has_value() ? std::move (*decoded.source) : embeddedDefault();

    const std::lock_guard<std::mutex> pathLock (pathMutex);
    defaultIr = fullPath;
    currentIr = fullPath;
    currentIrUnread = false;
}

bool CabIrSelection::isCurrent (const juce::String& path, bool unread) const
{
    const std::lock_guard<std::mutex> lock (pathMutex);
    return path == currentIr && unread == currentIrUnread;
}

void CabIrSelection::setIrFile (const juce::String& fullPath)
{
    // A choice that could not be read is read again: it may be there by now.
    if (isCurrent (fullPath, false))
        return;

    // The file is read without a lock: a reader or another choice does not wait for it.
    auto chosen = decode (fullPath);
    const auto defaultPath = getDefaultIr();
    const bool unread = chosen.couldNotRead;
    const auto chosenPath = chosen.source.has_value() || unread ? fullPath : defaultPath;
    if (isCurrent (chosenPath, unread))
        return;

    if (! chosen.source.has_value())
        chosen = decode (defaultPath);

    {
        const std::lock_guard<std::mutex> lock (builderMutex);

        // Another thread may have chosen the same file meanwhile.
        if (isCurrent (chosenPath, unread))
            return;

        source = chosen.source.has_value() ? std::move (*chosen.source) : embeddedDefault();
        {
            const std::lock_guard<std::mutex> pathLock (pathMutex);
            currentIr = chosenPath;
            currentIrUnread = unread;
        }

        if (preparedRate > 0.0)
            publish (makeEngine());
        else
            irPending.store (true); // the first prepare builds it
    }

    notifyChange();
}

std::unique_ptr<PartitionedConvolution> CabIrSelection::makeEngine() const
{
    const auto response = responseAtRate (source.samples, source.sampleRate, preparedRate);
    return std::make_unique<PartitionedConvolution> (response.data(), (int) response.size(), preparedBlockSize);
}

void CabIrSelection::publish (std::unique_ptr<PartitionedConvolution> engine)
{
    deleteRetired();

    // An engine still waiting was never seen by the audio thread: it is deleted here.
    delete pending.exchange (engine.release());
    irPending.store (true);
}

void CabIrSelection::deleteRetired()
{
    delete retired.exchange (nullptr);
}

void CabIrSelection::prepare (double sampleRate, int blockSize)
{
    const std::lock_guard<std::mutex> lock (builderMutex);
    preparedRate = sampleRate;
    preparedBlockSize = juce::jmax (1, blockSize);

    // With audio stopped every engine can go here, and the current response is built at
    // once, so the very first block is already filtered.
    delete pending.exchange (nullptr);
    deleteRetired();
    previous.reset();
    current = makeEngine();
    irPending.store (false);

    fadeBuffer.assign ((size_t) preparedBlockSize, 0.0f);
    fadeLength = (int) std::floor (crossFadeSeconds * sampleRate);
    fadeRemaining = 0;

    cabGain = sampleRate >= 96000.0 ? 2.0f : 2.8f;
}

void CabIrSelection::loadPendingIr() noexcept
{
    // One change at a time: the next waits until the previous cross-fade has finished and
    // its engine has been given back.
    if (previous != nullptr || ! irPending.exchange (false))
        return;

    if (auto* next = pending.exchange (nullptr))
    {
        previous = std::move (current);
        current.reset (next); // current is empty here: nothing is freed
        fadeRemaining = previous != nullptr ? fadeLength : 0;
    }
}

void CabIrSelection::retireFinishedPrevious() noexcept
{
    if (previous == nullptr || fadeRemaining > 0)
        return;

    // When the slot is still taken (the choosing side has not come back since), the
    // engine is kept, silent, until it is free.
    PartitionedConvolution* empty = nullptr;
    if (retired.compare_exchange_strong (empty, previous.get()))
        (void) previous.release();
}

void CabIrSelection::process (float* samples, int numSamples) noexcept
{
    retireFinishedPrevious();
    if (irPending.load())
        loadPendingIr();

    if (current == nullptr)
        return;

    for (int start = 0; start < numSamples; start += preparedBlockSize)
        processPiece (samples + start, juce::jmin (preparedBlockSize, numSamples - start));
}

void CabIrSelection::processPiece (float* samples, int numSamples) noexcept
{
    if (fadeRemaining == 0)
    {
        current->process (samples, samples, numSamples);
        return;
    }

    // The old response fades out linearly while the new one fades in.
    previous->process (samples, fadeBuffer.data(), numSamples);
    current->process (samples, samples, numSamples);

    for (int i = 0; i < numSamples && fadeRemaining > 0; ++i)
    {
        --fadeRemaining;
        const auto oldShare = (float) fadeRemaining / (float) fadeLength;
        samples[i] += (fadeBuffer[(size_t) i] - samples[i]) * oldShare;
    }
}

void CabIrSelection::reset() noexcept
{
    if (current != nullptr)
        current->reset();
    fadeRemaining = 0;
}
