// The newest samples of a multichannel stream, appended by the thread that runs the stream (the audio thread)
// and read meanwhile by another (a rebuild that primes a convolver with the real past and brings it up to the
// running stream). Positions count samples since the last clear; positions before 0 read as silence.
//
// The reader holds the position it reads from; an append that would overwrite held samples is not written
// (those positions become invalid) and the reader's next read fails, so it starts again from newer samples.
// Writer and reader never touch the same samples at once. Allocates only in setShape.
#pragma once

#include "dsp/convolver/aligned_buffer.h"

#include <atomic>
#include <cstdint>

namespace kelm::audio
{

class InputRing
{
  public:
    // Room for `capacity` samples of numChannels channels, appended `maxAppend` at a time at most. Clears.
    // Not while the ring is in use.
    void setShape(int numChannels, int capacity, int maxAppend);
    // Silence as the past, position 0. Not while the ring is in use.
    void clear();

    int getNumChannels() const { return numChannels; }
    int getCapacity() const { return capacity; }
    int getMaxAppend() const { return maxAppend; }

    // Writer: n samples of every channel (n <= getMaxAppend()).
    void append(const float* const* input, int n);
    // Writer: its own position (no synchronisation needed on the writing thread).
    int64_t getWrittenByWriter() const { return written.load(std::memory_order_relaxed); }
    // Writer: reads its own past samples [from, from + n); false when they are no longer all there.
    bool readByWriter(int64_t from, int n, float* const* destination) const;

    // Reader: the position after the newest sample.
    int64_t getWritten() const { return written.load(std::memory_order_seq_cst); }
    // Reader: holds `from` and copies [from, from + n) into destination (n floats per channel). False when
    // those samples are not all in the ring (overwritten, skipped or not yet written). The hold stays until
    // the next read or release.
    bool read(int64_t from, int n, float* const* destination);
    void release();

  private:
    static constexpr int64_t noHold = INT64_MAX;
    bool holds(int64_t from, int n, int64_t end, int64_t oldest) const;
    void copyOut(int64_t from, int n, float* const* destination) const;
    float* channel(int k) { return samples.data() + static_cast<std::size_t>(k) * capacity; }
    const float* channel(int k) const { return samples.data() + static_cast<std::size_t>(k) * capacity; }

    AlignedBuffer<float> samples;
    int numChannels = 0;
    int capacity = 0;
    int maxAppend = 0;
    std::atomic<int64_t> written{0};
    // Positions before it were skipped by an append that would have overwritten held samples.
    std::atomic<int64_t> validFrom{0};
    std::atomic<int64_t> heldFrom{noHold};
};

} // namespace kelm::audio
