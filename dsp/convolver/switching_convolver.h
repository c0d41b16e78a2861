// A convolver whose responses are replaced without stalling the thread that runs it.
//
// load() replaces the responses of the running convolver at once, as Convolver::setImpulseResponses does
// (renders and prepares: deterministic, bit for bit the plain convolver's output). stage() instead builds a
// second convolver with the new responses on the calling thread, primes it with the real past input (kept
// in an InputRing that process appends to) and brings it up to the running stream; process takes it at the
// start of its next block and crosses from the old responses to the new ones with an equal-gain fade of a
// fixed length, whatever the block lengths; the old convolver runs until the fade ends. Until then the old
// responses keep playing. A newer stage replaces one that process has not taken yet. The old convolver stays
// for the next stage to build in, until the owner calls releaseSpare (once changes stop).
//
// queue() is the same hand-over for a thread that must not depend on timing (offline renders): it builds the
// new convolver at once and leaves its priming to process, which primes it from the kept input at the start
// of its next block (or once a running fade has ended) and starts the fade there. Where the stream stands
// when the set is taken decides everything, so every run gives the same bits.
//
// Each set carries a tag (the caller's serial of the settings it was built from): runningTag() tells which
// settings play, queuedTag() which are about to.
//
// The hand-over itself (slots, kept input, fade) is SwitchingSlots' (dsp/switching/); this class is what it
// switches: convolvers, built from responses, primed with the past input as their history.
//
// Threads: process on one thread (the audio thread). stage on one other thread at a time; load, prepare,
// reserve, reset and queue never run with process or stage (the owner's locks). process and stage meet only in a
// mutex held for an exchange of slot indices, which process only tries: it never waits. Up to three
// convolvers exist at once (running, fading out, staged), all made and freed by the staging thread.
#pragma once

#include "dsp/convolver/convolver.h"
#include "dsp/switching/switched_part.h"
#include "dsp/switching/switching_slots.h"

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace kelm::audio
{

class SwitchingConvolver : private SwitchedPart
{
  public:
    enum class Combine
    {
        matrix,  // Convolver::processMatrix
        parallel // Convolver::process
    };

    explicit SwitchingConvolver(Combine combine);
    ~SwitchingConvolver();
    SwitchingConvolver(const SwitchingConvolver&) = delete;
    SwitchingConvolver& operator=(const SwitchingConvolver&) = delete;

    // A half-size partition after every fourth regular one (before the first load only).
    void enableHalfPartitions();
    // The input stream kept for staging: numInputs channels, at least historyLength samples (the longest
    // response a stage may bring) and blocks of up to maxBlockLength; fadeLength samples of crossfade.
    // Clears the kept input.
    void prepareStaging(int numInputs, int historyLength, int maxBlockLength, int fadeLength);

    void load(const std::vector<Signal<float>>& responses, int blockSize, uint32_t tag = 0);
    void load(const Signal<float>& response, int blockSize, uint32_t tag = 0)
    {
        load(std::vector<Signal<float>>{response}, blockSize, tag);
    }
    // Builds, primes and queues the responses (see above). Returns once process has taken them, once process
    // has stopped running for a while with no fade running, or when stopStaging was called; the queued set
    // stays queued then.
    // False when the stop came before the set was ready: nothing was queued.
    bool stage(const std::vector<Signal<float>>& responses, int blockSize, uint32_t tag = 0);
    bool stage(const Signal<float>& response, int blockSize, uint32_t tag = 0)
    {
        return stage(std::vector<Signal<float>>{response}, blockSize, tag);
    }
    // Builds the responses now and queues them for process to prime and take (see above). Replaces a set
    // that waits. Never while a stage runs.
    void queue(const std::vector<Signal<float>>& responses, int blockSize, uint32_t tag);
    void queue(const Signal<float>& response, int blockSize, uint32_t tag)
    {
        queue(std::vector<Signal<float>>{response}, blockSize, tag);
    }
    // Forgets a set that waits (staged or queued). Never while a stage runs.
    void dropWaiting() { switching.dropWaiting(); }
    // Forgets a set a stage brought that waits (a queued one stays). Never while a stage runs.
    void dropStaged() { switching.dropStaged(); }
    // A fade runs (process's thread).
    bool isFading() const { return switching.isFading(); }
    // The staging thread, between stages: frees the convolvers that neither run, fade out nor wait. A stage
    // keeps them, so that the next one builds in storage it has (no fresh allocation, no page fault): the
    // owner lets go of them once changes stop.
    void releaseSpare();
    // Any thread: makes a running stage, and every later one until resumeStaging, return soon (a set it built
    // stays queued).
    void stopStaging() { switching.stopStaging(); }
    void resumeStaging() { switching.resumeStaging(); }

    // The convolution of one block through the running responses (and the fading ones).
    Signal<float> process(const Signal<float>& input);
    // As Convolver::setBlockSize, for the running convolvers; a staged one follows when taken.
    bool setBlockSize(int hostBlockLength);
    void reserve(int maxBlockLength);
    void reset();

    // The running convolver (process's thread, or with process stopped).
    const Convolver& running() const { return *slots[static_cast<std::size_t>(switching.runningSlot())]; }
    int getBlockSize() const { return running().getBlockSize(); }
    // A staged set waits or a fade runs.
    bool isSwitching() { return switching.isBusy(); }
    // How many staged sets process has taken so far (any thread).
    int getHandOvers() const { return switching.getHandOvers(); }
    // The tag of the responses that play (any thread), and of a queued set that waits for process (with no
    // stage running): the tag given to queue(), or none.
    uint32_t runningTag() const { return liveTag.load(std::memory_order_acquire); }
    std::optional<uint32_t> queuedTag();

  private:
    static constexpr int numSlots = SwitchingSlots::numSlots;
    Convolver& slot(int index) { return *slots[static_cast<std::size_t>(index)]; }
    Signal<float> run(Convolver& convolver, const Signal<float>& input);
    // The slot's convolver with `responses`, tagged; its history is as long as the responses (within what the
    // kept input holds).
    void build(int index, const std::vector<Signal<float>>& responses, int blockSize, uint32_t tag);
    void reserveSlot(int index);

    // What SwitchingSlots asks of a convolver.
    bool hasStorage(int index) const override { return slots[static_cast<std::size_t>(index)] != nullptr; }
    void provide(int index) override;
    void runKept(int index, Signal<float>& chunk, int64_t start, Side side) override;
    bool primeForStage(int index, InputRing& ring, int64_t& position) override;
    bool primeWithoutPast(int index, InputRing& ring, int64_t& position) override;
    void primeAtTake(int index, const InputRing& ring, int64_t end) override;
    void taken(int incoming, int outgoing) override;
    void takenAtReset(int index) override;

    const Combine combine;
    bool halfPartitions = false;
    std::atomic<int> reservedLength{0};
    // The block length each slot was last reserved for (written by whoever owns the slot at the time).
    std::array<int, numSlots> slotReserved{};
    int lastHostBlockLength = 0;
    std::array<std::unique_ptr<Convolver>, numSlots> slots;
    // The tag and the response length of each slot's set (written by whoever builds in the slot).
    std::array<uint32_t, numSlots> slotTag{};
    std::array<int, numSlots> slotHistory{};
    std::atomic<uint32_t> liveTag{0};

    SwitchingSlots switching{*this, {Crossfade::Law::equalGain, SwitchingSlots::Policy::Chase::bounded,
                                     SwitchingSlots::Policy::LongBlocks::skipped}};
    Signal<float> primeHistory; // the staging thread's copy of the past it primes with
};

} // namespace kelm::audio
