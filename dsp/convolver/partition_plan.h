// How a partitioned convolver splits its responses: the block size a host block length selects and the list
// of FFT partitions (first tap, size) that cover a response behind the zero-latency head.
#pragma once

#include <vector>

namespace kelm::audio
{

struct PartitionSpan
{
    int offset = 0; // first tap of the segment
    int size = 0;   // taps in the segment; the partition transforms 2 x size points

    bool operator==(const PartitionSpan&) const = default;
};

// Longest response segment the direct-form head takes when the block length is no valid block size.
inline constexpr int directHeadLength = 128;

// The block size of the block layout for a host block length: the length itself when it is a power of two
// above 128, else -1 (the direct-head layout).
int convolverBlockSize(int hostBlockLength);

// True for the block sizes of the block layout: powers of two of at least 256.
bool isValidBlockSize(int blockSize);

// The partitions behind the head. blockSize > 0 selects the block layout (the first partition (0, blockSize)
// is part of the list); -1 the direct-head layout, whose head covers taps 0 .. 127. With halfPartitions on, a
// partition of half the size follows every insertPeriod-th regular partition.
std::vector<PartitionSpan> planPartitions(int blockSize, int responseLength, bool halfPartitions,
                                          int insertPeriod);

// Partitions of one size that share a frequency-domain delay line: the segments' first taps, ascending, each
// a whole number of sizes behind the first.
struct SegmentGroup
{
    int size = 0;
    std::vector<int> offsets;

    bool operator==(const SegmentGroup&) const = default;
};

// How a plan is computed: every partition goes into a group of its own size or is cut into segments of a
// smaller group's size, whichever an estimate of the work per sample (transforms for a group of its own,
// products per segment) finds cheaper for a set of numOutputs responses of numInputs channels, with one
// limit: a group larger than spreadBlock starts only where its frames can be spread over the blocks before
// their output is due (canSpread), so that no block carries a whole large frame. Groups are listed in the
// order of their first offsets; the result depends only on the plan, the counts and spreadBlock.
std::vector<SegmentGroup> groupPartitions(const std::vector<PartitionSpan>& plan, int numInputs,
                                          int numOutputs, int spreadBlock);

// A group of this size whose first segment starts at offset P has room to spread its frames: a frame's input
// is complete P - size samples before its output is due, and that room is at least a quarter of the frame
// period less one block (or the group is no larger than spreadBlock, so a frame is at most one block's work).
// Each frame then takes at most four times the group's mean share of a block. More room would need more,
// smaller groups, whose extra transforms and products cost more on average than they save at the peak.
bool canSpread(int offset, int size, int spreadBlock);

} // namespace kelm::audio
