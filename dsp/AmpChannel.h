#pragma once

#include "AmpInputStage.h"
#include "BiquadFilter.h"
#include "DenseLayer.h"
#include "LstmLayer.h"

#include <cstddef>

// One amplifier voice: the diode input stage, the LSTM model conditioned on
// the smoothed gain knob with a skip connection around it, a 30 Hz high-pass
// against the model's low-frequency drift, and a start-up mute and fade-in
// that hides the model settling after a load. Tone stack and volume live in
// QoAmp.
class AmpChannel final
{
public:
    AmpChannel();

    /** Parses a model document (JSON text of length bytes) and loads its
        weights, then resets the model and restarts the start-up mute and fade.
        A null text leaves the weights as they are. Throws nlohmann::json
        exceptions on malformed text. Message thread, before processing. */
    void loadModel (const char* text, std::size_t length);

    /** Sample-rate set-up: model state delay, filters, gain ramp length and
        fade step. Allocates; call while audio is stopped. */
    void prepare (double sampleRate);

    /** Ramps the gain input linearly to value (0 … 1) over 250 ms. Audio thread, or with
        audio stopped. */
    void setGain (float value) noexcept;

    /** Ends the gain ramp and clears the input stage; with resetModel also
        the LSTM state and the high-pass. The start-up fade is not restarted. */
    void reset (bool resetModel) noexcept;

    /** Processes a mono block in place. Audio thread. */
    void process (float* samples, int count) noexcept;

    /** The input stage alone over a block, in place. Audio thread. */
    void processInputStage (float* samples, int count) noexcept;

    /** Mutes, then fades in, after a model load; passes once done. */
    void applyStartupFade (float* samples, int count) noexcept;

    const LstmLayer& getLstm() const noexcept { return lstm; }

    /** Runs the model on `kernel` if this CPU has it (see LstmLayer::useKernel); returns
        whether it does. For tests and benchmarks; audio stopped. */
    bool useKernel (LstmLayer::Kernel kernel) noexcept { return lstm.useKernel (kernel); }
    float getCurrentGain() const noexcept { return gainCurrent; }
    bool isFadeActive() const noexcept { return fadeActive; }

private:
    float modelOutput = 0.0f;
    DenseLayer dense;
    LstmLayer lstm;
    float samplesPerMs = 48.0f;
    int gainCountdown = 12000;
    float gainTarget = 0.0f;
    float gainCurrent = 0.0f;
    bool fadeActive = true;
    float fadeGain = 0.0f;
    float fadeElapsed = 0.0f; // seconds muted so far
    float fadeStep = 0.0f;    // per sample, 1 / (0.3 · fs)
    BiquadFilter highPass;
    AmpInputStage inputStage;
    double sampleRate = 48000.0;
};
