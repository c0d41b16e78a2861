#include "dsp/convolver/switching_convolver.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace kelm::audio
{

namespace
{

using Clock = std::chrono::steady_clock;

// A stage whose thread gets less time than the stream needs (a machine short of cores) may never come within
// a block of it; after this long process takes the set as it stands, fed only the newest block of the
// distance (the fade covers the seam): the audio thread's share stays one block.
constexpr auto chaseLimit = std::chrono::milliseconds(250);
constexpr auto pollInterval = std::chrono::milliseconds(1);
// How long a stage waits for a running fade to end before it builds in fresh storage.
constexpr auto fadeWait = std::chrono::milliseconds(100);
// How often a stage starts its priming again after the stream overtook it before it primes with what the
// ring still holds.
constexpr int primeAttempts = 20;

} // namespace

SwitchingConvolver::SwitchingConvolver(Combine combine_) : combine(combine_)
{
    slots[0] = std::make_unique<Convolver>();
}

SwitchingConvolver::~SwitchingConvolver() = default;

void SwitchingConvolver::enableHalfPartitions()
{
    halfPartitions = true;
    for (auto& convolver : slots)
        if (convolver != nullptr)
            convolver->enableHalfPartitions();
}

void SwitchingConvolver::prepareStaging(int numInputs, int historyLength, int maxBlockLength, int fadeLength_)
{
    historyLength = std::max(historyLength, 0);
    const int maxBlock = std::max(maxBlockLength, 1);
    // Room for the history a stage primes from and for the stream that runs on while it primes and catches
    // up; an overtaken stage starts again.
    const int headroom = std::max({historyLength, 16 * maxBlock, 8192});
    ring.setShape(numInputs, historyLength + headroom, maxBlock);
    gapBlock = Signal<float>(std::max(numInputs, 1), maxBlock);
    catchUpBlock = Signal<float>(std::max(numInputs, 1), maxBlock);
    fadeLength = std::max(fadeLength_, 1);
    stopRequested.store(false);
    restartHandOver();
}

void SwitchingConvolver::restartHandOver()
{
    handOver.restart(active);
    activeFading = -1;
    fadePosition = 0;
}

void SwitchingConvolver::load(const std::vector<Signal<float>>& responses, int blockSize, uint32_t tag)
{
    restartHandOver();
    slot(active).setImpulseResponses(responses, blockSize);
    slotTag[static_cast<std::size_t>(active)] = tag;
    liveTag.store(tag, std::memory_order_release);
}

void SwitchingConvolver::queue(const std::vector<Signal<float>>& responses, int blockSize, uint32_t tag)
{
    if (responses.empty())
        return;
    const int index = claimSlot();
    slot(index).setImpulseResponses(responses, blockSize);
    slotTag[static_cast<std::size_t>(index)] = tag;
    slotHistory[static_cast<std::size_t>(index)] =
        std::min(responses.front().numSamples, ring.getCapacity() - ring.getMaxAppend());
    handOver.queue(index);
}

void SwitchingConvolver::dropWaiting()
{
    handOver.drop();
}

std::optional<uint32_t> SwitchingConvolver::queuedTag()
{
    std::lock_guard<std::mutex> guard(handOver.lock);
    if (handOver.ready >= 0 && handOver.readyPrimeAtTake)
        return slotTag[static_cast<std::size_t>(handOver.ready)];
    return std::nullopt;
}

void SwitchingConvolver::reserve(int maxBlockLength)
{
    // Only the convolvers process runs: a stage may be building another one meanwhile, which reserves for
    // itself (or is reserved when taken).
    reservedLength.store(std::max(maxBlockLength, 0));
    reserveSlot(active);
    if (activeFading >= 0)
        reserveSlot(activeFading);
}

void SwitchingConvolver::reserveSlot(int index)
{
    const int length = reservedLength.load();
    if (slotReserved[static_cast<std::size_t>(index)] == length)
        return;
    slot(index).reserve(length, combine == Combine::matrix);
    slotReserved[static_cast<std::size_t>(index)] = length;
}

void SwitchingConvolver::reset()
{
    // A queued set is the newest: it runs from now on (from silence, like everything after a reset).
    {
        std::lock_guard<std::mutex> guard(handOver.lock);
        if (handOver.ready >= 0)
        {
            active = handOver.live = std::exchange(handOver.ready, -1);
            handOver.readyPrimeAtTake = false;
            liveTag.store(slotTag[static_cast<std::size_t>(active)], std::memory_order_release);
            reserveSlot(active);
            if (lastHostBlockLength > 0)
                slot(active).setBlockSize(lastHostBlockLength);
        }
        handOver.fading = -1;
        activeFading = -1;
        fadePosition = 0;
    }
    slot(active).reset();
    ring.clear();
}

bool SwitchingConvolver::setBlockSize(int hostBlockLength)
{
    lastHostBlockLength = hostBlockLength;
    bool changed = slot(active).setBlockSize(hostBlockLength);
    if (activeFading >= 0)
        changed = slot(activeFading).setBlockSize(hostBlockLength) || changed;
    return changed;
}

bool SwitchingConvolver::isSwitching()
{
    return handOver.isBusy();
}

Signal<float> SwitchingConvolver::run(Convolver& convolver, const Signal<float>& input)
{
    return combine == Combine::matrix ? convolver.processMatrix(input) : convolver.process(input);
}

// ---- The staging thread ---------------------------------------------------------------------------------

int SwitchingConvolver::claimSlot()
{
    // Storage for a third set would serve only while a fade runs: a stage waits for the fade to end (a few
    // blocks) and builds in the retired set's storage instead, so at most two sets are kept. A stream that
    // stopped mid-fade ends the wait.
    std::array<bool, numSlots> hasStorage{};
    const auto giveUp = Clock::now() + fadeWait;
    for (;;)
    {
        bool spare = false;
        {
            std::lock_guard<std::mutex> guard(handOver.lock);
            handOver.settleFade();
            for (int i = 0; i < numSlots; ++i)
            {
                hasStorage[static_cast<std::size_t>(i)] = slots[static_cast<std::size_t>(i)] != nullptr;
                spare = spare || (i != handOver.live && i != handOver.fading && hasStorage[static_cast<std::size_t>(i)]);
            }
            if (spare || handOver.ready >= 0 || handOver.fading < 0)
                break;
        }
        if (stopRequested.load() || Clock::now() > giveUp)
            break;
        std::this_thread::sleep_for(pollInterval);
    }
    const int index = handOver.claim(hasStorage);
    auto& convolver = slots[static_cast<std::size_t>(index)];
    if (convolver == nullptr)
    {
        convolver = std::make_unique<Convolver>();
        if (halfPartitions)
            convolver->enableHalfPartitions();
    }
    reserveSlot(index);
    return index;
}

// Primes with the newest `length` samples of the stream and runs the convolver up to the stream's
// position. False when the stream kept overtaking it (it is then primed with what the ring still held).
bool SwitchingConvolver::primeAndCatchUp(Convolver& convolver, int length, int64_t& position)
{
    // Kept between stages: a job touches no fresh page for it after the first.
    Signal<float>& history = primeHistory;
    history.resize(ring.getNumChannels(), length);
    for (int attempt = 0; attempt < primeAttempts && !stopRequested.load(); ++attempt)
    {
        // A primed convolver works off the frames its history completes in its first call. Priming one block
        // short of the stream's end makes that call here, in the catch-up, and not on the audio thread.
        position = ring.getWritten() - ring.getMaxAppend();
        if (ring.read(position - length, length, history.data->channels.data()))
        {
            convolver.setHistory(history);
            if (catchUp(convolver, position))
                return true;
        }
        ring.release();
        std::this_thread::sleep_for(pollInterval);
    }
    // Pathological starvation: prime with silence where the ring lost the past.
    position = ring.getWritten() - ring.getMaxAppend();
    convolver.setHistory(Signal<float>(ring.getNumChannels(), 0));
    return catchUp(convolver, position);
}

bool SwitchingConvolver::catchUp(Convolver& convolver, int64_t& position)
{
    return catchUpFromRing(ring, position, catchUpBlock, stopRequested,
                           [&](const Signal<float>& chunk) { run(convolver, chunk); });
}

bool SwitchingConvolver::stage(const std::vector<Signal<float>>& responses, int blockSize, uint32_t tag)
{
    if (responses.empty())
        return true;
    // While stopped a stage builds nothing, and a set left waiting stays.
    if (stopRequested.load())
        return false;
    const int index = claimSlot();
    Convolver& convolver = slot(index);
    convolver.setImpulseResponses(responses, blockSize);
    const int length = std::min(responses.front().numSamples, ring.getCapacity() - ring.getMaxAppend());
    slotTag[static_cast<std::size_t>(index)] = tag;
    slotHistory[static_cast<std::size_t>(index)] = length;
    int64_t position = 0;
    if (!stopRequested.load())
        primeAndCatchUp(convolver, std::max(length, 0), position);
    // A stop before the set was ready leaves nothing behind: the owner builds it again later.
    if (stopRequested.load())
    {
        handOver.abandon(index);
        return false;
    }

    // Queue it; while process has not taken it and the stream moves on, take it back and catch up again, so
    // that process never has more than about one block to feed it. A catch-up the stream overtook ends the
    // chase at once (priming again would only fall further behind).
    const auto chaseStart = Clock::now();
    auto lastMove = chaseStart;
    bool overtaken = false;
    for (;;)
    {
        const bool final = overtaken || Clock::now() - chaseStart > chaseLimit;
        switch (handOver.offer(index, position, final, ring, stopRequested, lastMove))
        {
        case SlotHandOver::Outcome::taken:
            // The old responses stay (fading out, then spare for the next stage to build in).
            return true;
        case SlotHandOver::Outcome::stopped:
            return true;
        case SlotHandOver::Outcome::behind:
            break;
        }
        if (!catchUp(convolver, position))
        {
            if (stopRequested.load())
            {
                handOver.abandon(index);
                return false;
            }
            overtaken = true;
        }
    }
}

void SwitchingConvolver::releaseSpare()
{
    std::array<std::unique_ptr<Convolver>, numSlots> retired;
    {
        std::lock_guard<std::mutex> guard(handOver.lock);
        handOver.settleFade();
        for (int i = 0; i < numSlots; ++i)
            if (i != handOver.live && i != handOver.fading && i != handOver.ready && i != handOver.building)
            {
                retired[static_cast<std::size_t>(i)] = std::move(slots[static_cast<std::size_t>(i)]);
                slotReserved[static_cast<std::size_t>(i)] = 0;
            }
    }
}

// ---- The audio thread ------------------------------------------------------------------------------------

void SwitchingConvolver::takeStaged()
{
    std::unique_lock<std::mutex> guard(handOver.lock, std::try_to_lock);
    if (!guard.owns_lock())
        return;
    SlotHandOver& h = handOver;
    const int64_t end = ring.getWrittenByWriter();
    if (!h.readyToTake(activeFading >= 0, end, ring.getMaxAppend()))
        return;
    Convolver& incoming = slot(h.ready);
    if (h.readyPrimeAtTake)
        primeFromRing(incoming, slotHistory[static_cast<std::size_t>(h.ready)]);
    // At most one block: of a set the stage gave up chasing only the newest block is fed, the rest of the
    // distance is left out (the fade covers the seam).
    const int64_t from = h.readyPrimeAtTake ? end : std::max(h.readyPosition, end - ring.getMaxAppend());
    feedFromRing(ring, from, end, gapBlock, [&](const Signal<float>& chunk) { run(incoming, chunk); });
    reserveSlot(h.ready);
    // A block longer than prepared may have re-partitioned the running convolver since the stage began.
    if (lastHostBlockLength > 0 && incoming.getBlockSize() != slot(active).getBlockSize())
        incoming.setBlockSize(lastHostBlockLength);
    h.takeReady();
    activeFading = active;
    active = h.live;
    fadePosition = 0;
    liveTag.store(slotTag[static_cast<std::size_t>(active)], std::memory_order_release);
    handOvers.fetch_add(1, std::memory_order_relaxed);
}

// A queued set's past: the newest `length` samples of the stream, the position it is taken at (offline work,
// on process's thread: the allocation is of no concern there).
void SwitchingConvolver::primeFromRing(Convolver& convolver, int length)
{
    const int64_t end = ring.getWrittenByWriter();
    Signal<float> history(ring.getNumChannels(), std::max(length, 0));
    if (length > 0 && !ring.readByWriter(end - length, length, history.data->channels.data()))
        for (int ch = 0; ch < history.numChannels; ++ch)
            vp_fill_f32(0.0f, history[ch], length);
    convolver.setHistory(history);
}

void SwitchingConvolver::crossfade(Signal<float>& live_, const Signal<float>& old, int n)
{
    // Equal gain: the old responses' share falls linearly from 1 to 0 while the new one rises, sample by
    // sample across blocks.
    const int count = std::min(n, fadeLength - fadePosition);
    const float step = 1.0f / static_cast<float>(fadeLength);
    for (int ch = 0; ch < live_.numChannels && ch < old.numChannels; ++ch)
    {
        float* to = live_[ch];
        const float* from = old[ch];
        for (int i = 0; i < count; ++i)
        {
            const float g = static_cast<float>(fadePosition + i + 1) * step;
            to[i] = from[i] + g * (to[i] - from[i]);
        }
    }
    fadePosition += count;
}

Signal<float> SwitchingConvolver::process(const Signal<float>& input)
{
    const bool streamed = ring.getNumChannels() == input.numChannels && input.numSamples > 0;
    if (streamed || activeFading >= 0)
        takeStaged();
    if (streamed)
        ring.append(input.data->channels.data(), input.numSamples);

    Signal<float> result = run(slot(active), input);
    if (activeFading < 0)
        return result;
    {
        // The old convolver's block shares its storage: let go of it before the staging thread may free that
        // convolver, or the last reference, and the free, would be this thread's.
        const Signal<float> old = run(slot(activeFading), input);
        if (result.numChannels == old.numChannels && result.numSamples == old.numSamples)
            crossfade(result, old, input.numSamples);
        else
            fadePosition = fadeLength;
    }
    if (fadePosition >= fadeLength)
    {
        activeFading = -1;
        handOver.fadeEnded();
    }
    return result;
}

} // namespace kelm::audio
