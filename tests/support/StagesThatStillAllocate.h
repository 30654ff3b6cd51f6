#pragma once

namespace test
{
/** TEMPORARY. Two stages still take FFTW's scratch memory from the heap on the audio thread,
    through JUCE's FFT (FFTW transforms planned in place on unaligned buffers): the cabinet's
    convolution in every block, and the tuner, while its page is shown, at each pitch
    detection. Until a stage stops, the tests that hold the whole chain to no allocation leave
    it out (the cabinet off, the tuner page hidden), the cabinet's own test does not count,
    and one test checks that the stage still allocates, so the exception cannot outlive its
    cause. When a stage no longer allocates,
    delete its flag and every use of it; delete this file with the last flag. */
inline constexpr bool cabinetStillAllocates = true;
inline constexpr bool tunerStillAllocates = true;
} // namespace test
