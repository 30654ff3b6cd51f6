#include "RealFft.h"

#include <cassert>
#include <cmath>
#include <utility>

namespace
{
/** h radix-2 butterflies: a ± w·b, with a, b and w running over contiguous floats. */
void butterflies (float* __restrict ar, float* __restrict ai, float* __restrict br, float* __restrict bi,
                  const float* __restrict wr, const float* __restrict wi, int h) noexcept
{
    for (int j = 0; j < h; ++j)
    {
        const float tr = wr[j] * br[j] - wi[j] * bi[j];
        const float ti = wr[j] * bi[j] + wi[j] * br[j];
        br[j] = ar[j] - tr;
        bi[j] = ai[j] - ti;
        ar[j] += tr;
        ai[j] += ti;
    }
}
} // namespace

RealFft::RealFft (int sizeToUse) : size (sizeToUse), half (sizeToUse / 2)
{
    assert (size >= 8 && (size & (size - 1)) == 0);

    const double pi = 3.14159265358979323846;

    // The first two radix-2 stages need no multiplications and run as one radix-4 pass;
    // the stages from span 4 on read their twiddles from here, span h at offset h − 4.
    for (int h = 4; h < half; h *= 2)
        for (int j = 0; j < h; ++j)
        {
            stageCos.push_back ((float) std::cos (pi * j / h));
            stageSin.push_back ((float) -std::sin (pi * j / h));
        }

    int bits = 0;
    while ((1 << bits) < half)
        ++bits;

    for (int i = 0; i < half; ++i)
    {
        int reversed = 0;
        for (int b = 0; b < bits; ++b)
            reversed |= ((i >> b) & 1) << (bits - 1 - b);
        if (i < reversed)
        {
            swaps.push_back (i);
            swaps.push_back (reversed);
        }
    }

    for (int k = 0; k <= half / 2; ++k)
    {
        splitCos.push_back ((float) std::cos (2.0 * pi * k / size));
        splitSin.push_back ((float) -std::sin (2.0 * pi * k / size));
    }
}

void RealFft::complexForward (float* re, float* im) const noexcept
{
    for (size_t i = 0; i < swaps.size(); i += 2)
    {
        const auto a = swaps[i], b = swaps[i + 1];
        std::swap (re[a], re[b]);
        std::swap (im[a], im[b]);
    }

    // Spans 1 and 2: a radix-4 butterfly on each group of four, twiddles 1 and −i.
    for (int s = 0; s < half; s += 4)
    {
        const float ar = re[s] + re[s + 1], ai = im[s] + im[s + 1];
        const float br = re[s] - re[s + 1], bi = im[s] - im[s + 1];
        const float cr = re[s + 2] + re[s + 3], ci = im[s + 2] + im[s + 3];
        const float dr = re[s + 2] - re[s + 3], di = im[s + 2] - im[s + 3];
        re[s] = ar + cr;
        im[s] = ai + ci;
        re[s + 2] = ar - cr;
        im[s + 2] = ai - ci;
        re[s + 1] = br + di;
        im[s + 1] = bi - dr;
        re[s + 3] = br - di;
        im[s + 3] = bi + dr;
    }

    for (int h = 4; h < half; h *= 2)
    {
        const float* __restrict wr = stageCos.data() + (h - 4);
        const float* __restrict wi = stageSin.data() + (h - 4);

        for (int s = 0; s < half; s += 2 * h)
            butterflies (re + s, im + s, re + s + h, im + s + h, wr, wi, h);
    }
}

void RealFft::forward (const float* input, float* re, float* im) const noexcept
{
    // The even samples as real parts and the odd ones as imaginary parts: one complex
    // transform of half the length, then split into the real signal's spectrum.
    for (int k = 0; k < half; ++k)
    {
        re[k] = input[2 * k];
        im[k] = input[2 * k + 1];
    }

    complexForward (re, im);

    const float zr = re[0], zi = im[0];
    re[0] = zr + zi;
    im[0] = 0.0f;
    re[half] = zr - zi;
    im[half] = 0.0f;

    for (int k = 1; k <= half / 2; ++k)
    {
        const int m = half - k;
        const float er = 0.5f * (re[k] + re[m]), ei = 0.5f * (im[k] - im[m]);
        const float orr = 0.5f * (im[k] + im[m]), oi = -0.5f * (re[k] - re[m]);
        const float c = splitCos[(size_t) k], s = splitSin[(size_t) k];
        const float wr = c * orr - s * oi, wi = c * oi + s * orr;
        re[k] = er + wr;
        im[k] = ei + wi;
        re[m] = er - wr;
        im[m] = wi - ei;
    }
}

void RealFft::inverse (float* re, float* im, float* output) const noexcept
{
    const float x0 = re[0], xn = re[half];
    re[0] = x0 + xn;
    im[0] = x0 - xn;

    for (int k = 1; k <= half / 2; ++k)
    {
        const int m = half - k;
        const float sr = re[k] + re[m], si = im[k] - im[m];
        const float dr = re[k] - re[m], di = im[k] + im[m];
        const float c = splitCos[(size_t) k], s = splitSin[(size_t) k];
        const float orr = c * dr + s * di, oi = c * di - s * dr;
        re[k] = sr - oi;
        im[k] = si + orr;
        re[m] = sr + oi;
        im[m] = orr - si;
    }

    // The inverse as a forward transform with real and imaginary parts exchanged.
    complexForward (im, re);

    for (int k = 0; k < half; ++k)
    {
        output[2 * k] = re[k];
        output[2 * k + 1] = im[k];
    }
}
