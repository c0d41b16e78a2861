/*
 * Runs one FIR state of the vp library for each pair of output and input, and can rewrite what
 * those filters remember. Loading frees the old states, creates new ones and sizes stretch, a
 * scratch line that setHistory and reset fill and hand to the filters. The forms that return
 * signals allocate them and then call the forms that write into the caller's storage.
 */
#include "dsp/convolver/direct_fir.h"

#include <algorithm>

namespace kelm::audio
{

void DirectFir::setImpulseResponses(const std::vector<Signal<float>>& responses)
{
    // Zeroes the counts too, so an empty set leaves an object on which setHistory and reset do
    // nothing.
    release();
    if (responses.empty())
        return;
    numOutputs = static_cast<int>(responses.size());
    numInputs = responses.front().numChannels;
    irLength = responses.front().numSamples;
    stretch.allocate(static_cast<std::size_t>(std::max(irLength, 0)));
    states.assign(static_cast<std::size_t>(numOutputs) * numInputs, nullptr);
    for (int i = 0; i < numOutputs; ++i)
        for (int j = 0; j < numInputs; ++j)
            vp_fir_create_f32(&states[static_cast<std::size_t>(j + i * numInputs)], responses[i][j],
                              responses[i].numSamples, nullptr);
}

void DirectFir::processMatrix(const Signal<float>& input, Signal<float>& output)
{
    const int n = input.numSamples;
    if (n <= 0)
        return;
    if (irLength <= 0) // responses without taps: the primitive makes no filter of them
    {
        // Zeros must still be written, because the caller's signal can hold an earlier block.
        for (int i = 0; i < numOutputs; ++i)
            vp_zero_f32(output[i], n);
        return;
    }
    work.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < numOutputs; ++i)
    {
        // The first input filters straight into the output: the same sum as adding it to zeros.
        vp_fir_filter_f32(input[0], output[i], n, state(i, 0));
        // Further inputs go through work because the filter call overwrites its destination. With
        // 3 inputs, input 0 fills the output and two additions follow.
        for (int j = 1; j < numInputs; ++j)
        {
            vp_fir_filter_f32(input[j], work.data(), n, state(i, j));
            vp_add_inplace_f32(work.data(), output[i], n);
        }
    }
}

void DirectFir::processParallel(const Signal<float>& input, std::vector<Signal<float>>& outputs)
{
    const int n = input.numSamples;
    if (n <= 0)
        return;
    if (irLength <= 0)
    {
        for (int i = 0; i < numOutputs; ++i)
            for (int j = 0; j < numInputs; ++j)
                vp_zero_f32(outputs[static_cast<std::size_t>(i)][j], n);
        return;
    }
    for (int i = 0; i < numOutputs; ++i)
        for (int j = 0; j < numInputs; ++j)
            vp_fir_filter_f32(input[j], outputs[static_cast<std::size_t>(i)][j], n, state(i, j));
}

Signal<float> DirectFir::processMatrix(const Signal<float>& input)
{
    Signal<float> output(numOutputs, input.numSamples, 0.0f);
    processMatrix(input, output);
    return output;
}

std::vector<Signal<float>> DirectFir::processParallel(const Signal<float>& input)
{
    std::vector<Signal<float>> outputs;
    outputs.reserve(static_cast<std::size_t>(numOutputs));
    for (int i = 0; i < numOutputs; ++i)
        outputs.emplace_back(input.numChannels, input.numSamples);
    processParallel(input, outputs);
    return outputs;
}

void DirectFir::setHistory(const Signal<float>& history)
{
    std::vector<const float*> channels(static_cast<std::size_t>(numInputs), nullptr);
    for (int j = 0; j < numInputs && j < history.numChannels && history.numSamples > 0; ++j)
        channels[static_cast<std::size_t>(j)] = history[j];
    setHistory(channels.data(), std::max(history.numSamples, 0));
}

void DirectFir::setHistory(const float* const* history, int length)
{
    if (states.empty() || irLength <= 0)
        return;
    // The delay line takes the past newest first.
    const int taken = std::min(length, irLength);
    for (int j = 0; j < numInputs; ++j)
    {
        vp_zero_f32(stretch.data(), irLength);
        // With irLength 4 and 6 past samples, taken is 4 and samples 2 to 5 are written as 5, 4,
        // 3, 2. With 3 past samples, they fill the first three places and the zero written above
        // stays as the oldest.
        if (taken > 0)
            vp_reverse_f32(history[j] + (length - taken), stretch.data(), taken);
        // The filters of one input share the same past, so the line is built once per input and
        // given to each output's filter.
        for (int i = 0; i < numOutputs; ++i)
            vp_fir_set_delay_line_f32(state(i, j), stretch.data());
    }
}

void DirectFir::reset()
{
    if (states.empty())
        return;
    vp_zero_f32(stretch.data(), irLength);
    for (VpFirState* s : states)
        vp_fir_set_delay_line_f32(s, stretch.data());
}

void DirectFir::release()
{
    // Responses without taps leave null entries. Clearing the list afterwards lets the destructor
    // follow an explicit release without freeing twice.
    for (VpFirState* s : states)
        if (s != nullptr)
            vp_fir_free_f32(s);
    states.clear();
    numInputs = 0;
    numOutputs = 0;
    irLength = 0;
}

} // namespace kelm::audio
