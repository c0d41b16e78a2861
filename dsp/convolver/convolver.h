// Zero-latency convolution of a stream of multichannel blocks with a set of long impulse responses (one
// response per output, one channel per input, all of one length).
//
// Layout: with a valid block size B (a power of two of at least 256) the first partition (0, B) completes a
// frame from every block; otherwise a direct-form head takes taps 0 .. 127 and blocks of any length are
// accepted. Behind it, FFT partitions of doubling size (see partition_plan.h) run uniform overlap-save, so
// every block's output holds the complete convolution up to and including that block's input. Partitions of
// one size share a frequency-domain delay line, and larger ones may be cut into segments of a smaller line
// (groupPartitions): each input frame is transformed once per line and each line needs one inverse transform
// per output. A line's frame is worked off over the blocks between the completion of its input and the time
// its output is due, and lines larger than the block start late enough to have that room, so no short host
// block carries a long partition's whole frame.
//
// Blocks of other lengths in the block layout: only the first group, which holds (0, B) and the segments of
// size B behind it, needs whole frames of B per block; every later group works with any chunking. So the
// block layout has a second head for [0, B): the direct-form head for taps 0 .. 127 and single partitions
// (128, 128), (256, 256) .. (B/2, B/2). A block of a whole multiple of B that starts on the first group's
// frame grid runs the (0, B) head; any other block runs the second head while the first group leads
// (convolution_partition.h). The second head is one frame deep, so switching to it only primes it from the
// kept input (copies, no transforms, no allocation), and switching back only drops the frame the first group
// computed ahead. A host whose blocks stay off the grid (one odd block, then blocks of B) keeps the second
// head.
//
// Combining: processMatrix sums every input through its channel of each response into one output per
// response; processParallel keeps the inputs apart (result o, channel k: input k through channel k of
// response o); process returns the first result of processParallel.
//
// The convolver keeps as much of its input as the responses are long. Reloading responses of the same counts
// keeps the audio history: partitions that the new plan keeps continue their streams (only the spectra
// change), and new ones, all of them after a change of block size, start from that kept input. Only new
// counts restart from silence. The output does not depend on how the input is cut into blocks, up to float
// rounding; blocks of a constant valid block size run the block head alone.
//
// Guarantee: once loaded and reserved for blocks of up to M samples (reserve), processMatrix or process (the
// kind reserved) take any sequence of block lengths 1 .. M, whatever lengths came before, without
// re-partitioning and without a heap call (processParallel copies its vector of results). Only
// setImpulseResponses and setBlockSize re-partition, and longer blocks grow the results. The signals returned
// are reused once the caller has let go of them. One thread at a time; the owner serialises loading and
// processing.
#pragma once

#include <memory>
#include <vector>

#include "dsp/convolver/convolution_partition.h"
#include "dsp/convolver/direct_fir.h"
#include "dsp/convolver/input_history.h"
#include "dsp/convolver/partition_plan.h"
#include "dsp/signal/signal.h"

namespace kelm::audio
{

class Convolver
{
  public:
    Convolver() = default;
    Convolver(const Signal<float>& response, int blockSize);
    ~Convolver();
    Convolver(const Convolver&) = delete;
    Convolver& operator=(const Convolver&) = delete;

    // A half-size partition after every fourth regular one (before the first load only).
    void enableHalfPartitions();

    void setImpulseResponses(const std::vector<Signal<float>>& responses, int blockSize);
    void setImpulseResponse(const Signal<float>& response, int blockSize);
    // The block size for host blocks of this length: the current block layout's when the length is a whole
    // multiple of it (that layout takes such blocks as they come), else the one the length selects. So a host
    // that cuts its 1024-sample blocks into 768 + 256 re-partitions once, to 256, and not at every cut.
    int blockSizeFor(int hostBlockLength) const;
    // Switches to blockSizeFor(hostBlockLength); false when that changes nothing or nothing is loaded. The
    // convolution continues from the kept input. Only for blocks longer than reserved: shorter ones need no
    // switch (see the guarantee above).
    bool setBlockSize(int hostBlockLength);

    Signal<float> processMatrix(const Signal<float>& input);
    std::vector<Signal<float>> processParallel(const Signal<float>& input);
    Signal<float> process(const Signal<float>& input);

    // Storage for blocks of up to maxBlockLength samples processed by processMatrix (matrix) or by process
    // and processParallel: the results, the direct head's work channel and the partitions' output rings, also
    // those of partitions that later loads and block-size changes build, so that processing such blocks
    // allocates nothing.
    void reserve(int maxBlockLength, bool matrix);

    // Continue as if history (or silence) had been the input so far.
    void setHistory(const Signal<float>& history);
    void reset();
    void clearPartitions();

    int getBlockSize() const { return blockSize; }
    int getNumInputs() const { return numInputs; }
    int getNumOutputs() const { return numOutputs; }
    // The FFT partitions in plan order (the direct head not included).
    std::vector<PartitionSpan> getPartitions() const;

  private:
    bool loaded() const { return !impulseResponses.empty(); }
    // The block length that partitions spread their frames over (groupPartitions): the direct head's length
    // (host blocks there are usually shorter) or the block layout's size. From 512 samples on a block is long
    // enough to carry whole frames of the largest groups (a tenth of its time at 8 x 8), and the cheapest
    // grouping is kept: the later groups that spreading needs cost more transforms and products per sample
    // than they save at the peak.
    int spreadBlock() const
    {
        constexpr int unlimited = 1 << 30;
        return blockSize < 0 ? directHeadLength : blockSize < 512 ? blockSize : unlimited;
    }
    // Block layout: selects the head for a block of n samples, priming the second head when it takes over.
    // True when the second head runs.
    bool selectHead(int n);
    void loadShortHead(const std::vector<Signal<float>>& set, int length);
    void runParallel(const Signal<float>& input);
    void bindInput(const Signal<float>& input);
    void rememberInput(int n);
    void reserveResults();

    std::vector<Signal<float>> impulseResponses;
    std::vector<PartitionSpan> plan;
    // The plan's partitions grouped by size (groupPartitions), in the order of their first offsets.
    std::vector<std::unique_ptr<ConvolutionPartition>> partitions;
    int numInputs = 0;
    int numOutputs = 0;
    int blockSize = 0;
    // Taps 0 .. 127 in both layouts; in the block layout part of the second head.
    DirectFir directHead;
    // The rest of the second head: single-segment partitions (128, 128) .. (B/2, B/2) that have taps.
    std::vector<std::unique_ptr<ConvolutionPartition>> headPartitions;
    // The second head runs, and the first group leads.
    bool shortHead = false;
    int insertPeriod = 1;
    bool insertHalfPartitions = false;

    // The newest input samples, as many as the responses are long: what a new partition or a new direct head
    // starts from on a reload of the same counts.
    InputHistory inputHistory;

    // Results handed out by the last call, reused when the caller no longer holds them.
    Signal<float> matrixResult;
    std::vector<Signal<float>> parallelResults;
    // Channel pointers for the partitions, sized at load.
    std::vector<const float*> inputPointers;
    std::vector<float*> outputPointers;

    // Set by reserve; the kind of processing that runs (set by reserve, or the last that ran), so that new
    // partitions get their output rings at load time instead of in their first block.
    int reservedLength = 0;
    enum class Mode
    {
        none,
        matrix,
        parallel
    };
    Mode mode = Mode::none;
};

} // namespace kelm::audio
