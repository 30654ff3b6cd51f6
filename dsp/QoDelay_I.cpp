/*
 * Implements a tempo-synced echo whose parameter side and audio side meet only through atomics and
 * request flags. Listener callbacks and prepare turn raw parameter values into an input level, a
 * feedback gain and a target delay in samples. On the audio thread, process serves a pending reset
 * and restarts the 50 ms glide when the delay in effect changes. It then advances any clear of the
 * lines and runs the digital or analog loop, each built in a muted and an unmuted form. Both loops
 * read taps from the two DelayLines, write input plus feedback back into them, and add the taps to
 * the dry signal in place. prepare must run before process.
 */
#include "QoDelay_I.h"
#include "BiquadFilter.h"
#include "../processor/ParameterIds.h"

// Indexed by the delayTimeDivision value after setDivision clamps it to 0 … 14; each entry is a
// length in quarter notes, so index 8 (1.0) is one beat and index 14 (4.0) a whole note.
const float QoDelay_I::divisions[numDivisions] {
    1.0f / 6.0f, 3.0f / 16.0f, 1.0f / 4.0f, 1.0f / 3.0f, 3.0f / 8.0f, 1.0f / 2.0f, 2.0f / 3.0f, 3.0f / 4.0f,
    1.0f, 4.0f / 3.0f, 3.0f / 2.0f, 2.0f, 8.0f / 3.0f, 3.0f, 4.0f,
};

namespace
{
// The glide lasts 2400 samples at 48 kHz. The other constants set the LFO rate, the weight of the
// modulated second tap, the top of the feedback range (a fully open knob gives 0.7) and the corner
// frequencies of the analog feedback filters.
constexpr float glideMilliseconds = 50.0f;
constexpr float modulationHz = 0.5f;
constexpr float modulatedTapGain = 0.2f;
constexpr float feedbackScale = 0.7f;
constexpr float highPassHz = 80.0f;
constexpr float lowPassHz = 3000.0f;
// Samples per pass of the loops that keep their LFO values in a stack array.
constexpr int chunkLength = 256;
// The tempo knob's range.
constexpr double minimumBpm = 40.0;
constexpr double maximumBpm = 180.0;
} // namespace

QoDelay_I::QoDelay_I()
{
    lastTapTime = juce::Time::getMillisecondCounterHiRes();
}

//==============================================================================
void QoDelay_I::prepare (double newSampleRate)
{
    sampleRate = (float) newSampleRate;
    // Radians per sample per hertz: designFilters multiplies it by a corner frequency to get w0.
    w = juce::MathConstants<float>::twoPi / sampleRate;

    // The lines wrap at what this rate reaches, and that span is made resident (and zeroed)
    // here, so the audio thread never faults a page in and memory past it stays untouched.
    for (auto& line : lines)
    {
        line.prepare (sampleRate);
        // At 48 kHz each line is ceil(48000 · 6.0015) + 2 = 288074 samples long.
        line.setLength (reachedSamples (sampleRate));
    }
    // The lines were just zeroed, so nothing counts as written, and clearFrom at the top means no
    // clear is pending (isClearing is false).
    writtenSinceReset = 0;
    clearFrom = lines[0].size;

    msPerSample = sampleRate * 0.001f;
    // msPerSample is sampleRate · 0.001, e.g. 48 at 48 kHz, so a glide takes 48 · 50 = 2400
    // samples.
    rampSteps = (int) (msPerSample * glideMilliseconds);
    designFilters();

    lfo.prepare (sampleRate);
    lfo.setFrequency (modulationHz);
    // The modulation swing in samples: 48000 · 0.0015 = 72 at 48 kHz.
    lfo.amplitude = sampleRate * (float) modulationSeconds;

    // Every cached setting is read again from the raw parameters, and the target delay is
    // recomputed only after sampleRate is set, because delayFor scales by it.
    isAnalog.store (RawParameter::isOn (isDelayDigitalAnalogValue));
    isStereo.store (RawParameter::isOn (isDelayMonoStereoValue));
    setLevel (RawParameter::get (delayLevelValue));
    feedback.store (feedbackScale * RawParameter::get (delayFeedbackValue));
    bpm.store (delayBpmValue != nullptr ? delayBpmValue->load() : 80.0f);
    // Without a bound parameter, index 8 is used: one quarter note.
    setDivision (delayTimeDivisionValue != nullptr ? delayTimeDivisionValue->load() : 8.0f);
    // For example, 80 BPM and a quarter note give 48000 · 60 / 80 · 1 = 36000 samples.
    applyTimeRule();
}

void QoDelay_I::designFilters() noexcept
{
    // Second-order sections with Q = 1/√2, normalised by a0. c1 and c2 hold the negated feedback
    // terms, because Section::process adds c1·y[n−1] + c2·y[n−2].
    const auto design = [this] (Section& section, float frequency, bool isHighPass)
    {
        const float w0 = w * frequency;
        const float cosine = std::cos (w0);
        const float alpha = std::sin (w0) / juce::MathConstants<float>::sqrt2;
        const float a0 = 1.0f + alpha;

        if (isHighPass)
        {
            section.b0 = section.b2 = (1.0f + cosine) / 2.0f / a0;
            section.b1 = -(1.0f + cosine) / a0;
        }
        else
        {
            section.b0 = section.b2 = (1.0f - cosine) / 2.0f / a0;
            section.b1 = 2.0f * section.b0;
        }

        section.c1 = 2.0f * cosine / a0;
        section.c2 = -(1.0f - alpha) / a0;
    };

    design (highPass, BiquadFilter::limitedFrequency (highPassHz, sampleRate), true);
    design (lowPass, BiquadFilter::limitedFrequency (lowPassHz, sampleRate), false);
}

//==============================================================================
void QoDelay_I::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == ParameterIds::isDelayOn)
    {
        // Switch-on cancels any running tail and leaves the reset to the audio thread, which
        // serves it at the start of its next block. Switch-off with spill-over starts a tail of
        // tailSeconds · rate samples, e.g. 720000 at 48 kHz.
        if ((int) newValue == 1)
        {
            tailSamplesLeft.store (0);
            resetRequested.store (true);
        }
        else if (RawParameter::isOn (isDelaySpillOverOnValue))
        {
            // Counted down by the audio thread: no timer is started from this thread,
            // which may be the host's audio thread.
            tailSamplesLeft.store ((int) (tailSeconds * sampleRate));
        }
    }
    else if (parameterID == ParameterIds::delayLevel)
    {
        setLevel (newValue);
    }
    else if (parameterID == ParameterIds::delayFeedback)
    {
        // The knob's 0 … 1 becomes a gain of 0 … 0.7 per pass.
        feedback.store (feedbackScale * newValue);
    }
    else if (parameterID == ParameterIds::delayTimeDivision)
    {
        // A division change and a tempo change both recompute the target and ask the audio thread
        // for a new glide.
        setDivision (newValue);
        applyTimeRule();
    }
    else if (parameterID == ParameterIds::delayBpm)
    {
        bpm.store (newValue);
        applyTimeRule();
    }
    else if (parameterID == ParameterIds::isDelayMonoStereo)
    {
        // Stereo and analog are read once per block by process.
        isStereo.store (newValue != 0.0f);
    }
    else if (parameterID == ParameterIds::isDelayDigitalAnalog)
    {
        isAnalog.store (newValue != 0.0f);
    }
}

void QoDelay_I::setLevel (float value) noexcept
{
    // A curve through 0 and 1: 16^v/15 − 1/15 gives 0 at v = 0, 0.2 at v = 0.5 and 1 at v = 1.
    level.store (std::pow (16.0f, value) * 0.06666667f - 0.06666667f);
}

void QoDelay_I::setDivision (float value) noexcept
{
    // The cast truncates before the clamp: 7.9 gives index 7 (3/4 of a beat), 20 gives 14, and −1
    // gives 0.
    division.store (divisions[juce::jlimit (0, numDivisions - 1, (int) value)]);
}

void QoDelay_I::applyTimeRule() noexcept
{
    // Always uses the tempo knob; under sync, delayInEffect substitutes the host tempo at each
    // block.
    targetDelay.store (delayFor (bpm.load(), division.load()));
    glideRequested.store (true);
}

void QoDelay_I::setHostTempo (double beatsPerMinute) noexcept
{
    // Zero or negative means no host tempo. 20 BPM becomes 40, so a whole note stays within the 6
    // s the lines are sized for, and 200 becomes 180.
    hostTempo = beatsPerMinute > 0.0 ? (float) juce::jlimit (minimumBpm, maximumBpm, beatsPerMinute) : 0.0f;
}

float QoDelay_I::delayInEffect() const noexcept
{
    // The sync switch is read at every call rather than through a listener.
    if (hostTempo > 0.0f && RawParameter::isOn (isDelaySyncOnValue))
        return delayFor (hostTempo, division.load());

    return targetDelay.load();
}

//==============================================================================
void QoDelay_I::reset() noexcept
{
    // Cleared first, so a switch-on posted while the reset runs is served again at the next block.
    resetRequested.store (false);
    startClear();

    // The delay jumps without a glide; glideTarget is set to match, so process sees no change of
    // target.
    currentDelay = delayInEffect();
    glideTarget = currentDelay;
    // Each channel's four floats are x[n−1], x[n−2], y[n−1], y[n−2] of its Section.
    for (auto* memory : { highPassMemory, lowPassMemory })
        for (int channel = 0; channel < 2; ++channel)
            std::fill (memory[channel], memory[channel] + 4, 0.0f);

    lfo.reset();
}

void QoDelay_I::startClear() noexcept
{
    // After a reset the reads reach at most the longest delay plus the modulation swing (and
    // one neighbour) back from position 0; older samples are overwritten before they can be
    // read. Only that part needs clearing, and of it only what has been written since the
    // lines were last clean.
    const int size = lines[0].size;
    audibleLength = juce::jmin (size, reachedSamples (sampleRate));
    // Since the last reset, only [size − writtenSinceReset, size) has been written, so old samples
    // can lie from there up. For example, size 288074 and 10000 written put clearFrom at 278074 or
    // lower. An earlier, unfinished clear start is kept.
    clearFrom = juce::jmin (clearFrom, size - writtenSinceReset);
    writtenSinceReset = 0;

    for (auto& line : lines)
    {
        // Positions restart at 0, so reads after the reset reach only into the range that
        // audibleLength bounds.
        line.writeIndex = 0;
        line.readBase = 0;
    }
}

void QoDelay_I::stepClear() noexcept
{
    // New input is written from the top of the lines down; the clear never reaches it.
    const int count = juce::jmin (clearBudget / 2, clearEnd() - clearFrom);
    for (auto& line : lines)
        line.clearRange (clearFrom, count);

    clearFrom += count;
}

void QoDelay_I::process (float* left, float* right, int numSamples, bool withInput) noexcept
{
    if (resetRequested.load())
        reset();

    // A new tempo, from the parameter or from the host, glides: the host's may change at
    // every block while it ramps its tempo.
    const float target = delayInEffect();
    // Either a request from the parameter thread or a change of the host's tempo restarts a full
    // ramp from currentDelay.
    if (glideRequested.exchange (false) || target != glideTarget)
        rampSteps = (int) (msPerSample * glideMilliseconds);
    glideTarget = target;

    // Without input, zero enters the lines and only the feedback keeps sounding.
    const float input = withInput ? level.load() : 0.0f;
    const float gain = feedback.load();
    const bool stereo = isStereo.load();

    if (isClearing())
        stepClear();

    // Tested again after the step, so the block in which the clear finishes already plays its
    // echoes.
    const bool muted = isClearing();
    // Mode and muting are chosen once per block as template arguments, which keeps these tests out
    // of the sample loops.
    if (! isAnalog.load())
    {
        if (muted)
            processDigital<true> (left, right, numSamples, input, gain, target, stereo);
        else
            processDigital<false> (left, right, numSamples, input, gain, target, stereo);
    }
    else
    {
        if (muted)
            processAnalog<true> (left, right, numSamples, input, gain, target, stereo);
        else
            processAnalog<false> (left, right, numSamples, input, gain, target, stereo);
    }

    // Capped at size: once the lines have wrapped, every position counts as written.
    writtenSinceReset = juce::jmin (lines[0].size, writtenSinceReset + numSamples);

    if (! withInput)
    {
        // Only counts down what the parameter thread set; a switch-on meanwhile wins.
        int remaining = tailSamplesLeft.load();
        // If switch-on stores 0 between the load and the exchange, the exchange fails, remaining
        // becomes 0 and the loop ends without writing. For example, 720000 left and a 512-sample
        // block leave 719488.
        while (remaining > 0 && ! tailSamplesLeft.compare_exchange_weak (remaining, juce::jmax (0, remaining - numSamples)))
        {
        }
    }
}

float QoDelay_I::glide (float target, float& current, int& stepsLeft) noexcept
{
    if (stepsLeft <= 0)
        return target;

    // A linear ramp that lands on the target: from 0 towards 100 with 4 steps left it gives 25,
    // 50, 75, 100. Because each step divides the remaining distance, a target that moves mid-ramp
    // is still reached.
    current += (target - current) / (float) stepsLeft;
    --stepsLeft;
    return current;
}

// The loops below work on local copies of the lines' positions, the glide, the filter
// memories and the LFO, and hand them back at the end: on the members themselves every
// write into a line would force the compiler to reload all of them.

template <bool muted>
void QoDelay_I::processDigital (float* left, float* right, int numSamples, float input, float gain, float target,
                                bool stereo) noexcept
{
    auto leftLine = lines[0].cursor();
    auto rightLine = lines[1].cursor();
    auto current = currentDelay;
    auto stepsLeft = rampSteps;

    // Both taps are read before either line is written, so in stereo each write uses the other
    // line's tap from the same sample.
    const auto step = [&] (int i, const auto& readTap)
    {
        const float xL = left[i], xR = right[i];
        const float tapL = muted ? 0.0f : readTap (leftLine);
        leftLine.advanceRead();
        const float tapR = muted ? 0.0f : readTap (rightLine);
        rightLine.advanceRead();

        if (stereo)
        {
            // Ping-pong: only the left input enters. The left line takes the right tap times gain
            // and the right line the left tap unscaled, so gain is applied once per
            // left-right-left round trip.
            leftLine.write (xL * input + tapR * gain);
            rightLine.write (tapL);
        }
        else
        {
            leftLine.write (xL * input + tapL * gain);
            rightLine.write (xR * input + tapR * gain);
        }

        left[i] = xL + tapL;
        right[i] = xR + tapR;
    };

    int i = 0;
    // While a glide runs, the delay is recomputed and read at every sample.
    for (; i < numSamples && stepsLeft > 0; ++i)
    {
        const float d = glide (target, current, stepsLeft);
        step (i, [d] (const DelayLine::Cursor& line) { return line.read (d); });
    }

    // Past the glide the delay is the target: clamped and split once, not every sample.
    const float d = DelayLine::clampDelay (target, leftLine.maxDelay);
    const int whole = (int) d;
    const float fraction = d - (float) whole;
    // The split was clamped with the left line's limit, so it serves both lines only when they
    // share it; otherwise each line reads the target itself.
    const bool sameLimit = leftLine.maxDelay == rightLine.maxDelay;
    for (; i < numSamples; ++i)
        step (i, [&] (const DelayLine::Cursor& line)
              { return sameLimit ? line.readSplit (whole, fraction) : line.read (target); });

    // The advanced positions are written back so the next block continues from them.
    lines[0].keep (leftLine);
    lines[1].keep (rightLine);
    currentDelay = current;
    rampSteps = stepsLeft;
}

template <bool muted>
void QoDelay_I::processAnalog (float* left, float* right, int numSamples, float input, float gain, float target,
                               bool stereo) noexcept
{
    auto leftLine = lines[0].cursor();
    auto rightLine = lines[1].cursor();
    auto current = currentDelay;
    auto stepsLeft = rampSteps;
    // Local copies of the sections and of their memories.
    const auto high = highPass;
    const auto low = lowPass;
    float highMemory[2][4], lowMemory[2][4];
    std::copy (&highPassMemory[0][0], &highPassMemory[0][0] + 8, &highMemory[0][0]);
    std::copy (&lowPassMemory[0][0], &lowPassMemory[0][0] + 8, &lowMemory[0][0]);

    float swing[chunkLength];
    // Chunks of chunkLength samples keep the LFO values in a stack array; a 1000-sample block runs
    // as 256, 256, 256 and 232.
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int count = juce::jmin (chunkLength, numSamples - start);
        lfo.fill (swing, count);
        float* const l = left + start;
        float* const r = right + start;

        for (int i = 0; i < count; ++i)
        {
            const float d = glide (target, current, stepsLeft);

            // The second tap reads the LFO's swing away from the glided delay (its amplitude was
            // set to 72 samples at 48 kHz) and is mixed in at 0.2.
            const float m = d + swing[i];
            const float xL = l[i], xR = r[i];
            const float tapL = muted ? 0.0f : leftLine.read (d) + modulatedTapGain * leftLine.read (m);
            leftLine.advanceRead();
            const float tapR = muted ? 0.0f : rightLine.read (d) + modulatedTapGain * rightLine.read (m);
            rightLine.advanceRead();

            // The same routing as the digital loop, ping-pong in stereo.
            const float intoLeft = gain * (stereo ? tapR : tapL) + input * xL;
            const float intoRight = stereo ? tapL : input * xR + gain * tapR;
            // Everything written passes the high-pass and then the low-pass, so each trip through
            // the feedback is filtered again.
            leftLine.write (low.process (high.process (intoLeft, highMemory[0]), lowMemory[0]));
            rightLine.write (low.process (high.process (intoRight, highMemory[1]), lowMemory[1]));

            l[i] = xL + tapL;
            r[i] = xR + tapR;
        }
    }

    // The filter memories go back to the members so the next block continues without a step.
    std::copy (&highMemory[0][0], &highMemory[0][0] + 8, &highPassMemory[0][0]);
    std::copy (&lowMemory[0][0], &lowMemory[0][0] + 8, &lowPassMemory[0][0]);
    lines[0].keep (leftLine);
    lines[1].keep (rightLine);
    currentDelay = current;
    rampSteps = stepsLeft;
}

//==============================================================================
void attachDelayParameters (QoDelay_I& delay, juce::AudioProcessorValueTreeState& parameters)
{
    delay.isDelayOnValue = parameters.getRawParameterValue (ParameterIds::isDelayOn);
    delay.isDelaySyncOnValue = parameters.getRawParameterValue (ParameterIds::isDelaySyncOn);
    delay.isDelayDigitalAnalogValue = parameters.getRawParameterValue (ParameterIds::isDelayDigitalAnalog);
    delay.isDelayMonoStereoValue = parameters.getRawParameterValue (ParameterIds::isDelayMonoStereo);
    delay.isDelaySpillOverOnValue = parameters.getRawParameterValue (ParameterIds::isDelaySpillOverOn);
    delay.delayLevelValue = parameters.getRawParameterValue (ParameterIds::delayLevel);
    delay.delayFeedbackValue = parameters.getRawParameterValue (ParameterIds::delayFeedback);
    delay.delayTimeDivisionValue = parameters.getRawParameterValue (ParameterIds::delayTimeDivision);
    delay.delayBpmValue = parameters.getRawParameterValue (ParameterIds::delayBpm);

    // Eight listeners: isDelaySyncOn is left out, because delayInEffect reads it at every block.
    for (const auto* id : { ParameterIds::isDelayOn, ParameterIds::isDelayDigitalAnalog, ParameterIds::isDelayMonoStereo,
                            ParameterIds::isDelaySpillOverOn, ParameterIds::delayLevel, ParameterIds::delayFeedback,
                            ParameterIds::delayTimeDivision, ParameterIds::delayBpm })
        parameters.addParameterListener (id, &delay);
}
