#include "dsp/dormant/frame_repair_processor.h"
#include "dsp/dormant/accepted_configurations.h"
#include "dsp/dormant/usable_input.h"

#include "dsp/signal/windows.h"

#include <algorithm>

namespace kelm::audio
{

FrameRepairProcessor::FrameRepairProcessor(std::span<const ParameterRow> rows, ParameterPolicy policy)
    : parameters(rows, policy)
{
}

bool FrameRepairProcessor::prepare(const ChannelConfiguration& input, const ChannelConfiguration& output)
{
    BaseAudioProcessor::prepare(input, output);
    if (!isAcceptedPair(input, output))
        return false;
    const bool newLayout = input.numChannels != numChannels;
    numChannels = input.numChannels;
    sampleRate = input.sampleRate;
    sizeFrames();
    lastRepairEnd.assign(static_cast<size_t>(std::max(numChannels, 0)), 0);
    if (newLayout)
    {
        // Queued samples and the last frame's tail of another channel count have no place in the new
        // frames: the stream starts again as after reset.
        previousTail = Signal<float>();
        reset();
    }
    return true;
}

void FrameRepairProcessor::getLatency(LatencyInfo& info)
{
    info = LatencyInfo{};
    info.outputDelay = frameLength + edgeLength;
}

void FrameRepairProcessor::getParameterRange(int index, float& minimum, float& maximum)
{
    parameters.getRange(index, minimum, maximum);
}

float FrameRepairProcessor::getParameter(int index)
{
    return parameters.get(index);
}

void FrameRepairProcessor::setParameter(int index, float value, bool)
{
    parameters.set(index, value);
}

void FrameRepairProcessor::reset()
{
    inputFifo.clear();
    if (numChannels > 0 && edgeLength > 0)
        inputFifo.push(Signal<float>(numChannels, edgeLength, 0.0f));
    outputFifo.clear();
    lastRepairEnd.assign(static_cast<size_t>(std::max(numChannels, 0)), 0);
}

Signal<float> FrameRepairProcessor::process(const Signal<float>& input)
{
    // Before a successful prepare there are no frames to fill, and a block of another channel count has no
    // place in them: no output.
    if (frameLength <= 2 * edgeLength || numChannels < 1 ||
        (input.hasStorage() && input.numChannels != numChannels))
        return Signal<float>(std::max(numChannels, 0), 0);
    // The queue keeps its own copy: the caller may reuse its block.
    if (input.hasStorage())
        inputFifo.push(usableCopy(input));

    while (inputFifo.totalSamples > frameLength + edgeLength)
    {
        const Signal<float> x = inputFifo.peek(frameLength);
        if (window.numSamples != x.numSamples || window.numChannels != numChannels)
            window = makeHammingWindow(x.numSamples).replicate(numChannels);
        std::vector<int> repairEnds;
        const Signal<float> r = repairFrame(x, repairEnds);

        // A run that started before the previous frame's tail keeps the re-synthesis made in that frame.
        if (previousTail.numSamples > 0)
        {
            for (int c = 0; c < numChannels; ++c)
            {
                const int w = lastRepairEnd[static_cast<size_t>(c)];
                if (w > edgeLength)
                    std::copy_n(previousTail[c], std::min(w, frameLength) - edgeLength, r[c] + edgeLength);
                lastRepairEnd[static_cast<size_t>(c)] =
                    repairEnds[static_cast<size_t>(c)] + 2 * edgeLength - frameLength;
            }
        }
        previousTail = r.getSamples(frameLength - edgeLength, edgeLength);
        outputFifo.push(r.getSamples(edgeLength, frameLength - 2 * edgeLength));
        inputFifo.skip(frameLength - 2 * edgeLength);
    }
    return outputFifo.read(static_cast<int>(outputFifo.totalSamples));
}

} // namespace kelm::audio
