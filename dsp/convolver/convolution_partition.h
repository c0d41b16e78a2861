// Segments of one size of a set of impulse responses, convolved by uniform FFT overlap-save through one
// input stream (a frequency-domain delay line).
//
// The first segment covers taps offset .. offset + size - 1; every further segment lies a whole number d of
// sizes behind it, so its input frame is the first segment's frame of d frames ago. Each frame is therefore
// transformed once per input and kept, and the products of all segments are summed in the frequency domain
// before one inverse transform per output: equal-size partitions of a plan (and large partitions cut into
// pieces of a smaller size) cost no transforms of their own.
//
// Output sample t is the sum over the taps j of all segments of h[j] x[t - j]: the input stream starts behind
// size + offset samples of silence (or of installed history), so a group whose offset is at least its size
// always holds the output that a call asks for, and one at offset 0 holds it when the calls bring whole
// multiples of its size.
//
// A frame's work (the forward transforms, then each output's products and inverse transform) need not be
// done in the call that completes its input: the output of a group whose first offset P exceeds its size S is
// due only P - S samples later, and the work is spread evenly over the calls until then, so that a long
// segment does not put all of its transforms into one short host block. The results do not depend on the
// spreading.
//
// A group at offset 0 (the block head of the block layout) can also lead: each frame's output then leaves
// out the first segment and is computed when the frame before it completes, one frame early, so that the
// segments behind the first (which reach back at least one frame) work with blocks of any length while
// another head takes the first segment's taps.
//
// The stream buffers and the kept spectra are allocated when the segments are set; processing allocates
// nothing except, on the first call of each path, that path's output buffer.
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
    // One segment at offset; setSegments adds the others.
    ConvolutionPartition(int numInputs, int numOutputs, int offset, int size);
    ~ConvolutionPartition();
    ConvolutionPartition(const ConvolutionPartition&) = delete;
    ConvolutionPartition& operator=(const ConvolutionPartition&) = delete;

    int getSize() const { return fftSize / 2; }
    int getOffset() const { return offset; }
    int getNumSegments() const { return static_cast<int>(segmentDelays.size()); }

    // The segments' first taps, ascending, the first equal to getOffset() and every one a whole number of
    // sizes behind it. The stream and the kept spectra of past frames stay; a segment that reaches further
    // back than the kept frames sees silence there. The responses must be loaded again afterwards.
    void setSegments(const std::vector<int>& offsets);

    // Loads channel `input` of response `output` (a response of `length` samples) into every segment. Taps
    // beyond the response are zero.
    void setImpulseResponse(int output, int input, const float* response, int length);

    // Consumes n samples of every input channel. Matrix: output o (numOutputs pointers) receives the sum over
    // inputs k of input k through response (o, k). Parallel: outputs[o x numInputs + k] receives input k
    // through response (o, k). With accumulate the results are added to what the outputs hold, else they
    // replace it.
    void processMatrix(const float* const* input, int n, float* const* output, bool accumulate);
    void processParallel(const float* const* input, int n, float* const* outputs, bool accumulate);
    // Sizes the output ring of the matrix or the parallel processing now, so that the first block of that
    // kind allocates nothing.
    void prepareOutput(bool matrix);

    // Only for a group at offset 0, between frames (isBetweenFrames): leading on, the next call first
    // computes the output of the frame to come without the first segment; leading off drops that output
    // again. Allocates nothing.
    void setLeading(bool lead);
    bool isLeading() const { return leading; }
    // No frame is partly input: the stream position lies on the group's frame grid.
    bool isBetweenFrames() const { return inputCount == getSize() && frameUnitsDone == 0; }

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
    template <bool matrix> void runFrames(int count);
    // One output channel's products of segment s into the accumulator, for the frame in slot `current`.
    template <bool matrix> void accumulateSegment(int current, int channel, int s);
    // The inverse transform of the accumulator (silence when every product was zero) into the ring.
    void emitChannel(OutputRing& ring, int channel);
    template <bool matrix> void emitLeadFrame();
    void transformFrame(int slot, int input, const float* frame);
    void transformHeldFrames(int input);
    void writeRing(OutputRing& ring, int channel, const float* src);
    void writeRingSilence(OutputRing& ring, int channel);
    void readRing(OutputRing& ring, float* const* dst, int start, int count, bool accumulate);
    void prepareRing(OutputRing& ring, int numChannels);
    float* inputChannel(int k) { return inputSamples.data() + static_cast<std::size_t>(k) * inputCapacity; }
    // Kept spectrum of input k in a slot, and the slot of the frame `age` frames before the next one.
    VpComplexF32* slotSpectrum(int slot, int k)
    {
        return spectra.data() + (static_cast<std::size_t>(slot) * numInputs + k) * numBins;
    }
    int slotOf(int age) const { return (nextSlot - age + numSlots) % numSlots; }
    void clearSpectra();

    const int numInputs;
    const int numOutputs;
    const int offset;
    const int fftSize;
    const int numBins;

    // Transforms are unscaled both ways; the inverse's 1 / fftSize is folded into the response spectra (a
    // power of two, so the result is the same as scaling after the inverse).
    VpFftSpec* fftSpec = nullptr;
    AlignedBuffer<unsigned char> workBuffer;

    // Input stream: per input channel a linear buffer of inputCapacity samples; the unconsumed samples lie at
    // inputHead .. inputHead + inputCount. Frames of fftSize samples advance by fftSize / 2.
    AlignedBuffer<float> inputSamples;
    int inputCapacity = 0;
    int inputHead = 0;
    int inputCount = 0;

    // Segment s lies segmentDelays[s] frames behind the first.
    std::vector<int> segmentDelays;
    // numOutputs x segments x numInputs x numBins (streamed per output); only pairs that are not silent hold
    // a spectrum.
    AlignedBuffer<VpComplexF32> irSpectra;
    // Pairs whose segment holds no tap other than zero (early-reflection sets have long silent stretches and
    // whole silent rows and columns, e.g. the LFE): their products are zero and are not computed.
    std::vector<unsigned char> silentPair; // numOutputs x segments x numInputs
    std::vector<unsigned char> inputFeeds; // numInputs: some pair of some segment is not silent

    // Spectra of the last numSlots frames, per slot numInputs x numBins; nextSlot receives the next frame.
    // A frame that is all zeros is not transformed and marked silent; the frame of an input that feeds no
    // pair is held as samples, transformed only if a reload makes the input feed a pair.
    enum : unsigned char
    {
        transformedFrame,
        silentFrame,
        heldFrame
    };
    AlignedBuffer<VpComplexF32> spectra;
    // The other buffer of that ring: setSegments moves the frames between the two.
    AlignedBuffer<VpComplexF32> spareSpectra;
    std::vector<unsigned char> frameState; // numSlots x numInputs
    int numSlots = 1;
    int nextSlot = 0;

    // Work units of the frame at the stream's head already done (see runFrames), and for which path.
    int frameUnitsDone = 0;
    bool frameMatrix = true;
    bool accumulatorUsed = false;

    // Leading (setLeading): frames are emitted one frame early without the first segment; leadPending when
    // the frame that follows the last completed one is still to be emitted, leadMatrix the path whose ring
    // holds the one emitted.
    bool leading = false;
    bool leadPending = false;
    bool leadMatrix = true;

    AlignedBuffer<VpComplexF32> accumulator; // numBins
    AlignedBuffer<float> timeBuffer;         // fftSize

    OutputRing matrixRing;   // numOutputs channels
    OutputRing parallelRing; // numOutputs x numInputs channels, output-major
};

} // namespace kelm::audio
