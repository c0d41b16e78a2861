// The slots of a part that is replaced while it runs (a switching convolver, a switching delay network): which
// slot runs, which fades out, which waits for process to take it and which a stage is building; and the
// staging thread's side of the hand-over, its offer and its wait for process to take it.
//
// process only tries the one lock inside (it never waits); the staging thread and the owner take it for an
// exchange of indices and nothing more.
#pragma once

#include "dsp/switching/input_ring.h"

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

    // Only `running` is in use: nothing waits, fades or is built (prepare, a load).
    void restart(int running);
    // Whether a build can start now without fresh storage: a slot that neither runs nor fades out has storage
    // (`hasStorage`), a slot waits (it is replaced), or no fade runs.
    bool hasRoomToBuild(const std::array<bool, numSlots>& hasStorage);
    // A slot to build in: the waiting one (replaced), else one that neither runs nor fades out, one that
    // `hasStorage` marks first; marked as being built.
    int claim(const std::array<bool, numSlots>& hasStorage);
    // The owner, with no stage running: `index` waits for process to prime and take it.
    void queue(int index);
    // The slot queued for process to prime and take, or -1 (none, or one a stage brought).
    int queued();
    // Forgets a waiting slot; or only one a stage brought (a queued one stays).
    void drop();
    void dropStaged();
    // A slot waits, fades or is being built.
    bool isBusy();
    // Which slots neither run, fade out, wait nor are being built.
    std::array<bool, numSlots> unused();
    // The stage building in `index` gives up (a stop came before its slot was ready): nothing is built.
    void abandon(int index);
    // With process stopped (a reset): a waiting slot runs from now on, returned (else -1); no fade runs.
    int takeWaitingNow();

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

    // The slot process is about to take: where it stands in the stream, and whether process primes it
    // itself from the kept input (a queued slot).
    struct Waiting
    {
        int index;
        int64_t position;
        bool primeAtTake;
    };
    // process: when the lock is free and the waiting slot can be taken at stream position `end` (no fade of
    // its own runs, `fadeRunning`), calls bringIn(Waiting) holding the lock, then the slot runs from now on and
    // the running one fades out; true then. A staged slot more than maxGap behind waits for its stage to bring
    // it closer, unless the stage gave up chasing. Never waits.
    template <typename BringIn>
    bool tryTake(bool fadeRunning, int64_t end, int maxGap, BringIn&& bringIn)
    {
        std::unique_lock<std::mutex> guard(lock, std::try_to_lock);
        if (!guard.owns_lock() || !readyToTake(fadeRunning, end, maxGap))
            return false;
        bringIn(Waiting{ready, readyPosition, readyPrimeAtTake});
        takeReady();
        return true;
    }
    // process: a fade has ended. When the lock is busy the end is left pending, and whoever holds the lock
    // next applies it (settleFade; a take also clears it).
    void fadeEnded();

  private:
    // Holding the lock.
    bool readyToTake(bool fadeRunning, int64_t end, int maxGap);
    void takeReady();
    // Holding the lock, on any thread: a fade end process could not record is recorded.
    void settleFade();

    // Every field is guarded by `lock`. process only tries it (it never waits); the staging thread and the
    // owner take it for an exchange of indices and nothing more.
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
};

} // namespace kelm::audio
