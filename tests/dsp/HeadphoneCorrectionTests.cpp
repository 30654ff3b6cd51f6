/*
 * Tests the headphone correction's profile table, the filters it designs and when it runs. The
 * table must keep its model texts, its order and several full band sets. The response of every
 * profile at every measured rate must stay finite and within ±20 dB. Selection by model text must
 * be exact, falling back to index 0. Bands are redesigned on a new rate, and the correction is
 * heard through the full processor only in standalone mode. responseDb evaluates the designed
 * cascade directly from its coefficients.
 */
#include "dsp/HeadphoneCorrection.h"
#include "support/ProcessorFixture.h"
#include "support/SineLevel.h"

#include <complex>

namespace
{
constexpr double pi = 3.14159265358979323846;

/** Response in dB of the ten designed bands at hz, from their coefficients. */
double responseDb (const HeadphoneCorrection& correction, double hz, double sampleRate)
{
    // At 48 kHz and 12 kHz, for example, the angle is −π/2, so z1 = −j.
    const auto z1 = std::polar (1.0, -2.0 * pi * hz / sampleRate); // z^−1
    std::complex<double> h (1.0);
    // The bands are cascaded, so their transfer functions multiply. The denominator subtracts c1
    // and c2, so the filter adds c1·y[n−1] + c2·y[n−2] rather than subtracting them.
    for (const auto& band : correction.bands)
        h *= ((double) band.b0 + (double) band.b1 * z1 + (double) band.b2 * z1 * z1)
             / (1.0 - (double) band.c1 * z1 - (double) band.c2 * z1 * z1);
    return 20.0 * std::log10 (std::abs (h));
}

using Bands = std::vector<HeadphoneProfile::Band>;

// Compares each band exactly, so table values must equal the float literals bit for bit. Only as
// many bands as `expected` holds are checked.
void expectBands (const HeadphoneProfile& profile, const Bands& expected)
{
    for (size_t b = 0; b < expected.size(); ++b)
    {
        EXPECT_EQ (profile.bandFrequency[b], expected[b].frequency) << profile.model << " band " << b;
        EXPECT_EQ (profile.bandQ[b], expected[b].q) << profile.model << " band " << b;
        EXPECT_EQ (profile.bandGainDb[b], expected[b].gainDb) << profile.model << " band " << b;
    }
}
} // namespace

TEST (HeadphoneCorrection, tableHoldsTheModelsInMenuOrder)
{
    // Model texts are saved in host states: they must never change.
    const std::vector<std::pair<const char*, const char*>> expected {
        { "NONE", "NONE" }, { "SENNHEISER", "HD280 PRO" }, { "SENNHEISER", "HD599" }, { "SENNHEISER", "HD600" },
        { "SENNHEISER", "HD650" }, { "SENNHEISER", "HD25" }, { "SENNHEISER", "HD201" }, { "BEYERDYNAMIC", "DT770 PRO" },
        { "BEYERDYNAMIC", "DT700 PRO X" }, { "BEYERDYNAMIC", "DT990 PRO" }, { "BEYERDYNAMIC", "DT900 PRO X" },
        { "BEYERDYNAMIC", "DT880 PRO" }, { "BEYERDYNAMIC", "DT1990 PRO" }, { "SONY", "MDR-7506" },
        { "SUPERLUX", "HD681 EVO" }, { "SUPERLUX", "HD681" }, { "SUPERLUX", "HD660 PRO" }, { "AUDIO-TECHNICA", "M50 X" },
        { "AUDIO-TECHNICA", "M40 X" }, { "AUDIO-TECHNICA", "M30 X" }, { "AKG", "K-701" }, { "AKG", "K-702" },
        { "AKG", "K-371" }, { "AKG", "K-240 MKII/STUDIO" }, { "AKG", "K-361" }, { "AKG", "K-271 MKII" }, { "AKG", "K-52" },
        { "AKG", "K-92" }, { "AKG", "K-72" }, { "SHURE", "SRH440" }, { "SHURE", "SRH840" }, { "MONOPRICE", "M1060" },
        { "PHILIPS", "FIDELIO X2HR" },
    };

    // The count must match exactly: 33 entries, indices 0 … 32.
    HeadphoneCorrection correction;
    ASSERT_EQ (correction.profiles.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (correction.profiles[i].brand, expected[i].first) << i;
        EXPECT_EQ (correction.profiles[i].model, expected[i].second) << i;
    }

    // Profile 0 holds ten bands at 500 Hz, Q 1 and 0 dB gain; it is why the loop below starts at
    // index 1.
    expectBands (correction.profiles[0], Bands (10, { 500.0f, 1.0f, 0.0f }));
    // Profiles 1, 4 and 17 are pinned band by band; bands 0 and 9 are the shelves, 1 … 8 the
    // peaking bands.
    expectBands (correction.profiles[1], { { 105, 0.7f, -0.9f }, { 158, 0.94f, 7.1f }, { 274, 0.55f, -5 }, { 3895, 1.3f, 5.6f },
                                           { 8089, 0.74f, -3.6f }, { 43, 2.08f, -0.9f }, { 80, 2.62f, 1.1f }, { 117, 3.45f, -0.7f },
                                           { 8366, 5.52f, -1.5f }, { 10000, 0.7f, 2.4f } });
    expectBands (correction.profiles[4], { { 105, 0.7f, 6.4f }, { 154, 0.51f, -2 }, { 390, 1.44f, 1 }, { 2852, 3.34f, -2.3f },
                                           { 10000, 0.52f, 2.6f }, { 47, 3.87f, 0.5f }, { 1391, 2.31f, -0.8f }, { 4288, 5.56f, 2.1f },
                                           { 5404, 5.16f, -1.3f }, { 10000, 0.7f, -2.1f } });
    expectBands (correction.profiles[17], { { 105, 0.7f, 1.3f }, { 166, 0.94f, -3.7f }, { 314, 1.57f, 5.1f }, { 2245, 2, -2 },
                                            { 5814, 4.42f, 4.4f }, { 41, 2.27f, -0.6f }, { 902, 2.01f, -0.6f }, { 3618, 5.92f, 2.8f },
                                            { 4302, 6, -2.3f }, { 10000, 0.7f, -4.1f } });

    // Every model: low shelf at 105 Hz and high shelf at 10 kHz, Q 0.7; peaking bands
    // within 20 Hz … 20 kHz, Q 0.18 … 6; gains within −13.9 … +13.4 dB.
    for (size_t i = 1; i < correction.profiles.size(); ++i)
    {
        const auto& p = correction.profiles[i];
        EXPECT_EQ (p.bandFrequency[0], 105.0f) << p.model;
        EXPECT_EQ (p.bandQ[0], 0.7f) << p.model;
        EXPECT_EQ (p.bandFrequency[9], 10000.0f) << p.model;
        EXPECT_EQ (p.bandQ[9], 0.7f) << p.model;
        for (int b = 0; b < HeadphoneProfile::numBands; ++b)
        {
            EXPECT_GE (p.bandFrequency[(size_t) b], 20.0f) << p.model;
            EXPECT_LE (p.bandFrequency[(size_t) b], 20000.0f) << p.model;
            EXPECT_GE (p.bandQ[(size_t) b], 0.18f) << p.model;
            EXPECT_LE (p.bandQ[(size_t) b], 6.0f) << p.model;
            EXPECT_GE (p.bandGainDb[(size_t) b], -13.9f) << p.model;
            EXPECT_LE (p.bandGainDb[(size_t) b], 13.4f) << p.model;
        }
    }
}

TEST (HeadphoneCorrection, everyProfileStaysFiniteWithin20DbAcrossTheAudioBand)
{
    // For each rate, each profile other than index 0 is swept from 20 Hz to 20 kHz in 1/24-octave
    // steps, about 240 points. The lowest and highest dB must stay within ±20.
    for (const double rate : test::measuredRates)
    {
        HeadphoneCorrection correction;
        correction.prepare (rate);
        for (int index = 1; index < HeadphoneCorrection::numProfiles; ++index)
        {
            // A selection takes effect only through applySelection; each test here selects, then
            // applies.
            correction.selectHeadphoneProfile (index);
            correction.applySelection();
            double lowest = 0.0, highest = 0.0;
            for (double hz = 20.0; hz <= 20000.0; hz *= std::pow (2.0, 1.0 / 24.0))
            {
                const auto db = responseDb (correction, hz, rate);
                ASSERT_TRUE (std::isfinite (db)) << correction.getHeadphoneModelName() << " at " << hz << " Hz";
                lowest = std::min (lowest, db);
                highest = std::max (highest, db);
            }
            EXPECT_GT (lowest, -20.0) << correction.getHeadphoneModelName() << " at " << rate;
            EXPECT_LT (highest, 20.0) << correction.getHeadphoneModelName() << " at " << rate;
        }
    }
}

// Matching is on the model text alone, whole and case-sensitive. Lowercase, brand-prefixed,
// trailing-space and empty texts all land on index 0.
TEST (HeadphoneCorrection, selectionByModelTextIsExact)
{
    HeadphoneCorrection correction;
    EXPECT_FALSE (correction.active);
    EXPECT_EQ (correction.getHeadphoneModelName(), "NONE");

    struct Case { const char* text; int index; };
    for (const auto& c : { Case { "HD650", 4 }, Case { "hd650", 0 }, Case { "SENNHEISER HD650", 0 }, Case { "M50 X", 17 },
                           Case { "NONE", 0 }, Case { "", 0 }, Case { "K-240 MKII/STUDIO", 23 }, Case { "HD650 ", 0 },
                           Case { "FIDELIO X2HR", 32 } })
    {
        // Selecting another profile first shows that a text with no match sets index 0 rather than
        // keeping the earlier choice.
        correction.selectHeadphoneProfileByModel ("HD280 PRO"); // something else selected before
        correction.selectHeadphoneProfileByModel (c.text);
        correction.applySelection();
        EXPECT_EQ (correction.selectedIndex, c.index) << c.text;
        // active follows the index: true for any listed model, false for index 0, whose name
        // always reads "NONE".
        EXPECT_EQ (correction.active, c.index != 0) << c.text;
        EXPECT_EQ (correction.getHeadphoneModelName(), c.index == 0 ? juce::String ("NONE") : juce::String (c.text));
    }

    // Out of the table: off rather than a read past its end.
    correction.selectHeadphoneProfile (33);
    // 33 is one past the last index; applying it leaves the correction inactive and named "NONE".
    correction.applySelection();
    EXPECT_FALSE (correction.active);
    EXPECT_EQ (correction.getHeadphoneModelName(), "NONE");
}

TEST (HeadphoneCorrection, bandsAreDesignedFromTheProfileAndRedesignedAtNewRates)
{
    HeadphoneCorrection correction;
    correction.prepare (44100.0);
    correction.selectHeadphoneProfileByModel ("HD650");
    correction.applySelection();

    // Profile 4 is the one the model text just selected, so each designed band must carry its
    // frequency, Q and gain.
    const auto& profile = correction.profiles[4];
    for (int b = 0; b < HeadphoneCorrection::numBands; ++b)
    {
        const auto& band = correction.bands[b];
        EXPECT_EQ (band.frequency, profile.bandFrequency[(size_t) b]);
        EXPECT_EQ (band.q, profile.bandQ[(size_t) b]);
        EXPECT_EQ (band.gainDb, profile.bandGainDb[(size_t) b]);
        EXPECT_EQ (band.type, b == 0 ? BiquadFilter::lowShelf : b == 9 ? BiquadFilter::highShelf : BiquadFilter::peaking);
    }

    // NONE and back gives the same design; a new rate redesigns it.
    const auto b0 = correction.bands[3].b0;
    // Going to NONE and back gives the same b0, so the design depends only on the profile and the
    // rate.
    correction.selectHeadphoneProfileByModel ("NONE");
    correction.applySelection();
    correction.selectHeadphoneProfileByModel ("HD650");
    correction.applySelection();
    EXPECT_EQ (correction.bands[3].b0, b0);
    // prepare redesigns the selected bands with no further applySelection. w is 2π divided by the
    // rate, so band 3 at 2852 Hz sits at about 0.187 rad.
    correction.prepare (96000.0);
    EXPECT_NE (correction.bands[3].b0, b0);
    EXPECT_FLOAT_EQ (correction.bands[3].w, (float) (2.0 * pi / 96000.0));
}

TEST (HeadphoneCorrection, processesOnlyWhileAModelIsSelectedAndOnlyStandalone)
{
    HeadphoneCorrection correction;
    correction.prepare (48000.0);
    std::vector<float> samples (256, 0.25f);
    // Prepared but with nothing selected, a block of 0.25 must come back unchanged.
    correction.process (samples.data(), 256);
    EXPECT_EQ (samples, std::vector<float> (256, 0.25f));

    // In the chain: the plug-in never runs it, the standalone program does.
    for (const bool standalone : { false, true })
    {
        // The standalone mode object exists only in the standalone pass and is destroyed at the
        // end of that iteration, so the plug-in pass runs without it.
        std::optional<test::ScopedStandaloneMode> mode;
        if (standalone)
            mode.emplace();

        // Everything else is switched off and the noise gate is opened, so only the correction can
        // change the 10 kHz sine's level.
        test::PreparedProcessor prepared (48000.0, 256);
        auto& processor = prepared.processor;
        test::switchEverythingOff (processor);
        processor.headphoneCorrection.selectHeadphoneProfileByModel ("HD650");
        test::openNoiseGate (processor);

        const auto db = test::sineGainDb (
            [&] (float* s, int n)
            {
                // The mono test signal goes into channel 0 of a two-channel buffer, and channel 0
                // is read back after processBlock.
                juce::AudioBuffer<float> buffer (2, n);
                buffer.copyFrom (0, 0, s, n);
                juce::MidiBuffer midi;
                processor.processBlock (buffer, midi);
                juce::FloatVectorOperations::copy (s, buffer.getReadPointer (0), n);
            },
            10000.0, 48000.0, 0.1f, 256);

        // Standalone, the measured gain must match the designed cascade's response at 10 kHz
        // within 0.01 dB; in the plug-in it must stay at 0 dB.
        if (standalone)
            EXPECT_NEAR (db, responseDb (processor.headphoneCorrection, 10000.0, 48000.0), 0.01);
        else
            EXPECT_NEAR (db, 0.0, 1.0e-3); // the open gate's gain settles 2e-5 below 1
    }
}
