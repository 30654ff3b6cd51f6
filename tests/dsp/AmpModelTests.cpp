// Properties every embedded amplifier model must have, whatever its weights:
// bounded and finite for any playing input, quiet on silence, and stable at
// every supported sample rate; a trained model must also distort more as the
// gain knob goes up.

#include "dsp/DenseLayer.h"
#include "dsp/LstmLayer.h"
#include "dsp/QoAmp.h"

#include "BinaryData.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

nlohmann::json embeddedModel (const char* resourceName)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource (resourceName, size);
    EXPECT_NE (data, nullptr) << resourceName;
    return nlohmann::json::parse (data, data + size);
}

struct Model
{
    explicit Model (const char* resourceName)
    {
        const auto document = embeddedModel (resourceName);
        lstm.loadWeights (document);
        dense.loadWeights (document);
    }

    /** Input plus model output, as the channel forms it (skip connection). */
    float step (float x, float gain) noexcept
    {
        lstm.step (x, gain);
        return x + dense.forward (lstm.getOutputs());
    }

    LstmLayer lstm;
    DenseLayer dense;
};

const char* const modelNames[] = { "VESKA_CH_1_json", "VESKA_CH_2_json" };

/** Magnitude of harmonic k of a signal whose fundamental has a period of exactly period samples. */
double harmonic (const std::vector<float>& signal, int period, int k)
{
    std::complex<double> sum;
    for (size_t n = 0; n < signal.size(); ++n)
        sum += static_cast<double> (signal[n]) * std::polar (1.0, -2.0 * pi * k * static_cast<double> (n) / period);
    return std::abs (sum);
}
} // namespace

TEST (AmpModel, OutputIsFiniteAndBoundedAtEveryRateAndGain)
{
    for (const char* name : modelNames)
    {
        for (double fs : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
        {
            for (float gain : { 0.0f, 1.0f })
            {
                SCOPED_TRACE (testing::Message() << name << " at " << fs << " Hz, gain " << gain);
                Model model (name);
                model.lstm.setStateDelay (fs <= 48000.0 ? 1.0f : static_cast<float> (fs / 48000.0));

                // Full-scale, square-ish input with bursts: the hardest a guitar
                // through the input stage can drive the model.
                const int length = static_cast<int> (fs * 0.03);
                float peak = 0.0f;
                for (int n = 0; n < length; ++n)
                {
                    const double t = n / fs;
                    const float x = static_cast<float> (std::tanh (4.0 * std::sin (2.0 * pi * 110.0 * t)));
                    const float y = model.step (n % 2000 < 1000 ? x : 0.0f, gain);
                    ASSERT_TRUE (std::isfinite (y)) << n;
                    peak = std::max (peak, std::abs (y));
                }
                EXPECT_LT (peak, 4.0f);
            }
        }
    }
}

TEST (AmpModel, SilenceInGivesSilenceOutAfterTheStartUpFade)
{
    for (const int channel : { 1, 2 })
    {
        SCOPED_TRACE (channel);
        std::atomic<float> isOn{ 1.0f };
        QoAmp amp;
        amp.isAmpOnValue = &isOn;
        amp.prepare (48000.0);
        amp.parameterChanged ("ch1orCh2", channel == 2 ? 1.0f : 0.0f);
        amp.parameterChanged (channel == 2 ? "gain_2" : "gain_1", 1.0f);
        amp.applyParameterChanges();
        amp.reset (true);

        std::vector<float> block (512);
        float peak = 0.0f;
        for (int b = 0; b < 70; ++b) // 0.75 s: mute, fade and a settled tail
        {
            std::fill (block.begin(), block.end(), 0.0f);
            amp.process (block.data(), 512);
            for (float v : block)
                ASSERT_TRUE (std::isfinite (v));
            if (b >= 60)
                for (float v : block)
                    peak = std::max (peak, std::abs (v));
        }
        EXPECT_LT (peak, 1.0e-4f);
    }
}

// Turning the gain up from the clean end adds distortion. Not strictly rising over the
// whole knob: the high-gain amplifier the second channel learned nearly cancels the
// fundamental of a loud tone in the middle of its range (its THD there is several times
// that at full gain), and the model follows it.
TEST (AmpModel, HarmonicDistortionRisesFromTheCleanEnd)
{
    for (const char* name : modelNames)
    {
        SCOPED_TRACE (name);
        const Model probe (name);
        if (probe.lstm.weights.isZero() && probe.dense.denseWeights.isZero())
            GTEST_SKIP() << "placeholder model: no trained weights yet";

        constexpr int period = 200; // 240 Hz at 48 kHz
        double clean = -1.0;
        for (float gain : { 0.0f, 0.5f, 1.0f })
        {
            Model model (name);
            std::vector<float> tail;
            for (int n = 0; n < 12 * period * 2; ++n)
            {
                const float x = 0.4f * static_cast<float> (std::sin (2.0 * pi * n / period));
                const float y = model.step (x, gain);
                if (n >= 12 * period)
                    tail.push_back (y);
            }

            double harmonics = 0.0;
            for (int k = 2; k <= 10; ++k)
                harmonics += std::pow (harmonic (tail, period, k), 2.0);
            const double thd = std::sqrt (harmonics) / harmonic (tail, period, 1);

            if (gain == 0.0f)
                clean = thd;
            else
                EXPECT_GT (thd, 2.0 * clean) << "gain " << gain;
        }
    }
}
