// What the reverberation's rebuilds build, from which values, and how process comes to hear it: which parts a
// parameter change makes stale, the serial a build is made from, which parts are due, how a built part is
// handed over (loaded, queued or staged), what process builds itself on an offline stream, and what a stop
// leaves unbuilt. It builds nothing: the owner (Reverberation) holds the parts and builds them as this says.
//
// Serials: every accepted change draws one (1, 2, ...). Per part the schedule keeps the newest change that
// touches it ("wanted") and the newest a build has taken ("built"); a part is stale while they differ. A
// built part carries the serial it was built from as its tag, so the owner's switching parts can tell which
// change is in force.
//
// Threads: lock-free throughout (atomics), since a parameter may change on the audio thread.
//   - recordChange, the queries: any thread.
//   - settle, takeDue, leaveUnbuilt, recordNothingToHandOver, planOffline: the building thread, one at a time
//     (the owner's rebuildLock serialises them).
//   - beginBlock, setBuiltInLastBlock: process's thread. restartStream: a reset.
//   - requestStop, resume: any thread; a build under way reads the flag and returns early.
#pragma once

#include "dsp/reverb/reverberation_parameters.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace kelm::audio
{

class RebuildSchedule
{
  public:
    // The parts a rebuild makes, each with its own serials.
    enum Part : int
    {
        earlyPart,  // early-reflection responses
        postPart,   // post-equaliser filters
        roomPart,   // the network's lines (and their filters)
        filterPart, // the network's line filters
        numParts
    };
    using Parts = std::array<bool, numParts>;

    // How a built part reaches process: loaded at once (before a stream's first block, and in prepare),
    // queued for process's next block (offline), or staged by the worker and taken when it is ready (real
    // time).
    enum class HandOver
    {
        immediate,
        queued,
        staged
    };

    // The parts a build takes, and the serial they carry: the values read after taking them are at least
    // as new as this serial's.
    struct Due
    {
        Parts parts{};
        uint32_t tag = 0;
    };

    // ---- Changes ----------------------------------------------------------------------------------------

    // The parts a change of parameter `index` makes stale; none for the parameters process follows block by
    // block (levels, spread, switches, pre-delay, modulation).
    static Parts partsChangedBy(int index);
    // Draws the change's serial and marks the parts it makes stale with it; returns the serial. Call after
    // the value is stored: the serial is drawn with release order, so whoever reads it or a mark made with
    // it (acquire) reads that value or a newer one. Two threads may record at once: a mark only ever rises.
    uint32_t recordChange(int index);
    // Marks `parts` with `serial`. A mark only ever rises: a change whose serial was drawn before another's
    // but marks after it leaves the newer mark in place.
    void mark(const Parts& parts, uint32_t serial);
    // The newest serial drawn.
    uint32_t newestSerial() const { return changeSerial.load(std::memory_order_acquire); }
    // A change has marked the part since its last build was taken.
    bool isStale(Part part) const { return wanted[part].load() != built[part].load(); }

    // ---- Builds (one building thread at a time) ---------------------------------------------------------

    // Everything is built from the current values (a prepare): no part is stale and every serial drawn so
    // far counts as in force. A change on another thread meanwhile marks its parts above the returned serial;
    // one whose mark this replaces stored its value before (the exchange reads the mark), so a build from
    // the values read after this has it.
    uint32_t settle();
    // Takes the `allowed` parts that changes have marked since they were last taken: they count as built from
    // the returned tag on. The marks are read first, then the serial (never below them): a change that comes
    // meanwhile marks its parts above the tag, so they are due again.
    Due takeDue(const Parts& allowed);
    // A stop left a taken part unbuilt: the next build (or the next prepare) takes it again.
    void leaveUnbuilt(Part part) { built[part].store(0, std::memory_order_relaxed); }
    // A build found nothing to hand over (a response with no channels): the change counts as in force, or
    // offline blocks would ask for it again and again.
    void recordNothingToHandOver(Part part, uint32_t tag) { voidTag[part].store(tag); }
    // How a build made now is handed over. In real time it is staged, before a stream's first block too: a
    // load takes the audio path's locks for as long as it runs, and the first block would wait for it.
    // Offline, before the first block, there is nothing to fade from and no deadline: loaded at once. On a
    // running offline stream, queued for process's next block.
    HandOver handOver() const
    {
        return isRealtime() ? HandOver::staged : !hasStreamStarted() ? HandOver::immediate : HandOver::queued;
    }
    // Offline, on a running stream, process builds each part at the block that can take it (a change every
    // block then costs one rebuild per fade, not one per change): a build asked for elsewhere is left to it.
    bool leftToProcess() const { return !isRealtime() && hasStreamStarted(); }

    // ---- Offline blocks (process's thread) -------------------------------------------------------------

    // `handedOver(Part)` (a callable) gives the newest tag the owner's part runs or has queued for process.
    // A part is in force up to that tag, or up to a change a build found nothing to hand over for.
    template <typename HandedOver> uint32_t inForce(Part part, HandedOver&& handedOver) const
    {
        const uint32_t tag = handedOver(part);
        const uint32_t nothing = voidTag[part].load();
        return tag > nothing ? tag : nothing;
    }
    // Whether a change is newer than what is in force (process builds nothing offline otherwise).
    template <typename HandedOver> bool hasChangesPending(HandedOver&& handedOver) const
    {
        for (int p = 0; p < numParts; ++p)
            if (wanted[p].load(std::memory_order_acquire) > inForce(static_cast<Part>(p), handedOver))
                return true;
        return false;
    }
    // What an offline block builds itself, whatever the worker had begun (the caller has set aside what the
    // worker staged): every part with a change newer than what is in force, except a part whose fade runs
    // (`fading`), which could not take a new set before the fade ends and is built then, from the values of
    // that moment. Returns the parts allowed; takeDue(allowed) then takes the stale ones among them.
    template <typename HandedOver> Parts planOffline(const Parts& fading, HandedOver&& handedOver)
    {
        Parts allowed{};
        for (int p = 0; p < numParts; ++p)
        {
            allowed[p] = !fading[p];
            const uint32_t tag = inForce(static_cast<Part>(p), handedOver);
            if (allowed[p] && wanted[p].load(std::memory_order_acquire) > tag)
                built[p].store(tag, std::memory_order_relaxed);
        }
        return allowed;
    }
    // The hand-over of an offline block's builds: loaded at the stream's first block (nothing to fade from),
    // queued for this block after it.
    static HandOver handOverAtBlock(bool starting)
    {
        return starting ? HandOver::immediate : HandOver::queued;
    }

    // ---- Stops -----------------------------------------------------------------------------------------

    // A build under way is asked to stop: what it has not handed over is left unbuilt. resume ends that.
    void requestStop() { stopRequestedFlag.store(true); }
    void resume() { stopRequestedFlag.store(false); }
    bool stopRequested() const { return stopRequestedFlag.load(std::memory_order_relaxed); }
    // The flag itself, for a builder that looks for it between its steps.
    const std::atomic<bool>* stopFlag() const { return &stopRequestedFlag; }

    // ---- Mode and stream -------------------------------------------------------------------------------

    void setRealtime(bool on) { realtime.store(on, std::memory_order_relaxed); }
    bool isRealtime() const { return realtime.load(std::memory_order_relaxed); }
    // A block with samples begins: whether it is the stream's first since the last reset.
    bool beginBlock() { return !streamStarted.exchange(true); }
    // A reset: a change now has nothing to fade from until the next block.
    void restartStream() { streamStarted.store(false); }
    bool hasStreamStarted() const { return streamStarted.load(); }
    // Whether the last block began by building changes (the pace meter counts neither its duration nor its
    // time).
    void setBuiltInLastBlock(bool built) { lastBlockBuilt.store(built, std::memory_order_relaxed); }
    bool builtInLastBlock() const { return lastBlockBuilt.load(std::memory_order_relaxed); }

  private:
    std::atomic<uint32_t> changeSerial{0};
    // Per part: the newest change that touches it; the newest a build has taken (or is building); the newest
    // a build found nothing to hand over for.
    std::array<std::atomic<uint32_t>, numParts> wanted{};
    std::array<std::atomic<uint32_t>, numParts> built{};
    std::array<std::atomic<uint32_t>, numParts> voidTag{};
    std::atomic<bool> stopRequestedFlag{false};
    std::atomic<bool> realtime{false};
    // A block has run since the last reset.
    std::atomic<bool> streamStarted{false};
    std::atomic<bool> lastBlockBuilt{false};
};

} // namespace kelm::audio
