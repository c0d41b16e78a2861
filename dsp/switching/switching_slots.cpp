#include "dsp/switching/switching_slots.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace kelm::audio
{

namespace
{

using Clock = SlotHandOver::Clock;

// A bounded chase gives up after this long (see Policy::Chase::bounded): the audio thread's share stays one
// block.
constexpr auto chaseLimit = std::chrono::milliseconds(250);
constexpr auto pollInterval = std::chrono::milliseconds(1);
// How long a build waits for a running fade to end before it builds in fresh storage.
constexpr auto fadeWait = std::chrono::milliseconds(100);
// How often a stage starts its priming again after the stream overtook it before it primes without the past.
constexpr int primeAttempts = 20;

// The staging thread: feeds consume(chunk, start) the stream from `position` to the newest sample, in chunks
// no longer than the ring's appends, until less than one such chunk is left (at least one is fed). False when
// the ring lost samples on the way (the stream overtook the reader), or when `stop` was set (the caller tells
// which).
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
            consume(chunk, position);
            position += n;
        }
    }
}

// process's thread (the ring's writer): feeds consume(chunk, start) the kept stream from `from` to `to`, in
// chunks no longer than the ring's appends; a stretch the ring no longer holds is left out.
template <typename Consume>
void feedFromRing(const InputRing& ring, int64_t from, int64_t to, Signal<float>& chunk, Consume&& consume)
{
    for (int64_t position = from; position < to;)
    {
        const int n = static_cast<int>(std::min<int64_t>(to - position, ring.getMaxAppend()));
        chunk.resize(ring.getNumChannels(), n);
        if (ring.readByWriter(position, n, chunk.data->channels.data()))
            consume(chunk, position);
        position += n;
    }
}

} // namespace

SwitchingSlots::SwitchingSlots(SwitchedPart& part_, const Policy& policy_)
    : part(part_), policy(policy_), crossfade(policy_.fade)
{
}

void SwitchingSlots::prepare(int numChannels, int keptLength, int maxBlockLength, int fadeLength)
{
    keptLength = std::max(keptLength, 0);
    const int maxBlock = std::max(maxBlockLength, 1);
    // Room for the past a stage primes from and for the stream that runs on while it primes and catches up;
    // an overtaken stage starts again.
    const int headroom = std::max({keptLength, 16 * maxBlock, 8192});
    ring.setShape(numChannels, keptLength + headroom, maxBlock);
    const int channels = std::max(numChannels, 1);
    keptChunk = Signal<float>(channels, maxBlock, 0.0f);
    stageChunk = Signal<float>(channels, maxBlock, 0.0f);
    pieceStart.assign(static_cast<std::size_t>(channels), nullptr);
    crossfade.setLength(fadeLength);
    stopRequested.store(false);
}

void SwitchingSlots::restart(int running_)
{
    handOver.restart(running_);
    running = running_;
    fadingOut = -1;
    crossfade.start();
}

void SwitchingSlots::reset()
{
    // A queued slot is the newest: it runs from now on (from silence, like everything after a reset).
    const int taken = handOver.takeWaitingNow();
    if (taken >= 0)
    {
        running = taken;
        part.takenAtReset(taken);
    }
    fadingOut = -1;
    crossfade.start();
    ring.clear();
}

// ---- The staging thread ---------------------------------------------------------------------------------

int SwitchingSlots::claimSlot()
{
    // Storage for a third slot would serve only while a fade runs: a build waits for the fade to end (a few
    // blocks) and builds in the retired slot's storage instead. A stream that stopped mid-fade ends the wait.
    std::array<bool, numSlots> hasStorage{};
    const auto giveUp = Clock::now() + fadeWait;
    for (;;)
    {
        for (int i = 0; i < numSlots; ++i)
            hasStorage[static_cast<std::size_t>(i)] = part.hasStorage(i);
        if (handOver.hasRoomToBuild(hasStorage))
            break;
        if (stopRequested.load() || Clock::now() > giveUp)
            break;
        std::this_thread::sleep_for(pollInterval);
    }
    const int index = handOver.claim(hasStorage);
    part.provide(index);
    return index;
}

void SwitchingSlots::prime(int index, int64_t& position)
{
    for (int attempt = 0; attempt < primeAttempts && !stopRequested.load(); ++attempt)
    {
        if (part.primeForStage(index, ring, position) && catchUp(index, position))
            return;
        ring.release();
        std::this_thread::sleep_for(pollInterval);
    }
    // Pathological starvation: without the past the ring lost.
    if (part.primeWithoutPast(index, ring, position))
        catchUp(index, position);
}

bool SwitchingSlots::catchUp(int index, int64_t& position)
{
    return catchUpFromRing(ring, position, stageChunk, stopRequested,
                           [&](Signal<float>& chunk, int64_t start)
                           { part.runKept(index, chunk, start, SwitchedPart::Side::staging); });
}

bool SwitchingSlots::primeAndOffer(int index)
{
    int64_t position = 0;
    prime(index, position);

    // Offer it; while process has not taken it and the stream moves on, take it back and catch up again, so
    // that process never has more than about one block to feed it. A stop before it was ready leaves nothing
    // behind: the owner builds it again later.
    const auto chaseStart = Clock::now();
    auto lastMove = chaseStart;
    bool overtaken = false;
    for (;;)
    {
        if (stopRequested.load())
        {
            handOver.abandon(index);
            return false;
        }
        const bool final = policy.chase == Policy::Chase::bounded &&
                           (overtaken || Clock::now() - chaseStart > chaseLimit);
        if (handOver.offer(index, position, final, ring, stopRequested, lastMove) !=
            SlotHandOver::Outcome::behind)
            return true;
        if (!catchUp(index, position) && !stopRequested.load())
        {
            // A catch-up the stream overtook: priming again would only fall further behind where the chase is
            // bounded.
            if (policy.chase == Policy::Chase::bounded)
                overtaken = true;
            else
                prime(index, position);
        }
    }
}

// ---- The audio thread ------------------------------------------------------------------------------------

void SwitchingSlots::beginBlock(const Signal<float>& input)
{
    const bool streamed = ring.getNumChannels() == input.numChannels && input.numSamples > 0;
    if (streamed || fadingOut >= 0)
        take();
    if (streamed)
        keep(input);
}

void SwitchingSlots::keep(const Signal<float>& input)
{
    const int n = input.numSamples;
    if (policy.longBlocks == Policy::LongBlocks::skipped || n <= ring.getMaxAppend())
    {
        ring.append(input.data->channels.data(), n);
        return;
    }
    for (int start = 0; start < n; start += ring.getMaxAppend())
    {
        for (int ch = 0; ch < input.numChannels; ++ch)
            pieceStart[static_cast<std::size_t>(ch)] = input[ch] + start;
        ring.append(pieceStart.data(), std::min(ring.getMaxAppend(), n - start));
    }
}

void SwitchingSlots::take()
{
    const int64_t end = ring.getWrittenByWriter();
    int incoming = -1;
    const bool taken = handOver.tryTake(fadingOut >= 0, end, ring.getMaxAppend(),
                                        [&](const SlotHandOver::Waiting& waiting)
                                        {
                                            incoming = waiting.index;
                                            part.beforeTake(incoming);
                                            if (waiting.primeAtTake)
                                                part.primeAtTake(incoming, ring, end);
                                            // At most one block: of a slot the stage gave up chasing only
                                            // the newest block is fed, the rest of the distance is left out
                                            // (the fade covers the seam).
                                            const int64_t from =
                                                waiting.primeAtTake
                                                    ? end
                                                    : std::max(waiting.position, end - ring.getMaxAppend());
                                            feedKept(incoming, from, end);
                                        });
    if (!taken)
        return;
    const int outgoing = std::exchange(running, incoming);
    fadingOut = outgoing;
    crossfade.start();
    part.taken(incoming, outgoing);
    handOvers.fetch_add(1, std::memory_order_relaxed);
}

void SwitchingSlots::feedKept(int index, int64_t from, int64_t to)
{
    feedFromRing(ring, from, to, keptChunk,
                 [&](Signal<float>& chunk, int64_t start)
                 { part.runKept(index, chunk, start, SwitchedPart::Side::process); });
}

void SwitchingSlots::blend(Signal<float>& incoming, const Signal<float>& outgoing, int n)
{
    if (incoming.numChannels == outgoing.numChannels && incoming.numSamples == outgoing.numSamples)
        crossfade.apply(incoming, outgoing, n);
    else
        crossfade.cutShort();
}

void SwitchingSlots::endFadeIfOver()
{
    if (fadingOut >= 0 && crossfade.isOver())
    {
        fadingOut = -1;
        handOver.fadeEnded();
    }
}

} // namespace kelm::audio
