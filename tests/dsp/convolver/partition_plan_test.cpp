#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "dsp/convolver/partition_plan.h"

using kelm::audio::convolverBlockSize;
using kelm::audio::PartitionSpan;
using kelm::audio::planPartitions;

using Plan = std::vector<PartitionSpan>;

TEST(PartitionPlan, BlockLayoutOf48000TapsWithAndWithoutHalfPartitions)
{
    const Plan withHalves = {{0, 256},     {256, 256},   {512, 512},   {1024, 1024},   {2048, 2048},
                             {4096, 1024}, {5120, 4096}, {9216, 8192}, {17408, 16384}, {33792, 16384}};
    EXPECT_EQ(planPartitions(256, 48000, true, 4), withHalves);

    const Plan plain = {{0, 256},     {256, 256},   {512, 512},     {1024, 1024},  {2048, 2048},
                        {4096, 4096}, {8192, 8192}, {16384, 16384}, {32768, 16384}};
    EXPECT_EQ(planPartitions(256, 48000, false, 4), plain);
}

TEST(PartitionPlan, DirectHeadLayoutAndShortResponses)
{
    EXPECT_EQ(planPartitions(-1, 1000, false, 1), (Plan{{128, 128}, {256, 256}, {512, 512}}));
    EXPECT_EQ(planPartitions(-1, 128, false, 1), Plan{});
    EXPECT_EQ(planPartitions(-1, 129, false, 1), (Plan{{128, 2}}));
    EXPECT_EQ(planPartitions(512, 512, false, 1), (Plan{{0, 512}}));
    EXPECT_EQ(planPartitions(512, 1, true, 4), (Plan{{0, 512}}));
    // In the direct-head layout the half-size partition follows the fifth regular one (the head is not
    // counted), and it is appended even when the response ends before it.
    EXPECT_EQ(planPartitions(-1, 4096, true, 4),
              (Plan{{128, 128}, {256, 256}, {512, 512}, {1024, 1024}, {2048, 2048}, {4096, 1024}}));
}

// Every plan covers the response without gap or overlap, and every partition after a block-layout first one
// starts at least its own size into the response.
TEST(PartitionPlan, SegmentsAreContiguousAndCoverTheResponse)
{
    for (int block : {-1, 256, 1024})
        for (bool halves : {false, true})
            for (int length : {129, 130, 255, 257, 1000, 4097, 25000, 50000, 200000})
            {
                const Plan plan = planPartitions(block, length, halves, 4);
                int end = block > 0 ? 0 : 128;
                for (size_t i = 0; i < plan.size(); ++i)
                {
                    EXPECT_EQ(plan[i].offset, end) << block << " " << length << " " << i;
                    if (i > 0 || block < 0)
                    {
                        EXPECT_GE(plan[i].offset, plan[i].size);
                    }
                    end += plan[i].size;
                }
                EXPECT_GE(end, length);
                ASSERT_FALSE(plan.empty());
                // The last partition reaches past the end by less than its own size.
                EXPECT_LT(end - length, plan.back().size) << block << " " << length;
            }
}

TEST(PartitionPlan, ValidBlockSizes)
{
    for (int length : {-1, 0, 1, 64, 100, 128, 200, 384, 1000, 1023})
    {
        EXPECT_EQ(convolverBlockSize(length), -1) << length;
        EXPECT_FALSE(kelm::audio::isValidBlockSize(length)) << length;
    }
    for (int length : {256, 512, 1024, 2048, 4096, 1 << 20})
    {
        EXPECT_EQ(convolverBlockSize(length), length) << length;
        EXPECT_TRUE(kelm::audio::isValidBlockSize(length)) << length;
    }
}

// Grouping computes every tap of the plan exactly once, in segments aligned to their group's first one (whole
// sizes behind it), equal-size partitions share one group, and every group larger than the block starts late
// enough to spread its frames. Counts decide only how the larger partitions are cut.
TEST(PartitionPlan, GroupsCoverThePlanInAlignedSegments)
{
    for (int block : {-1, 256, 512})
        for (int length : {1, 300, 4800, 10170, 50000})
            for (const auto& counts : {std::pair{1, 1}, std::pair{8, 1}, std::pair{2, 2}, std::pair{8, 8}})
                for (bool halves : {true, false})
                {
                    SCOPED_TRACE(::testing::Message() << block << " " << length << " " << counts.first << "x"
                                                      << counts.second << (halves ? " halves" : ""));
                    const Plan plan = planPartitions(block, length, halves, 4);
                    const int spreadBlock = block > 0 ? block : 128;
                    const auto groups =
                        kelm::audio::groupPartitions(plan, counts.first, counts.second, spreadBlock);
                    std::vector<std::pair<int, int>> taps;
                    for (const auto& group : groups)
                    {
                        ASSERT_FALSE(group.offsets.empty());
                        for (int first : group.offsets)
                        {
                            EXPECT_EQ((first - group.offsets.front()) % group.size, 0);
                            taps.emplace_back(first, group.size);
                        }
                        EXPECT_TRUE(std::is_sorted(group.offsets.begin(), group.offsets.end()));
                        // Every group can spread its frames over the blocks before they are due.
                        EXPECT_TRUE(kelm::audio::canSpread(group.offsets.front(), group.size, spreadBlock))
                            << group.size << "@" << group.offsets.front();
                        int sameSize = 0;
                        for (const auto& other : groups)
                            sameSize += other.size == group.size ? 1 : 0;
                        EXPECT_EQ(sameSize, 1);
                    }
                    std::sort(taps.begin(), taps.end());
                    int end = plan.empty() ? 0 : plan.front().offset;
                    for (const auto& [first, size] : taps)
                    {
                        EXPECT_EQ(first, end);
                        end = first + size;
                    }
                    EXPECT_EQ(end, plan.empty() ? 0 : plan.back().offset + plan.back().size);
                    // The block layout's first partition leads the first group, so that group completes a
                    // frame from every block.
                    if (block > 0)
                    {
                        EXPECT_EQ(groups.front().offsets.front(), 0);
                    }
                }
    // The two partitions of the block size share one delay line.
    const auto groups = kelm::audio::groupPartitions(planPartitions(512, 10170, true, 4), 8, 8, 512);
    EXPECT_EQ(groups.front().size, 512);
    EXPECT_EQ(std::vector<int>(groups.front().offsets.begin(), groups.front().offsets.begin() + 2),
              (std::vector<int>{0, 512}));
}
