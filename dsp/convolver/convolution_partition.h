// One segment of a set of impulse responses (taps offset .. offset + size - 1), convolved by uniform FFT
// overlap-save. Output sample t of the partition is the sum over its taps j of h[j] x[t - j]: the input
// stream starts behind size + offset samples of silence (or of installed history), so a partition whose
// offset is at least its size always holds the output that a call asks for, and a partition at offset 0 holds
// it when the calls bring whole multiples of its size.
//
// The stream buffers are allocated once; processing allocates nothing except, on the first call of each path,
// that path's output buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "dsp/convolver/aligned_buffer.h"
#include "primitives/vp.h"

namespace kelm::audio
{

class ConvolutionPartition
{
  public:
    ConvolutionPartition(int numInputs, int numOutputs, int offset, int size);
    ~ConvolutionPartition();
    ConvolutionPartition(const ConvolutionPartition&) = delete;
    ConvolutionPartition& operator=(const ConvolutionPartition&) = delete;

    int getSize() const { return fftSize / 2; }
    int getOffset() const { return offset; }

    // Loads the segment of channel `input` of response `output` (a response of `length` samples) as that
    // pair's spectrum. Taps beyond the response are zero.
    void setImpulseResponse(int output, int input, const float* response, int length);

    // Consumes n samples of every input channel. Matrix: output o (numOutputs pointers) receives the sum over
    // inputs k of input k through response (o, k). Parallel: outputs[o x numInputs + k] receives input k
    // through response (o, k). With accumulate the results are added to what the outputs hold, else they
    // replace it.
    void processMatrix(const float* const* input, int n, float* const* output, bool accumulate);
    void processParallel(const float* const* input, int n, float* const* outputs, bool accumulate);

    // Silence as the past input.
    void reset();
    // The last samples of history (numChannels >= numInputs channels of length samples each) as the past
    // input.
    void setHistory(const float* const* history, int length);

  private:
    // Output stream of one path: numChannels rings of `capacity` samples with shared counters.
    struct OutputRing
    {
        AlignedBuffer<float> samples;
        int numChannels = 0;
        int capacity = 0;
        int64_t written = 0;
        int64_t read = 0;
    };

    template <bool matrix>
    void process(const float* const* input, int n, float* const* output, bool accumulate);
    void pushInput(const float* const* input, int start, int count);
    template <bool matrix> void runFrames();
    void writeRing(OutputRing& ring, int channel, const float* src);
    void writeRingSilence(OutputRing& ring, int channel);
    bool frameIsSilent(int input);
    void readRing(OutputRing& ring, float* const* dst, int start, int count, bool accumulate);
    void prepareRing(OutputRing& ring, int numChannels);
    float* inputChannel(int k) { return inputSamples.data() + static_cast<std::size_t>(k) * inputCapacity; }

    const int numInputs;
    const int numOutputs;
    const int offset;
    const int fftSize;
    const int numBins;

    VpFftSpec* fftSpec = nullptr;
    AlignedBuffer<unsigned char> workBuffer;

    // Input stream: per input channel a linear buffer of inputCapacity samples; the unconsumed samples lie at
    // inputHead .. inputHead + inputCount. Frames of fftSize samples advance by fftSize / 2.
    AlignedBuffer<float> inputSamples;
    int inputCapacity = 0;
    int inputHead = 0;
    int inputCount = 0;

    AlignedBuffer<VpComplexF32> irSpectra; // numOutputs x numInputs x numBins
    // Pairs whose segment holds no tap other than zero (early-reflection sets have long silent stretches and
    // whole silent rows and columns, e.g. the LFE): their products are zero and are not computed.
    std::vector<unsigned char> silentPair; // numOutputs x numInputs
    // Per frame: inputs whose frame is all zeros or feeds no pair; their spectra are not computed.
    std::vector<unsigned char> silentInput;    // numInputs
    AlignedBuffer<VpComplexF32> inputSpectrum; // numInputs x numBins
    AlignedBuffer<VpComplexF32> accumulator;   // numBins
    AlignedBuffer<float> timeBuffer;           // fftSize

    OutputRing matrixRing;   // numOutputs channels
    OutputRing parallelRing; // numOutputs x numInputs channels, output-major
};

} // namespace kelm::audio
