#include "dsp/switching/input_ring.h"

#include <algorithm>

namespace kelm::audio
{

void InputRing::setShape(int numChannels_, int capacity_, int maxAppend_)
{
    numChannels = std::max(numChannels_, 0);
    capacity = std::max(capacity_, 1);
    maxAppend = std::clamp(maxAppend_, 1, capacity);
    samples.allocate(static_cast<std::size_t>(numChannels) * capacity);
    clear();
}

void InputRing::clear()
{
    if (samples.size() > 0)
        vp_zero_f32(samples.data(), static_cast<int>(samples.size()));
    written.store(0);
    validFrom.store(0);
    heldFrom.store(noHold);
}

void InputRing::append(const float* const* input, int n)
{
    if (n <= 0)
        return;
    const int64_t start = written.load(std::memory_order_relaxed);
    const int64_t end = start + n;
    // The samples the write replaces are those before end - capacity; a held position there must keep them.
    if (n > maxAppend || end - capacity > heldFrom.load(std::memory_order_seq_cst))
    {
        validFrom.store(end, std::memory_order_seq_cst);
        written.store(end, std::memory_order_seq_cst);
        return;
    }
    const int at = static_cast<int>(start % capacity);
    const int first = std::min(n, capacity - at);
    for (int k = 0; k < numChannels; ++k)
    {
        vp_copy_f32(input[k], channel(k) + at, first);
        if (first < n)
            vp_copy_f32(input[k] + first, channel(k), n - first);
    }
    written.store(end, std::memory_order_seq_cst);
}

bool InputRing::holds(int64_t from, int n, int64_t end, int64_t oldest) const
{
    const int64_t first = std::max<int64_t>(from, 0);
    if (from + n > end)
        return false;
    if (from + n <= 0)
        return true;
    return first >= oldest && first >= validFrom.load(std::memory_order_seq_cst);
}

void InputRing::copyOut(int64_t from, int n, float* const* destination) const
{
    // Positions before 0 are the silence before the stream.
    const int silent = static_cast<int>(std::clamp<int64_t>(-from, 0, n));
    for (int k = 0; k < numChannels; ++k)
        if (silent > 0)
            vp_zero_f32(destination[k], silent);
    int64_t position = from + silent;
    int done = silent;
    while (done < n)
    {
        const int at = static_cast<int>(position % capacity);
        const int count = std::min(n - done, capacity - at);
        for (int k = 0; k < numChannels; ++k)
            vp_copy_f32(channel(k) + at, destination[k] + done, count);
        done += count;
        position += count;
    }
}

bool InputRing::readByWriter(int64_t from, int n, float* const* destination) const
{
    const int64_t end = written.load(std::memory_order_relaxed);
    if (!holds(from, n, end, end - capacity))
        return false;
    copyOut(from, n, destination);
    return true;
}

bool InputRing::read(int64_t from, int n, float* const* destination)
{
    heldFrom.store(std::max<int64_t>(from, 0), std::memory_order_seq_cst);
    const int64_t end = written.load(std::memory_order_seq_cst);
    // An append in flight that has not yet seen the hold may still replace samples up to its own length
    // beyond end - capacity.
    if (!holds(from, n, end, end + maxAppend - capacity))
        return false;
    copyOut(from, n, destination);
    // An append that overtook the hold after all (the reader was too slow) marked its samples invalid.
    return holds(from, n, end, end + maxAppend - capacity);
}

void InputRing::release()
{
    heldFrom.store(noHold, std::memory_order_seq_cst);
}

} // namespace kelm::audio
