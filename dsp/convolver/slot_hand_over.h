// The slots of a part that is replaced while it runs (a switching convolver, a switching delay network): which
// slot runs, which fades out, which waits for process to take it and which a stage is building; and the
// staging thread's side of the hand-over, its offer and its wait for process to take it.
//
// Every field is guarded by `lock`. process only tries the lock (it never waits); the staging thread and the
// owner take it for an exchange of indices and nothing more.
#pragma once

#include "dsp/convolver/input_ring.h"
#include "dsp/signal/signal.h"

#include <algorithm>
#include <array>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace kelm::audio
{

class SlotHandOver
{
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr int numSlots = 3;

    std::mutex lock;
    int live = 0;
    int fading = -1;
    int ready = -1;
    int building = -1;
    // Where a waiting slot stands in the stream; whether process takes it however far behind (the stage gave
    // up chasing) or primes it itself from the kept input (a queued slot).
    int64_t readyPosition = 0;
    bool readyAnyDistance = false;
    bool readyPrimeAtTake = false;
    // A fade end that process could not record (the lock was busy).
    std::atomic<bool> fadeEndPending{false};

    // Only `running` is in use: nothing waits, fades or is built (prepare, a load).
    void restart(int running);
    // A slot to build in: the waiting one (replaced), else one that neither runs nor fades out, one that
    // `hasStorage` marks first; marked as being built.
    int claim(const std::array<bool, numSlots>& hasStorage = {true, true, true});
    // The owner, with no stage running: `index` waits for process to prime and take it.
    void queue(int index);
    // Forgets a waiting slot; or only one a stage brought (a queued one stays).
    void drop();
    void dropStaged();
    // A slot waits, fades or is being built.
    bool isBusy();
    // The stage building in `index` gives up (a stop came before its slot was ready): nothing is built.
    void abandon(int index);

    enum class Outcome
    {
        taken,   // process took the slot (or a load or reset dropped it)
        behind,  // the stream ran more than a block past it: the slot is back with the stage to catch up
        stopped, // stop was asked for, the stream stood still for a while with no fade running, or the
                 // offer was final
    };
    // The staging thread: offers `index`, brought up to `position` of the ring's stream, then waits while
    // process has not taken it. A final offer is taken however far behind, and returns at once.
    Outcome offer(int index, int64_t position, bool final, InputRing& ring, const std::atomic<bool>& stop,
                  Clock::time_point& lastMove);

    // process, holding the lock: whether the waiting slot can be taken at stream position `end`, with its
    // own fade running or not (a fade that ended while the lock was busy ends here). A staged slot more than
    // maxGap behind waits for its stage to bring it closer, unless the stage gave up chasing.
    bool readyToTake(bool fadeRunning, int64_t end, int maxGap);
    // process, holding the lock: the waiting slot runs from now on, the running one fades out.
    void takeReady();
    // process: a fade has ended. When the lock is busy the end is left pending, and whoever holds the lock
    // next applies it (settleFade; a take also clears it).
    void fadeEnded();
    // Holding the lock, on any thread: a fade end process could not record is recorded.
    void settleFade();
};

// The staging thread: feeds `consume` the stream from `position` to the newest sample, in chunks no longer than
// the ring's appends, until less than one such chunk is left (at least one is fed). False when the ring lost
// samples on the way (the stream overtook the reader), or when `stop` was set (the caller tells which).
template <typename Consume>
bool catchUpFromRing(InputRing& ring, int64_t& position, Signal<float>& chunk, const std::atomic<bool>& stop,
                     Consume&& consume)
{
    const int block = ring.getMaxAppend();
    for (bool first = true;; first = false)
    {
        const int64_t end = ring.getWritten();
        if (!first && end - position < block)
            return true;
        while (position < end)
        {
            if (stop.load(std::memory_order_relaxed))
                return false;
            const int n = static_cast<int>(std::min<int64_t>(block, end - position));
            chunk.resize(ring.getNumChannels(), n);
            if (!ring.read(position, n, chunk.data->channels.data()))
                return false;
            consume(chunk);
            position += n;
        }
    }
}

// process's thread (the ring's writer): feeds `consume` the kept stream from `from` to `to`, in chunks no
// longer than the ring's appends; a stretch the ring no longer holds is left out.
template <typename Consume>
void feedFromRing(const InputRing& ring, int64_t from, int64_t to, Signal<float>& chunk, Consume&& consume)
{
    for (int64_t position = from; position < to;)
    {
        const int n = static_cast<int>(std::min<int64_t>(to - position, ring.getMaxAppend()));
        chunk.resize(ring.getNumChannels(), n);
        if (ring.readByWriter(position, n, chunk.data->channels.data()))
            consume(chunk);
        position += n;
    }
}

} // namespace kelm::audio
