#include <gtest/gtest.h>
#include "dsp/DelayLine.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace
{
/** Feeds `input` through a line, reading at `delay` before each write. */
std::vector<float> runLine (DelayLine& line, const std::vector<float>& input, float delay)
{
    std::vector<float> output;

    for (auto x : input)
    {
        output.push_back (line.read (delay));
        line.advanceRead();
        line.write (x);
    }

    return output;
}

/** How many of the pages that hold floats [first, first + count) of `data` are resident. */
int residentPages (const float* data, size_t first, size_t count)
{
    const auto page = (uintptr_t) sysconf (_SC_PAGESIZE);
    const auto begin = (uintptr_t) (data + first) / page * page;
    const auto end = (uintptr_t) (data + first + count);
    std::vector<unsigned char> flags ((end - begin + page - 1) / page);
    if (mincore ((void*) begin, end - begin, flags.data()) != 0)
        return -1;
    int resident = 0;
    for (auto flag : flags)
        resident += flag & 1;
    return resident;
}

std::vector<float> ramp (int length)
{
    std::vector<float> values;

    for (int i = 0; i < length; ++i)
        values.push_back (static_cast<float> (i + 1));

    return values;
}
} // namespace

TEST (DelayLine, ReadsTheInputOfDSamplesAgoAcrossManyWraps)
{
    // A short ring wraps every 16 samples, so the interpolation neighbour crosses the end often.
    DelayLine line (16);
    const auto input = ramp (200);

    for (float delay : { 1.0f, 5.0f, 15.0f })
    {
        line.reset();
        const auto output = runLine (line, input, delay);

        for (size_t i = 0; i < output.size(); ++i)
        {
            const auto expected = i >= static_cast<size_t> (delay) ? input[i - static_cast<size_t> (delay)] : 0.0f;
            ASSERT_FLOAT_EQ (output[i], expected) << "delay " << delay << " sample " << i;
        }
    }
}

TEST (DelayLine, FractionalDelayInterpolatesTowardsTheOlderSample)
{
    DelayLine line (64);
    const auto input = ramp (300);
    const auto output = runLine (line, input, 3.25f);

    // Input i + 1 at sample i: 3.25 samples back lies a quarter of the way to the older value.
    for (size_t i = 10; i < output.size(); ++i)
        ASSERT_NEAR (output[i], static_cast<float> (i + 1) - 3.25f, 1.0e-4f) << i;

    EXPECT_EQ (line.lastWhole, 3);
    EXPECT_FLOAT_EQ (line.lastFraction, 0.25f);
}

TEST (DelayLine, DelaysAreClampedToTheLine)
{
    DelayLine line (32);
    const auto input = ramp (100);

    struct Case { float asked; float used; };
    for (auto c : { Case { 0.0f, 1.0f }, Case { -7.0f, 1.0f }, Case { NAN, 1.0f }, Case { 1.0e9f, 31.0f }, Case { INFINITY, 31.0f } })
    {
        line.reset();
        const auto output = runLine (line, input, c.asked);
        const auto used = static_cast<size_t> (c.used);
        EXPECT_FLOAT_EQ (line.lastDelay, c.used) << c.asked;
        EXPECT_FLOAT_EQ (output.back(), input[input.size() - 1 - used]) << c.asked;
    }
}

TEST (DelayLine, ResetClearsTheBufferAndPositions)
{
    DelayLine line (32);
    runLine (line, ramp (45), 2.0f);
    line.reset();

    EXPECT_EQ (line.writeIndex, 0);
    EXPECT_EQ (line.readBase, 0);

    for (float delay = 1.0f; delay <= 31.0f; delay += 1.0f)
        EXPECT_EQ (line.read (delay), 0.0f);
}

TEST (DelayLine, ClearRangeStaysInsideTheBuffer)
{
    DelayLine line (32);
    runLine (line, ramp (40), 2.0f);
    line.clearRange (-5, 10);
    line.clearRange (30, 100);

    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (line.buffer[static_cast<size_t> (i)] == 0.0f, i < 5 || i >= 30) << i;
}

TEST (DelayLine, DefaultLineHoldsSixSecondsAt192kHz)
{
    DelayLine line;
    EXPECT_EQ (line.size, 1316572);
    EXPECT_EQ (line.maxDelay, 1316571);
    EXPECT_GE (line.maxDelay, 6 * 192000);
}

TEST (DelayLine, SetLengthWrapsTheRingThereAndClearsIt)
{
    struct Case
    {
        int requested, size;
    };
    for (const auto c : { Case { 50, 50 }, Case { 1, 2 }, Case { 5000, 1000 } })
    {
        SCOPED_TRACE (c.requested);
        DelayLine line (1000);
        runLine (line, ramp (1500), 3.0f);
        line.setLength (c.requested);

        EXPECT_EQ (line.size, c.size);
        EXPECT_EQ (line.maxDelay, c.size - 1);
        EXPECT_EQ (line.writeIndex, 0);
        EXPECT_EQ (line.readBase, 0);
        for (float delay = 1.0f; delay < (float) c.size; delay += 1.0f)
            ASSERT_EQ (line.read (delay), 0.0f) << delay;

        // Many wraps later the longest delay still reads what was written that long ago.
        const auto longest = (float) (c.size - 1);
        const auto output = runLine (line, ramp (3 * c.size + 7), longest);
        EXPECT_EQ (output.back(), (float) (3 * c.size + 7) - longest);
    }
}

// A long line costs no memory until it is given its length, and then exactly its span is
// resident, so the audio thread never faults a page of it in.
TEST (DelayLine, OnlyTheSpanSetIsMadeResident)
{
    DelayLine line;
    const auto capacity = line.buffer.size();
    EXPECT_EQ (residentPages (line.buffer.data(), 0, capacity), 0);

    const int span = 6 * 48000 + 100;
    line.setLength (span);
    const auto page = (size_t) sysconf (_SC_PAGESIZE) / sizeof (float);
    EXPECT_EQ (residentPages (line.buffer.data(), 0, (size_t) span), (int) ((span + page - 1) / page));

    // Past the page that holds the span's end, nothing has been touched.
    const auto pastSpan = ((size_t) span + page - 1) / page * page;
    EXPECT_EQ (residentPages (line.buffer.data(), pastSpan, capacity - pastSpan), 0);
}

TEST (DelayLine, CursorCarriedOverBlocksGivesTheLineOwnResults)
{
    // Sample loops run on a cursor and hand its positions back after each block; across
    // wraps, block ends and clamped delays they must hear exactly what the line hears.
    const auto input = ramp (200);
    for (float delay : { 0.0f, NAN, 1.0f, 3.25f, 14.5f, 15.0f, 1.0e9f })
    {
        DelayLine own (16), carried (16);
        const auto expected = runLine (own, input, delay);

        const auto d = DelayLine::clampDelay (delay, carried.maxDelay);
        const auto whole = static_cast<int> (d);
        for (size_t start = 0; start < input.size(); start += 7)
        {
            auto cursor = carried.cursor();
            for (size_t i = start; i < std::min (input.size(), start + 7); ++i)
            {
                // Alternate the per-sample read and the read of a delay split beforehand.
                const auto heard = i % 2 == 0 ? cursor.read (delay) : cursor.readSplit (whole, d - static_cast<float> (whole));
                ASSERT_EQ (heard, expected[i]) << "delay " << delay << " sample " << i;
                cursor.advanceRead();
                cursor.write (input[i]);
            }
            carried.keep (cursor);
        }
        EXPECT_EQ (carried.writeIndex, own.writeIndex);
        EXPECT_EQ (carried.readBase, own.readBase);
    }
}
