// Tells a host that renders faster than real time without saying so (an export in freewheel, which some hosts
// run at their real-time process level) from one that plays: the audio a stream hands over, against the wall
// clock.
//
// The lead is how far the audio handed over runs ahead of the time that passed, in seconds. Each block adds
// its duration and takes away the time from its start to the next block's start, and the lead leaks towards
// 0 over leakSeconds, so that a host that paces its blocks always returns to 0 whatever ran before. A host
// that falls behind (a stall of a few hundred milliseconds) owes the audio it did not hand over and catches
// up with blocks back to back: the lead goes below 0 by what it owes, at most maxDebtSeconds, and that
// catch-up only pays the debt back, so it is never taken for an export. A longer gap is a pause, and owes no
// more. Time the processor itself spent beyond a block's duration is not the host's pace and is not counted;
// a block in which it built changes on the calling thread is left out whole (its duration and its time), so
// that a host whose every block builds is still seen at its own pace. A playing host leads by at most what
// it computes ahead of its device: a period, cut into blocks it may run back to back, plus its scheduling
// jitter. The stream counts as ahead once the lead passes marginSeconds plus two blocks, and as paced again
// once it falls below half that. A host rendering at speed s settles at a lead of about
// leakSeconds x (s - 1): from about 1.5x real time on it is caught, after about the threshold's worth of audio
// (plus the debt a stall just before left, paid back first).
#pragma once

#include <chrono>

namespace kelm::audio
{

class StreamPace
{
  public:
    using Clock = std::chrono::steady_clock;

    static constexpr double marginSeconds = 0.1;
    static constexpr double leakSeconds = 0.5;
    static constexpr double maxDebtSeconds = 0.5;

    // A new stream (a resume): no history, paced. announcedBlock is the longest block the host announced.
    void restart(double sampleRate, int announcedBlock);
    // A block of n samples starts at `now`; whether the stream now runs ahead of real time.
    bool begin(int n, Clock::time_point now);
    // The block that began last ends at `now`; with ownWork the processor spent it building on the calling
    // thread, and none of it (neither its duration nor its time) is the host's pace.
    void end(Clock::time_point now, bool ownWork = false);
    bool isAhead() const { return ahead; }
    double getLead() const { return lead; }

  private:
    double rate = 0.0;
    double blockSeconds = 0.0;
    double lead = 0.0;
    // The last block: its start, its duration and the time the processor spent in it beyond that duration.
    Clock::time_point lastStart{};
    double lastDuration = 0.0;
    double lastOverrun = 0.0;
    bool started = false;
    bool open = false; // a block began and has not ended
    bool ahead = false;
};

} // namespace kelm::audio
