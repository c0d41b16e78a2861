#include "dsp/signal/delay.h"

#include <algorithm>

namespace kelm::audio
{

void Delay<float>::setMaxDelay(int samples)
{
    if (samples == maxDelay || samples < 0)
        return;
    maxDelay = samples;
    numChannels = 0;
    currentDelay = targetDelay;
}

void Delay<float>::reset()
{
    numChannels = 0;
    currentDelay = targetDelay;
}

Signal<float> Delay<float>::process(const Signal<float>& block)
{
    Signal<float> out;
    process(block, out);
    return out;
}

void Delay<float>::readRing(int back, const Signal<float>& destination, int count) const
{
    const int start = ((writePos - back) % ringSize + ringSize) % ringSize;
    const int first = std::min(count, ringSize - start);
    for (int ch = 0; ch < destination.numChannels; ++ch)
    {
        vp_copy_f32(ring[ch] + start, destination[ch], first);
        vp_copy_f32(ring[ch], destination[ch] + first, count - first);
    }
}

void Delay<float>::process(const Signal<float>& block, Signal<float>& out)
{
    const int a = block.numSamples;
    const int c = block.numChannels;
    if (c != numChannels || ringSize < maxDelay + a)
    {
        // A new layout starts from silence; a longer block keeps the newest maxDelay samples.
        const bool keep = c == numChannels && ringSize > 0;
        Signal<float> grown(c, std::max(maxDelay + a, 1));
        for (int ch = 0; ch < c; ++ch)
            vp_fill_f32(0.0f, grown[ch], grown.numSamples);
        if (keep && maxDelay > 0)
            readRing(maxDelay, grown, maxDelay);
        numChannels = c;
        ring = grown;
        ringSize = grown.numSamples;
        writePos = maxDelay % ringSize;
    }

    // The block goes in after the history; output sample j is the sample `delay` places before block sample
    // j.
    const int first = std::min(a, ringSize - writePos);
    for (int ch = 0; ch < c; ++ch)
    {
        vp_copy_f32(block[ch], ring[ch] + writePos, first);
        vp_copy_f32(block[ch] + first, ring[ch], a - first);
    }
    writePos = (writePos + a) % ringSize;

    out.resize(c, a);
    if (currentDelay == targetDelay)
    {
        readRing(targetDelay + a, out, a);
    }
    else
    {
        fadeOld.resize(c, a);
        fadeNew.resize(c, a);
        readRing(currentDelay + a, fadeOld, a);
        readRing(targetDelay + a, out, a);
        // q + p with q = ramp up x new delay and p = ramp down x old delay.
        fadeOld *= makeRamp(numChannels, a, 1.0f, 0.0f);
        out *= makeRamp(numChannels, a, 0.0f, 1.0f);
        out += fadeOld;
        currentDelay = targetDelay;
    }
}

} // namespace kelm::audio
