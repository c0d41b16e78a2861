/*
 * Keeps pushed blocks in a list and serves runs of samples that may start or end inside a block.
 * readOffset counts the samples of the front block already consumed. Reads, plain peeks and skips
 * share walk and differ in its consume flag and copy callback, while peekAt has its own loop
 * because it must first pass over offset samples. The list, the offset and the total change
 * together without a lock, so use from several threads needs outside synchronisation.
 */
#include "dsp/signal/signal_fifo.h"

#include <algorithm>

namespace kelm::audio
{

void SignalFifo::push(const Signal<float>& block)
{
    if (!block.hasStorage())
        return;
    if (numChannels == -1)
        numChannels = block.numChannels;
    if (block.numSamples > 0)
    {
        blocks.push_back(block);
        totalSamples += block.numSamples;
    }
}

template <typename Copy> void SignalFifo::walk(int n, bool consume, Copy copy)
{
    int remaining = n;
    int offset = readOffset;
    auto it = blocks.begin();
    while (remaining > 0 && it != blocks.end())
    {
        const int available = it->numSamples - offset;
        // The request ends inside this block, so the block stays queued and only the offset moves.
        // With blocks of 4 and 6 samples, readOffset 1 and n = 5, the runs are 3 samples from
        // index 1 and 2 from index 0; consuming leaves readOffset at 2 and totalSamples at 4.
        if (available > remaining)
        {
            copy(*it, offset, remaining, n - remaining);
            offset += remaining;
            remaining = 0;
            break;
        }
        copy(*it, offset, available, n - remaining);
        remaining -= available;
        offset = 0;
        // A block used up exactly is erased as well, which keeps readOffset below the front
        // block's length. erase hands back the next node because the old iterator is no longer
        // valid.
        it = consume ? blocks.erase(it) : std::next(it);
    }
    if (consume)
    {
        readOffset = offset;
        // n - remaining is the count really walked, less than n when the list ran out.
        totalSamples -= n - remaining;
    }
}

void SignalFifo::read(Signal<float>& destination)
{
    walk(destination.numSamples, true,
         [&destination](const Signal<float>& block, int start, int count, int position)
         { destination.copyFrom(position, block, start, start + count); });
}

Signal<float> SignalFifo::read(int n)
{
    if (numChannels <= 0)
        return Signal<float>();
    Signal<float> result(numChannels, n);
    read(result);
    return result;
}

void SignalFifo::peek(Signal<float>& destination) const
{
    // The walk without consuming changes nothing; const_cast keeps one walker for both forms.
    const_cast<SignalFifo*>(this)->walk(
        destination.numSamples, false,
        [&destination](const Signal<float>& block, int start, int count, int position)
        { destination.copyFrom(position, block, start, start + count); });
}

Signal<float> SignalFifo::peek(int n) const
{
    if (numChannels <= 0)
        return Signal<float>();
    Signal<float> result(numChannels, n);
    peek(result);
    return result;
}

Signal<float> SignalFifo::peekAt(int offset, int n) const
{
    if (numChannels <= 0)
        return Signal<float>();
    Signal<float> result(numChannels, n);
    offset = std::max(offset, 0);
    int pos = readOffset;
    int remaining = n;
    for (auto it = blocks.begin(); it != blocks.end() && remaining > 0; ++it)
    {
        const int length = it->numSamples;
        // The start lies in this block once its unread samples outnumber those still to pass over.
        // With blocks of 4 and 6, readOffset 1 and offset 5, the first block takes 3 off and
        // copying begins at index 2 of the second.
        if (length - pos > offset)
        {
            pos += offset;
            offset = 0;
            const int count = std::min(length - pos, remaining);
            result.copyFrom(n - remaining, *it, pos, pos + count);
            remaining -= count;
        }
        else
        {
            offset -= length - pos;
        }
        pos = 0;
    }
    return result;
}

void SignalFifo::skip(int n)
{
    walk(n, true, [](const Signal<float>&, int, int, int) {});
}

void SignalFifo::clear()
{
    blocks.clear();
    readOffset = 0;
    totalSamples = 0;
    numChannels = -1;
}

} // namespace kelm::audio
