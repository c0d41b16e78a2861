// A matrix of direct-form FIR filters, one per (output, input) pair, built from a set of impulse responses
// (one response per output, one channel per input, all of one length). Each filter keeps its delay line
// between calls, so consecutive blocks of any lengths form one continuous convolution. It is the zero-latency
// head of the partitioned convolver when the host's block length suits no FFT partition.
#pragma once

#include <algorithm>
#include <vector>

#include "dsp/convolver/aligned_buffer.h"
#include "dsp/signal/signal.h"
#include "primitives/vp.h"

namespace kelm::audio
{

class DirectFir
{
  public:
    DirectFir() = default;
    ~DirectFir() { release(); }
    DirectFir(const DirectFir&) = delete;
    DirectFir& operator=(const DirectFir&) = delete;

    // Replaces the set; every filter starts from silence.
    void setImpulseResponses(const std::vector<Signal<float>>& responses);

    // Output i is the sum over inputs j of input j through response (i, j), accumulated in input order.
    Signal<float> processMatrix(const Signal<float>& input);
    // Result i holds, in channel j, input j through response (i, j).
    std::vector<Signal<float>> processParallel(const Signal<float>& input);

    // The same into signals the caller owns (numOutputs channels, or numOutputs signals of numInputs
    // channels, each of at least the input's length); these allocate nothing once the work channel is as long
    // as the block.
    void processMatrix(const Signal<float>& input, Signal<float>& output);
    void processParallel(const Signal<float>& input, std::vector<Signal<float>>& outputs);
    // Makes the work channel as long as the longest block to come.
    void reserve(int maxBlockLength) { work.reserve(static_cast<std::size_t>(std::max(maxBlockLength, 0))); }

    // The filters continue as if the last samples of history had been their input (a shorter history is
    // preceded by silence). Does nothing while empty.
    void setHistory(const Signal<float>& history);
    // The same from numInputs arrays of `length` samples each. Allocates nothing.
    void setHistory(const float* const* history, int length);
    // Silence as the past input. Does nothing while empty.
    void reset();
    void release();

    int getNumInputs() const { return numInputs; }
    int getNumOutputs() const { return numOutputs; }
    int getLength() const { return irLength; }

  private:
    VpFirState* state(int output, int input) const
    {
        return states[static_cast<std::size_t>(input + output * numInputs)];
    }

    std::vector<VpFirState*> states; // entry j + i x numInputs filters input j into output i
    int numInputs = 0;
    int numOutputs = 0;
    int irLength = 0;
    AlignedBuffer<float> work;
    // A delay line's contents, newest first (irLength samples).
    AlignedBuffer<float> stretch;
};

} // namespace kelm::audio
