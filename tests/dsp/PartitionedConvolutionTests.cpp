/*
 * Checks RealFft against a direct DFT and an inverse round trip, then checks
 * PartitionedConvolution against a direct convolution computed in double for responses of many
 * lengths. The convolution test feeds the input through randomly sized in-place calls, including
 * empty ones and ones longer than the block size given to the constructor. It then repeats the run
 * after reset to show that no state survives.
 */
#include <gtest/gtest.h>

#include "dsp/PartitionedConvolution.h"
#include "dsp/RealFft.h"

#include <cmath>
#include <random>

TEST (RealFft, forwardMatchesTheDefinitionAndInverseGivesSizeTimesTheInput)
{
    std::mt19937 random (5);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);

    for (const int size : { 8, 16, 64, 1024 })
    {
        SCOPED_TRACE (size);
        RealFft fft (size);
        // forward writes real and imaginary parts into separate arrays of getNumBins values each.
        std::vector<float> input ((size_t) size), re ((size_t) fft.getNumBins()), im ((size_t) fft.getNumBins()), back ((size_t) size);
        for (auto& x : input)
            x = sample (random);

        fft.forward (input.data(), re.data(), im.data());

        for (int k = 0; k < fft.getNumBins(); ++k)
        {
            double expectedRe = 0.0, expectedIm = 0.0;
            for (int n = 0; n < size; ++n)
            {
                // The negative angle makes forward the unscaled DFT with an e^(-i…) kernel.
                const auto angle = -2.0 * 3.14159265358979323846 * k * n / size;
                expectedRe += input[(size_t) n] * std::cos (angle);
                expectedIm += input[(size_t) n] * std::sin (angle);
            }
            // The tolerance grows with size, since each bin sums size terms.
            ASSERT_NEAR (re[(size_t) k], expectedRe, 1.0e-4 * size) << "bin " << k;
            ASSERT_NEAR (im[(size_t) k], expectedIm, 1.0e-4 * size) << "bin " << k;
        }

        fft.inverse (re.data(), im.data(), back.data());
        for (int n = 0; n < size; ++n)
            ASSERT_NEAR (back[(size_t) n], size * input[(size_t) n], 1.0e-4 * size) << "sample " << n;
    }
}

// The output must be the plain convolution sample for sample, with no latency, whatever
// the response's length against the head and its partitions, and however the host cuts
// its calls (empty ones, single samples, longer than announced). A reset forgets the past.
TEST (PartitionedConvolution, isTheDirectConvolutionWithoutLatencyForAnyLengthAndAnyCalls)
{
    struct Case { int length; int maximumBlockSize; };
    // Responses run from a single tap to 9600 taps and block sizes from 1 to 4096, including a
    // block larger than its response.
    const Case cases[] = {
        { 1, 64 },     { 31, 1 },     { 100, 32 },  { 512, 256 },  { 513, 64 },
        { 1500, 100 }, { 2048, 512 }, { 4000, 1024 }, { 9600, 256 }, { 3000, 4096 },
    };

    std::mt19937 random (11);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "length " << c.length << ", block " << c.maximumBlockSize);

        std::vector<float> response ((size_t) c.length);
        for (auto& h : response)
            h = sample (random);
        // The input runs 6000 samples past the response length, so much of the output depends on
        // the full response.
        const int length = c.length + 6000;
        std::vector<float> input ((size_t) length);
        for (auto& x : input)
            x = sample (random);

        std::vector<double> expected ((size_t) length, 0.0);
        double peak = 0.0;
        for (int t = 0; t < length; ++t)
        {
            // j <= t treats samples before the start as zero, so the output begins without
            // latency.
            for (int j = 0; j < c.length && j <= t; ++j)
                expected[(size_t) t] += (double) response[(size_t) j] * input[(size_t) (t - j)];
            peak = std::max (peak, std::abs (expected[(size_t) t]));
        }

        PartitionedConvolution convolution (response.data(), c.length, c.maximumBlockSize);
        // Call sizes from 0 to twice the announced maximum include empty calls and calls longer
        // than announced.
        std::uniform_int_distribution<int> callSize (0, 2 * c.maximumBlockSize);

        for (const char* run : { "first run", "after a reset" })
        {
            SCOPED_TRACE (run);
            auto output = input;
            for (int done = 0; done < length;)
            {
                const int count = std::min (length - done, callSize (random));
                // The same pointer is passed as input and output, so process must work in place.
                convolution.process (output.data() + done, output.data() + done, count);
                done += count;
            }

            for (int t = 0; t < length; ++t)
                ASSERT_NEAR (output[(size_t) t], expected[(size_t) t], 2.0e-6 * peak) << "sample " << t;

            // After reset, the second run must match the same expected output from silence, even
            // though its call sizes differ from the first run's.
            convolution.reset();
        }
    }
}
