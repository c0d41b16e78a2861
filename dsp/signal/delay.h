// Multichannel block delay line over a ring of samples: one block in, one block of the same shape out,
// delayed by a number of samples that may change between calls. A change of delay is crossfaded with
// complementary half-cosine gains (they add up to 1, so a steady signal keeps its level): by default over the
// block in which it is taken (the next block is on the new delay alone), or, with a fade length, over that
// many samples whatever the blocks are. A short block makes the one-block crossfade a jump between two read
// positions; the fade length keeps it smooth at any block length. A new maximum or a new channel count
// discards the history and restarts from zeros.
//
// The owner keeps 0 <= delay <= maximum and guards the object (no locks inside).
#pragma once

#include "dsp/signal/glide.h"
#include "dsp/signal/signal.h"

namespace kelm::audio
{

template <typename T> class Delay;

template <> class Delay<float>
{
  public:
    Delay() = default;
    virtual ~Delay() = default;

    // The next process() crossfades from the delay of the last block to this one (with a fade running: from
    // where that fade ends, once it has ended).
    void setDelay(int samples) { targetDelay = samples; }

    // Samples over which a change of delay is crossfaded, across block boundaries, sample by sample the same
    // whatever the blocks are. 0 (the default) crossfades over the block in which the change is taken. A
    // running fade keeps the length it started with.
    // Allocates the fade's gains (set-up only).
    void setFadeLength(int samples);
    int getFadeLength() const { return fadeLength; }
    bool isFading() const { return fadeTotal > 0; }

    // Only for a new, non-negative maximum: the history is refilled with zeros at the next call and the
    // target delay applies at once, without a crossfade (a running fade is dropped).
    void setMaxDelay(int samples);

    // Refill pending; the target delay applies at once (a running fade is dropped).
    void reset();

    // The target delay applies from the next block without a crossfade (a running fade is dropped); the
    // history stays. For a line whose history is silence, where a fade would only cost time.
    void settle();

    // Storage for blocks of up to numChannels x maxBlockLength at the current maximum delay, so that
    // processing them (refills and crossfades included) allocates nothing. Keeps the history.
    void reserve(int numChannels, int maxBlockLength);

    Signal<float> process(const Signal<float>& block);
    // As process, into output (resized to the block's shape; its storage is reused when large enough).
    void process(const Signal<float>& block, Signal<float>& output);

    int getDelay() const { return targetDelay; }
    int getMaxDelay() const { return maxDelay; }

  private:
    // Copies count samples starting `back` samples before the write position into destination's channels,
    // from sample `offset` on.
    void readRing(int back, const Signal<float>& destination, int offset, int count) const;
    // The output of a block of `length` samples just written, with a fade length or a fade running.
    void readFading(Signal<float>& out, int length);
    // Samples [offset, offset + count) of out, read at the new delay, faded in over fadeOld's, read at the
    // old one, from sample fadeDone of the fade on.
    void crossfade(Signal<float>& out, int offset, int count);
    void endFade();
    // Silence as the history of `channels` channels, for blocks of up to blockLength samples.
    void refill(int channels, int blockLength);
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
    int reservedChannels = 0;
    int numChannels = 0;  // channel count of the history; 0 = refill pending
    int targetDelay = 0;  // wanted delay
    int currentDelay = 0; // delay at which the last block was read (during a fade: the one faded to)
    int maxDelay = 0;
    int fadeLength = 0;
    // The gains of a fade of fadeLength samples.
    FadeCurve fadeCurve;
    // The running fade, from fadeFrom to currentDelay: fadeTotal samples long (0: none), fadeDone of them
    // output.
    int fadeFrom = 0;
    int fadeTotal = 0;
    int fadeDone = 0;
};

} // namespace kelm::audio
