#pragma once

#include <vector>

/** Discrete Fourier transform of real signals whose length is a power of two, for fast
    convolution on the audio thread.

    All tables are made by the constructor; the transforms themselves allocate nothing,
    lock nothing and call no library, so they are safe on the audio thread whatever the
    machine. The spectrum is kept in split form (real parts, then imaginary parts) so that
    multiplying two spectra is a plain loop over contiguous floats.

    A spectrum holds the bins 0 … size/2 (numBins): re[k] + i·im[k] = Σ x[n]·e^(−2πikn/size).
    The inverse is not scaled: inverse (forward (x)) = size · x. */
class RealFft final
{
public:
    /** size: a power of two, at least 8. Allocates its tables. */
    explicit RealFft (int size);

    int getSize() const noexcept { return size; }
    /** Bins of a spectrum: size / 2 + 1. */
    int getNumBins() const noexcept { return half + 1; }

    /** Transforms size real samples into numBins bins. The input is left unchanged.
        re and im must not overlap the input. Any thread. */
    void forward (const float* input, float* re, float* im) const noexcept;

    /** Transforms numBins bins back into size real samples, multiplied by size. re and im
        are used as scratch and hold nothing useful afterwards; output must not overlap
        them. The imaginary parts of bins 0 and size/2 are ignored. Any thread. */
    void inverse (float* re, float* im, float* output) const noexcept;

private:
    /** In-place complex transform of length half on split arrays, natural order in and
        out, forward direction (e^(−i…)). */
    void complexForward (float* re, float* im) const noexcept;

    int size = 0, half = 0;
    /** Twiddles of every radix-2 stage, stage after stage: for span h, e^(−iπj/h), j < h. */
    std::vector<float> stageCos, stageSin;
    /** Index pairs to swap for the bit-reversed order of the complex transform. */
    std::vector<int> swaps;
    /** e^(−2πik/size) for k ≤ half/2: the twiddles that split the packed transform into
        the real one. */
    std::vector<float> splitCos, splitSin;
};
