#include "dsp/dormant/usable_input.h"

#include "dsp/signal/usable_samples.h"

namespace kelm::audio
{
namespace
{

bool allUsable(const Signal<float>& block)
{
    for (int ch = 0; ch < block.numChannels; ++ch)
    {
        const float* samples = block[ch];
        for (int i = 0; i < block.numSamples; ++i)
            if (!isUsableSample(samples[i]))
                return false;
    }
    return true;
}

} // namespace

Signal<float> usableInput(const Signal<float>& block)
{
    if (!block.hasStorage() || allUsable(block))
        return block;
    return usableCopy(block);
}

Signal<float> usableCopy(const Signal<float>& block)
{
    if (!block.hasStorage() || block.numSamples <= 0)
        return block;
    Signal<float> copy; // fresh storage of the block's shape
    silenceUnusableSamples(block, copy);
    return copy;
}

} // namespace kelm::audio
