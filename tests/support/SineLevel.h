#pragma once

#include <cmath>
#include <vector>

namespace test
{
/** Amplitude of the hz component of count samples, by projection on a sine and a cosine.
    Exact for a pure sine when the window holds a whole number of its cycles (one second
    of an integer frequency does). */
inline double sineAmplitude (const float* samples, int count, double hz, double sampleRate)
{
    double s = 0.0, c = 0.0;
    const double step = 2.0 * 3.14159265358979323846 * hz / sampleRate;
    for (int i = 0; i < count; ++i)
    {
        s += samples[i] * std::sin (step * i);
        c += samples[i] * std::cos (step * i);
    }
    return 2.0 * std::sqrt (s * s + c * c) / count;
}

/** Gain in dB that process gives a sine of hz (an integer frequency): two seconds of the
    sine go through process in blocks of blockSize samples, and the second second is
    measured against the input, so the start-up transient is left out.
    process is called as process (float* samples, int count). */
template <typename Process>
double sineGainDb (Process&& process, double hz, double sampleRate, float amplitude = 0.5f, int blockSize = 512)
{
    const int second = (int) sampleRate;
    std::vector<float> signal ((size_t) (2 * second));
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = amplitude * (float) std::sin (2.0 * 3.14159265358979323846 * hz * (double) i / sampleRate);

    const auto in = sineAmplitude (signal.data() + second, second, hz, sampleRate);
    for (int start = 0; start < (int) signal.size(); start += blockSize)
        process (signal.data() + start, std::min (blockSize, (int) signal.size() - start));

    const auto out = sineAmplitude (signal.data() + second, second, hz, sampleRate);
    return 20.0 * std::log10 (out / in);
}

/** The sample rates the measured-behaviour tests run at. */
inline constexpr double measuredRates[] { 44100.0, 48000.0, 96000.0 };
} // namespace test
