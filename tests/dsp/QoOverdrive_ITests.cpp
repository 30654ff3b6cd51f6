/*
 * Checks the overdrive stage held by the prepared processor. It covers the clipper gain, the
 * section C corner, and the compensation, tone and level gains that the drive, tone and level
 * knobs give, and how the setters clamp out-of-range values. It checks that the knob parameters
 * reach the stage through applyParameterChanges and survive a new prepareToPlay. It also checks
 * how audio passes: silence stays silent, tiny sines pass linearly and a large sine clips
 * unevenly. The two helpers turn stored filter and gain values back into hertz and decibels.
 */
#include "support/ProcessorFixture.h"

#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

/** Corner frequency (Hz) of a bilinear first-order low-pass section, from its feedback. */
double lowPassCorner (const DiodeClipper::Section& section, double sampleRate)
{
    // a = (2 − x) / (2 + x) with x = 2π f / fs.
    const double x = 2.0 * (1.0 - section.a) / (1.0 + section.a);
    return x * sampleRate / (2.0 * pi);
}

float toDb (float gain)
{
    // A gain of 0 gives minus infinity, so only nonzero gains are compared through this.
    return 20.0f * std::log10 (gain);
}
} // namespace

TEST (Overdrive, defaultKnobsGiveTheDocumentedStage)
{
    test::PreparedProcessor prepared (48000.0, 256);
    const auto& overdrive = prepared.processor.overdrive;

    // These values match the knob laws of the next test at drive 0.5: 16 + 24·0.5 = 28 dB, and
    // 10^(28/20) ≈ 25.1189; 6000 − 3000·0.5 = 4500 Hz.
    EXPECT_NEAR (overdrive.clipper.inputGain, 25.1189, 1.0e-3);
    EXPECT_NEAR (lowPassCorner (overdrive.clipper.sectionC, 48000.0), 4500.0, 1.0e-6);
    EXPECT_NEAR (toDb (overdrive.compensationGain), -9.4f, 1.0e-4f);
    EXPECT_EQ (overdrive.tone.type, OnePoleFilter::lowPass);
    // 2250 Hz lies halfway between the 1000 and 3500 Hz tone ends checked below, and −3 dB lies
    // halfway between the −6 and 0 dB level ends.
    EXPECT_FLOAT_EQ (overdrive.tone.frequency, 2250.0f);
    EXPECT_NEAR (toDb (overdrive.levelGain), -3.0f, 1.0e-4f);
    // 0.316228 is 10^(−10/20), a dry share 10 dB down.
    EXPECT_NEAR (overdrive.clipper.dryGain, 0.316228, 1.0e-6);
    // EXPECT_EQ compares doubles bit for bit, so these exponents must stay exactly 1.44 and 1.34.
    // The positive and negative sides use different values.
    EXPECT_EQ (overdrive.clipper.nPos, 1.44);
    EXPECT_EQ (overdrive.clipper.nNeg, 1.34);
    EXPECT_DOUBLE_EQ (overdrive.clipper.samplePeriod, 1.0 / 48000.0);
}

TEST (Overdrive, knobEndsAndClamping)
{
    struct Case { double drive, expectedGainDb, expectedCornerHz, expectedCompensationDb; };
    // Gain and corner follow straight lines in the drive: 16 + 24·d dB and 6000 − 3000·d Hz, so at
    // 0.55 that is 29.2 dB and 4350 Hz. The compensation does not follow a straight line. The −0.5
    // and 1.7 cases must land on the 0 and 1 results, so the drive is clamped to 0…1.
    const Case cases[] { { 0.0, 16.0, 6000.0, -6.5 }, { 0.55, 29.2, 4350.0, -9.6 }, { 1.0, 40.0, 3000.0, -11.0 },
                         { -0.5, 16.0, 6000.0, -6.5 }, { 1.7, 40.0, 3000.0, -11.0 } };

    // Two rates show that the drive corner is set in hertz, whatever the rate.
    for (const double rate : { 44100.0, 96000.0 })
    {
        test::PreparedProcessor prepared (rate, 256);
        auto& overdrive = prepared.processor.overdrive;
        for (const auto& c : cases)
        {
            overdrive.setDrive (c.drive);
            EXPECT_NEAR (20.0 * std::log10 (overdrive.clipper.inputGain), c.expectedGainDb, 1.0e-9) << c.drive;
            EXPECT_NEAR (lowPassCorner (overdrive.clipper.sectionC, rate), c.expectedCornerHz, 1.0e-6) << c.drive;
            EXPECT_NEAR (toDb (overdrive.compensationGain), c.expectedCompensationDb, 1.0e-4) << c.drive;
        }

        // Out-of-range tone and level values clamp to the ends: tone spans 1000 to 3500 Hz and
        // level spans −6 to 0 dB.
        overdrive.setTone (-1.0);
        EXPECT_FLOAT_EQ (overdrive.tone.frequency, 1000.0f);
        overdrive.setTone (2.0);
        EXPECT_FLOAT_EQ (overdrive.tone.frequency, 3500.0f);
        overdrive.setLevel (-1.0);
        EXPECT_NEAR (toDb (overdrive.levelGain), -6.0f, 1.0e-4f);
        overdrive.setLevel (3.0);
        EXPECT_FLOAT_EQ (overdrive.levelGain, 1.0f);
    }
}

TEST (Overdrive, knobsReachTheStageThroughTheParameters)
{
    test::PreparedProcessor prepared (48000.0, 256);
    auto& processor = prepared.processor;
    test::setParameter (processor, "odDrive", 1.0f);
    test::setParameter (processor, "odTone", 0.0f);
    test::setParameter (processor, "odLevel", 1.0f);
    processor.applyParameterChanges();
    EXPECT_NEAR (processor.overdrive.drivePosition, 1.0, 1.0e-9);
    EXPECT_FLOAT_EQ (processor.overdrive.tone.frequency, 1000.0f);
    EXPECT_FLOAT_EQ (processor.overdrive.levelGain, 1.0f);

    // A new rate keeps the knobs and redesigns for the rate.
    processor.prepareToPlay (96000.0, 256);
    // Drive stays at 1 across the new rate, so the corner is redesigned at 96 kHz on the 3000 Hz
    // end.
    EXPECT_NEAR (lowPassCorner (processor.overdrive.clipper.sectionC, 96000.0), 3000.0, 1.0e-6);
    EXPECT_FLOAT_EQ (processor.overdrive.tone.frequency, 1000.0f);
}

TEST (Overdrive, silenceStaysSilentAndSmallSignalsPassLinearly)
{
    test::PreparedProcessor prepared (48000.0, 256);
    auto& overdrive = prepared.processor.overdrive;

    std::vector<float> silence (4096, 0.0f);
    overdrive.process (silence.data(), (int) silence.size());
    for (const float s : silence) // the clipper's rest output is 0 within 1e-16
        ASSERT_LT (std::abs (s), 1.0e-12f);

    // A tiny 1 kHz sine scales with its amplitude: the clipper is linear there.
    const auto outputPeak = [&] (float amplitude)
    {
        // Each amplitude starts from cleared state, so the two measurements share no history.
        overdrive.reset();
        // 9600 samples is 0.2 s at 48 kHz. The peak is taken over the last 0.1 s, which leaves out
        // the filters' start-up transient.
        std::vector<float> signal (9600);
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] = amplitude * (float) std::sin (2.0 * pi * 1000.0 * (double) i / 48000.0);
        overdrive.process (signal.data(), (int) signal.size());
        float peak = 0.0f;
        for (size_t i = 4800; i < signal.size(); ++i)
            peak = std::max (peak, std::abs (signal[i]));
        return peak;
    };
    const float small = outputPeak (1.0e-5f);
    EXPECT_GT (small, 0.0f);
    // Doubling the input must double the output within 0.5 %, which holds only where the clipper
    // is linear.
    EXPECT_NEAR (outputPeak (2.0e-5f) / small, 2.0f, 0.01f);
}

TEST (Overdrive, largeSineIsClippedAsymmetrically)
{
    test::PreparedProcessor prepared (48000.0, 256);
    auto& overdrive = prepared.processor.overdrive;
    // Lowest drive and the brightest tone (3500 Hz) keep the filters from hiding the asymmetry.
    overdrive.setDrive (0.0);
    overdrive.setTone (1.0);

    // 200 Hz at 0.5: driven far into both diodes, which clip at different levels.
    std::vector<float> signal (48000);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = 0.5f * (float) std::sin (2.0 * pi * 200.0 * (double) i / 48000.0);
    overdrive.process (signal.data(), (int) signal.size());

    // Only the second half of the one-second signal is measured, after the transient.
    const auto [lowest, highest] = std::minmax_element (signal.begin() + 24000, signal.end());
    for (const float s : signal)
        ASSERT_TRUE (std::isfinite (s));
    // The positive and negative peaks must differ by more than 2 % of the positive peak.
    EXPECT_GT (std::abs (std::abs (*highest) - std::abs (*lowest)) / *highest, 0.02f);
}
