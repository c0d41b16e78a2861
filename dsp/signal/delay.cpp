#include "dsp/signal/delay.h"

#include <algorithm>
#include <cmath>

namespace kelm::audio
{

void Delay<float>::setMaxDelay(int samples)
{
    if (samples == maxDelay || samples < 0)
        return;
    maxDelay = samples;
    numChannels = 0;
    currentDelay = targetDelay;
    endFade();
}

void Delay<float>::setFadeLength(int samples)
{
    fadeLength = samples > 0 ? samples : 0;
    if (fadeCurve.length() != fadeLength)
        fadeCurve.setLength(fadeLength);
}

void Delay<float>::settle()
{
    currentDelay = targetDelay;
    endFade();
}

void Delay<float>::reset()
{
    numChannels = 0;
    currentDelay = targetDelay;
    endFade();
    // With storage reserved the silence is written now, not by the next block: a reset runs off the audio
    // thread, which then touches no fresh page.
    if (reservedChannels > 0 && reservedBlockLength > 0)
        refill(reservedChannels, reservedBlockLength);
}

void Delay<float>::refill(int channels, int blockLength)
{
    // The ring's length beyond maxDelay + the block length changes nothing that is read.
    ring.resize(channels, std::max(maxDelay + std::max(blockLength, reservedBlockLength), 1));
    for (int ch = 0; ch < channels; ++ch)
        vp_fill_f32(0.0f, ring[ch], ring.numSamples);
    numChannels = channels;
    ringSize = ring.numSamples;
    writePos = maxDelay % ringSize;
}

void Delay<float>::endFade()
{
    fadeTotal = 0;
    fadeDone = 0;
}

void Delay<float>::reserve(int channels, int maxBlockLength)
{
    if (channels <= 0 || maxBlockLength <= 0)
        return;
    reservedBlockLength = maxBlockLength;
    reservedChannels = channels;
    const int length = maxDelay + maxBlockLength;
    if (numChannels == 0)
        ring.resize(channels, length); // refill pending: only the storage matters
    else if (ringSize < length)
        growRing(length);
    fadeOld.resize(channels, maxBlockLength);
    rampWork.resize(2, maxBlockLength);
    for (Signal<float>* work : {&fadeOld, &rampWork})
        for (int ch = 0; ch < work->numChannels; ++ch)
            vp_zero_f32((*work)[ch], work->numSamples);
}

void Delay<float>::growRing(int length)
{
    Signal<float> grown(numChannels, length);
    for (int ch = 0; ch < numChannels; ++ch)
        vp_fill_f32(0.0f, grown[ch], length);
    if (maxDelay > 0)
        readRing(maxDelay, grown, 0, maxDelay);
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

void Delay<float>::readRing(int back, const Signal<float>& destination, int offset, int count) const
{
    const int start = ((writePos - back) % ringSize + ringSize) % ringSize;
    const int first = std::min(count, ringSize - start);
    for (int ch = 0; ch < destination.numChannels; ++ch)
    {
        vp_copy_f32(ring[ch] + start, destination[ch] + offset, first);
        vp_copy_f32(ring[ch], destination[ch] + offset + first, count - first);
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
        // large enough.
        refill(c, a);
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
    if (fadeLength > 0 || fadeTotal > 0)
    {
        readFading(out, a);
    }
    else if (currentDelay == targetDelay)
    {
        readRing(targetDelay + a, out, 0, a);
    }
    else
    {
        fadeOld.resize(c, a);
        readRing(currentDelay + a, fadeOld, 0, a);
        readRing(targetDelay + a, out, 0, a);
        // q + p with q = ramp up x new delay and p = ramp down x old delay.
        multiplyByRamp(fadeOld, 1.0f, 0.0f, rampWork);
        multiplyByRamp(out, 0.0f, 1.0f, rampWork);
        out += fadeOld;
        currentDelay = targetDelay;
    }
}

void Delay<float>::readFading(Signal<float>& out, int length)
{
    // Output sample j of the block lies `delay + length - j` samples before the write position.
    fadeOld.resize(out.numChannels, length);
    int at = 0;
    while (at < length)
    {
        // A change waits for the running fade to end, then fades from where that one arrived, so the read
        // position never jumps.
        if (fadeTotal == 0 && currentDelay != targetDelay && fadeLength > 0)
        {
            fadeFrom = currentDelay;
            currentDelay = targetDelay;
            fadeTotal = fadeLength;
            fadeDone = 0;
        }
        if (fadeTotal == 0)
        {
            readRing(currentDelay + length - at, out, at, length - at);
            return;
        }
        const int count = std::min(length - at, fadeTotal - fadeDone);
        readRing(currentDelay + length - at, out, at, count);
        readRing(fadeFrom + length - at, fadeOld, at, count);
        crossfade(out, at, count);
        fadeDone += count;
        at += count;
        if (fadeDone == fadeTotal)
            endFade();
    }
}

void Delay<float>::crossfade(Signal<float>& out, int offset, int count)
{
    // Each gain comes from its place in the fade alone, so any cut of the stream into blocks gives the same
    // samples; the old gain is 1 minus the new one, exactly complementary in float.
    rampWork.resize(2, count);
    float* rise = rampWork[0];
    float* fall = rampWork[1];
    // The tabulated gains, unless the fade started before the length changed.
    if (fadeTotal == fadeCurve.length())
        fadeCurve.read(fadeDone, rise, count);
    else
    {
        const double step = M_PI / static_cast<double>(fadeTotal);
        for (int j = 0; j < count; ++j)
            rise[j] = static_cast<float>(0.5 - 0.5 * std::cos(step * static_cast<double>(fadeDone + j)));
    }
    for (int j = 0; j < count; ++j)
        fall[j] = 1.0f - rise[j];
    for (int ch = 0; ch < out.numChannels; ++ch)
    {
        vp_mul_inplace_f32(rise, out[ch] + offset, count);
        vp_mul_inplace_f32(fall, fadeOld[ch] + offset, count);
        vp_add_inplace_f32(fadeOld[ch] + offset, out[ch] + offset, count);
    }
}

} // namespace kelm::audio
