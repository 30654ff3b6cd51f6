/*
 * Computes the b0, b1 and c1 that processSample uses from frequency, gainDb and type, and clears
 * the filter's state fields.
 */
#include "OnePoleFilter.h"

#include <cmath>

void OnePoleFilter::updateCoefficients() noexcept
{
    // x is the corner frequency in radians per sample and n divides by 2 + x; at 5 Hz and 48 kHz,
    // x ≈ 6.545e-4 and the pole ≈ 0.99935.
    const float x = w * frequency;
    const float n = 1.0f / (x + 2.0f);
    const float pole = (2.0f - x) * n;

    switch (type)
    {
        case highPass:
            b0 = 2.0f * n;
            b1 = -2.0f * n;
            c1 = pole;
            break;

        case lowPass:
            b0 = x * n;
            b1 = x * n;
            c1 = pole;
            break;

        case lowShelf:
        {
            // The shelf's gain at DC works out to exactly g; 6 dB gives g ≈ 2.
            const float g = std::pow (10.0f, gainDb * 0.05f);
            b0 = (g * x + 2.0f) * n;
            b1 = (g * x - 2.0f) * n;
            c1 = pole;
            break;
        }

        case highShelf:
        {
            const float g = std::pow (10.0f, gainDb * 0.05f);
            b0 = (x + 2.0f * g) * n;
            b1 = (x - 2.0f * g) * n;
            c1 = pole;
            break;
        }

        case bypass:
            b0 = 1.0f;
            b1 = 0.0f;
            c1 = 0.0f;
            break;

        default:
            break;
    }
}

void OnePoleFilter::reset() noexcept
{
    x0 = x1 = x2 = 0.0f;
    y0 = y1 = y2 = 0.0f;
}
