// The stream's value and its transitions, without audio: where a change is rebuilt in each state the host
// can put the stream in, and which word wins when the host and the pace meter speak at once.
#include "stream_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using kelm::plugin::StreamPhase;
using kelm::plugin::StreamState;
using kelm::plugin::StreamValue;

enum class Step
{
    beginPrepare,
    finishPrepare,
    prepare, // both halves
    suspend,
    offline,
    realtime,
    ahead,
    paced,
};

void apply(StreamState& state, Step step)
{
    switch (step)
    {
    case Step::beginPrepare: state.beginPrepare(); break;
    case Step::finishPrepare: state.finishPrepare(); break;
    case Step::prepare:
        state.beginPrepare();
        state.finishPrepare();
        break;
    case Step::suspend: state.suspend(); break;
    case Step::offline: state.setHostOffline(true); break;
    case Step::realtime: state.setHostOffline(false); break;
    case Step::ahead: state.followPace(true); break;
    case Step::paced: state.followPace(false); break;
    }
}

enum class Rebuilds
{
    onWorker,
    atOnce,
    stored,
};

struct Case
{
    const char* name;
    std::vector<Step> steps;
    StreamValue expected;
    Rebuilds rebuilds;
    bool keepsWorker;
};

// What each derived answer is after the host's (and the pace meter's) calls, in the order a host makes them.
TEST(StreamState, EachValueSaysWhereChangesAreRebuilt)
{
    using enum Step;
    const std::vector<Case> cases{
        {"fresh", {}, {StreamPhase::unprepared, false, false}, Rebuilds::atOnce, false},
        {"offline before any prepare", {offline}, {StreamPhase::unprepared, true, false}, Rebuilds::atOnce, false},
        {"real-time word before any prepare", {offline, realtime}, {StreamPhase::unprepared, false, false},
         Rebuilds::atOnce, false},
        {"pace before any prepare is not heard", {ahead}, {StreamPhase::unprepared, false, false}, Rebuilds::atOnce,
         false},
        {"a prepare runs", {prepare, beginPrepare}, {StreamPhase::preparing, false, false}, Rebuilds::stored, false},
        {"pace while a prepare runs is not heard", {beginPrepare, ahead}, {StreamPhase::preparing, false, false},
         Rebuilds::stored, false},
        {"playing in real time", {prepare}, {StreamPhase::playing, false, false}, Rebuilds::onWorker, true},
        {"running ahead", {prepare, ahead}, {StreamPhase::playing, false, true}, Rebuilds::atOnce, true},
        {"paced again", {prepare, ahead, paced}, {StreamPhase::playing, false, false}, Rebuilds::onWorker, true},
        {"the host's word clears the pace's", {prepare, ahead, offline, realtime},
         {StreamPhase::playing, false, false}, Rebuilds::onWorker, true},
        {"the same word again keeps the pace's", {prepare, ahead, realtime}, {StreamPhase::playing, false, true},
         Rebuilds::atOnce, true},
        {"playing offline", {offline, prepare}, {StreamPhase::playing, true, false}, Rebuilds::atOnce, false},
        {"pace while offline is not heard", {offline, prepare, ahead}, {StreamPhase::playing, true, false},
         Rebuilds::atOnce, false},
        {"offline while playing", {prepare, offline}, {StreamPhase::playing, true, false}, Rebuilds::atOnce, false},
        {"released", {prepare, suspend}, {StreamPhase::suspended, false, false}, Rebuilds::stored, false},
        {"released while ahead", {prepare, ahead, suspend}, {StreamPhase::suspended, false, false},
         Rebuilds::stored, false},
        {"released before any prepare", {suspend}, {StreamPhase::suspended, false, false}, Rebuilds::stored, false},
        {"real-time word while released", {offline, prepare, suspend, realtime},
         {StreamPhase::suspended, false, false}, Rebuilds::stored, false},
        {"a new prepare starts paced", {prepare, ahead, suspend, prepare}, {StreamPhase::playing, false, false},
         Rebuilds::onWorker, true},
        {"a prepare without a release starts paced", {prepare, ahead, prepare},
         {StreamPhase::playing, false, false}, Rebuilds::onWorker, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StreamState state;
        for (const Step step : c.steps)
            apply(state, step);
        const StreamValue v = state.get();
        EXPECT_EQ(v, c.expected);
        EXPECT_EQ(v.rebuildsOnWorker(), c.rebuilds == Rebuilds::onWorker);
        EXPECT_EQ(v.rebuildsAtOnce(), c.rebuilds == Rebuilds::atOnce);
        EXPECT_EQ(v.storesChanges(), c.rebuilds == Rebuilds::stored);
        EXPECT_EQ(v.keepsWorker(), c.keepsWorker);
    }
}

// The processor acts on what a transition answers: the same word twice is no change, so the worker is
// started or stopped once per real change.
TEST(StreamState, TransitionsAnswerWhetherTheValueChanged)
{
    StreamState state;
    EXPECT_TRUE(state.setHostOffline(true).changed());
    EXPECT_FALSE(state.setHostOffline(true).changed());
    EXPECT_TRUE(state.beginPrepare().changed());
    const auto prepared = state.finishPrepare();
    EXPECT_EQ(prepared.before.phase, StreamPhase::preparing);
    EXPECT_EQ(prepared.after.phase, StreamPhase::playing);
    EXPECT_FALSE(state.followPace(true).changed());
    EXPECT_TRUE(state.setHostOffline(false).changed());
    EXPECT_TRUE(state.followPace(true).changed());
    EXPECT_FALSE(state.followPace(true).changed());
    const auto paced = state.followPace(false);
    EXPECT_TRUE(paced.before.ahead);
    EXPECT_TRUE(paced.after.rebuildsOnWorker());
}

// The pace meter (audio thread) and the host (its other threads) speak at once: no value any thread reads
// has the stream running ahead while the host says offline or has it released, and the host's last word
// holds when they stop.
TEST(StreamState, TheHostsWordWinsOverThePaceMeter)
{
    StreamState state;
    state.beginPrepare();
    state.finishPrepare();
    std::atomic<bool> stop{false};
    std::atomic<int> contradictions{0};
    std::thread audio(
        [&]
        {
            for (int i = 0; !stop.load(); ++i)
            {
                const auto change = state.followPace(i % 3 != 0);
                const StreamValue v = change.after;
                if (v.ahead && !v.keepsWorker())
                    ++contradictions;
            }
        });
    std::thread reader(
        [&]
        {
            while (!stop.load())
            {
                const StreamValue v = state.get();
                if (v.ahead && !v.keepsWorker())
                    ++contradictions;
            }
        });
    for (int round = 0; round < 20000; ++round)
    {
        switch (round % 4)
        {
        case 0: state.setHostOffline(true); break;
        case 1: state.setHostOffline(false); break;
        case 2: state.suspend(); break;
        case 3:
            state.beginPrepare();
            state.finishPrepare();
            break;
        }
    }
    state.setHostOffline(true);
    stop = true;
    audio.join();
    reader.join();
    EXPECT_EQ(contradictions.load(), 0);
    EXPECT_FALSE(state.get().ahead);
    EXPECT_TRUE(state.get().rebuildsAtOnce());
}

} // namespace
