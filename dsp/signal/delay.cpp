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

void Delay<float>::reserve(int channels, int maxBlockLength)
{
    if (channels <= 0 || maxBlockLength <= 0)
        return;
    reservedBlockLength = maxBlockLength;
    const int length = maxDelay + maxBlockLength;
    if (numChannels == 0)
        ring.resize(channels, length); // refill pending: only the storage matters
    else if (ringSize < length)
        growRing(length);
    fadeOld.resize(channels, maxBlockLength);
    rampWork.resize(2, maxBlockLength);
}

void Delay<float>::growRing(int length)
{
    Signal<float> grown(numChannels, length);
    for (int ch = 0; ch < numChannels; ++ch)
        vp_fill_f32(0.0f, grown[ch], length);
    if (maxDelay > 0)
        readRing(maxDelay, grown, maxDelay);
    ring = grown;
    ringSize = length;
    writePos = maxDelay % ringSize;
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
    // A fresh line has no ring yet, even for an empty block: it gets one of at least one sample, so that
    // positions wrap.
    if (c != numChannels || ringSize == 0)
    {
        // A new layout, or a refill, starts from silence, in the storage the ring already has when it is
        // large enough. The ring's length beyond maxDelay + a changes nothing that is read.
        ring.resize(c, std::max(maxDelay + std::max(a, reservedBlockLength), 1));
        for (int ch = 0; ch < c; ++ch)
            vp_fill_f32(0.0f, ring[ch], ring.numSamples);
        numChannels = c;
        ringSize = ring.numSamples;
        writePos = maxDelay % ringSize;
    }
    else if (ringSize < maxDelay + a)
        growRing(maxDelay + a); // a longer block than the ring was made for keeps the newest maxDelay samples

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
        readRing(currentDelay + a, fadeOld, a);
        readRing(targetDelay + a, out, a);
        // q + p with q = ramp up x new delay and p = ramp down x old delay.
        multiplyByRamp(fadeOld, 1.0f, 0.0f, rampWork);
        multiplyByRamp(out, 0.0f, 1.0f, rampWork);
        out += fadeOld;
        currentDelay = targetDelay;
    }
}

} // namespace kelm::audio
