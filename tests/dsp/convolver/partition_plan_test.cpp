#include <gtest/gtest.h>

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
