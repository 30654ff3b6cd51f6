/*
 * Checks ParameterHandoff, which carries slot and value pairs from posting threads to a consumer.
 * post records the newest value for an in-range slot, and take passes each slot posted since the
 * previous take to a callback exactly once, in ascending slot order. The second test races two
 * posting threads against a taking loop to show that each slot's final value survives any
 * interleaving.
 */
#include "dsp/ParameterHandoff.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// Collects what one take delivers, in delivery order, for comparison with an expected list.
std::vector<std::pair<int, float>> takeAll (ParameterHandoff& handoff)
{
    std::vector<std::pair<int, float>> taken;
    handoff.take ([&taken] (int slot, float value) { taken.emplace_back (slot, value); });
    return taken;
}
} // namespace

TEST (ParameterHandoff, EachSlotPostedIsTakenOnceWithItsLatestValueInSlotOrder)
{
    ParameterHandoff handoff;
    // Slot 5 is posted twice, so only its later value, 3.0, is delivered.
    handoff.post (5, 1.0f);
    handoff.post (0, 2.0f);
    handoff.post (5, 3.0f);
    handoff.post (ParameterHandoff::numSlots - 1, 4.0f);
    // -1 and numSlots lie just outside the valid range on either side.
    handoff.post (-1, 9.0f); // outside: ignored
    handoff.post (ParameterHandoff::numSlots, 9.0f);

    const std::vector<std::pair<int, float>> expected { { 0, 2.0f }, { 5, 3.0f }, { ParameterHandoff::numSlots - 1, 4.0f } };
    EXPECT_EQ (takeAll (handoff), expected);
    EXPECT_TRUE (takeAll (handoff).empty()) << "taken once";
}

// The audio thread takes while other threads post: whatever interleaving, the value a slot
// was given last is always taken in the end, never lost behind a take under way.
TEST (ParameterHandoff, TheLastValuePostedDuringTakesIsNeverLost)
{
    constexpr int posts = 200000;
    constexpr int slots[] = { 3, 17 };
    ParameterHandoff handoff;
    // latest mirrors what the consumer has applied. It starts at 0, so a slot that is never
    // delivered fails the final check.
    float latest[ParameterHandoff::numSlots] {};
    std::atomic<int> postersDone { 0 };

    std::vector<std::thread> posters;
    for (const auto slot : slots)
        posters.emplace_back ([&handoff, &postersDone, slot] {
            for (int i = 1; i <= posts; ++i)
                handoff.post (slot, (float) i);
            ++postersDone;
        });

    const auto apply = [&latest] (int slot, float value) { latest[slot] = value; };
    // Takes run continuously while posting is under way, so posts land both between takes and
    // during them.
    while (postersDone.load() < (int) std::size (slots))
        handoff.take (apply);

    for (auto& poster : posters)
        poster.join();
    // After joining, one more take delivers whatever was posted after the loop's last take.
    // Without it, the final values could still be waiting.
    handoff.take (apply);

    for (const auto slot : slots)
        EXPECT_EQ (latest[slot], (float) posts) << "slot " << slot;
}
