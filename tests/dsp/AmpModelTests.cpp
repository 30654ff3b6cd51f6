#include "dsp/AmpChannel.h"
#include "dsp/DenseLayer.h"
#include "dsp/LstmLayer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Behaviour of the two trained amplifier models that ship in resources/.

namespace
{
constexpr double pi = 3.14159265358979323846;

std::string modelText (int channel)
{
    const auto path = std::string (VESKA_SOURCE_DIR) + "/resources/models/VESKA_CH_" + std::to_string (channel) + ".json";
    std::ifstream in (path);
    EXPECT_TRUE (in.good()) << path;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The model alone (LSTM, dense layer and skip), as the channel runs it between
// its input stage and its high-pass, at the state delay of a sample rate.
struct ModelCore
{
    explicit ModelCore (int channel, double fs)
    {
        const auto model = nlohmann::json::parse (modelText (channel));
        lstm.loadWeights (model);
        dense.loadWeights (model);
        lstm.setStateDelay (fs <= 48000.0 ? 1.0f : static_cast<float> (fs / 48000.0));
    }

    float process (float x, float g) noexcept
    {
        lstm.step (x, g);
        return x + dense.forward (lstm.getOutputs());
    }

    LstmLayer lstm;
    DenseLayer dense;
};

// Full-scale material: a square wave, uniform noise, a sine sweep and both
// rails held, each a fraction of the given length.
std::vector<float> harshSignal (double fs, double seconds)
{
    const auto n = static_cast<size_t> (fs * seconds);
    std::vector<float> s (n);
    unsigned state = 12345u;
    double phase = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double part = static_cast<double> (i) / static_cast<double> (n);
        const double t = static_cast<double> (i) / fs;
        if (part < 0.25)
            s[i] = std::sin (2.0 * pi * 110.0 * t) >= 0.0 ? 1.0f : -1.0f;
        else if (part < 0.5)
        {
            state = state * 1664525u + 1013904223u;
            s[i] = static_cast<float> (state >> 8) / 8388608.0f - 1.0f;
        }
        else if (part < 0.8)
        {
            phase += 2.0 * pi * (60.0 + 6000.0 * (part - 0.5) / 0.3) / fs;
            s[i] = static_cast<float> (std::sin (phase));
        }
        else
            s[i] = part < 0.9 ? 1.0f : -1.0f;
    }
    return s;
}

// Amplitude of frequency f in x (a whole number of periods long).
double toneAmplitude (const std::vector<float>& x, double f, double fs)
{
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double w = 2.0 * pi * f * static_cast<double> (i) / fs;
        re += x[i] * std::cos (w);
        im += x[i] * std::sin (w);
    }
    return 2.0 * std::sqrt (re * re + im * im) / static_cast<double> (x.size());
}

// The channel at 48 kHz, past its start-up fade.
AmpChannel settledChannel (int channel)
{
    AmpChannel amp;
    const auto text = modelText (channel);
    amp.loadModel (text.data(), text.size());
    amp.prepare (48000.0);
    std::vector<float> block (512, 0.0f);
    for (int b = 0; b < 60; ++b) // 0.64 s: mute and fade are over
    {
        std::fill (block.begin(), block.end(), 0.0f);
        amp.process (block.data(), 512);
    }
    EXPECT_FALSE (amp.isFadeActive());
    return amp;
}

// Jumps the channel's gain input to gain (a reset ends the ramp at once).
void setGainNow (AmpChannel& amp, float gain)
{
    amp.setGain (gain);
    amp.reset (false);
}
} // namespace

class TrainedAmpModel : public ::testing::TestWithParam<int>
{
};

TEST_P (TrainedAmpModel, StaysFiniteAndBoundedForFullScaleInputAtEveryRateAndGain)
{
    for (const double fs : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
        for (const float gain : { 0.0f, 1.0f })
        {
            ModelCore core (GetParam(), fs);
            const auto input = harshSignal (fs, 0.05);
            float peak = 0.0f;
            for (const float x : input)
            {
                const float y = core.process (x, gain);
                ASSERT_TRUE (std::isfinite (y)) << fs << " Hz, gain " << gain;
                peak = std::max (peak, std::abs (y));
            }
            EXPECT_LT (peak, 4.0f) << fs << " Hz, gain " << gain;

            // After the input stops, the state settles instead of ringing on.
            std::vector<float> tail (static_cast<size_t> (fs * 0.03));
            for (auto& y : tail)
                y = core.process (0.0f, gain);
            const auto last = tail.back();
            for (size_t i = tail.size() / 2; i < tail.size(); ++i)
                ASSERT_NEAR (tail[i], last, 5e-3f) << fs << " Hz, gain " << gain;
        }
}

TEST_P (TrainedAmpModel, SilenceInGivesSilenceOutAfterTheStartUpFade)
{
    auto amp = settledChannel (GetParam());
    for (const float gain : { 0.0f, 0.5f, 1.0f })
    {
        setGainNow (amp, gain);
        std::vector<float> block (512);
        float peak = 0.0f;
        for (int b = 0; b < 16; ++b)
        {
            std::fill (block.begin(), block.end(), 0.0f);
            amp.process (block.data(), 512);
            if (b >= 8) // the first blocks let the new gain settle
                for (const float y : block)
                    peak = std::max (peak, std::abs (y));
        }
        EXPECT_LT (peak, 1e-4f) << "gain " << gain;
    }
}

TEST_P (TrainedAmpModel, HarmonicDistortionRisesWithGain)
{
    // A 200 Hz tone at a guitar's level, measured over 40 whole periods.
    constexpr double fs = 48000.0, f0 = 200.0;
    double previous = -1.0;
    auto amp = settledChannel (GetParam());
    for (const float gain : { 0.0f, 0.5f, 1.0f })
    {
        setGainNow (amp, gain);
        std::vector<float> x (static_cast<size_t> (fs * 0.3));
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = static_cast<float> (0.3 * std::sin (2.0 * pi * f0 * static_cast<double> (i) / fs));
        amp.process (x.data(), static_cast<int> (x.size()));
        const std::vector<float> window (x.end() - 9600, x.end());

        double harmonics = 0.0;
        for (int k = 2; k <= 10; ++k)
            harmonics += std::pow (toneAmplitude (window, k * f0, fs), 2.0);
        const double thd = std::sqrt (harmonics) / toneAmplitude (window, f0, fs);
        EXPECT_GT (thd, previous) << "gain " << gain;
        previous = thd;
    }
}

INSTANTIATE_TEST_SUITE_P (Channels, TrainedAmpModel, ::testing::Values (1, 2),
                          [] (const auto& info) { return "Channel" + std::to_string (info.param); });
