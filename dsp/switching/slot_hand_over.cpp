#include "dsp/switching/slot_hand_over.h"

#include <thread>
#include <utility>

namespace kelm::audio
{

namespace
{

// A stage that waits for process polls this often; it gives up waiting once the stream has not moved for
// idleStream and no fade runs (the host stopped processing: the slot stays queued and process takes it
// whenever it runs again, with nothing to catch up).
constexpr auto pollInterval = std::chrono::milliseconds(1);
constexpr auto idleStream = std::chrono::milliseconds(50);

} // namespace

void SlotHandOver::restart(int running)
{
    std::lock_guard<std::mutex> guard(lock);
    live = running;
    fading = -1;
    fadeEndPending.store(false, std::memory_order_relaxed);
    ready = -1;
    building = -1;
    readyAnyDistance = false;
    readyPrimeAtTake = false;
}

bool SlotHandOver::hasRoomToBuild(const std::array<bool, numSlots>& hasStorage)
{
    std::lock_guard<std::mutex> guard(lock);
    settleFade();
    bool spare = false;
    for (int i = 0; i < numSlots; ++i)
        spare = spare || (i != live && i != fading && hasStorage[static_cast<std::size_t>(i)]);
    return spare || ready >= 0 || fading < 0;
}

int SlotHandOver::claim(const std::array<bool, numSlots>& hasStorage)
{
    std::lock_guard<std::mutex> guard(lock);
    settleFade();
    int index = -1;
    if (ready >= 0)
        index = std::exchange(ready, -1);
    else
        for (int i = 0; i < numSlots; ++i)
            if (i != live && i != fading && (index < 0 || (hasStorage[static_cast<std::size_t>(i)] &&
                                                            !hasStorage[static_cast<std::size_t>(index)])))
                index = i;
    building = index;
    readyPrimeAtTake = false;
    return index;
}

void SlotHandOver::queue(int index)
{
    std::lock_guard<std::mutex> guard(lock);
    ready = index;
    building = -1;
    readyAnyDistance = false;
    readyPrimeAtTake = true;
}

int SlotHandOver::queued()
{
    std::lock_guard<std::mutex> guard(lock);
    return ready >= 0 && readyPrimeAtTake ? ready : -1;
}

void SlotHandOver::drop()
{
    std::lock_guard<std::mutex> guard(lock);
    ready = -1;
    readyPrimeAtTake = false;
}

void SlotHandOver::dropStaged()
{
    std::lock_guard<std::mutex> guard(lock);
    if (!readyPrimeAtTake)
        ready = -1;
}

void SlotHandOver::abandon(int index)
{
    std::lock_guard<std::mutex> guard(lock);
    if (building == index)
        building = -1;
}

int SlotHandOver::takeWaitingNow()
{
    std::lock_guard<std::mutex> guard(lock);
    const int taken = ready;
    if (ready >= 0)
        live = std::exchange(ready, -1);
    readyPrimeAtTake = false;
    fading = -1;
    return taken;
}

std::array<bool, SlotHandOver::numSlots> SlotHandOver::unused()
{
    std::lock_guard<std::mutex> guard(lock);
    settleFade();
    std::array<bool, numSlots> result{};
    for (int i = 0; i < numSlots; ++i)
        result[static_cast<std::size_t>(i)] = i != live && i != fading && i != ready && i != building;
    return result;
}

bool SlotHandOver::isBusy()
{
    std::lock_guard<std::mutex> guard(lock);
    settleFade();
    return ready >= 0 || fading >= 0 || building >= 0;
}

SlotHandOver::Outcome SlotHandOver::offer(int index, int64_t position, bool final, InputRing& ring,
                                          const std::atomic<bool>& stop, Clock::time_point& lastMove)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        ready = index;
        building = -1;
        readyPosition = position;
        readyAnyDistance = final;
        readyPrimeAtTake = false;
    }
    ring.release();
    if (final)
        return Outcome::stopped;
    int64_t lastWritten = ring.getWritten();
    for (;;)
    {
        std::this_thread::sleep_for(pollInterval);
        if (stop.load())
            return Outcome::stopped;
        const int64_t written = ring.getWritten();
        if (written != lastWritten)
        {
            lastWritten = written;
            lastMove = Clock::now();
        }
        std::lock_guard<std::mutex> guard(lock);
        if (ready != index)
            return Outcome::taken;
        // Taken back while process has more than a block to feed it, so that its share stays within a block.
        if (written - position > ring.getMaxAppend())
        {
            ready = -1;
            building = index;
            return Outcome::behind;
        }
        // Not while a fade runs: the stream that ends it, whenever it runs again, would leave the slot further
        // behind than process takes, with no stage left to bring it closer.
        settleFade();
        if (fading < 0 && Clock::now() - lastMove > idleStream)
            return Outcome::stopped;
    }
}

bool SlotHandOver::readyToTake(bool fadeRunning, int64_t end, int maxGap)
{
    if (!fadeRunning && fading >= 0)
        fading = -1;
    if (fadeRunning || ready < 0)
        return false;
    return readyPrimeAtTake || readyAnyDistance || end - readyPosition <= maxGap;
}

void SlotHandOver::takeReady()
{
    // A new fade starts: an end left pending belongs to the last one (readyToTake has applied it).
    fadeEndPending.store(false, std::memory_order_relaxed);
    fading = live;
    live = ready;
    ready = -1;
    readyPrimeAtTake = false;
}

void SlotHandOver::fadeEnded()
{
    fadeEndPending.store(true, std::memory_order_release);
    std::unique_lock<std::mutex> guard(lock, std::try_to_lock);
    if (guard.owns_lock())
        settleFade();
}

void SlotHandOver::settleFade()
{
    if (fadeEndPending.exchange(false, std::memory_order_acq_rel))
        fading = -1;
}

} // namespace kelm::audio
