// Flush-to-zero and denormals-are-zero switches.
#include "core/cpu.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
// FTZ and DAZ are the MXCSR flush-to-zero and denormals-are-zero bits, and UM masks the underflow
// exception.
constexpr uint32_t FTZ = 0x8000, DAZ = 0x40, UM = 0x800;

struct FtzCase
{
    const char* name;
    uint32_t before; // MXCSR before switching on
    bool secondSwitchOn;
    bool nullSaved;
    uint32_t afterOn; // MXCSR after switching on
    // The underflow mask bit as it stood before the latest switch-on: 0 or 0x800.
    int32_t savedWord;
    uint32_t afterOff; // MXCSR after switching off
};

class FlushToZero : public ::testing::TestWithParam<FtzCase>
{
};

TEST_P(FlushToZero, SwitchOnAndOff)
{
    const FtzCase& c = GetParam();
    vptest::MxcsrGuard guard(c.before);
    // Neither valid saved word is -1, so a switch-on that stores nothing fails the comparison.
    int32_t saved = -1;
    int32_t* savedPtr = c.nullSaved ? nullptr : &saved;
    ASSERT_EQ(vp_core_set_flush_to_zero(1, savedPtr), VP_OK);
    // The second call finds underflow already masked by the first and overwrites the saved 0 with
    // 0x800, so switching off leaves 0x1F80 rather than 0x1780.
    if (c.secondSwitchOn)
    {
        ASSERT_EQ(vp_core_set_flush_to_zero(1, savedPtr), VP_OK);
    }
    // 0xFFC0 drops the six sticky exception flags, which arithmetic may raise. From 0x1780, adding
    // 0x8000 and 0x800 gives 0x9F80.
    EXPECT_EQ(vp_cpu_get_mxcsr() & 0xFFC0, c.afterOn);
    if (!c.nullSaved)
    {
        EXPECT_EQ(saved, c.savedWord);
    }
    // Switching off reads the word back: 0 unmasks underflow again, while with a null pointer only
    // the flush bit is cleared.
    ASSERT_EQ(vp_core_set_flush_to_zero(0, savedPtr), VP_OK);
    EXPECT_EQ(vp_cpu_get_mxcsr() & 0xFFC0, c.afterOff);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlushToZero,
    ::testing::Values(FtzCase{"UnderflowUnmasked", 0x1780, false, false, 0x9F80, 0, 0x1780},
                      FtzCase{"UnderflowMasked", 0x1F80, false, false, 0x9F80, 0x800, 0x1F80},
                      FtzCase{"NullSavedWordClearsOnlyFtz", 0x1780, false, true, 0x9F80, 0, 0x1F80},
                      FtzCase{"TwiceKeepsUnderflowMasked", 0x1780, true, false, 0x9F80, 0x800, 0x1F80}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DenormalsAreZero, SetsAndClearsOnlyItsBit)
{
    // Flush-to-zero starts set so that a change to it by either call would show.
    vptest::MxcsrGuard guard(0x1F80 | FTZ);
    ASSERT_EQ(vp_core_set_denormals_are_zero(1), VP_OK);
    EXPECT_EQ(vp_cpu_get_mxcsr() & 0xFFC0, 0x1F80u | FTZ | DAZ);
    ASSERT_EQ(vp_core_set_denormals_are_zero(0), VP_OK);
    EXPECT_EQ(vp_cpu_get_mxcsr() & 0xFFC0, 0x1F80u | FTZ);
}

TEST(DenormalsAreZero, RefusedWithoutSupportInTheMxcsrMask)
{
    // Bit 0x40 is clear in both masks; a zero mask stands for the default 0xFFBF.
    for (uint32_t mask : {0u, 0xFFBFu})
    {
        vptest::MxcsrGuard guard(0x1F80);
        vptest::FakeCpu cpu;
        cpu.setVendor("GenuineIntel", 0xD);
        // CPUID leaf 1 reports SSE in EDX bit 25, so the MXCSR mask is what lacks support here.
        cpu.set(1, 0, {0, 0, 0, 1u << 25});
        cpu.mxcsrMask = mask;
        EXPECT_EQ(vp_core_set_denormals_are_zero(1), VP_ERR_CPU_FEATURE);
        EXPECT_EQ(vp_cpu_get_mxcsr() & 0xFFC0, 0x1F80u);
    }
}

TEST(FlushToZero, RefusedWithoutSse)
{
    vptest::MxcsrGuard guard(0x1780);
    vptest::FakeCpu cpu;
    cpu.set(1, 0, {0, 0, 0, 0});
    // A refused call must leave the caller's word alone, hence the recognisable 77.
    int32_t saved = 77;
    EXPECT_EQ(vp_core_set_flush_to_zero(1, &saved), VP_ERR_CPU_FEATURE);
    EXPECT_EQ(saved, 77);
    EXPECT_EQ(vp_cpu_get_mxcsr() & 0xFFC0, 0x1780u);
    (void)UM;
}

TEST(Mxcsr, ResetAndRoundingHelpers)
{
    vptest::MxcsrGuard guard(0x9FC0);
    // Reset returns the old value, here 0x1F80 with both 0x8000 and 0x40 added, and loads the
    // default 0x1F80.
    EXPECT_EQ(vp_cpu_reset_mxcsr() & 0xFFC0, 0x9FC0u);
    EXPECT_EQ(vp_cpu_get_mxcsr() & 0xFFC0, 0x1F80u);
    vp_cpu_set_mxcsr_rounding(0x6000);
    EXPECT_EQ(vp_cpu_get_mxcsr() & 0x6000, 0x6000u);
    // The second argument selects the bits to replace; the return value still holds the earlier
    // rounding bits.
    EXPECT_EQ(vp_cpu_set_mxcsr_bits(0, 0x6000) & 0x6000, 0x6000u);
    EXPECT_EQ(vp_cpu_get_mxcsr() & 0x6000, 0u);
}
} // namespace
} // namespace KQ_UNITY_ID
