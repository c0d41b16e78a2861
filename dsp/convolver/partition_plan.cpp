#include "dsp/convolver/partition_plan.h"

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

} // namespace kelm::audio
