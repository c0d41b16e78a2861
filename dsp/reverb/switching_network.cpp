#include "dsp/reverb/switching_network.h"

#include <algorithm>
#include <utility>

namespace kelm::audio
{

void SwitchingNetwork::prepare(const Settings& settings, int maxBlockLength, int fadeLength, int primeLength_,
                               uint32_t tag)
{
    numChannels = settings.numChannels;
    maxBlock = std::max(maxBlockLength, 1);
    primeLength = std::max(primeLength_, 0);
    reservedLength.store(maxBlock);
    switching.prepare(std::max(numChannels, 1), primeLength, maxBlock, fadeLength);
    const int channels = std::max(numChannels, 1);
    fadeOut = Signal<float>(channels, maxBlock, 0.0f);
    keptOutput = Signal<float>(channels, maxBlock, 0.0f);
    stageOutput = Signal<float>(channels, maxBlock, 0.0f);
    switching.restart(0);
    build(0, settings, tag);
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
    switching.restart(switching.runningSlot());
    build(switching.runningSlot(), settings, tag);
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

void SwitchingNetwork::queue(const Settings& settings, uint32_t tag)
{
    switching.queue([&](int index) { build(index, settings, tag); });
    newestRoom.store(tag, std::memory_order_release);
    newestFilters.store(std::max(newestFilters.load(), tag), std::memory_order_release);
}

bool SwitchingNetwork::stage(const Settings& settings, uint32_t tag)
{
    return switching.stage([&](int index) { build(index, settings, tag); });
}

bool SwitchingNetwork::isSwitching()
{
    if (switching.isBusy())
        return true;
    std::lock_guard<std::mutex> guard(filterHandOver);
    return designWaiting;
}

void SwitchingNetwork::riseFrom(Signal<float>& chunk, int64_t start, int64_t cutAt) const
{
    // Before position 0 the stream is silence: a send kept from there on is whole.
    if (cutAt <= 0)
        return;
    const int64_t first = std::max<int64_t>(cutAt - start, 0);
    const int64_t last = std::min<int64_t>(cutAt + switching.getFadeLength() - start, chunk.numSamples);
    for (int64_t i = first; i < last; ++i)
    {
        const float gain = switching.riseGain(static_cast<int>(start + i - cutAt));
        for (int ch = 0; ch < chunk.numChannels; ++ch)
            chunk[ch][i] *= gain;
    }
}

void SwitchingNetwork::runKept(int index, Signal<float>& chunk, int64_t start, Side side)
{
    const bool staging = side == Side::staging;
    riseFrom(chunk, start, staging ? stageCut : keptCut);
    slot(index).runLateReverb(chunk, staging ? stageOutput : keptOutput);
}

// ---- The staging thread ---------------------------------------------------------------------------------

bool SwitchingNetwork::primeForStage(int index, InputRing& ring, int64_t& position)
{
    // The new lines ring with the kept send before they take over, so the tail does not start from silence.
    slot(index).reset();
    stageCut = ring.getWritten() - primeLength;
    position = std::max<int64_t>(stageCut, 0);
    return true;
}

bool SwitchingNetwork::primeWithoutPast(int index, InputRing& ring, int64_t& position)
{
    // From the newest samples only.
    slot(index).reset();
    position = stageCut = ring.getWritten();
    return false;
}

// ---- The audio thread ------------------------------------------------------------------------------------

void SwitchingNetwork::beforeTake(int incoming)
{
    // A block longer than prepared may have come since the network was built.
    slot(incoming).reserve(reservedLength.load());
}

void SwitchingNetwork::primeAtTake(int index, const InputRing& ring, int64_t end)
{
    (void)ring;
    keptCut = end - primeLength;
    switching.feedKept(index, std::max<int64_t>(keptCut, 0), end);
    keptCut = 0;
}

void SwitchingNetwork::taken(int incoming, int outgoing)
{
    (void)outgoing;
    const uint32_t tag = slotTag[static_cast<std::size_t>(incoming)];
    // Filters that took over after the network was built stay in force.
    if (designInForceSet && designInForceTag > tag)
        slot(incoming).retuneLineFilters(designInForce, 0);
    newestRoom.store(tag, std::memory_order_release);
    if (newestFilters.load() < tag)
        newestFilters.store(tag, std::memory_order_release);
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
    if (waitingDesignTag <= slotTag[static_cast<std::size_t>(switching.runningSlot())] ||
        (designInForceSet && waitingDesignTag <= designInForceTag))
        return;
    // An exchange of the designs' storage: no heap call on this thread.
    std::swap(designInForce, waitingDesign);
    designInForceTag = waitingDesignTag;
    designInForceSet = true;
    running().retuneLineFilters(designInForce, switching.getFadeLength());
}

void SwitchingNetwork::process(const Signal<float>& send, Signal<float>& result)
{
    // Blocks longer than announced go into the kept send in pieces it takes.
    switching.beginBlock(send);
    takeFilters();

    running().runLateReverb(send, result);
    if (!switching.isFading())
        return;
    // The two networks' tails are uncorrelated (other line lengths): the fade keeps their power.
    slot(switching.fadingSlot()).runLateReverb(send, fadeOut);
    switching.blend(result, fadeOut, send.numSamples);
    switching.endFadeIfOver();
}

void SwitchingNetwork::reserve(int maxBlockLength)
{
    // Only the networks process runs: a stage may be building another one meanwhile, which reserves for
    // itself (or is reserved when taken).
    reservedLength.store(std::max(maxBlockLength, 1));
    running().reserve(maxBlockLength);
    if (switching.isFading())
        slot(switching.fadingSlot()).reserve(maxBlockLength);
    const int channels = std::max(numChannels, 1);
    fadeOut.resize(channels, std::max(maxBlockLength, 1));
    keptOutput.resize(channels, std::max(maxBlockLength, 1));
}

void SwitchingNetwork::reset()
{
    switching.reset();
    running().reset();
}

void SwitchingNetwork::takenAtReset(int index)
{
    newestRoom.store(slotTag[static_cast<std::size_t>(index)], std::memory_order_release);
}

} // namespace kelm::audio
