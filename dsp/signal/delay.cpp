#include "dsp/signal/delay.h"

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
    const int a = block.numSamples;
    const int c = block.numChannels;
    if (c != numChannels)
    {
        numChannels = c;
        fifo.clear();
        fifo.push(Signal<float>(c, maxDelay, 0.0f));
    }
    fifo.push(block);

    Signal<float> out;
    if (currentDelay == targetDelay)
    {
        out = fifo.peekAt(maxDelay - targetDelay, a);
    }
    else
    {
        const Signal<float> p =
            makeRamp(numChannels, a, 1.0f, 0.0f) * fifo.peekAt(maxDelay - currentDelay, a);
        const Signal<float> q = makeRamp(numChannels, a, 0.0f, 1.0f) * fifo.peekAt(maxDelay - targetDelay, a);
        currentDelay = targetDelay;
        out = q + p;
    }
    fifo.skip(a);
    return out;
}

} // namespace kelm::audio
