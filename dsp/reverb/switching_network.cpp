#include "dsp/reverb/switching_network.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

namespace kelm::audio
{

namespace
{

// How often a stage starts its priming again after the stream overtook it, and how long it waits between.
constexpr int primeAttempts = 20;
constexpr auto primeRetryInterval = std::chrono::milliseconds(1);

} // namespace

void SwitchingNetwork::prepare(const Settings& settings, int maxBlockLength, int fadeLength_, int primeLength_,
                               uint32_t tag)
{
    numChannels = settings.numChannels;
    maxBlock = std::max(maxBlockLength, 1);
    fadeLength = std::max(fadeLength_, 1);
    primeLength = std::max(primeLength_, 0);
    reservedLength.store(maxBlock);
    riseGains.resize(static_cast<std::size_t>(fadeLength));
    fallGains.resize(static_cast<std::size_t>(fadeLength));
    for (int k = 0; k < fadeLength; ++k)
    {
        const double x = static_cast<double>(k + 1) / static_cast<double>(fadeLength);
        const double angle = 0.25 * M_PI * (1.0 - std::cos(M_PI * x));
        riseGains[static_cast<std::size_t>(k)] = static_cast<float>(std::sin(angle));
        fallGains[static_cast<std::size_t>(k)] = static_cast<float>(std::cos(angle));
    }
    // Room for the send a stage primes from and for the stream that runs on meanwhile.
    const int headroom = std::max({primeLength, 16 * maxBlock, 8192});
    ring.setShape(std::max(numChannels, 1), primeLength + headroom, maxBlock);
    const int channels = std::max(numChannels, 1);
    fadeOut = Signal<float>(channels, maxBlock, 0.0f);
    keptBlock = Signal<float>(channels, maxBlock, 0.0f);
    keptOutput = Signal<float>(channels, maxBlock, 0.0f);
    stageBlock = Signal<float>(channels, maxBlock, 0.0f);
    stageOutput = Signal<float>(channels, maxBlock, 0.0f);
    stopRequested.store(false);
    active = 0;
    handOver.restart(active);
    activeFading = -1;
    fadePosition = 0;
    build(active, settings, tag);
    newestRoom.store(tag, std::memory_order_release);
    // Designs of this shape from now on are copied and exchanged without a heap call on process's thread.
    designInForce = running().designLineFilters(settings);
    designInForceTag = tag;
    designInForceSet = false;
    std::lock_guard<std::mutex> guard(filterHandOver);
    waitingDesign = designInForce;
    designWaiting = false;
    newestFilters.store(tag, std::memory_order_release);
}

void SwitchingNetwork::build(int index, const Settings& settings, uint32_t tag)
{
    DelayNetwork& network = slot(index);
    network.updateDelayLines(settings);
    network.reserve(reservedLength.load());
    network.reset();
    slotTag[static_cast<std::size_t>(index)] = tag;
}

void SwitchingNetwork::load(const Settings& settings, uint32_t tag)
{
    handOver.restart(active);
    activeFading = -1;
    build(active, settings, tag);
    newestRoom.store(tag, std::memory_order_release);
    designInForceSet = false;
    std::lock_guard<std::mutex> guard(filterHandOver);
    designWaiting = false;
    newestFilters.store(tag, std::memory_order_release);
}

void SwitchingNetwork::loadFilters(const LineFilterDesign& design, uint32_t tag)
{
    running().applyLineFilters(numChannels, design);
    designInForce = design;
    designInForceTag = tag;
    designInForceSet = true;
    std::lock_guard<std::mutex> guard(filterHandOver);
    designWaiting = false;
    newestFilters.store(tag, std::memory_order_release);
}

void SwitchingNetwork::handOverFilters(const LineFilterDesign& design, uint32_t tag)
{
    std::lock_guard<std::mutex> guard(filterHandOver);
    waitingDesign = design;
    waitingDesignTag = tag;
    designWaiting = true;
    newestFilters.store(std::max(newestFilters.load(), tag), std::memory_order_release);
}

void SwitchingNetwork::dropWaiting()
{
    handOver.drop();
}

void SwitchingNetwork::queue(const Settings& settings, uint32_t tag)
{
    const int index = handOver.claim();
    build(index, settings, tag);
    handOver.queue(index);
    newestRoom.store(tag, std::memory_order_release);
    newestFilters.store(std::max(newestFilters.load(), tag), std::memory_order_release);
}

bool SwitchingNetwork::isSwitching()
{
    if (handOver.isBusy())
        return true;
    std::lock_guard<std::mutex> guard(filterHandOver);
    return designWaiting;
}

// ---- The staging thread ---------------------------------------------------------------------------------

void SwitchingNetwork::riseFrom(Signal<float>& chunk, int64_t start, int64_t cutAt) const
{
    // Before position 0 the stream is silence: a send kept from there on is whole.
    if (cutAt <= 0)
        return;
    const int64_t first = std::max<int64_t>(cutAt - start, 0);
    const int64_t last = std::min<int64_t>(cutAt + fadeLength - start, chunk.numSamples);
    for (int64_t i = first; i < last; ++i)
    {
        const float gain = riseGains[static_cast<std::size_t>(start + i - cutAt)];
        for (int ch = 0; ch < chunk.numChannels; ++ch)
            chunk[ch][i] *= gain;
    }
}

bool SwitchingNetwork::catchUp(DelayNetwork& network, int64_t& position, int64_t cutAt)
{
    return catchUpFromRing(ring, position, stageBlock, stopRequested,
                           [&](const Signal<float>& chunk)
                           {
                               riseFrom(stageBlock, position, cutAt);
                               network.runLateReverb(chunk, stageOutput);
                           });
}

bool SwitchingNetwork::stage(const Settings& settings, uint32_t tag)
{
    // While stopped a stage builds nothing, and a network left waiting stays.
    if (stopRequested.load())
        return false;
    const int index = handOver.claim();
    build(index, settings, tag);
    DelayNetwork& network = slot(index);

    // The new lines ring with the kept send before they take over, so the tail does not start from silence.
    int64_t position = 0;
    int64_t cutAt = 0;
    const auto prime = [&]
    {
        for (int attempt = 0; attempt < primeAttempts && !stopRequested.load(); ++attempt)
        {
            network.reset();
            cutAt = ring.getWritten() - primeLength;
            position = std::max<int64_t>(cutAt, 0);
            if (catchUp(network, position, cutAt))
                return;
            ring.release();
            std::this_thread::sleep_for(primeRetryInterval);
        }
        // Pathological starvation: from the newest samples only.
        network.reset();
        position = cutAt = ring.getWritten();
    };
    prime();

    // Queue it; while process has not taken it and the stream moves on, take it back and catch up again. A
    // stop before it was ready leaves nothing behind: the owner builds it again later.
    auto lastMove = SlotHandOver::Clock::now();
    for (;;)
    {
        if (stopRequested.load())
        {
            handOver.abandon(index);
            return false;
        }
        if (handOver.offer(index, position, false, ring, stopRequested, lastMove) != SlotHandOver::Outcome::behind)
            return true;
        if (!catchUp(network, position, cutAt) && !stopRequested.load())
            prime();
    }
}

// ---- The audio thread ------------------------------------------------------------------------------------

void SwitchingNetwork::runKept(DelayNetwork& network, int64_t from, int64_t to, int64_t cutAt)
{
    int64_t position = from;
    feedFromRing(ring, from, to, keptBlock,
                 [&](const Signal<float>& chunk)
                 {
                     riseFrom(keptBlock, position, cutAt);
                     position += chunk.numSamples;
                     network.runLateReverb(chunk, keptOutput);
                 });
}

void SwitchingNetwork::takeStaged()
{
    std::unique_lock<std::mutex> guard(handOver.lock, std::try_to_lock);
    if (!guard.owns_lock())
        return;
    SlotHandOver& h = handOver;
    const int64_t end = ring.getWrittenByWriter();
    if (!h.readyToTake(activeFading >= 0, end, ring.getMaxAppend()))
        return;
    DelayNetwork& incoming = slot(h.ready);
    // A block longer than prepared may have come since the network was built.
    incoming.reserve(reservedLength.load());
    if (h.readyPrimeAtTake)
        runKept(incoming, std::max<int64_t>(end - primeLength, 0), end, end - primeLength);
    else
        runKept(incoming, h.readyPosition, end, 0);
    const uint32_t tag = slotTag[static_cast<std::size_t>(h.ready)];
    // Filters that took over after the network was built stay in force.
    if (designInForceSet && designInForceTag > tag)
        incoming.retuneLineFilters(designInForce, 0);
    h.takeReady();
    activeFading = active;
    active = h.live;
    fadePosition = 0;
    newestRoom.store(tag, std::memory_order_release);
    if (newestFilters.load() < tag)
        newestFilters.store(tag, std::memory_order_release);
    handOvers.fetch_add(1, std::memory_order_relaxed);
}

void SwitchingNetwork::takeFilters()
{
    // A design that comes while the filters fade waits for the fade's end: cutting a fade short would jump
    // from the blend to the incoming filters.
    if (running().isRetuning())
        return;
    std::unique_lock<std::mutex> guard(filterHandOver, std::try_to_lock);
    if (!guard.owns_lock() || !designWaiting)
        return;
    designWaiting = false;
    // The running network's own filters are as new: nothing to fade to.
    if (waitingDesignTag <= slotTag[static_cast<std::size_t>(active)] ||
        (designInForceSet && waitingDesignTag <= designInForceTag))
        return;
    // An exchange of the designs' storage: no heap call on this thread.
    std::swap(designInForce, waitingDesign);
    designInForceTag = waitingDesignTag;
    designInForceSet = true;
    running().retuneLineFilters(designInForce, fadeLength);
}

void SwitchingNetwork::crossfade(Signal<float>& live_, const Signal<float>& old, int n)
{
    // The two networks' tails are uncorrelated (other line lengths): equal power keeps the level through the
    // fade.
    const int count = std::min(n, fadeLength - fadePosition);
    const float* in = riseGains.data() + fadePosition;
    const float* out = fallGains.data() + fadePosition;
    for (int ch = 0; ch < live_.numChannels && ch < old.numChannels; ++ch)
    {
        float* to = live_[ch];
        const float* from = old[ch];
        for (int i = 0; i < count; ++i)
            to[i] = in[i] * to[i] + out[i] * from[i];
    }
    fadePosition += count;
}

void SwitchingNetwork::process(const Signal<float>& send, Signal<float>& result)
{
    const int n = send.numSamples;
    const bool streamed = send.numChannels == ring.getNumChannels() && n > 0;
    if (streamed || activeFading >= 0)
        takeStaged();
    takeFilters();
    if (streamed)
    {
        // Blocks longer than announced go into the kept send in pieces it takes.
        const float* channels[DelayNetwork::maxChannels];
        for (int start = 0; start < n; start += ring.getMaxAppend())
        {
            for (int ch = 0; ch < send.numChannels && ch < DelayNetwork::maxChannels; ++ch)
                channels[ch] = send[ch] + start;
            ring.append(channels, std::min(ring.getMaxAppend(), n - start));
        }
    }

    running().runLateReverb(send, result);
    if (activeFading < 0)
        return;
    slot(activeFading).runLateReverb(send, fadeOut);
    if (fadeOut.numChannels == result.numChannels && fadeOut.numSamples == result.numSamples)
        crossfade(result, fadeOut, n);
    else
        fadePosition = fadeLength;
    if (fadePosition >= fadeLength)
    {
        activeFading = -1;
        handOver.fadeEnded();
    }
}

void SwitchingNetwork::reserve(int maxBlockLength)
{
    // Only the networks process runs: a stage may be building another one meanwhile, which reserves for
    // itself (or is reserved when taken).
    reservedLength.store(std::max(maxBlockLength, 1));
    running().reserve(maxBlockLength);
    if (activeFading >= 0)
        slot(activeFading).reserve(maxBlockLength);
    const int channels = std::max(numChannels, 1);
    fadeOut.resize(channels, std::max(maxBlockLength, 1));
    keptOutput.resize(channels, std::max(maxBlockLength, 1));
}

void SwitchingNetwork::reset()
{
    {
        std::lock_guard<std::mutex> guard(handOver.lock);
        if (handOver.ready >= 0)
        {
            active = handOver.live = std::exchange(handOver.ready, -1);
            newestRoom.store(slotTag[static_cast<std::size_t>(active)], std::memory_order_release);
        }
        handOver.readyPrimeAtTake = false;
        handOver.fading = -1;
        activeFading = -1;
        fadePosition = 0;
    }
    running().reset();
    ring.clear();
}

} // namespace kelm::audio
