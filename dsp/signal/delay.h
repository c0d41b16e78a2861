// Multichannel block delay line over a ring of samples: one block in, one block of the same shape out,
// delayed by a number of samples that may change between calls. A change of delay is crossfaded over one
// block with complementary half-cosine gains (they add up to 1: the block starts on the old delay, the next
// block is on the new one alone). A new maximum or a new channel count discards the history and restarts from
// zeros.
//
// The owner keeps 0 <= delay <= maximum and guards the object (no locks inside).
#pragma once

#include "dsp/signal/signal.h"

namespace kelm::audio
{

template <typename T> class Delay;

template <> class Delay<float>
{
  public:
    Delay() = default;
    virtual ~Delay() = default;

    // The next process() crossfades from the delay of the last block to this one.
    void setDelay(int samples) { targetDelay = samples; }

    // Only for a new, non-negative maximum: the history is refilled with zeros at the next call and the
    // target delay applies at once, without a crossfade.
    void setMaxDelay(int samples);

    // Refill pending; the target delay applies at once.
    void reset();

    // Storage for blocks of up to numChannels x maxBlockLength at the current maximum delay, so that
    // processing them (refills and crossfades included) allocates nothing. Keeps the history.
    void reserve(int numChannels, int maxBlockLength);

    Signal<float> process(const Signal<float>& block);
    // As process, into output (resized to the block's shape; its storage is reused when large enough).
    void process(const Signal<float>& block, Signal<float>& output);

    int getDelay() const { return targetDelay; }
    int getMaxDelay() const { return maxDelay; }

  private:
    // Copies count samples starting `back` samples before the write position into destination's channels.
    void readRing(int back, const Signal<float>& destination, int count) const;
    // Makes the ring `length` samples long, keeping the newest maxDelay samples of the history.
    void growRing(int length);
    // The ring: the newest samples end at writePos (exclusive); it holds at least maxDelay + the block
    // length, so a block's write never reaches samples the block still reads.
    Signal<float> ring;
    int ringSize = 0;
    int writePos = 0;
    // The old delay's block and the crossfade's ramps.
    Signal<float> fadeOld;
    Signal<float> rampWork;
    int reservedBlockLength = 0;
    int numChannels = 0;  // channel count of the history; 0 = refill pending
    int targetDelay = 0;  // wanted delay
    int currentDelay = 0; // delay at which the last block was read
    int maxDelay = 0;
};

} // namespace kelm::audio
