#pragma once

#include "RealFft.h"

#include <memory>
#include <vector>

/** Convolution of a mono signal with one fixed impulse response, without latency.

    The response is cut in two. Its first headLength samples run on partitions of the
    block size (a power of two from 32 to headLength): every call transforms the samples of
    the block received so far, so each output sample leaves in the call that brought its
    input. The rest runs on partitions of headLength samples, one partition late, which is
    exactly where those samples of the response belong. Both halves are uniformly
    partitioned overlap-save convolutions in the frequency domain.

    Everything is allocated by the constructor; process and reset allocate nothing, lock
    nothing and call no library. */
class PartitionedConvolution final
{
public:
    /** Samples of the response that run without latency; the tail's partition length. */
    static constexpr int headLength = 512;

    /** response: length samples (at least 1) at the processing rate, used as they are.
        maximumBlockSize: the longest call expected; longer calls work too, in pieces.
        Allocates; any thread but the audio thread. */
    PartitionedConvolution (const float* response, int length, int maximumBlockSize);
    ~PartitionedConvolution();

    /** Forgets every past input. Audio thread, or with audio stopped. */
    void reset() noexcept;

    /** Convolves numSamples samples; output may be the input itself. Audio thread. */
    void process (const float* input, float* output, int numSamples) noexcept;

    /** Samples of the response. */
    int getResponseLength() const noexcept { return responseLength; }

private:
    class Partitions;

    int responseLength = 0;
    std::unique_ptr<Partitions> head, tail;
};
