// The hand-over of a part that is replaced while it runs (a convolver's responses, a delay network's room),
// whatever the part is: the part (a SwitchedPart) lives in three slots, and this class decides which slot
// runs, which fades out and which is being built, keeps the input stream the part runs on, and carries a new
// slot from its build to the block it is taken at.
//
// - stage(build) builds on the calling thread (a worker), primes the new slot with the real past input and
//   brings it up to the running stream; process takes it at the start of its next block, feeds it what the
//   stream brought since (about a block) and fades to it. Until then the old state keeps playing. A newer
//   stage replaces one process has not taken yet.
// - queue(build) builds at once and leaves the priming to process, which primes from the kept input at the
//   start of its next block (or once a running fade has ended) and takes it there. Where the stream stands
//   decides everything, so every run gives the same bits (offline renders).
// - load: the owner builds in runningSlot() after restart() (a stream that has not started: nothing to fade).
//
// How the parts differ is the SwitchedPart's (how to build, prime and run a slot) and the Policy's: the fade
// law, how a stage chases a stream that keeps moving, and what happens to a block longer than announced.
//
// Threads: process on one thread (the audio thread): beginBlock, blend, endFadeIfOver and the accessors of its
// own view. stage on one other thread at a time; prepare, restart, queue, reset and dropWaiting never run with
// process or stage (the owner's locks). process meets the staging thread only in SlotHandOver's lock, which it
// only tries: it never waits.
#pragma once

#include "dsp/signal/signal.h"
#include "dsp/switching/crossfade.h"
#include "dsp/switching/input_ring.h"
#include "dsp/switching/slot_hand_over.h"
#include "dsp/switching/switched_part.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace kelm::audio
{

class SwitchingSlots
{
  public:
    static constexpr int numSlots = SlotHandOver::numSlots;

    struct Policy
    {
        Crossfade::Law fade = Crossfade::Law::equalGain;
        enum class Chase
        {
            // A stage whose thread gets less time than the stream needs (a machine short of cores) may never
            // come within a block of it: after a while, or once a catch-up is overtaken, process takes the
            // slot as it stands, fed only the newest block of the distance (the fade covers the seam).
            bounded,
            // A stage chases until process takes it, priming again when the stream overtook its catch-up.
            untilTaken
        } chase = Chase::bounded;
        enum class LongBlocks
        {
            // A block longer than announced is not kept (the ring skips it: a stage starts again after it).
            skipped,
            // A block longer than announced is kept in pieces of the announced length.
            inPieces
        } longBlocks = LongBlocks::skipped;
    };

    SwitchingSlots(SwitchedPart& part, const Policy& policy);

    // The kept input: `numChannels` channels, keptLength samples for priming plus room for the stream that runs
    // on meanwhile, blocks of up to maxBlockLength; fadeLength samples of crossfade. Clears the kept input and
    // lets stages run. Not while process or a stage runs.
    void prepare(int numChannels, int keptLength, int maxBlockLength, int fadeLength);
    // Only slot `running` is in use: nothing waits, fades or is built.
    void restart(int running);

    // The staging thread: claims a slot, calls build(index) to build in it, primes it and brings it up to the
    // stream; returns once process has taken it, once process has stopped running for a while with no fade
    // running, or when stopStaging was called (the slot stays queued then). False when the stop came before
    // the slot was ready: nothing was queued.
    template <typename Build>
    bool stage(Build&& build)
    {
        // While stopped a stage builds nothing, and a slot left waiting stays.
        if (stopRequested.load())
            return false;
        const int index = claimSlot();
        build(index);
        return primeAndOffer(index);
    }
    // The owner, with no stage running: claims a slot, calls build(index) and queues it for process to prime
    // and take. Replaces a slot that waits.
    template <typename Build>
    void queue(Build&& build)
    {
        const int index = claimSlot();
        build(index);
        handOver.queue(index);
    }
    // The slot queued for process to prime and take, or -1 (none, or a staged one).
    int queuedSlot() { return handOver.queued(); }
    // Forgets a slot that waits (staged or queued), or only a staged one. Never while a stage runs.
    void dropWaiting() { handOver.drop(); }
    void dropStaged() { handOver.dropStaged(); }
    // Any thread: makes a running stage, and every later one until resumeStaging, return soon.
    void stopStaging() { stopRequested.store(true); }
    void resumeStaging() { stopRequested.store(false); }
    // A slot waits, fades or is being built.
    bool isBusy() { return handOver.isBusy(); }
    // Which slots neither run, fade out, wait nor are being built (the staging thread may free them).
    std::array<bool, numSlots> unusedSlots() { return handOver.unused(); }

    // process, at the start of a block: takes a waiting slot that can be taken here, and keeps the block.
    void beginBlock(const Signal<float>& input);
    // process, after running the block through runningSlot() into `incoming` and fadingSlot() into `outgoing`:
    // crosses them (or cuts the fade short where their shapes differ).
    void blend(Signal<float>& incoming, const Signal<float>& outgoing, int n);
    // process, after blend, once it holds nothing of the outgoing slot's (the staging thread may free the slot
    // from then on): a fade that is over ends.
    void endFadeIfOver();
    // process's thread (or with process stopped): feeds slot `index` the kept stream from `from` to `to`
    // through SwitchedPart::runKept; a stretch the ring no longer holds is left out.
    void feedKept(int index, int64_t from, int64_t to);
    // With process and stages stopped: a waiting slot runs from now on (SwitchedPart::takenAtReset), no fade
    // runs, the kept input is silence.
    void reset();

    // process's own view (its thread, or with process stopped).
    int runningSlot() const { return running; }
    int fadingSlot() const { return fadingOut; }
    bool isFading() const { return fadingOut >= 0; }
    const InputRing& keptInput() const { return ring; }
    int getFadeLength() const { return crossfade.getLength(); }
    // The incoming gain at sample k of the fade (equal power; any thread after prepare).
    float riseGain(int k) const { return crossfade.riseGain(k); }
    // How many slots process has taken so far (any thread).
    int getHandOvers() const { return handOvers.load(std::memory_order_relaxed); }

  private:
    // The staging thread (or the owner): a slot to build in, provided by the part.
    int claimSlot();
    bool primeAndOffer(int index);
    void prime(int index, int64_t& position);
    bool catchUp(int index, int64_t& position);
    void take();
    void keep(const Signal<float>& input);

    SwitchedPart& part;
    const Policy policy;
    SlotHandOver handOver;
    InputRing ring;
    Crossfade crossfade;
    std::atomic<bool> stopRequested{false};
    std::atomic<int> handOvers{0};

    // process's own view.
    int running = 0;
    int fadingOut = -1;

    Signal<float> keptChunk;              // process's thread: kept input fed to a slot it takes
    Signal<float> stageChunk;             // the staging thread's chunks of kept input
    std::vector<const float*> pieceStart; // process's thread: a long block's piece, channel by channel
};

} // namespace kelm::audio
