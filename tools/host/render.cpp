#include "render.h"

#include <algorithm>

namespace kelm::host
{

juce::AudioBuffer<float> makeImpulse(int channels, int samples)
{
    juce::AudioBuffer<float> impulse(channels, samples);
    impulse.clear();
    if (samples > 0)
        for (int c = 0; c < channels; ++c)
            impulse.setSample(c, 0, 1.0f);
    return impulse;
}

juce::AudioBuffer<float> renderThrough(juce::AudioPluginInstance& plugin,
                                       const juce::AudioBuffer<float>& input, int samples, int blockSize)
{
    const int inputs = plugin.getTotalNumInputChannels();
    const int outputs = plugin.getTotalNumOutputChannels();
    juce::AudioBuffer<float> result(outputs, samples);
    juce::AudioBuffer<float> block(std::max(inputs, outputs), blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < samples; start += blockSize)
    {
        const int length = std::min(blockSize, samples - start);
        block.setSize(block.getNumChannels(), length, false, false, true);
        block.clear();

        const int available = std::clamp(input.getNumSamples() - start, 0, length);
        for (int c = 0; c < std::min(inputs, input.getNumChannels()); ++c)
            if (available > 0)
                block.copyFrom(c, 0, input, c, start, available);

        plugin.processBlock(block, midi);
        midi.clear();

        for (int c = 0; c < outputs; ++c)
            result.copyFrom(c, start, block, c, 0, length);
    }
    return result;
}

} // namespace kelm::host
