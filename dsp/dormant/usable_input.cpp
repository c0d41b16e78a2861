#include "dsp/dormant/usable_input.h"

#include <cmath>

namespace kelm::audio
{
namespace
{

bool usable(float sample)
{
    return std::abs(sample) <= maxUsableMagnitude; // false for NaN
}

bool allUsable(const Signal<float>& block)
{
    for (int ch = 0; ch < block.numChannels; ++ch)
    {
        const float* samples = block[ch];
        for (int i = 0; i < block.numSamples; ++i)
            if (!usable(samples[i]))
                return false;
    }
    return true;
}

void silenceUnusable(Signal<float>& block)
{
    for (int ch = 0; ch < block.numChannels; ++ch)
    {
        float* samples = block[ch];
        for (int i = 0; i < block.numSamples; ++i)
            if (!usable(samples[i]))
                samples[i] = 0.0f;
    }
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
    Signal<float> copy = block.clone();
    silenceUnusable(copy);
    return copy;
}

} // namespace kelm::audio
