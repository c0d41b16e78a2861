// First-in first-out queue of Signal<float> blocks: a producer pushes blocks of any length, a consumer reads,
// peeks or skips any number of samples across block boundaries.
//
// Pushing queues a handle that shares the block's storage: no samples are copied, so the producer must not
// write into a block after pushing it (push a freshly returned signal or a clone). All blocks of one queue
// have the queue's channel count (fixed by the first push of a block with storage); the queue does not verify
// it. Reading or skipping more than totalSamples is outside the contract; peeks stop at the end of the queue
// and leave the rest of their result unwritten.
#pragma once

#include "dsp/signal/signal.h"

#include <cstdint>
#include <list>

namespace kelm::audio
{

class SignalFifo
{
  public:
    SignalFifo() = default;

    // A block without storage is ignored; one with storage fixes the channel count when it is still unset,
    // and is queued when it has at least one sample.
    void push(const Signal<float>& block);

    // Fills destination (its numSamples samples, its channel count) from the front and consumes them.
    void read(Signal<float>& destination);
    // numChannels x n from the front, consumed; the empty signal (nothing consumed) before any channel count.
    Signal<float> read(int n);

    // As read, without consuming.
    void peek(Signal<float>& destination) const;
    Signal<float> peek(int n) const;
    // numChannels x n starting offset samples after the read position (a negative offset acts as 0).
    Signal<float> peekAt(int offset, int n) const;

    // Consumes n samples from the front.
    void skip(int n);

    // Releases every block; the channel count is unset again.
    void clear();

    int getNumChannels() const { return numChannels; }

    // Samples held, from the read position of the front block to the end of the last block.
    int64_t totalSamples = 0;

  private:
    // Walks n samples from the front, handing each run (block, start, count, position in the walk) to copy,
    // and consumes them when consume is set.
    template <typename Copy> void walk(int n, bool consume, Copy copy);

    std::list<Signal<float>> blocks;
    int readOffset = 0;
    int numChannels = -1;
};

} // namespace kelm::audio
