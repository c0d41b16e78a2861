// What a SwitchingSlots switches: a part kept in three slots (running, fading out, new), each of which can be
// built, primed with the kept input and run on. The part builds into a slot itself (SwitchingSlots::stage and
// queue hand it the slot); these are the steps the hand-over asks of it on either thread.
//
// Threads: a slot is touched only by the thread that owns it at the time (see SwitchingSlots): the staging
// thread while it builds, primes and catches up, process's thread once the slot waits, runs or fades out.
#pragma once

#include "dsp/signal/signal.h"
#include "dsp/switching/input_ring.h"

#include <cstdint>

namespace kelm::audio
{

class SwitchedPart
{
  public:
    enum class Side
    {
        process, // process's thread
        staging  // the staging thread
    };

    // The staging thread: whether slot `index` has storage a build can reuse (fresh storage means heap calls
    // and fresh pages).
    virtual bool hasStorage(int index) const
    {
        (void)index;
        return true;
    }
    // The staging thread (or the owner): slot `index` is about to be built in; make it exist.
    virtual void provide(int index) { (void)index; }

    // Runs a chunk of the kept input, which starts at stream position `start`, through slot `index` (its output
    // is not used). The chunk is the caller's scratch: the part may scale it.
    virtual void runKept(int index, Signal<float>& chunk, int64_t start, Side side) = 0;
    // The staging thread: one attempt to prime slot `index` with the kept input from `ring`, setting `position`
    // to where its catch-up starts; false when the ring no longer held that past.
    virtual bool primeForStage(int index, InputRing& ring, int64_t& position) = 0;
    // The staging thread, when the stream kept overtaking the priming: primes slot `index` without the past it
    // lost and sets `position`; true when a catch-up from there follows.
    virtual bool primeWithoutPast(int index, InputRing& ring, int64_t& position) = 0;
    // process's thread: primes the queued slot `index` at stream position `end` from the kept input (what
    // was written up to `end`).
    virtual void primeAtTake(int index, const InputRing& ring, int64_t end) = 0;

    // process's thread, holding the hand-over: slot `incoming` is about to be fed and taken.
    virtual void beforeTake(int incoming) { (void)incoming; }
    // process's thread: `incoming` runs from now on, `outgoing` fades out.
    virtual void taken(int incoming, int outgoing)
    {
        (void)incoming;
        (void)outgoing;
    }
    // With process stopped (a reset): the waiting slot `index` runs from now on, with nothing to fade from.
    virtual void takenAtReset(int index) { (void)index; }

  protected:
    ~SwitchedPart() = default;
};

} // namespace kelm::audio
