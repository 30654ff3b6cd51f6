#include "PartitionedConvolution.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cassert>

namespace
{
/** acc += x · h over the bins of two split spectra. */
void multiplyAccumulate (float* __restrict accRe, float* __restrict accIm, const float* __restrict xRe,
                         const float* __restrict xIm, const float* __restrict hRe, const float* __restrict hIm,
                         int bins) noexcept
{
    for (int k = 0; k < bins; ++k)
    {
        accRe[k] += xRe[k] * hRe[k] - xIm[k] * hIm[k];
        accIm[k] += xRe[k] * hIm[k] + xIm[k] * hRe[k];
    }
}
} // namespace

/** One uniformly partitioned overlap-save convolution: the response cut into partitions
    of P samples, each held as the spectrum of itself padded to 2P; the input as the spectra
    of its last windows of 2P samples (the previous block and the current one). */
class PartitionedConvolution::Partitions
{
public:
    Partitions (const float* response, int length, int partitionSize)
        : partition (partitionSize),
          count ((length + partitionSize - 1) / partitionSize),
          fft (2 * partitionSize),
          bins (fft.getNumBins()),
          stride ((bins + 7) / 8 * 8),
          filters ((size_t) (count * 2 * stride)),
          inputs ((size_t) (count * 2 * stride)),
          sum ((size_t) (2 * stride)),
          work ((size_t) (2 * stride)),
          window ((size_t) (2 * partitionSize)),
          time ((size_t) (2 * partitionSize)),
          delayed ((size_t) partitionSize)
    {
        // The inverse transform is not scaled: the filters carry its 1 / 2P.
        const auto scale = 1.0f / (float) fft.getSize();
        for (int j = 0; j < count; ++j)
        {
            std::fill (time.begin(), time.end(), 0.0f);
            std::copy_n (response + j * partition, std::min (partition, length - j * partition), time.begin());
            fft.forward (time.data(), re (filters, j), im (filters, j));
            for (int k = 0; k < bins; ++k)
            {
                re (filters, j)[k] *= scale;
                im (filters, j)[k] *= scale;
            }
        }
        reset();
    }

    void reset() noexcept
    {
        std::fill (inputs.begin(), inputs.end(), 0.0f);
        std::fill (window.begin(), window.end(), 0.0f);
        std::fill (delayed.begin(), delayed.end(), 0.0f);
        newest = 0;
        position = 0;
    }

    /** Samples left in the current block. */
    int room() const noexcept { return partition - position; }

    /** Copies numSamples input samples (at most room()) into the current block, without
        taking them into account yet: done before any output is written, so the output
        may replace the input. */
    void take (const float* input, int numSamples) noexcept
    {
        std::copy_n (input, numSamples, window.begin() + partition + position);
    }

    /** Writes the convolution of everything taken so far for the samples just taken,
        without latency. */
    void renderWithoutLatency (float* output, int numSamples) noexcept
    {
        if (position == 0)
        {
            // What the earlier windows add to this whole block, once per block.
            std::fill (sum.begin(), sum.end(), 0.0f);
            for (int j = 1; j < count; ++j)
            {
                const int slot = (newest - (j - 1) + count) % count;
                multiplyAccumulate (sum.data(), sum.data() + stride, re (inputs, slot), im (inputs, slot), re (filters, j),
                                    im (filters, j), bins);
            }
        }

        // The current window, complete or not (its missing samples are still zero), goes
        // where the oldest window was: the sum above no longer needs that one.
        const int current = (newest + 1) % count;
        fft.forward (window.data(), re (inputs, current), im (inputs, current));
        std::copy (sum.begin(), sum.end(), work.begin());
        multiplyAccumulate (work.data(), work.data() + stride, re (inputs, current), im (inputs, current), re (filters, 0),
                            im (filters, 0), bins);
        fft.inverse (work.data(), work.data() + stride, time.data());
        std::copy_n (time.begin() + partition + position, numSamples, output);

        advance (numSamples, current);
    }

    /** Adds the convolution, one partition late, for the samples just taken. */
    void addOnePartitionLate (float* output, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            output[i] += delayed[(size_t) (position + i)];

        if (position + numSamples < partition)
        {
            position += numSamples;
            return;
        }

        // A block is complete: the output of the next one, from every window up to this.
        const int current = (newest + 1) % count;
        fft.forward (window.data(), re (inputs, current), im (inputs, current));
        std::fill (work.begin(), work.end(), 0.0f);
        for (int j = 0; j < count; ++j)
        {
            const int slot = (current - j + count) % count;
            multiplyAccumulate (work.data(), work.data() + stride, re (inputs, slot), im (inputs, slot), re (filters, j),
                                im (filters, j), bins);
        }
        fft.inverse (work.data(), work.data() + stride, time.data());
        std::copy_n (time.begin() + partition, partition, delayed.begin());

        advance (numSamples, current);
    }

private:
    float* re (std::vector<float>& spectra, int index) noexcept { return spectra.data() + (size_t) (index * 2 * stride); }
    float* im (std::vector<float>& spectra, int index) noexcept { return re (spectra, index) + stride; }

    void advance (int numSamples, int current) noexcept
    {
        position += numSamples;
        if (position < partition)
            return;

        newest = current;
        position = 0;
        std::copy_n (window.begin() + partition, partition, window.begin());
        std::fill (window.begin() + partition, window.end(), 0.0f);
    }

    const int partition, count;
    const RealFft fft;
    const int bins, stride;
    std::vector<float> filters, inputs, sum, work, window, time, delayed;
    int newest = 0, position = 0;
};

PartitionedConvolution::PartitionedConvolution (const float* response, int length, int maximumBlockSize)
    : responseLength (std::max (1, length))
{
    assert (length >= 1);
    const float silence = 0.0f;
    if (length < 1)
        response = &silence;

    const int headPartition = std::clamp (juce::nextPowerOfTwo (maximumBlockSize), 32, headLength);
    head = std::make_unique<Partitions> (response, std::min (responseLength, headLength), headPartition);
    if (responseLength > headLength)
        tail = std::make_unique<Partitions> (response + headLength, responseLength - headLength, headLength);
}

PartitionedConvolution::~PartitionedConvolution() = default;

void PartitionedConvolution::reset() noexcept
{
    head->reset();
    if (tail != nullptr)
        tail->reset();
}

void PartitionedConvolution::process (const float* input, float* output, int numSamples) noexcept
{
    // Pieces never cross a head block, and so never a tail block either: the head's
    // partition divides the tail's.
    for (int done = 0; done < numSamples;)
    {
        const int piece = std::min (numSamples - done, head->room());
        head->take (input + done, piece);
        if (tail != nullptr)
            tail->take (input + done, piece);

        head->renderWithoutLatency (output + done, piece);
        if (tail != nullptr)
            tail->addOnePartitionLate (output + done, piece);

        done += piece;
    }
}
