/*
 * Holds a fixed table of equalisation profiles and runs the selected one as numBands biquads in
 * series, in place. selectHeadphoneProfile and selectHeadphoneProfileByModel only store an atomic
 * index. applySelection or prepare later passes it to design, which copies the profile into the
 * bands, recomputes their coefficients and marks the stage active unless index 0 was chosen.
 * prepare has to run first, so the bands hold the rate's w before any design. process does nothing
 * while inactive, and reset only clears filter memory.
 */
#include "HeadphoneCorrection.h"

namespace
{
/** Every model's correction. Entries 1, 4 and 17 are this product's own curves; the
    others are parametric equaliser results of published measurements (see the README),
    in the same ten-band form: low shelf at 105 Hz, eight peaking bands, high shelf at
    10 kHz. */
std::vector<HeadphoneProfile> makeProfiles()
{
    // Entry 0 is the neutral one: design returns before copying it, so its 500 Hz, 0 dB bands
    // never reach the filters. In every other entry the first triple starts at 105 Hz and the last
    // at 10000 Hz, both with 0.7, matching the shelves that bandType gives to the first and last
    // bands. An entry's position here is the index the selection functions store.
    return {
        { "NONE", "NONE",
          { { 500.0f, 1.0f, 0.0f }, { 500.0f, 1.0f, 0.0f }, { 500.0f, 1.0f, 0.0f }, { 500.0f, 1.0f, 0.0f }, { 500.0f, 1.0f, 0.0f },
            { 500.0f, 1.0f, 0.0f }, { 500.0f, 1.0f, 0.0f }, { 500.0f, 1.0f, 0.0f }, { 500.0f, 1.0f, 0.0f }, { 500.0f, 1.0f, 0.0f } } },
        { "SENNHEISER", "HD280 PRO",
          { { 105.0f, 0.7f, -0.9f }, { 158.0f, 0.94f, 7.1f }, { 274.0f, 0.55f, -5.0f }, { 3895.0f, 1.3f, 5.6f }, { 8089.0f, 0.74f, -3.6f },
            { 43.0f, 2.08f, -0.9f }, { 80.0f, 2.62f, 1.1f }, { 117.0f, 3.45f, -0.7f }, { 8366.0f, 5.52f, -1.5f }, { 10000.0f, 0.7f, 2.4f } } },
        { "SENNHEISER", "HD599",
          { { 105.0f, 0.7f, 6.1f }, { 152.0f, 0.59f, -4.3f }, { 1751.0f, 1.45f, 4.4f }, { 4485.0f, 2.72f, -1.9f }, { 40.0f, 3.06f, 1.0f },
            { 9629.0f, 1.71f, 6.0f }, { 5771.0f, 5.56f, -2.8f }, { 3175.0f, 4.7f, -2.0f }, { 3690.0f, 4.38f, 0.7f }, { 10000.0f, 0.7f, -0.7f } } },
        { "SENNHEISER", "HD600",
          { { 105.0f, 0.7f, 6.5f }, { 125.0f, 0.55f, -2.7f }, { 8445.0f, 1.61f, 3.3f }, { 522.0f, 1.02f, 0.7f }, { 1298.0f, 2.14f, -1.2f },
            { 3158.0f, 3.67f, -1.8f }, { 2166.0f, 3.32f, 0.9f }, { 6639.0f, 5.82f, 2.2f }, { 5433.0f, 5.7f, -1.2f }, { 10000.0f, 0.7f, -3.1f } } },
        { "SENNHEISER", "HD650",
          { { 105.0f, 0.7f, 6.4f }, { 154.0f, 0.51f, -2.0f }, { 390.0f, 1.44f, 1.0f }, { 2852.0f, 3.34f, -2.3f }, { 10000.0f, 0.52f, 2.6f },
            { 47.0f, 3.87f, 0.5f }, { 1391.0f, 2.31f, -0.8f }, { 4288.0f, 5.56f, 2.1f }, { 5404.0f, 5.16f, -1.3f }, { 10000.0f, 0.7f, -2.1f } } },
        { "SENNHEISER", "HD25",
          { { 105.0f, 0.7f, 8.0f }, { 88.0f, 0.25f, -8.4f }, { 587.0f, 0.7f, 5.5f }, { 8769.0f, 1.44f, -9.6f }, { 5146.0f, 1.47f, 8.4f },
            { 128.0f, 1.62f, 1.1f }, { 243.0f, 2.26f, -1.0f }, { 64.0f, 1.56f, -0.7f }, { 1716.0f, 2.17f, 0.4f }, { 10000.0f, 0.7f, 2.0f } } },
        { "SENNHEISER", "HD201",
          { { 105.0f, 0.7f, 5.8f }, { 1154.0f, 1.2f, -3.0f }, { 4299.0f, 6.0f, 3.0f }, { 477.0f, 2.47f, -1.3f }, { 265.0f, 5.08f, 1.6f },
            { 77.0f, 1.13f, -0.2f }, { 3389.0f, 6.0f, -1.4f }, { 5362.0f, 6.0f, -2.1f }, { 5940.0f, 5.14f, 1.1f }, { 10000.0f, 0.7f, 2.5f } } },
        { "BEYERDYNAMIC", "DT770 PRO",
          { { 105.0f, 0.7f, -3.0f }, { 6430.0f, 0.97f, -4.2f }, { 3684.0f, 2.88f, 6.8f }, { 213.0f, 2.46f, 3.5f }, { 139.0f, 4.92f, -3.9f },
            { 93.0f, 3.0f, 3.5f }, { 9561.0f, 1.86f, 2.3f }, { 45.0f, 1.74f, -1.3f }, { 119.0f, 5.83f, -2.1f }, { 10000.0f, 0.7f, -5.4f } } },
        { "BEYERDYNAMIC", "DT700 PRO X",
          { { 105.0f, 0.7f, 1.0f }, { 131.0f, 1.24f, -4.1f }, { 2692.0f, 0.37f, -2.6f }, { 265.0f, 1.71f, 4.2f }, { 3557.0f, 2.7f, 6.8f },
            { 5709.0f, 3.38f, -2.0f }, { 62.0f, 3.47f, 1.5f }, { 88.0f, 3.25f, -0.8f }, { 4028.0f, 5.91f, 1.4f }, { 10000.0f, 0.7f, -0.2f } } },
        { "BEYERDYNAMIC", "DT990 PRO",
          { { 105.0f, 0.7f, 9.0f }, { 707.0f, 0.43f, 2.8f }, { 68.0f, 0.4f, -6.9f }, { 3942.0f, 4.08f, 4.5f }, { 9160.0f, 0.91f, -5.6f },
            { 10000.0f, 1.51f, 3.4f }, { 2843.0f, 4.62f, -1.8f }, { 1729.0f, 1.01f, 0.7f }, { 1038.0f, 2.62f, -0.7f }, { 10000.0f, 0.7f, -7.3f } } },
        { "BEYERDYNAMIC", "DT900 PRO X",
          { { 105.0f, 0.7f, 5.7f }, { 94.0f, 0.22f, -2.3f }, { 6103.0f, 1.81f, -5.3f }, { 4103.0f, 4.69f, 3.8f }, { 6339.0f, 0.18f, 1.5f },
            { 2503.0f, 3.03f, -0.8f }, { 59.0f, 1.39f, -0.3f }, { 82.0f, 3.97f, 0.7f }, { 2966.0f, 6.0f, 1.0f }, { 10000.0f, 0.7f, -1.2f } } },
        { "BEYERDYNAMIC", "DT880 PRO",
          { { 105.0f, 0.7f, 7.4f }, { 112.0f, 0.3f, -3.4f }, { 1320.0f, 0.54f, 2.1f }, { 5760.0f, 4.97f, -6.1f }, { 4480.0f, 4.24f, 3.9f },
            { 480.0f, 2.4f, 0.5f }, { 234.0f, 2.41f, -0.4f }, { 940.0f, 4.04f, -0.6f }, { 2939.0f, 4.92f, -0.5f }, { 10000.0f, 0.7f, -3.1f } } },
        { "BEYERDYNAMIC", "DT1990 PRO",
          { { 105.0f, 0.7f, 3.3f }, { 206.0f, 0.38f, -3.8f }, { 2099.0f, 2.08f, 2.5f }, { 787.0f, 0.75f, 3.3f }, { 4397.0f, 4.53f, 4.2f },
            { 7240.0f, 3.48f, -2.1f }, { 54.0f, 1.48f, -0.4f }, { 85.0f, 2.98f, 0.6f }, { 4716.0f, 5.98f, 1.0f }, { 10000.0f, 0.7f, -5.2f } } },
        { "SONY", "MDR-7506",
          { { 105.0f, 0.7f, 10.3f }, { 5435.0f, 0.9f, -3.8f }, { 847.0f, 0.7f, 1.9f }, { 230.0f, 2.08f, 3.7f }, { 48.0f, 0.52f, -9.5f },
            { 7530.0f, 3.26f, -1.4f }, { 2916.0f, 5.57f, -1.9f }, { 3748.0f, 5.91f, 2.6f }, { 4456.0f, 6.0f, -1.6f }, { 10000.0f, 0.7f, 3.8f } } },
        { "SUPERLUX", "HD681 EVO",
          { { 105.0f, 0.7f, 9.2f }, { 47.0f, 0.37f, -13.1f }, { 471.0f, 0.48f, 2.9f }, { 3918.0f, 4.01f, 4.8f }, { 2516.0f, 1.96f, -2.8f },
            { 8681.0f, 3.76f, -1.8f }, { 5656.0f, 6.0f, -2.6f }, { 1381.0f, 4.17f, 1.6f }, { 937.0f, 3.1f, -1.0f }, { 10000.0f, 0.7f, -3.9f } } },
        { "SUPERLUX", "HD681",
          { { 105.0f, 0.7f, 5.8f }, { 496.0f, 1.05f, 2.4f }, { 1105.0f, 0.57f, -1.8f }, { 5194.0f, 4.12f, -6.1f }, { 174.0f, 1.11f, 1.0f },
            { 7758.0f, 3.68f, -2.3f }, { 3826.0f, 5.94f, 3.2f }, { 2458.0f, 3.46f, -1.4f }, { 65.0f, 2.2f, -0.5f }, { 10000.0f, 0.7f, -3.2f } } },
        { "SUPERLUX", "HD660 PRO",
          { { 105.0f, 0.7f, 2.1f }, { 2024.0f, 3.5f, -3.9f }, { 52.0f, 1.11f, -5.2f }, { 144.0f, 4.46f, -4.3f }, { 104.0f, 3.92f, 2.9f },
            { 6206.0f, 5.22f, -8.9f }, { 5370.0f, 1.39f, 3.7f }, { 532.0f, 4.78f, 3.7f }, { 224.0f, 4.96f, 2.4f }, { 10000.0f, 0.7f, -2.8f } } },
        { "AUDIO-TECHNICA", "M50 X",
          { { 105.0f, 0.7f, 1.3f }, { 166.0f, 0.94f, -3.7f }, { 314.0f, 1.57f, 5.1f }, { 2245.0f, 2.0f, -2.0f }, { 5814.0f, 4.42f, 4.4f },
            { 41.0f, 2.27f, -0.6f }, { 902.0f, 2.01f, -0.6f }, { 3618.0f, 5.92f, 2.8f }, { 4302.0f, 6.0f, -2.3f }, { 10000.0f, 0.7f, -4.1f } } },
        { "AUDIO-TECHNICA", "M40 X",
          { { 105.0f, 0.7f, 7.3f }, { 328.0f, 1.61f, 5.5f }, { 73.0f, 0.31f, -7.0f }, { 573.0f, 1.52f, 3.1f }, { 3994.0f, 3.0f, 1.6f },
            { 6015.0f, 3.18f, 3.2f }, { 7777.0f, 1.69f, -2.0f }, { 45.0f, 3.74f, -0.9f }, { 1336.0f, 4.24f, -1.1f }, { 10000.0f, 0.7f, -8.1f } } },
        { "AUDIO-TECHNICA", "M30 X",
          { { 105.0f, 0.7f, 13.4f }, { 2062.0f, 1.2f, -4.0f }, { 4872.0f, 2.56f, 7.4f }, { 255.0f, 1.72f, 6.6f }, { 44.0f, 0.36f, -13.9f },
            { 9775.0f, 2.11f, -4.9f }, { 6125.0f, 4.59f, 3.0f }, { 3430.0f, 6.0f, 2.0f }, { 2998.0f, 5.73f, -1.1f }, { 10000.0f, 0.7f, -5.4f } } },
        { "AKG", "K-701",
          { { 105.0f, 0.7f, 7.3f }, { 134.0f, 0.21f, -4.2f }, { 958.0f, 0.71f, 4.1f }, { 3517.0f, 3.36f, 4.5f }, { 2357.0f, 2.68f, -3.3f },
            { 5771.0f, 4.78f, -3.7f }, { 63.0f, 1.78f, -0.9f }, { 116.0f, 3.54f, 1.5f }, { 4352.0f, 4.75f, 1.3f }, { 10000.0f, 0.7f, -1.1f } } },
        { "AKG", "K-702",
          { { 105.0f, 0.7f, 7.1f }, { 119.0f, 0.23f, -2.7f }, { 9459.0f, 3.19f, 3.2f }, { 730.0f, 1.22f, 3.2f }, { 2241.0f, 3.8f, -3.5f },
            { 3721.0f, 2.02f, 3.4f }, { 5483.0f, 4.79f, -4.7f }, { 2633.0f, 5.29f, -2.0f }, { 56.0f, 2.62f, -0.6f }, { 10000.0f, 0.7f, -1.7f } } },
        { "AKG", "K-371",
          { { 105.0f, 0.7f, -2.7f }, { 182.0f, 1.23f, -2.3f }, { 4038.0f, 3.6f, 5.0f }, { 67.0f, 1.41f, 3.1f }, { 1066.0f, 2.57f, -0.8f },
            { 5564.0f, 3.89f, -1.6f }, { 4232.0f, 5.03f, 0.9f }, { 524.0f, 1.66f, 0.3f }, { 2048.0f, 4.67f, 0.5f }, { 10000.0f, 0.7f, 2.4f } } },
        { "AKG", "K-240 MKII/STUDIO",
          { { 105.0f, 0.7f, 6.2f }, { 180.0f, 0.56f, -4.0f }, { 4180.0f, 3.17f, 5.6f }, { 1605.0f, 3.06f, 4.7f }, { 56.0f, 1.88f, 1.5f },
            { 2807.0f, 3.81f, -2.7f }, { 6678.0f, 6.0f, -2.4f }, { 3488.0f, 6.0f, 2.5f }, { 558.0f, 6.0f, 1.5f }, { 10000.0f, 0.7f, 1.2f } } },
        { "AKG", "K-361",
          { { 105.0f, 0.7f, -2.7f }, { 4225.0f, 1.49f, 7.0f }, { 1916.0f, 0.6f, -2.5f }, { 156.0f, 1.76f, -2.0f }, { 75.0f, 1.97f, 2.1f },
            { 7437.0f, 1.11f, 2.2f }, { 6110.0f, 6.0f, -3.6f }, { 2907.0f, 4.54f, -1.1f }, { 350.0f, 2.35f, 0.5f }, { 10000.0f, 0.7f, -2.7f } } },
        { "AKG", "K-271 MKII",
          { { 105.0f, 0.7f, 6.2f }, { 812.0f, 0.18f, -3.2f }, { 4439.0f, 1.08f, 8.0f }, { 145.0f, 1.69f, 6.6f }, { 8134.0f, 0.99f, -4.5f },
            { 1771.0f, 2.92f, -3.4f }, { 830.0f, 2.86f, 3.3f }, { 2453.0f, 2.96f, 2.0f }, { 650.0f, 5.06f, -2.9f }, { 10000.0f, 0.7f, 2.3f } } },
        { "AKG", "K-52",
          { { 105.0f, 0.7f, -4.9f }, { 150.0f, 1.2f, -9.6f }, { 3011.0f, 3.36f, 5.4f }, { 80.0f, 2.66f, 7.2f }, { 1791.0f, 1.55f, 6.3f },
            { 6527.0f, 5.58f, -6.0f }, { 356.0f, 4.15f, 3.4f }, { 233.0f, 2.41f, -1.4f }, { 4304.0f, 6.0f, -1.6f }, { 10000.0f, 0.7f, -2.2f } } },
        { "AKG", "K-92",
          { { 105.0f, 0.7f, -4.1f }, { 150.0f, 0.73f, -11.1f }, { 1874.0f, 0.85f, 7.2f }, { 77.0f, 1.43f, 10.4f }, { 508.0f, 2.97f, -4.1f },
            { 6500.0f, 5.23f, -6.8f }, { 3179.0f, 4.3f, 2.3f }, { 1201.0f, 4.75f, 2.1f }, { 864.0f, 4.08f, -1.8f }, { 10000.0f, 0.7f, 0.0f } } },
        { "AKG", "K-72",
          { { 105.0f, 0.7f, -1.1f }, { 177.0f, 1.25f, -8.6f }, { 1488.0f, 1.24f, 6.9f }, { 521.0f, 1.21f, -3.1f }, { 2817.0f, 2.71f, 4.8f },
            { 6500.0f, 4.44f, -8.9f }, { 73.0f, 1.32f, 3.0f }, { 39.0f, 0.85f, -1.6f }, { 123.0f, 3.77f, -2.6f }, { 10000.0f, 0.7f, 1.3f } } },
        { "SHURE", "SRH440",
          { { 105.0f, 0.7f, 8.6f }, { 63.0f, 0.43f, -6.6f }, { 8557.0f, 2.72f, -2.7f }, { 3464.0f, 1.93f, 2.5f }, { 219.0f, 1.93f, 3.2f },
            { 678.0f, 1.71f, 0.8f }, { 1746.0f, 2.28f, -1.0f }, { 6183.0f, 6.0f, 1.6f }, { 2398.0f, 4.15f, 0.7f }, { 10000.0f, 0.7f, -0.9f } } },
        { "SHURE", "SRH840",
          { { 105.0f, 0.7f, 6.2f }, { 107.0f, 0.8f, -8.3f }, { 279.0f, 0.36f, 2.9f }, { 58.0f, 4.17f, 2.4f }, { 5991.0f, 2.6f, -1.8f },
            { 1946.0f, 2.63f, -0.7f }, { 39.0f, 3.26f, -0.4f }, { 261.0f, 3.14f, 0.6f }, { 332.0f, 4.7f, -0.8f }, { 10000.0f, 0.7f, -2.0f } } },
        { "MONOPRICE", "M1060",
          { { 105.0f, 0.7f, 7.8f }, { 9146.0f, 1.52f, 7.8f }, { 67.0f, 0.37f, -3.7f }, { 5158.0f, 0.38f, -3.1f }, { 6935.0f, 2.94f, 4.5f },
            { 394.0f, 2.19f, 1.6f }, { 231.0f, 2.25f, -1.0f }, { 669.0f, 3.01f, -0.9f }, { 3585.0f, 4.9f, 1.4f }, { 10000.0f, 0.7f, -5.4f } } },
        { "PHILIPS", "FIDELIO X2HR",
          { { 105.0f, 0.7f, 7.8f }, { 64.0f, 0.68f, -7.1f }, { 4982.0f, 0.79f, 4.2f }, { 5096.0f, 2.97f, -8.2f }, { 29.0f, 4.24f, 1.2f },
            { 1660.0f, 4.61f, -2.7f }, { 261.0f, 5.02f, -1.0f }, { 2026.0f, 4.49f, 0.9f }, { 2996.0f, 6.0f, 1.2f }, { 10000.0f, 0.7f, -1.2f } } },
    };
}

// The type follows band position only: 0 is the low shelf, numBands − 1 the high shelf and every
// band between them peaking. With ten bands, band 9 is the high shelf and bands 1 … 8 peak.
int bandType (int band) noexcept
{
    if (band == 0)
        return BiquadFilter::lowShelf;

    return band == HeadphoneProfile::numBands - 1 ? BiquadFilter::highShelf : BiquadFilter::peaking;
}
} // namespace

// Each object builds its own copy of the table here, so construction allocates; nothing afterwards
// resizes profiles.
HeadphoneCorrection::HeadphoneCorrection() : profiles (makeProfiles())
{
    // Debug-only check that the table's length equals numProfiles. Release builds skip it, and the
    // range checks below use profiles.size() rather than numProfiles.
    jassert (profiles.size() == (size_t) numProfiles);
}

void HeadphoneCorrection::selectHeadphoneProfile (int index) noexcept
{
    // Any index that is negative, or at or past the table's end, becomes 0 and turns the
    // correction off; −1 and profiles.size() both store 0. Only the index is stored: the filters
    // change when applySelection or prepare next runs design.
    selectedIndex.store (index > 0 && index < (int) profiles.size() ? index : 0);
}

void HeadphoneCorrection::applySelection() noexcept
{
    // With an unchanged selection this costs one atomic load and no coefficient work. The index is
    // read once, so a selection stored while design is running is taken up on the next call.
    if (const auto index = selectedIndex.load(); index != designedIndex)
        design (index);
}

// Turns a table index into band settings; the caller supplies an index that selectHeadphoneProfile
// has already range-checked.
void HeadphoneCorrection::design (int index) noexcept
{
    // Recorded before the early return, so choosing 0 again does not come back here.
    designedIndex = index;
    // Index 0 only switches processing off; the bands keep the coefficients and state they had,
    // and process skips them.
    active = index != 0;

    if (! active)
        return;

    const auto& profile = profiles[(size_t) index];
    for (int b = 0; b < numBands; ++b)
    {
        auto& band = bands[b];
        band.frequency = profile.bandFrequency[(size_t) b];
        band.gainDb = profile.bandGainDb[(size_t) b];
        band.q = profile.bandQ[(size_t) b];
        // Frequency, gain and Q come from the profile, but the type comes from the band's
        // position, so no profile can move a shelf.
        band.type = bandType (b);
        // Uses the w that prepare last set, so a design before prepare computes coefficients for
        // whatever w the band started with.
        band.updateCoefficients();
    }
}

// Looks a profile up by its model text rather than by index and stores its index the same way
// selectHeadphoneProfile does.
void HeadphoneCorrection::selectHeadphoneProfileByModel (const juce::String& model)
{
    // Byte-for-byte comparison of the UTF-8 texts.
    const std::string wanted = model.toStdString();
    // Linear scan in table order; the first entry whose model field matches wins, and no other
    // field of an entry is compared.
    for (size_t index = 0; index < profiles.size(); ++index)
    {
        // Exact, case-sensitive comparison: "hd600", or a model with a trailing space, does not
        // match.
        if (profiles[index].model.toStdString() == wanted)
        {
            selectHeadphoneProfile ((int) index);
            return;
        }
    }

    // An unknown model selects 0 and turns the correction off, rather than keeping the previous
    // choice.
    selectHeadphoneProfile (0);
}

juce::String HeadphoneCorrection::getHeadphoneModelName() const
{
    // jlimit keeps the read inside the table whatever selectedIndex holds. Index 0 yields the
    // neutral entry's name. The index read is the requested one, which may not have been designed
    // yet.
    return profiles[(size_t) juce::jlimit (0, (int) profiles.size() - 1, selectedIndex.load())].model;
}

void HeadphoneCorrection::prepare (double sampleRate)
{
    // 2π divided by the rate: at 48000 Hz, w ≈ 1.309e-4. sampleRate is cast to float first, but
    // the division still happens in double.
    const auto w = static_cast<float> (juce::MathConstants<double>::twoPi / static_cast<float> (sampleRate));
    for (auto& band : bands)
    {
        band.w = w;
        // Every band is recomputed at the new rate, even while inactive, so no band keeps
        // coefficients made for an earlier rate.
        band.updateCoefficients();
    }

    // Calls design directly, bypassing the designedIndex check in applySelection, so the bands are
    // rebuilt for the new w even when the selection has not changed.
    design (selectedIndex.load());
}

void HeadphoneCorrection::process (float* samples, int numSamples) noexcept
{
    // With index 0 the samples pass through untouched, at no cost per sample.
    if (! active)
        return;

    // The bands run in series, each over the whole block before the next, so the result is their
    // cascade in band order.
    for (auto& band : bands)
        band.process (samples, numSamples);
}

void HeadphoneCorrection::reset() noexcept
{
    // Clears each band's filter memory only. Coefficients, selection and the active flag stay, so
    // processing resumes with the same profile.
    for (auto& band : bands)
        band.reset();
}
