// The newest samples of a multichannel stream, kept in one piece per channel so that they can be handed on as
// plain arrays. The convolver keeps as much of its input as its responses are long: a re-partition then
// primes the new partitions with the real past instead of silence.
#pragma once

#include <vector>

#include "dsp/convolver/aligned_buffer.h"

namespace kelm::audio
{

class InputHistory
{
  public:
    // Keeps the newest `length` samples of numChannels channels. A new channel count starts from silence; a
    // new length keeps as many of the newest samples as fit (silence before them). Allocates when the shape
    // changes, never otherwise.
    void setShape(int numChannels, int length);

    // Appends n samples of every channel. Allocates nothing.
    void append(const float* const* input, int n);
    // Silence as the past.
    void clear();

    int getNumChannels() const { return numChannels; }
    int getLength() const { return length; }
    // Per channel the newest getLength() samples, oldest first; valid until the next append or setShape.
    const float* const* channels();

  private:
    float* channel(int k) { return samples.data() + static_cast<std::size_t>(k) * capacity; }

    // Per channel a linear buffer of `capacity` samples whose newest `length` samples end at `end`; appends
    // move them back to the front when the buffer is full, about once every `capacity - length` samples.
    AlignedBuffer<float> samples;
    int numChannels = 0;
    int length = 0;
    int capacity = 0;
    int end = 0;
    std::vector<const float*> pointers;
};

} // namespace kelm::audio
