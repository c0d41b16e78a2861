// Fixtures of the spectral processor tests: test signals and a driver that feeds a signal in blocks and
// gathers the varying-length output blocks into one signal.
#pragma once

#include "dsp/signal/base_audio_processor.h"
#include "dsp/signal/signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelm::audio::spectral_test
{

// Uniform noise in [-amplitude, amplitude), a different sequence per channel.
inline Signal<float> makeNoise(int channels, int samples, float amplitude, int seed = 1)
{
    Signal<float> noise(channels, samples);
    for (int ch = 0; ch < channels; ++ch)
    {
        int32_t state = seed + 7919 * ch;
        vp_random_uniform_f32(noise[ch], samples, -amplitude, amplitude, &state);
    }
    return noise;
}

inline Signal<float> makeSine(int channels, int samples, double sampleRate, float amplitude, float frequency)
{
    float phase = 0.0f;
    return Signal<float>::makeTone(channels, samples, static_cast<float>(sampleRate), amplitude, frequency,
                                   &phase);
}

// Feeds input in blocks of blockSize (the last one shorter) and concatenates every returned block. Each
// returned block must have the input's channel count.
inline Signal<float> runInBlocks(BaseAudioProcessor& processor, const Signal<float>& input, int blockSize)
{
    std::vector<Signal<float>> blocks;
    int total = 0;
    for (int start = 0; start < input.numSamples; start += blockSize)
    {
        const int count = std::min(blockSize, input.numSamples - start);
        blocks.push_back(processor.process(input.getSamples(start, count)));
        EXPECT_EQ(blocks.back().numChannels, input.numChannels);
        total += blocks.back().numSamples;
    }
    Signal<float> output(input.numChannels, total);
    int position = 0;
    for (const Signal<float>& block : blocks)
    {
        if (block.numSamples > 0)
            output.setSamples(position, block);
        position += block.numSamples;
    }
    return output;
}

// Feeds input in blocks of blockSize (the last one shorter) and concatenates every block that has samples;
// for processors that return empty signals of no channels while their first frame fills.
inline Signal<float> gatherInBlocks(BaseAudioProcessor& processor, const Signal<float>& input, int blockSize)
{
    Signal<float> output(input.numChannels, 0);
    for (int start = 0; start < input.numSamples; start += blockSize)
    {
        const Signal<float> part =
            processor.process(input.getSamples(start, std::min(blockSize, input.numSamples - start)));
        if (part.numSamples > 0)
            output = output.numSamples > 0 ? concatenate(output, part) : part;
    }
    return output;
}

// Root mean square of samples [start, start + count) of one channel.
inline float rmsOf(const Signal<float>& x, int channel, int start, int count)
{
    double sum = 0.0;
    for (int i = start; i < start + count; ++i)
        sum += static_cast<double>(x[channel][i]) * x[channel][i];
    return static_cast<float>(std::sqrt(sum / count));
}

inline bool allFinite(const Signal<float>& x)
{
    for (int ch = 0; ch < x.numChannels; ++ch)
        for (int i = 0; i < x.numSamples; ++i)
            if (!std::isfinite(x[ch][i]))
                return false;
    return true;
}

} // namespace kelm::audio::spectral_test
