// The rebuild schedule without audio: which parts a change marks, the serials builds take, what a stop leaves
// unbuilt, what an offline block builds while a fade runs, and marks from two threads at once.
#include "dsp/reverb/rebuild_schedule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace kelm::audio
{
namespace
{

using Schedule = RebuildSchedule;
using Parts = Schedule::Parts;
using HandOver = Schedule::HandOver;
using P = ReverbParameters;

constexpr Parts none{};
constexpr Parts every{true, true, true, true};

Parts only(std::initializer_list<Schedule::Part> parts)
{
    Parts result{};
    for (const Schedule::Part part : parts)
        result[part] = true;
    return result;
}

Parts staleParts(const Schedule& schedule)
{
    Parts result{};
    for (int p = 0; p < Schedule::numParts; ++p)
        result[p] = schedule.isStale(static_cast<Schedule::Part>(p));
    return result;
}

// What each parameter makes stale: the early reflections carry the room, the decay and the post equaliser;
// the network's lines follow the room, their filters the decay; the rest is followed block by block.
TEST(RebuildScheduleTest, EachParameterMarksThePartsItChanges)
{
    const Parts early = only({Schedule::earlyPart});
    const Parts filters = only({Schedule::filterPart});
    const Parts room = only({Schedule::earlyPart, Schedule::roomPart});
    const Parts decay = only({Schedule::earlyPart, Schedule::filterPart});
    const Parts postEq = only({Schedule::earlyPart, Schedule::postPart});
    const Parts expected[P::NumParameters] = {
        none,   none,   decay,  filters, filters, filters, none,   room,   none,   none,   none, early, early,
        postEq, postEq, postEq, postEq,  postEq,  postEq,  postEq, postEq, postEq, postEq, none, none,  none,
    };
    for (int index = 0; index < P::NumParameters; ++index)
    {
        const std::string name = P::rows[static_cast<std::size_t>(index)].name;
        EXPECT_EQ(Schedule::partsChangedBy(index), expected[index]) << name;
        Schedule schedule;
        schedule.settle();
        EXPECT_EQ(schedule.recordChange(index), 1u) << name;
        EXPECT_EQ(staleParts(schedule), expected[index]) << name;
    }
    EXPECT_EQ(Schedule::partsChangedBy(-1), none);
    EXPECT_EQ(Schedule::partsChangedBy(P::NumParameters), none);
}

TEST(RebuildScheduleTest, BuildsTakeTheAllowedStalePartsWithTheNewestSerial)
{
    Schedule schedule;
    EXPECT_EQ(schedule.settle(), 0u);
    EXPECT_EQ(staleParts(schedule), none);
    EXPECT_EQ(schedule.recordChange(P::RoomSize), 1u);
    EXPECT_EQ(schedule.recordChange(P::PostHSGain), 2u);
    EXPECT_EQ(schedule.recordChange(P::DryLevel), 3u); // a serial, but no part
    EXPECT_EQ(schedule.newestSerial(), 3u);

    // The room may not be taken (its fade runs): it stays stale while the others are taken.
    const Schedule::Due first = schedule.takeDue(only({Schedule::earlyPart, Schedule::postPart}));
    EXPECT_EQ(first.parts, only({Schedule::earlyPart, Schedule::postPart}));
    EXPECT_EQ(first.tag, 3u);
    EXPECT_EQ(staleParts(schedule), only({Schedule::roomPart}));
    // Nothing new for the parts just taken.
    EXPECT_EQ(schedule.takeDue(only({Schedule::earlyPart, Schedule::postPart})).parts, none);

    // A change after the take makes its parts due again, carrying the newer serial.
    schedule.recordChange(P::ERLevel);
    const Schedule::Due second = schedule.takeDue(every);
    EXPECT_EQ(second.parts, only({Schedule::earlyPart, Schedule::roomPart}));
    EXPECT_EQ(second.tag, 4u);
    EXPECT_EQ(staleParts(schedule), none);

    // A prepare builds everything from the current values: nothing is left stale.
    schedule.recordChange(P::ReverbTime);
    EXPECT_EQ(schedule.settle(), 5u);
    EXPECT_EQ(schedule.takeDue(every).parts, none);
}

// Two threads drawing serials 1 and 2 may mark in the other order: the part stays marked with 2, so a build
// that took 2 is not asked for again, and one that took 1 is.
TEST(RebuildScheduleTest, AnOlderMarkArrivingLateDoesNotLowerTheNewer)
{
    Schedule schedule;
    schedule.settle();
    const Parts early = only({Schedule::earlyPart});
    const auto earlyInForce = [](uint32_t tag) { return [tag](Schedule::Part) { return tag; }; };
    schedule.mark(early, 2);
    schedule.mark(early, 1);
    EXPECT_FALSE(schedule.hasChangesPending(earlyInForce(2)));
    EXPECT_TRUE(schedule.hasChangesPending(earlyInForce(1)));
    EXPECT_EQ(schedule.takeDue(every).parts, early);
    schedule.mark(early, 1);
    EXPECT_EQ(staleParts(schedule), none);
}

TEST(RebuildScheduleTest, AStopLeavesTakenPartsUnbuiltForTheNextBuild)
{
    Schedule schedule;
    schedule.settle();
    schedule.recordChange(P::RoomSize);
    EXPECT_EQ(schedule.takeDue(every).parts, only({Schedule::earlyPart, Schedule::roomPart}));

    schedule.requestStop();
    EXPECT_TRUE(schedule.stopRequested());
    EXPECT_TRUE(schedule.stopFlag()->load());
    // The room's build returned early; the early reflections were handed over.
    schedule.leaveUnbuilt(Schedule::roomPart);
    EXPECT_EQ(staleParts(schedule), only({Schedule::roomPart}));
    schedule.resume();
    EXPECT_FALSE(schedule.stopRequested());

    const Schedule::Due again = schedule.takeDue(every);
    EXPECT_EQ(again.parts, only({Schedule::roomPart}));
    EXPECT_EQ(again.tag, 1u);
    EXPECT_EQ(staleParts(schedule), none);
}

TEST(RebuildScheduleTest, HandOverFollowsTheModeAndTheStream)
{
    Schedule schedule;
    struct Case
    {
        bool realtime;
        bool started;
        HandOver handOver;
        bool leftToProcess;
    };
    const Case cases[] = {
        {true, false, HandOver::staged, false},
        {true, true, HandOver::staged, false},
        {false, false, HandOver::immediate, false},
        {false, true, HandOver::queued, true},
    };
    for (const Case& c : cases)
    {
        schedule.setRealtime(c.realtime);
        schedule.restartStream();
        EXPECT_FALSE(schedule.hasStreamStarted());
        if (c.started)
        {
            EXPECT_TRUE(schedule.beginBlock()); // the first block since the reset
            EXPECT_FALSE(schedule.beginBlock());
        }
        EXPECT_EQ(schedule.isRealtime(), c.realtime);
        EXPECT_EQ(schedule.handOver(), c.handOver) << c.realtime << c.started;
        EXPECT_EQ(schedule.leftToProcess(), c.leftToProcess) << c.realtime << c.started;
    }
    EXPECT_EQ(Schedule::handOverAtBlock(true), HandOver::immediate);
    EXPECT_EQ(Schedule::handOverAtBlock(false), HandOver::queued);
}

// Offline, a block builds what nothing in force or queued covers, whatever the worker had taken; a part
// whose fade runs waits for it to end.
TEST(RebuildScheduleTest, OfflineBlockRebuildsWhatIsNotInForceExceptWhileItsFadeRuns)
{
    Schedule schedule;
    schedule.settle();
    schedule.recordChange(P::RoomSize);    // 1: early, room
    schedule.recordChange(P::PostLPSlope); // 2: early, post
    // The worker took everything and had staged nothing by the time the block sets its work aside.
    EXPECT_EQ(schedule.takeDue(every).parts,
              only({Schedule::earlyPart, Schedule::postPart, Schedule::roomPart}));
    EXPECT_EQ(staleParts(schedule), none);

    // In force: every part at the prepare's serial 0, the room's new lines already queued (1).
    const auto handedOver = [](Schedule::Part part) { return part == Schedule::roomPart ? 1u : 0u; };
    EXPECT_TRUE(schedule.hasChangesPending(handedOver));
    // The early reflections are fading.
    const Parts allowed = schedule.planOffline(only({Schedule::earlyPart}), handedOver);
    EXPECT_EQ(allowed, only({Schedule::postPart, Schedule::roomPart, Schedule::filterPart}));
    EXPECT_EQ(staleParts(schedule), only({Schedule::postPart}));
    const Schedule::Due due = schedule.takeDue(allowed);
    EXPECT_EQ(due.parts, only({Schedule::postPart}));
    EXPECT_EQ(due.tag, 2u);

    // Once everything is handed over, nothing is pending; a response built with nothing to hand over
    // counts as in force too.
    EXPECT_FALSE(schedule.hasChangesPending([](Schedule::Part) { return 2u; }));
    const auto earlyMissing = [](Schedule::Part part) { return part == Schedule::earlyPart ? 1u : 2u; };
    EXPECT_TRUE(schedule.hasChangesPending(earlyMissing));
    schedule.recordNothingToHandOver(Schedule::earlyPart, 2);
    EXPECT_FALSE(schedule.hasChangesPending(earlyMissing));
    EXPECT_EQ(schedule.inForce(Schedule::earlyPart, earlyMissing), 2u);
}

// setParameter may run on two threads at once (a host's audio thread and its editor): every change gets a
// serial of its own, and a part's mark never falls below the newest change that touched it, so a build
// that reads the marks after a change always takes it.
TEST(RebuildScheduleTest, ConcurrentChangesGetDistinctSerialsAndMarksOnlyRise)
{
    constexpr int perThread = 20000;
    Schedule schedule;
    schedule.settle();
    // Whether the early reflections' mark is at least `serial` (every other part counts as in force).
    const auto earlyMarkedFrom = [&schedule](uint32_t serial)
    {
        return schedule.hasChangesPending([serial](Schedule::Part part)
                                          { return part == Schedule::earlyPart ? serial - 1 : UINT32_MAX; });
    };
    std::vector<uint32_t> roomSerials(perThread), levelSerials(perThread);
    std::atomic<int> marksBelowOwnChange{0};
    std::atomic<int> ready{0};
    const auto changes = [&](int index, std::vector<uint32_t>& serials)
    {
        // Both threads start together, so that their changes interleave.
        ready.fetch_add(1);
        while (ready.load() < 2)
        {
        }
        for (uint32_t& serial : serials)
        {
            serial = schedule.recordChange(index);
            // Both parameters mark the early reflections.
            if (!earlyMarkedFrom(serial))
                ++marksBelowOwnChange;
        }
    };
    std::thread room(changes, P::RoomSize, std::ref(roomSerials));
    std::thread level(changes, P::ERLevel, std::ref(levelSerials));
    room.join();
    level.join();
    EXPECT_EQ(marksBelowOwnChange.load(), 0);

    constexpr uint32_t last = 2 * perThread;
    EXPECT_EQ(schedule.newestSerial(), last);
    std::vector<bool> seen(last + 1, false);
    int outOfRangeOrRepeated = 0;
    for (const std::vector<uint32_t>* serials : {&roomSerials, &levelSerials})
        for (const uint32_t serial : *serials)
        {
            if (serial < 1 || serial > last || seen[serial])
                ++outOfRangeOrRepeated;
            else
                seen[serial] = true;
        }
    EXPECT_EQ(outOfRangeOrRepeated, 0);
    // The early reflections end marked with the last serial drawn, the room with the last of its thread.
    EXPECT_TRUE(earlyMarkedFrom(last));
    EXPECT_FALSE(earlyMarkedFrom(last + 1));
    const uint32_t roomLast = roomSerials.back();
    const auto roomInForce = [&](uint32_t tag)
    { return [tag](Schedule::Part part) { return part == Schedule::roomPart ? tag : UINT32_MAX; }; };
    EXPECT_TRUE(schedule.hasChangesPending(roomInForce(roomLast - 1)));
    EXPECT_FALSE(schedule.hasChangesPending(roomInForce(roomLast)));
}

} // namespace
} // namespace kelm::audio
