#include "dsp/convolver/switching_convolver.h"

#include <algorithm>

namespace kelm::audio
{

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

void SwitchingConvolver::prepareStaging(int numInputs, int historyLength, int maxBlockLength, int fadeLength)
{
    switching.prepare(numInputs, historyLength, maxBlockLength, fadeLength);
    switching.restart(switching.runningSlot());
}

void SwitchingConvolver::load(const std::vector<Signal<float>>& responses, int blockSize, uint32_t tag)
{
    const int active = switching.runningSlot();
    switching.restart(active);
    slot(active).setImpulseResponses(responses, blockSize);
    slotTag[static_cast<std::size_t>(active)] = tag;
    liveTag.store(tag, std::memory_order_release);
}

void SwitchingConvolver::build(int index, const std::vector<Signal<float>>& responses, int blockSize, uint32_t tag)
{
    slot(index).setImpulseResponses(responses, blockSize);
    slotTag[static_cast<std::size_t>(index)] = tag;
    const InputRing& ring = switching.keptInput();
    slotHistory[static_cast<std::size_t>(index)] =
        std::min(responses.front().numSamples, ring.getCapacity() - ring.getMaxAppend());
}

void SwitchingConvolver::queue(const std::vector<Signal<float>>& responses, int blockSize, uint32_t tag)
{
    if (responses.empty())
        return;
    switching.queue([&](int index) { build(index, responses, blockSize, tag); });
}

bool SwitchingConvolver::stage(const std::vector<Signal<float>>& responses, int blockSize, uint32_t tag)
{
    if (responses.empty())
        return true;
    // The old responses stay once the new ones are taken (fading out, then spare for the next stage to build
    // in).
    return switching.stage([&](int index) { build(index, responses, blockSize, tag); });
}

std::optional<uint32_t> SwitchingConvolver::queuedTag()
{
    const int index = switching.queuedSlot();
    if (index >= 0)
        return slotTag[static_cast<std::size_t>(index)];
    return std::nullopt;
}

void SwitchingConvolver::reserve(int maxBlockLength)
{
    // Only the convolvers process runs: a stage may be building another one meanwhile, which reserves for
    // itself (or is reserved when taken).
    reservedLength.store(std::max(maxBlockLength, 0));
    reserveSlot(switching.runningSlot());
    if (switching.isFading())
        reserveSlot(switching.fadingSlot());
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
    switching.reset();
    slot(switching.runningSlot()).reset();
}

void SwitchingConvolver::takenAtReset(int index)
{
    liveTag.store(slotTag[static_cast<std::size_t>(index)], std::memory_order_release);
    reserveSlot(index);
    if (lastHostBlockLength > 0)
        slot(index).setBlockSize(lastHostBlockLength);
}

bool SwitchingConvolver::setBlockSize(int hostBlockLength)
{
    lastHostBlockLength = hostBlockLength;
    bool changed = slot(switching.runningSlot()).setBlockSize(hostBlockLength);
    if (switching.isFading())
        changed = slot(switching.fadingSlot()).setBlockSize(hostBlockLength) || changed;
    return changed;
}

Signal<float> SwitchingConvolver::run(Convolver& convolver, const Signal<float>& input)
{
    return combine == Combine::matrix ? convolver.processMatrix(input) : convolver.process(input);
}

void SwitchingConvolver::runKept(int index, Signal<float>& chunk, int64_t start, Side side)
{
    (void)start;
    (void)side;
    run(slot(index), chunk);
}

// ---- The staging thread ---------------------------------------------------------------------------------

void SwitchingConvolver::provide(int index)
{
    auto& convolver = slots[static_cast<std::size_t>(index)];
    if (convolver == nullptr)
    {
        convolver = std::make_unique<Convolver>();
        if (halfPartitions)
            convolver->enableHalfPartitions();
    }
    reserveSlot(index);
}

bool SwitchingConvolver::primeForStage(int index, InputRing& ring, int64_t& position)
{
    // Kept between stages: a job touches no fresh page for it after the first.
    Signal<float>& history = primeHistory;
    const int length = std::max(slotHistory[static_cast<std::size_t>(index)], 0);
    history.resize(ring.getNumChannels(), length);
    // A primed convolver works off the frames its history completes in its first call. Priming one block
    // short of the stream's end makes that call in the catch-up, and not on the audio thread.
    position = ring.getWritten() - ring.getMaxAppend();
    if (!ring.read(position - length, length, history.data->channels.data()))
        return false;
    slot(index).setHistory(history);
    return true;
}

bool SwitchingConvolver::primeWithoutPast(int index, InputRing& ring, int64_t& position)
{
    // Silence where the ring lost the past.
    position = ring.getWritten() - ring.getMaxAppend();
    slot(index).setHistory(Signal<float>(ring.getNumChannels(), 0));
    return true;
}

void SwitchingConvolver::releaseSpare()
{
    std::array<std::unique_ptr<Convolver>, numSlots> retired;
    const auto unused = switching.unusedSlots();
    for (int i = 0; i < numSlots; ++i)
        if (unused[static_cast<std::size_t>(i)])
        {
            retired[static_cast<std::size_t>(i)] = std::move(slots[static_cast<std::size_t>(i)]);
            slotReserved[static_cast<std::size_t>(i)] = 0;
        }
}

// ---- The audio thread ------------------------------------------------------------------------------------

// A queued set's past: the newest samples of the stream, the position it is taken at (offline work, on
// process's thread: the allocation is of no concern there).
void SwitchingConvolver::primeAtTake(int index, const InputRing& ring, int64_t end)
{
    const int length = slotHistory[static_cast<std::size_t>(index)];
    Signal<float> history(ring.getNumChannels(), std::max(length, 0));
    if (length > 0 && !ring.readByWriter(end - length, length, history.data->channels.data()))
        for (int ch = 0; ch < history.numChannels; ++ch)
            vp_fill_f32(0.0f, history[ch], length);
    slot(index).setHistory(history);
}

void SwitchingConvolver::taken(int incoming, int outgoing)
{
    Convolver& convolver = slot(incoming);
    reserveSlot(incoming);
    // A block longer than prepared may have re-partitioned the running convolver since the stage began.
    if (lastHostBlockLength > 0 && convolver.getBlockSize() != slot(outgoing).getBlockSize())
        convolver.setBlockSize(lastHostBlockLength);
    liveTag.store(slotTag[static_cast<std::size_t>(incoming)], std::memory_order_release);
}

Signal<float> SwitchingConvolver::process(const Signal<float>& input)
{
    switching.beginBlock(input);
    Signal<float> result = run(slot(switching.runningSlot()), input);
    if (!switching.isFading())
        return result;
    {
        // The old convolver's block shares its storage: let go of it before the staging thread may free that
        // convolver, or the last reference, and the free, would be this thread's.
        const Signal<float> old = run(slot(switching.fadingSlot()), input);
        switching.blend(result, old, input.numSamples);
    }
    switching.endFadeIfOver();
    return result;
}

} // namespace kelm::audio
