/*
 * Renders offline by feeding an input signal through the plug-in in blocks and gathering its
 * output. The block-length object is passed by value, so each render advances its own copy and the
 * caller's sequence position or generator stays put.
 */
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

BlockLengths BlockLengths::cycle(std::vector<int> lengths)
{
    BlockLengths result;
    result.sequence = std::move(lengths);
    for (int n : result.sequence)
        result.longest = std::max(result.longest, n);
    return result;
}

BlockLengths BlockLengths::random(int maximum, uint32_t seed)
{
    BlockLengths result;
    // A maximum below 1 is raised to 1, keeping the distribution's range valid.
    result.longest = std::max(maximum, 1);
    result.generator.seed(seed);
    return result;
}

int BlockLengths::next()
{
    if (sequence.empty())
        return std::uniform_int_distribution<int>(1, longest)(generator);
    const int n = sequence[position];
    // Wraps to the start: lengths 64 and 32 give 64, 32, 64 and so on.
    position = (position + 1) % sequence.size();
    return n;
}

juce::AudioBuffer<float> renderThrough(juce::AudioPluginInstance& plugin,
                                       const juce::AudioBuffer<float>& input, int samples,
                                       BlockLengths lengths)
{
    const int inputs = plugin.getTotalNumInputChannels();
    const int outputs = plugin.getTotalNumOutputChannels();
    juce::AudioBuffer<float> result(outputs, samples);
    // Input and output share this block, so it needs the larger of the two channel counts.
    juce::AudioBuffer<float> block(std::max(inputs, outputs), lengths.maximum());
    juce::MidiBuffer midi;

    for (int start = 0; start < samples;)
    {
        // For 1000 samples in blocks of 512, the lengths are 512 and 488.
        const int length = std::min(lengths.next(), samples - start);
        block.setSize(block.getNumChannels(), length, false, false, true);
        block.clear();

        // With 100 input samples and blocks of 64, this gives 64, then 36, then 0; the cleared
        // block supplies the silence.
        const int available = std::clamp(input.getNumSamples() - start, 0, length);
        for (int c = 0; c < std::min(inputs, input.getNumChannels()); ++c)
            if (available > 0)
                block.copyFrom(c, 0, input, c, start, available);

        plugin.processBlock(block, midi);
        // Events the plug-in left in the buffer would otherwise be its input for the next block.
        midi.clear();

        for (int c = 0; c < outputs; ++c)
            result.copyFrom(c, start, block, c, 0, length);
        start += length;
    }
    return result;
}

juce::AudioBuffer<float> renderThrough(juce::AudioPluginInstance& plugin,
                                       const juce::AudioBuffer<float>& input, int samples, int blockSize)
{
    return renderThrough(plugin, input, samples, BlockLengths::constant(blockSize));
}

} // namespace kelm::host
