#include "dsp/convolver/partition_plan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelm::audio
{

int convolverBlockSize(int hostBlockLength)
{
    const bool powerOfTwo = hostBlockLength > 0 && (hostBlockLength & (hostBlockLength - 1)) == 0;
    return hostBlockLength > directHeadLength && powerOfTwo ? hostBlockLength : -1;
}

bool isValidBlockSize(int blockSize)
{
    return blockSize > 0 && convolverBlockSize(blockSize) == blockSize;
}

std::vector<PartitionSpan> planPartitions(int blockSize, int responseLength, bool halfPartitions,
                                          int insertPeriod)
{
    std::vector<PartitionSpan> plan;
    int size, end, regular;
    if (blockSize > 0)
    {
        // The first partition completes a frame from every block, so it carries the first taps without delay.
        plan.push_back({0, blockSize});
        size = blockSize;
        end = blockSize;
        regular = 1;
    }
    else
    {
        size = directHeadLength;
        end = directHeadLength;
        regular = 0;
    }
    // Sizes double, so every partition after the first starts at least its own size into the response: its
    // frame is complete before any of its output is due.
    while (end < responseLength)
    {
        if (end + size > responseLength)
        {
            while (end + size / 2 > responseLength)
                size /= 2;
            plan.push_back({end, size});
            break;
        }
        plan.push_back({end, size});
        end += size;
        if (halfPartitions && regular > 0 && insertPeriod > 0 && regular % insertPeriod == 0)
        {
            plan.push_back({end, size / 2});
            end += size / 2;
        }
        ++regular;
        size *= 2;
    }
    return plan;
}

namespace
{

// Estimated instructions per sample of the class-5 kernels: a real transform of 2 x size points (about 15 per
// sample of size at 512, a little more for longer ones), and a complex multiply-accumulate per bin (3). The
// products stream their response spectra from memory, but sets of the reverberation's size stay in the last
// cache level, where the products measured no slower per instruction than the transforms.
double transformCost(int size)
{
    return 15.0 + 0.5 * std::log2(static_cast<double>(size) / 512.0);
}
constexpr double productCost = 3.0;

bool aligned(const SegmentGroup& group, int offset)
{
    const int first = group.offsets.front();
    return offset >= first && (offset - first) % group.size == 0;
}

} // namespace

bool canSpread(int offset, int size, int spreadBlock)
{
    return size <= spreadBlock || 4 * (offset - size) >= size - spreadBlock;
}

std::vector<SegmentGroup> groupPartitions(const std::vector<PartitionSpan>& plan, int numInputs,
                                          int numOutputs, int spreadBlock)
{
    const double pairs = static_cast<double>(numInputs) * numOutputs;
    const double transforms = static_cast<double>(numInputs) + numOutputs;
    std::vector<SegmentGroup> groups;
    auto hasSize = [&](int size) {
        return std::any_of(groups.begin(), groups.end(),
                           [&](const SegmentGroup& g) { return g.size == size; });
    };
    for (const PartitionSpan& span : plan)
    {
        // A new group that starts here, of the largest size that leaves its frames room to spread (cut into
        // pieces of that size), unless a group of that size exists elsewhere.
        int newSize = 0;
        double cost = std::numeric_limits<double>::infinity();
        for (int size = span.size; size > 0; size /= 2)
            if (canSpread(span.offset, size, spreadBlock) && !hasSize(size))
            {
                newSize = size;
                cost = transforms * transformCost(size) + productCost * pairs * (span.size / size);
                break;
            }
        // Or pieces of an earlier group (a group of the span's size costs nothing extra).
        int best = -1;
        for (std::size_t g = 0; g < groups.size(); ++g)
        {
            const SegmentGroup& group = groups[g];
            if (group.size > span.size || span.size % group.size != 0 || !aligned(group, span.offset))
                continue;
            const double pieces = productCost * pairs * (span.size / group.size);
            if (group.size == span.size || pieces < cost)
            {
                best = static_cast<int>(g);
                cost = group.size == span.size ? 0.0 : pieces;
            }
        }
        if (best < 0 && newSize == 0)
            newSize = span.size; // no layout can spread this span: compute it when due
        SegmentGroup* group = nullptr;
        if (best < 0)
        {
            groups.push_back({newSize, {}});
            group = &groups.back();
        }
        else
            group = &groups[static_cast<std::size_t>(best)];
        for (int first = span.offset; first < span.offset + span.size; first += group->size)
            group->offsets.push_back(first);
    }
    return groups;
}

} // namespace kelm::audio
