/*
 * Tracks the pitch of channel 0 while the tuner page is shown, and can silence the block. process
 * low-passes each block through a cascade of Chebyshev sections and collects decimation ×
 * frameSize samples. Each full collection is thinned into one frame, tested against a silence
 * floor and searched for its first strong peak, whose frequency goes to detectedPitch.
 * parameterChanged, on the setting thread, only flips atomic flags and raises a clear request that
 * the audio thread carries out at its next block. bindParameters must come before prepare, or
 * prepare reads the page as hidden and the tuner as unmuted.
 */
#include "QoTuner.h"
#include "BiquadFilter.h"
#include "../processor/ParameterIds.h"

#include <cmath>

namespace
{
constexpr float cutOffHz = 3000.0f;
constexpr float passBandDb = -0.05f;
constexpr float stopBandDb = -150.0f;
// Pitches outside this range are reported as noPitch, and frames whose level is below silenceDb
// are not searched at all.
constexpr double lowestPitchHz = 26.0;
constexpr double highestPitchHz = 1400.0;
constexpr double silenceDb = -60.0;

/** The transition band is 0.03 of the rate up to 48 kHz and 1440 Hz wide above: a width
    relative to the rate would swallow the whole pass band at 176.4 and 192 kHz. */
float transitionWidthFor (double sampleRate) noexcept
{
    // For example 1440 / 44100 ≈ 0.033, so 0.03 is kept, while 192 kHz takes 1440 / 192000 =
    // 0.0075 instead.
    return (float) std::min (0.03, 1440.0 / sampleRate);
}

const char* const listenedIds[] = { ParameterIds::isTunerMuted, ParameterIds::tunerPitch, ParameterIds::fxVisible };
} // namespace

QoTuner::QoTuner() = default;

QoTuner::~QoTuner()
{
    if (boundParameters != nullptr)
        for (auto* id : listenedIds)
            boundParameters->removeParameterListener (id, this);
}

void QoTuner::bindParameters (juce::AudioProcessorValueTreeState& parameters)
{
    isTunerMutedValue = parameters.getRawParameterValue (ParameterIds::isTunerMuted);
    tunerPitchValue = parameters.getRawParameterValue (ParameterIds::tunerPitch);
    fxVisibleValue = parameters.getRawParameterValue (ParameterIds::fxVisible);

    for (auto* id : listenedIds)
        parameters.addParameterListener (id, this);

    boundParameters = &parameters;
}

void QoTuner::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == ParameterIds::isTunerMuted)
    {
        isMuted.store (newValue != 0.0f);
    }
    else if (parameterID == ParameterIds::fxVisible)
    {
        // A raw value of 0 means the tuner page is shown; the clear is requested only on a
        // hidden-to-shown change, so a repeated shown value does not wipe a frame being collected.
        const bool nowActive = juce::approximatelyEqual (newValue, 0.0f);

        // The audio thread clears the filters and buffers at its next block, so it never
        // analyses state that is being cleared under it.
        if (nowActive && ! isActive.load())
            clearPending.store (true);

        isActive.store (nowActive);
    }
}

void QoTuner::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;

    // Below about 6.7 kHz the fixed corner and its transition band would reach past
    // Nyquist; the corner then moves down with the rate.
    const auto design = juce::dsp::FilterDesign<float>::designIIRLowpassHighOrderChebyshev1Method (
        BiquadFilter::limitedFrequency (cutOffHz, sampleRate), sampleRate, transitionWidthFor (sampleRate), passBandDb,
        stopBandDb);

    // Rebuilding allocates, so it needs audio stopped; each section of the design becomes one
    // filter with cleared state.
    antiAliasFilters.clear();
    for (auto* coefficients : design)
    {
        antiAliasFilters.emplace_back (coefficients);
        antiAliasFilters.back().reset();
    }

    inputCopy.setSize (1, juce::jmax (1, blockSize));
    inputCopy.clear();

    // Both branches give an analysis rate of 8 kHz at 48 and 96 kHz. At 48 kHz that is 48000 / 6
    // with a 1024-sample frame and a 2048-point transform, and at 96 kHz 96000 / 12 with 2048 and
    // 4096. fftOrder must be 11 or 12 to match the two prepared transforms.
    const bool highRate = sampleRate >= 96000.0;
    decimation = highRate ? 12 : 6;
    frameSize = highRate ? 2048 : 1024;
    fftOrder = highRate ? 12 : 11;
    fftSize = 1 << fftOrder;
    fftBuffer.assign ((size_t) fftSize, 0.0f);
    spectrumRe.assign ((size_t) (fftSize / 2 + 1), 0.0f);
    spectrumIm.assign ((size_t) (fftSize / 2 + 1), 0.0f);
    correlation.assign ((size_t) fftSize, 0.0f);
    analysisRate = sampleRate / decimation;

    // At 48 kHz this holds 6 × 1024 = 6144 input samples, so a frame is analysed every 0.128 s.
    accumulator.setSize (1, decimation * frameSize);
    accumulator.clear();
    frame.setSize (1, frameSize);
    frame.clear();
    fillPosition = 0;

    // Twice the longest accepted period, but never past the frame (88.2 kHz would ask for more).
    lagCount = juce::jmin (frameSize, 2 * (int) std::ceil (analysisRate / lowestPitchHz) + 1);
    nsdf.assign ((size_t) lagCount, 0.0f);

    // Unbound parameters read as unmuted and hidden; a pending clear is dropped because the
    // buffers were just cleared.
    isMuted.store (RawParameter::isOn (isTunerMutedValue));
    isActive.store (fxVisibleValue != nullptr && RawParameter::mode (fxVisibleValue) == 0);
    clearPending.store (false);
}

void QoTuner::clearAnalysis() noexcept
{
    for (auto& filter : antiAliasFilters)
        filter.reset();

    inputCopy.clear();
    accumulator.clear();
    frame.clear();
}

void QoTuner::filterBlock (float* samples, int numSamples) noexcept
{
    float* channels[] = { samples };
    juce::dsp::AudioBlock<float> block (channels, 1, (size_t) numSamples);
    juce::dsp::ProcessContextReplacing<float> context (block);

    // Each section's process also snaps its tiny state values to zero.
    for (auto& filter : antiAliasFilters)
        filter.process (context);

    // A non-finite input leaves the recursive state non-finite for good: start it afresh so
    // the tuner finds pitches again once the input is sane.
    if (numSamples > 0 && ! std::isfinite (samples[numSamples - 1]))
    {
        // Only the last output is tested, as the recursion carries a non-finite value forward; the
        // chunk is zeroed too, so none of it reaches the accumulator.
        for (auto& filter : antiAliasFilters)
            filter.reset();

        juce::FloatVectorOperations::clear (samples, numSamples);
    }
}

void QoTuner::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    // Muting is skipped as well while the page is hidden, since this returns before the mute step.
    if (! isActive.load (std::memory_order_relaxed) || numChannels < 1 || numSamples <= 0)
        return;

    if (clearPending.exchange (false))
        clearAnalysis();

    const int capacity = inputCopy.getNumSamples();
    const int accumulatorSize = accumulator.getNumSamples();
    auto* copy = inputCopy.getWritePointer (0);
    auto* collected = accumulator.getWritePointer (0);

    for (int start = 0; start < numSamples; start += capacity)
    {
        const int count = juce::jmin (capacity, numSamples - start);
        juce::FloatVectorOperations::copy (copy, channels[0] + start, count);
        filterBlock (copy, count);

        for (int i = 0; i < count;)
        {
            // For example, with 6144 slots, fillPosition 6000 and a 512-sample chunk, 144 samples
            // complete a frame and the other 368 start the next one.
            const int take = juce::jmin (count - i, accumulatorSize - fillPosition);
            juce::FloatVectorOperations::copy (collected + fillPosition, copy + i, take);
            fillPosition += take;
            i += take;

            if (fillPosition >= accumulatorSize)
            {
                fillPosition = 0;
                analyseFrame();
            }
        }
    }

    if (isMuted.load (std::memory_order_relaxed))
        for (int channel = 0; channel < numChannels; ++channel)
            juce::FloatVectorOperations::clear (channels[channel], numSamples);
}

void QoTuner::analyseFrame() noexcept
{
    const auto* collected = accumulator.getReadPointer (0);
    auto* decimated = frame.getWritePointer (0);
    double sumOfSquares = 0.0;

    for (int k = 0; k < frameSize; ++k)
    {
        decimated[k] = collected[k * decimation];
        sumOfSquares += (double) decimated[k] * (double) decimated[k];
    }

    const auto rms = std::sqrt (sumOfSquares / frameSize);
    // Level in dB, floored at −100: an RMS of 0.001 gives exactly −60 and is still searched.
    const auto level = rms > 0.0 ? juce::jmax (-100.0, 20.0 * std::log10 (rms)) : -100.0;

    if (rms > 0.0 && level >= silenceDb)
        detectPitch();
    else
        detectedPitch.store (noPitch);
}

void QoTuner::detectPitch() noexcept
{
    const int n = frameSize;
    auto* x = frame.getWritePointer (0);
    const auto& fft = fftOrder == 12 ? fftLarge : fftSmall;

    // Zeroing first leaves the padding past the frame at zero, so lags shorter than the frame do
    // not wrap around.
    std::fill (fftBuffer.begin(), fftBuffer.end(), 0.0f);
    std::copy (x, x + n, fftBuffer.data());

    // Power spectrum, then back: the autocorrelation r(τ) of the zero-padded frame (the
    // inverse leaves it multiplied by the transform's size).
    auto* re = spectrumRe.data();
    auto* im = spectrumIm.data();
    fft.forward (fftBuffer.data(), re, im);
    for (int k = 0; k < fft.getNumBins(); ++k)
    {
        re[k] = re[k] * re[k] + im[k] * im[k];
        im[k] = 0.0f;
    }
    fft.inverse (re, im, correlation.data());

    const auto scale = 1.0f / (float) fft.getSize();
    auto* data = correlation.data();
    for (int tau = 0; tau < lagCount; ++tau)
        data[tau] *= scale;

    for (int i = 0; i < n; ++i)
        x[i] *= x[i];

    nsdf[0] = 1.0f;
    // m starts at twice the frame's energy and loses two squared samples per lag; a lag whose m is
    // not positive scores 0.
    auto m = 2.0f * data[0];
    for (int tau = 1; tau < lagCount; ++tau)
    {
        m = m - x[tau] - x[n - tau];
        nsdf[(size_t) tau] = m > 0.0f ? 2.0f * data[tau] / m : 0.0f;
    }

    auto result = noPitch;

    // The first peak above peakThreshold decides, so a later, possibly higher peak at a multiple
    // of the period is never taken. The loop stops there even when that peak's frequency is out of
    // range.
    for (int tau = 1; tau < lagCount - 1; ++tau)
    {
        const auto a = nsdf[(size_t) tau - 1];
        const auto b = nsdf[(size_t) tau];
        const auto c = nsdf[(size_t) tau + 1];

        if (b > peakThreshold && b > a && b > c)
        {
            const auto curvature = a - 2.0f * b + c;
            // Parabolic refinement: a = 0.7, b = 0.9, c = 0.8 at τ 20 give curvature −0.3 and 20 +
            // 0.05 / 0.3 ≈ 20.17, so 8000 / 20.17 ≈ 396.7 Hz.
            const auto refined = (double) tau + (curvature != 0.0f ? 0.5 * (double) (a - c) / (double) curvature : 0.0);

            if (refined != 0.0)
            {
                const auto frequency = analysisRate / refined;
                if (frequency >= lowestPitchHz && frequency <= highestPitchHz)
                    result = frequency;
            }

            break;
        }
    }

    detectedPitch.store (result);
}
