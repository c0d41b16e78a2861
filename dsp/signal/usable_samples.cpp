#include "dsp/signal/usable_samples.h"

namespace kelm::audio
{

void silenceUnusableSamples(const Signal<float>& block, Signal<float>& output)
{
    output.resize(block.numChannels, block.numSamples);
    for (int ch = 0; ch < block.numChannels; ++ch)
    {
        const float* in = block[ch];
        float* out = output[ch];
        for (int i = 0; i < block.numSamples; ++i)
            out[i] = isUsableSample(in[i]) ? in[i] : 0.0f;
    }
}

} // namespace kelm::audio
