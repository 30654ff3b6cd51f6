/*
 * Designs and runs one biquad section. updateCoefficients turns the design fields into five
 * coefficients normalised by a0. process applies them sample by sample, carrying the last two
 * inputs and outputs across calls so consecutive blocks filter one continuous signal. reset clears
 * only that history.
 */
#include "BiquadFilter.h"

#include <algorithm>
#include <cmath>

namespace
{
// Highest design angle: the highest design frequency expressed as radians per sample.
constexpr float maxDesignAngle = 2.0f * BiquadFilter::maxDesignFraction * 3.14159265358979f;

// A zero or negative Q would divide by zero; no owner asks for less than this.
constexpr float minimumQ = 1.0e-3f;
} // namespace

void BiquadFilter::updateCoefficients() noexcept
{
    // Out-of-range types return before any coefficient is touched, so the filter keeps its
    // previous design.
    if (type < highPass || type > peaking)
        return;

    // The angle is held within [0, 0.9π]: at 48 kHz a 30 Hz corner gives about 0.0039 rad, while a
    // 24 kHz corner (π) is held at about 2.83 rad.
    const float w0 = std::clamp (w * frequency, 0.0f, maxDesignAngle);
    const float s = std::sin (w0);
    const float c = std::cos (w0);
    const float alpha = s * 0.5f / std::max (q, minimumQ);

    float nb0 = 0.0f, nb1 = 0.0f, nb2 = 0.0f, a0 = 1.0f, a1 = 0.0f, a2 = 0.0f;

    switch (type)
    {
        case highPass:
            nb0 = (1.0f + c) * 0.5f;
            nb1 = -(1.0f + c);
            nb2 = (1.0f + c) * 0.5f;
            a0 = 1.0f + alpha;
            a1 = -2.0f * c;
            a2 = 1.0f - alpha;
            break;

        case lowPass:
            nb0 = (1.0f - c) * 0.5f;
            nb1 = 1.0f - c;
            nb2 = (1.0f - c) * 0.5f;
            a0 = 1.0f + alpha;
            a1 = -2.0f * c;
            a2 = 1.0f - alpha;
            break;

        case lowShelf:
        case highShelf:
        {
            // gainDb · 0.0125 is gainDb / 80, so sqrtA is the square root of A = 10^(gainDb/40);
            // for 12 dB, sqrtA ≈ 1.413 and A ≈ 1.995.
            const float sqrtA = std::pow (10.0f, gainDb * 0.0125f);
            const float A = sqrtA * sqrtA;
            const float beta = 2.0f * sqrtA * alpha;

            if (type == lowShelf)
            {
                nb0 = A * ((A + 1.0f) - (A - 1.0f) * c + beta);
                nb1 = 2.0f * A * ((A - 1.0f) - (A + 1.0f) * c);
                nb2 = A * ((A + 1.0f) - (A - 1.0f) * c - beta);
                a0 = (A + 1.0f) + (A - 1.0f) * c + beta;
                a1 = -2.0f * ((A - 1.0f) + (A + 1.0f) * c);
                a2 = (A + 1.0f) + (A - 1.0f) * c - beta;
            }
            else
            {
                nb0 = A * ((A + 1.0f) + (A - 1.0f) * c + beta);
                nb1 = -2.0f * A * ((A - 1.0f) + (A + 1.0f) * c);
                nb2 = A * ((A + 1.0f) + (A - 1.0f) * c - beta);
                a0 = (A + 1.0f) - (A - 1.0f) * c + beta;
                a1 = 2.0f * ((A - 1.0f) - (A + 1.0f) * c);
                a2 = (A + 1.0f) - (A - 1.0f) * c - beta;
            }
            break;
        }

        case peaking:
        {
            const float A = std::pow (10.0f, gainDb * 0.025f);
            nb0 = 1.0f + alpha * A;
            nb1 = -2.0f * c;
            nb2 = 1.0f - alpha * A;
            a0 = 1.0f + alpha / A;
            a1 = -2.0f * c;
            a2 = 1.0f - alpha / A;
            break;
        }

        default:
            return;
    }

    // Dividing by a0 makes the leading feedback coefficient 1; c1 and c2 are stored negated so the
    // recursion adds them.
    b0 = nb0 / a0;
    b1 = nb1 / a0;
    b2 = nb2 / a0;
    c1 = -a1 / a0;
    c2 = -a2 / a0;
}

void BiquadFilter::process (float* samples, int count) noexcept
{
    if (samples == nullptr || count <= 0)
        return;

    // Locals let the compiler keep the state in registers across the loop.
    const float k0 = b0, k1 = b1, k2 = b2, f1 = c1, f2 = c2;
    float in1 = x1, in2 = x2, out1 = y1, out2 = y2;

    // Each output needs the two previous inputs and outputs, shifted after every sample.
    const auto step = [&] (float x) noexcept
    {
        const float y = k0 * x + k1 * in1 + k2 * in2 + f1 * out1 + f2 * out2;
        in2 = in1;
        in1 = x;
        out2 = out1;
        out1 = y;
        return y;
    };

    int i = 0;
    // Four steps per pass, then the remainder: count 10 runs two passes and two tail steps, giving
    // the same result as a plain loop.
    for (; i + 4 <= count; i += 4)
    {
        samples[i] = step (samples[i]);
        samples[i + 1] = step (samples[i + 1]);
        samples[i + 2] = step (samples[i + 2]);
        samples[i + 3] = step (samples[i + 3]);
    }
    for (; i < count; ++i)
        samples[i] = step (samples[i]);

    // The locals are written back so the next block continues from this one's history.
    x0 = in1;
    x1 = in1;
    x2 = in2;
    y0 = out1;
    y1 = out1;
    y2 = out2;
}

void BiquadFilter::reset() noexcept
{
    x0 = x1 = x2 = 0.0f;
    y0 = y1 = y2 = 0.0f;
}
