/*
 * Blends an outgoing signal into an incoming one in place, keeping its position between calls so
 * that a fade can span several blocks. Under equalPower, setLength has to run before apply, which
 * reads the gain tables from position on; equalGain computes its gains as it goes.
 */
#include "dsp/switching/crossfade.h"

#include <algorithm>
#include <cmath>

namespace kelm::audio
{

void Crossfade::setLength(int length_)
{
    length = std::max(length_, 1);
    position = 0;
    if (law != Law::equalPower)
        return;
    riseGains.resize(static_cast<std::size_t>(length));
    fallGains.resize(static_cast<std::size_t>(length));
    for (int k = 0; k < length; ++k)
    {
        // With k + 1 the last sample reaches x = 1, where the gains are 1 and 0 up to rounding, so
        // the untouched samples that follow join without a step. At x = 0.5 both gains are about
        // 0.707, and their squares add up to 1.
        const double x = static_cast<double>(k + 1) / static_cast<double>(length);
        const double angle = 0.25 * M_PI * (1.0 - std::cos(M_PI * x));
        riseGains[static_cast<std::size_t>(k)] = static_cast<float>(std::sin(angle));
        fallGains[static_cast<std::size_t>(k)] = static_cast<float>(std::cos(angle));
    }
}

void Crossfade::apply(Signal<float>& incoming, const Signal<float>& outgoing, int n)
{
    // With length 100, position 90 and n = 32, only 10 samples are blended; once the fade is over,
    // count is 0.
    const int count = std::min(n, length - position);
    if (law == Law::equalGain)
    {
        const float step = 1.0f / static_cast<float>(length);
        for (int ch = 0; ch < incoming.numChannels && ch < outgoing.numChannels; ++ch)
        {
            float* to = incoming[ch];
            const float* from = outgoing[ch];
            for (int i = 0; i < count; ++i)
            {
                const float g = static_cast<float>(position + i + 1) * step;
                to[i] = from[i] + g * (to[i] - from[i]);
            }
        }
    }
    else
    {
        const float* in = riseGains.data() + position;
        const float* out = fallGains.data() + position;
        for (int ch = 0; ch < incoming.numChannels && ch < outgoing.numChannels; ++ch)
        {
            float* to = incoming[ch];
            const float* from = outgoing[ch];
            for (int i = 0; i < count; ++i)
                to[i] = in[i] * to[i] + out[i] * from[i];
        }
    }
    // Moved once, after the channel loop, so that every channel gets the same gains.
    position += count;
}

} // namespace kelm::audio
