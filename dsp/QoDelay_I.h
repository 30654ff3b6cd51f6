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
    audio thread picks them up at the next block. Switching on clears the lines on the
    audio thread, at the start of its next block, so it never reads half-cleared lines. */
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

    /** Clears the part of the lines that can be heard, the filters and the modulation
        phase; the delay time jumps to its target. Audio thread, or with audio stopped. */
    void reset() noexcept;

    bool isEnabled() const noexcept { return RawParameter::isOn (isDelayOnValue); }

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

    /** The delay time the glide is heading for, in samples. */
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
    void designFilters() noexcept;
    void clearAudibleLines() noexcept;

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

    DelayLine lines[2];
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
    which only the editor's delay card reads. Message thread. */
void attachDelayParameters (QoDelay_I& delay, juce::AudioProcessorValueTreeState& parameters);
