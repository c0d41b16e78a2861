/*
 * Keeps the newest length samples of each channel as one unbroken run in a buffer of twice that
 * size, so the past can be read through plain pointers. The run stops at end, which all channels
 * share; append extends it and moves it to the front when room runs out.
 */
#include "dsp/convolver/input_history.h"

#include <algorithm>

namespace kelm::audio
{

void InputHistory::setShape(int newChannels, int newLength)
{
    newChannels = std::max(newChannels, 0);
    newLength = std::max(newLength, 0);
    if (newChannels == numChannels && newLength == length)
        return;
    const int newCapacity = 2 * newLength;
    AlignedBuffer<float> grown(static_cast<std::size_t>(newChannels) * newCapacity);
    // Growing from 3 to 5 samples keeps 3 behind 2 zeros; another channel count keeps nothing.
    const int kept = newChannels == numChannels ? std::min(length, newLength) : 0;
    for (int k = 0; k < newChannels && newLength > 0; ++k)
    {
        float* dst = grown.data() + static_cast<std::size_t>(k) * newCapacity;
        vp_zero_f32(dst, newLength - kept);
        if (kept > 0)
            vp_copy_f32(channel(k) + end - kept, dst + newLength - kept, kept);
    }
    samples = std::move(grown);
    numChannels = newChannels;
    length = newLength;
    capacity = newCapacity;
    end = newLength;
    pointers.assign(static_cast<std::size_t>(newChannels), nullptr);
}

void InputHistory::append(const float* const* input, int n)
{
    if (n <= 0 || length <= 0)
        return;
    if (n >= length)
    {
        // The block alone fills the history.
        for (int k = 0; k < numChannels; ++k)
            vp_copy_f32(input[k] + (n - length), channel(k), length);
        end = length;
        return;
    }
    // With length 4 and end 7, adding 3 would pass 8, so the newest 4 move to the front and the
    // new ones follow at 4. As n is below length, they then fit.
    if (end + n > capacity)
    {
        for (int k = 0; k < numChannels; ++k)
            vp_move_f32(channel(k) + end - length, channel(k), length);
        end = length;
    }
    for (int k = 0; k < numChannels; ++k)
        vp_copy_f32(input[k], channel(k) + end, n);
    end += n;
}

void InputHistory::clear()
{
    for (int k = 0; k < numChannels; ++k)
        vp_zero_f32(channel(k), length);
    end = length;
}

const float* const* InputHistory::channels()
{
    // The pointers show the window as it is now and have to be fetched again after an append.
    for (int k = 0; k < numChannels; ++k)
        pointers[static_cast<std::size_t>(k)] = channel(k) + end - length;
    return pointers.data();
}

} // namespace kelm::audio
