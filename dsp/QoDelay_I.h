#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "DelayLine.h"
#include "ModulationLfo.h"
#include "RawParameter.h"

/** The tempo-divided echo: two long delay lines, a delay time from a tempo and one of 15
    note divisions that glides over 50 ms when it changes, a plain (digital) or band-limited
    and modulated (analog) feedback path, one echo line per channel (mono) or ping-pong
    between the channels (stereo), and a 15 s spill-over tail after switching off.

    Parameter changes arrive on the message thread or the host's automation thread; the
    audio thread picks them up at the next block. Switching on resets the delay on the
    audio thread, at the start of its next block. A reset clears only the part of the lines
    that later reads can reach and that holds old samples, a bounded amount per block; until
    that clear is done the echoes are silent (new input is still recorded), so no stale
    sample is ever heard. The lines' memory becomes resident only as it is written. */
class QoDelay_I final : public juce::AudioProcessorValueTreeState::Listener
{
public:
    /** Note lengths in quarter notes, by `delayTimeDivision`: 1/16 T, 1/32 D, 1/16, 1/8 T,
        1/16 D, 1/8, 1/4 T, 1/8 D, 1/4, 1/2 T, 1/4 D, 1/2, 1/1 T, 1/2 D, 1/1. */
    static constexpr int numDivisions = 15;
    static const float divisions[numDivisions];

    /** Length of the spill-over tail after switching off, in seconds. */
    static constexpr double tailSeconds = 15.0;

    /** The longest delay the parameters can ask for (40 BPM, a whole note), in seconds. */
    static constexpr double longestDelaySeconds = 6.0;

    /** Swing of the analog modulation, in seconds either way. */
    static constexpr double modulationSeconds = 0.0015;

    QoDelay_I();

    /** Takes the sample rate (Hz), designs the analog filters and the modulation, and
        reads every parameter afresh. Message thread, audio stopped. */
    void prepare (double sampleRate);

    /** Processes both channels in place: the direct signal at unity plus the echoes.
        withInput false plays the tail only (nothing new enters the lines). Audio thread. */
    void process (float* left, float* right, int numSamples, bool withInput) noexcept;

    /** Starts clearing the part of the lines that can be heard, clears the filters and the
        modulation phase; the delay time jumps to its target. Audio thread, or with audio
        stopped. */
    void reset() noexcept;

    /** True while a reset's clear of the lines is still running (the echoes are silent). */
    bool isClearing() const noexcept { return clearFrom < clearEnd(); }

    /** Floats of the two lines cleared per `process` call while a clear runs. */
    static constexpr int clearBudget = 65536;

    bool isEnabled() const noexcept { return RawParameter::isOn (isDelayOnValue); }

    /** The host's tempo in beats per minute (0: the host has given none), which the delay
        follows instead of `delayBpm` while `isDelaySyncOn` is on. Brought into the tempo
        knob's range (40 … 180), which the lines are long enough for. A change of the tempo
        in effect glides like a change of `delayBpm`. Audio thread, before `process`. */
    void setHostTempo (double beatsPerMinute) noexcept;

    /** True while a spill-over tail is still sounding after switch-off. */
    bool isTailActive() const noexcept { return tailSamplesLeft.load (std::memory_order_relaxed) > 0; }

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Times (ms of `juce::Time::getMillisecondCounterHiRes`) of the two latest taps of the
        tap-tempo remote action, which alone reads and writes them. */
    double previousTapTime = 0.0;
    double lastTapTime = 0.0;

    // Raw parameter values (bound by attachDelayParameters).
    std::atomic<float>* isDelayOnValue = nullptr;
    std::atomic<float>* isDelaySyncOnValue = nullptr;
    std::atomic<float>* isDelayDigitalAnalogValue = nullptr;
    std::atomic<float>* isDelayMonoStereoValue = nullptr;
    std::atomic<float>* isDelaySpillOverOnValue = nullptr;
    std::atomic<float>* delayLevelValue = nullptr;
    std::atomic<float>* delayFeedbackValue = nullptr;
    std::atomic<float>* delayTimeDivisionValue = nullptr;
    std::atomic<float>* delayBpmValue = nullptr;

    /** The delay time `delayBpm` and the division ask for, in samples. */
    float getTargetDelay() const noexcept { return targetDelay.load (std::memory_order_relaxed); }
    /** Input gain into the echo lines. */
    float getLevel() const noexcept { return level.load (std::memory_order_relaxed); }
    /** Gain of each pass through the line. */
    float getFeedback() const noexcept { return feedback.load (std::memory_order_relaxed); }

private:
    /** One second-order section of the analog feedback path, sample by sample. */
    struct Section
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, c1 = 0.0f, c2 = 0.0f;

        float process (float x, float* memory) const noexcept
        {
            const float y = b0 * x + b1 * memory[0] + b2 * memory[1] + c1 * memory[2] + c2 * memory[3];
            memory[1] = memory[0];
            memory[0] = x;
            memory[3] = memory[2];
            memory[2] = y;
            return y;
        }
    };

    void setLevel (float value) noexcept;
    void setDivision (float value) noexcept;
    void applyTimeRule() noexcept;
    /** Delay in samples of a division (in quarter notes) at a tempo. */
    float delayFor (float beatsPerMinute, float quarterNotes) const noexcept { return sampleRate * 60.0f / beatsPerMinute * quarterNotes; }
    /** The delay the echoes head for now: from the host's tempo under sync, else the target. */
    float delayInEffect() const noexcept;
    void designFilters() noexcept;
    void startClear() noexcept;
    void stepClear() noexcept;
    int clearEnd() const noexcept { return juce::jmin (audibleLength, lines[0].size - writtenSinceReset); }

    /** How far back reads reach at a rate: the longest delay plus the modulation swing,
        and one neighbour for the interpolation. */
    static int reachedSamples (float rate) noexcept
    {
        return (int) std::ceil (rate * (longestDelaySeconds + modulationSeconds)) + 2;
    }

    /** The delay time for the next sample: the target, or one step of the glide (its
        current value and the steps left) towards it. */
    static float glide (float target, float& current, int& stepsLeft) noexcept;

    template <bool muted>
    void processDigital (float* left, float* right, int numSamples, float input, float gain, float target,
                         bool stereo) noexcept;
    template <bool muted>
    void processAnalog (float* left, float* right, int numSamples, float input, float gain, float target,
                        bool stereo) noexcept;

    float sampleRate = 48000.0f;
    float w = juce::MathConstants<float>::twoPi / 48000.0f;
    std::atomic<float> level { 0.2f };
    std::atomic<float> feedback { 0.25f };
    std::atomic<float> bpm { 80.0f };
    std::atomic<float> division { 8.0f };
    std::atomic<bool> isStereo { true };
    std::atomic<bool> isAnalog { false };
    float currentDelay = 0.0f;
    float msPerSample = 48.0f;
    int rampSteps = 2400;
    std::atomic<float> targetDelay { 0.0f };
    // Audio thread only: the host's tempo (0 for none) and the delay the glide last set
    // out for.
    float hostTempo = 0.0f;
    float glideTarget = 0.0f;

    DelayLine lines[2];

    // The lines' positions start at 0 after each reset and move down, so since the last
    // reset only [size - writtenSinceReset, size) has been written. Reads reach back at most
    // audibleLength samples from position 0. Everything from clearFrom upwards may hold old
    // samples; a clear moves clearFrom up to clearEnd().
    int audibleLength = 0;
    int writtenSinceReset = 0;
    int clearFrom = DelayLine::defaultCapacity;
    ModulationLfo lfo;
    Section highPass, lowPass;
    float highPassMemory[2][4] {};
    float lowPassMemory[2][4] {};

    // Requests from the parameter threads, served by the audio thread.
    std::atomic<bool> glideRequested { false };
    std::atomic<bool> resetRequested { false };
    std::atomic<int> tailSamplesLeft { 0 };

    JUCE_DECLARE_NON_COPYABLE (QoDelay_I)
};

/** Binds the delay to its nine parameters and registers it for all but `isDelaySyncOn`,
    which it reads at every block. Message thread. */
void attachDelayParameters (QoDelay_I& delay, juce::AudioProcessorValueTreeState& parameters);
