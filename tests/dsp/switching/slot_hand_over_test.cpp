// Tests of SlotHandOver's slot states without audio: which slot a build gets (and when it should wait for
// storage), when process may take a queued slot, what a reset and the drops leave, and which slots are free.
#include "dsp/switching/slot_hand_over.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace kelm::audio::test
{
namespace
{

constexpr std::array<bool, SlotHandOver::numSlots> allStored{true, true, true};

// Takes the waiting slot at stream position `end` if it can be taken; its index, or -1.
int take(SlotHandOver& slots, bool fadeRunning, int64_t end, int maxGap = 256)
{
    int taken = -1;
    slots.tryTake(fadeRunning, end, maxGap, [&](const SlotHandOver::Waiting& waiting) { taken = waiting.index; });
    return taken;
}

TEST(SlotHandOver, ABuildGetsASlotThatNeitherRunsNorFadesAndPrefersOneWithStorage)
{
    SlotHandOver slots;
    slots.restart(1);
    const int first = slots.claim(allStored);
    EXPECT_NE(first, 1);
    slots.queue(first);
    // The queued slot is replaced by the next build, not joined by a third.
    EXPECT_EQ(slots.claim(allStored), first);
    slots.queue(first);
    ASSERT_EQ(take(slots, false, 0), first);
    // Slot `first` runs and 1 fades out: the one left, whether it has storage or not.
    EXPECT_EQ(slots.claim({false, false, false}), 3 - first - 1);

    SlotHandOver fresh;
    fresh.restart(0);
    EXPECT_EQ(fresh.claim({true, false, true}), 2);
    fresh.abandon(2);
    EXPECT_FALSE(fresh.isBusy());
    // No spare storage while a fade runs: a build waits rather than build in fresh storage.
    fresh.queue(fresh.claim({true, true, false}));
    ASSERT_EQ(take(fresh, false, 0), 1);
    EXPECT_FALSE(fresh.hasRoomToBuild({true, true, false}));
    EXPECT_TRUE(fresh.hasRoomToBuild(allStored));
    fresh.fadeEnded();
    EXPECT_TRUE(fresh.hasRoomToBuild({true, true, false}));
}

TEST(SlotHandOver, AQueuedSlotIsTakenAtTheNextBlockOnceNoFadeRuns)
{
    SlotHandOver slots;
    slots.restart(0);
    const int index = slots.claim(allStored);
    slots.queue(index);
    EXPECT_EQ(slots.queued(), index);
    EXPECT_EQ(take(slots, true, 100000), -1);
    bool primeAtTake = false;
    EXPECT_TRUE(slots.tryTake(false, 100000, 256,
                              [&](const SlotHandOver::Waiting& waiting) { primeAtTake = waiting.primeAtTake; }));
    EXPECT_TRUE(primeAtTake);
    EXPECT_EQ(slots.queued(), -1);
    // The old slot fades out until process says the fade ended.
    EXPECT_TRUE(slots.isBusy());
    const auto unused = slots.unused();
    EXPECT_EQ(unused[0], false);
    EXPECT_EQ(unused[static_cast<std::size_t>(index)], false);
    slots.fadeEnded();
    EXPECT_FALSE(slots.isBusy());
    EXPECT_EQ(slots.unused()[0], true);
}

TEST(SlotHandOver, ResetRunsTheWaitingSlotAndDropStagedKeepsAQueuedOne)
{
    SlotHandOver slots;
    slots.restart(0);
    const int index = slots.claim(allStored);
    slots.queue(index);
    slots.dropStaged();
    EXPECT_EQ(slots.queued(), index);
    EXPECT_EQ(slots.takeWaitingNow(), index);
    EXPECT_FALSE(slots.isBusy());
    EXPECT_EQ(slots.takeWaitingNow(), -1);
    EXPECT_EQ(slots.unused()[static_cast<std::size_t>(index)], false);

    slots.queue(slots.claim(allStored));
    slots.drop();
    EXPECT_EQ(slots.queued(), -1);
    EXPECT_EQ(take(slots, false, 0), -1);
}

} // namespace
} // namespace kelm::audio::test
