/*
 * Drives a plug-in's effect record block by block and finds out which outputs it really writes.
 * renderDirect fills the output buffers with a marker before each processReplacing call, then
 * copies the result out, turning leftover markers into silence and counting the blocks in which
 * they appear. describeUnwritten puts those counts into one line of text. The plug-in is resumed
 * before the block loop and suspended after it.
 */
#include "direct_render.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>

namespace kelm::host
{
namespace
{

// A quiet NaN with a payload no arithmetic produces: a sample still holding it was not written.
constexpr std::uint32_t kMarkerBits = 0x7fc0a5a5u;

float marker()
{
    float value;
    std::memcpy(&value, &kMarkerBits, sizeof value);
    return value;
}

// Compares bits, since a NaN is unequal to everything, itself included, and == would never match.
bool isMarker(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits == kMarkerBits;
}

} // namespace

DirectRender renderDirect(Vst2::AEffect& effect, const juce::AudioBuffer<float>& input, int samples,
                          BlockLengths lengths, double sampleRate)
{
    // Sizes both block buffers, so lengths.next() must not give more than this; it must also give
    // at least 1, or the loop below would not advance.
    const int blockSize = lengths.maximum();
    const int inputs = std::max(effect.numInputs, 0);
    const int outputs = std::max(effect.numOutputs, 0);
    DirectRender render;
    render.output.setSize(outputs, samples);
    render.output.clear();
    render.unwrittenBlocks.assign(static_cast<size_t>(outputs), 0);

    juce::AudioBuffer<float> inputBlock(inputs, blockSize);
    juce::AudioBuffer<float> outputBlock(outputs, blockSize);
    std::vector<float*> inputPointers(static_cast<size_t>(inputs));
    std::vector<float*> outputPointers(static_cast<size_t>(outputs));
    for (int c = 0; c < inputs; ++c)
        inputPointers[static_cast<size_t>(c)] = inputBlock.getWritePointer(c);
    for (int c = 0; c < outputs; ++c)
        outputPointers[static_cast<size_t>(c)] = outputBlock.getWritePointer(c);

    // Rate and block size go in before effMainsChanged, because resuming is when the plug-in
    // prepares for them.
    dispatch(effect, Vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    dispatch(effect, Vst2::effSetBlockSize, 0, blockSize);
    dispatch(effect, Vst2::effMainsChanged, 0, 1);
    dispatch(effect, Vst2::effStartProcess);

    const auto started = std::chrono::steady_clock::now();
    for (int start = 0, length = 0; start < samples; start += length, ++render.blocks)
    {
        length = std::min(lengths.next(), samples - start);
        inputBlock.clear();
        // With 700 input samples and a block of 488 starting at 512, 188 are copied and the other
        // 300 stay silent. Past the input's end the difference is negative and clamps to 0.
        const int available = std::clamp(input.getNumSamples() - start, 0, length);
        for (int c = 0; c < std::min(inputs, input.getNumChannels()); ++c)
            if (available > 0)
                inputBlock.copyFrom(c, 0, input, c, start, available);
        for (int c = 0; c < outputs; ++c)
            std::fill_n(outputPointers[static_cast<size_t>(c)], length, marker());

        effect.processReplacing(&effect, inputPointers.data(), outputPointers.data(), length);

        for (int c = 0; c < outputs; ++c)
        {
            const float* written = outputPointers[static_cast<size_t>(c)];
            float* destination = render.output.getWritePointer(c, start);
            bool complete = true;
            for (int n = 0; n < length; ++n)
            {
                // A zero the plug-in wrote counts as written; one leftover marker is enough to
                // make the block incomplete.
                complete = complete && !isMarker(written[n]);
                destination[n] = isMarker(written[n]) ? 0.0f : written[n];
            }
            if (!complete)
                ++render.unwrittenBlocks[static_cast<size_t>(c)];
        }
    }
    render.processSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    dispatch(effect, Vst2::effStopProcess);
    dispatch(effect, Vst2::effMainsChanged, 0, 0);
    return render;
}

// Two outputs with counts 0 and 3 over 4 blocks give "left unwritten: 2 (3 of 4 blocks)".
juce::String describeUnwritten(const DirectRender& render)
{
    juce::StringArray unwritten;
    for (size_t c = 0; c < render.unwrittenBlocks.size(); ++c)
        if (render.unwrittenBlocks[c] > 0)
            unwritten.add(juce::String(c + 1) + " (" + juce::String(render.unwrittenBlocks[c]) + " of " +
                          juce::String(render.blocks) + " blocks)");
    if (unwritten.isEmpty())
        return "every declared output written in every block";
    return "left unwritten: " + unwritten.joinIntoString(", ");
}

} // namespace kelm::host
