// The plug-in's stream as one value: where the host has it (never prepared, being prepared, playing,
// suspended), whether the host says it renders offline, and whether a real-time stream's blocks run ahead of
// the clock. Every change of it is one of the transitions below, each an atomic step from one whole value to
// the next, so no thread ever sees half of a change; what the processor does about a change (start or stop
// the rebuild worker, switch the engine between real time and offline) it decides from the answer
// `StreamChange`, and everything else asks the value what to do (see StreamValue).
//
// Threads (the host calls outside these rules are answered, never undefined):
//   - beginPrepare, finishPrepare: the host's thread that prepares (never the audio thread), as a pair.
//   - suspend: the host's thread that releases.
//   - setHostOffline: any host thread (a VST host on the thread that resumes, or its audio thread at the first
//     block).
//   - followPace: the audio thread only (the pace meter is that thread's); ignored unless the stream plays in
//     real time.
//   - get: any thread, the audio thread included (one atomic load).
#pragma once

#include <atomic>
#include <cstdint>

namespace kelm::plugin
{

enum class StreamPhase : std::uint8_t
{
    unprepared, // constructed, never prepared or released
    preparing,  // a prepare runs
    playing,    // prepared and not released since
    suspended,  // released (before or after a prepare)
};

struct StreamValue
{
    StreamPhase phase = StreamPhase::unprepared;
    // The host said it renders offline (its process level).
    bool hostOffline = false;
    // A real-time stream whose blocks run ahead of the clock (an export the host did not announce).
    bool ahead = false;

    // Changes are rebuilt on the rebuild worker: the host plays in real time, at real time's pace.
    bool rebuildsOnWorker() const { return phase == StreamPhase::playing && !hostOffline && !ahead; }
    // Changes are only stored: while suspended the next prepare rebuilds from them, while a prepare runs its
    // end does.
    bool storesChanges() const { return phase == StreamPhase::preparing || phase == StreamPhase::suspended; }
    // Changes are rebuilt at once on the thread that makes them (or by the engine at its next block): before
    // the first prepare, offline, and while a real-time stream runs ahead.
    bool rebuildsAtOnce() const { return !rebuildsOnWorker() && !storesChanges(); }
    // The rebuild worker's thread runs (idle while the stream runs ahead, ready for when it is paced again),
    // and the audio thread measures the stream's pace.
    bool keepsWorker() const { return phase == StreamPhase::playing && !hostOffline; }

    bool operator==(const StreamValue&) const = default;
};

// A transition's answer: the value before it and after it (the same when the transition did not apply).
struct StreamChange
{
    StreamValue before;
    StreamValue after;

    bool changed() const { return !(before == after); }
};

class StreamState
{
  public:
    StreamValue get() const { return decode(bits.load()); }

    // A prepare starts: changes are stored until it ends; the pace is measured afresh.
    StreamChange beginPrepare()
    {
        return transit([](StreamValue v) { return StreamValue{StreamPhase::preparing, v.hostOffline, false}; });
    }
    // The prepare has rebuilt everything: the stream plays, paced until its pace says otherwise.
    StreamChange finishPrepare()
    {
        return transit([](StreamValue v) { return StreamValue{StreamPhase::playing, v.hostOffline, false}; });
    }
    StreamChange suspend()
    {
        return transit([](StreamValue v) { return StreamValue{StreamPhase::suspended, v.hostOffline, false}; });
    }
    // The host's word replaces what the pace told; the same word again changes nothing.
    StreamChange setHostOffline(bool offline)
    {
        return transit(
            [offline](StreamValue v)
            {
                if (v.hostOffline != offline)
                    v = StreamValue{v.phase, offline, false};
                return v;
            });
    }
    // What the audio thread's pace meter says of the block that starts; heard only while the stream plays in
    // real time (a host's offline word or a suspend that came first wins).
    StreamChange followPace(bool runsAhead)
    {
        return transit(
            [runsAhead](StreamValue v)
            {
                if (v.keepsWorker())
                    v.ahead = runsAhead;
                return v;
            });
    }

  private:
    static constexpr std::uint8_t phaseMask = 0x3;
    static constexpr std::uint8_t offlineBit = 0x4;
    static constexpr std::uint8_t aheadBit = 0x8;

    static std::uint8_t encode(StreamValue v)
    {
        return static_cast<std::uint8_t>(static_cast<std::uint8_t>(v.phase) | (v.hostOffline ? offlineBit : 0) |
                                         (v.ahead ? aheadBit : 0));
    }
    static StreamValue decode(std::uint8_t b)
    {
        return {static_cast<StreamPhase>(b & phaseMask), (b & offlineBit) != 0, (b & aheadBit) != 0};
    }

    template <typename Rule>
    StreamChange transit(Rule rule)
    {
        std::uint8_t current = bits.load();
        for (;;)
        {
            const StreamValue before = decode(current);
            const StreamValue after = rule(before);
            if (bits.compare_exchange_weak(current, encode(after)))
                return {before, after};
        }
    }

    std::atomic<std::uint8_t> bits{encode(StreamValue{})};
};

} // namespace kelm::plugin
