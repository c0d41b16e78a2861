// Feature detection and class selection against a scripted processor.
#include "core/cpu.h"
#include "primitives/support.h"

#include <cmath>
#include <cstring>

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
using vptest::FakeCpu;

namespace
{
constexpr uint32_t kEdxBase = (1u << 23) | (1u << 25) | (1u << 26); // MMX, SSE, SSE2
constexpr uint32_t SSE3 = 1u << 0, SSSE3 = 1u << 9, SSE41 = 1u << 19, SSE42 = 1u << 20, MOVBE = 1u << 22,
                   OSXSAVE = 1u << 27, AVX = 1u << 28;

struct SelectionCase
{
    const char* name;
    uint32_t ecx;
    uint64_t xcr0;
    const char* vendor;
    int expectedClass;
    uint64_t expectedEnabled; // as a mask of the detected features
    int lowPower;
    VpStatus status;
};

class ClassSelection : public ::testing::TestWithParam<SelectionCase>
{
  protected:
    void TearDown() override
    {
        vp_cpu_class.store(0);
        vp_cpu_low_power.store(0);
        vp_enabled_features.store(7);
    }
};

TEST_P(ClassSelection, FirstMatchingRowWins)
{
    const SelectionCase& c = GetParam();
    vptest::CpuClassGuard keep(0);
    FakeCpu cpu;
    cpu.setVendor(c.vendor, 0xD);
    cpu.set(1, 0, {0x000306A9, 0, c.ecx, kEdxBase});
    cpu.xcr0 = c.xcr0;

    EXPECT_EQ(vp_core_init(), c.status);
    EXPECT_EQ(vp_cpu_class.load(), c.expectedClass);
    EXPECT_EQ(vp_cpu_low_power.load(), c.lowPower);
    uint64_t mask = 0;
    ASSERT_EQ(vp_core_detect_cpu_features(&mask), 1);
    EXPECT_EQ(vp_enabled_features.load(), mask & c.expectedEnabled);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ClassSelection,
    ::testing::Values(
        SelectionCase{"AvxWithoutSse41", AVX | OSXSAVE, 6, "GenuineIntel", 5, 0xFDF, 0, VP_OK},
        SelectionCase{"AvxFull", SSE3 | SSSE3 | SSE41 | SSE42 | MOVBE | OSXSAVE | AVX, 7, "GenuineIntel", 5,
                      0xFDF, 0, VP_OK},
        SelectionCase{"AvxNoOsSupport", SSE41 | OSXSAVE | AVX, 2, "GenuineIntel", 4, 0xCDF, 0, VP_OK},
        SelectionCase{"AvxNoOsxsave", SSE41 | AVX, 6, "GenuineIntel", 4, 0xCDF, 0, VP_OK},
        SelectionCase{"Ssse3Movbe", SSE3 | SSSE3 | MOVBE, 0, "GenuineIntel", 3, 0x3F, 1, VP_OK},
        SelectionCase{"Ssse3", SSE3 | SSSE3, 0, "GenuineIntel", 2, 0x1F, 0, VP_OK},
        SelectionCase{"MovbeWithoutSsse3", SSE3 | MOVBE, 0, "GenuineIntel", 1, 0xF, 0, VP_OK},
        SelectionCase{"Sse3", SSE3, 0, "GenuineIntel", 1, 0xF, 0, VP_OK},
        SelectionCase{"BaselineOnly", 0, 0, "GenuineIntel", 0, 0x7, 0, VP_WARN_CPU_UNSUPPORTED},
        SelectionCase{"BaselineOtherVendor", 0, 0, "AuthenticAMD", 0, 0x7, 0, VP_WARN_CPU_VENDOR},
        SelectionCase{"AvxOtherVendor", SSE41 | OSXSAVE | AVX, 6, "AuthenticAMD", 5, 0xFDF, 0,
                      VP_WARN_CPU_VENDOR}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CpuFeatures, FailedDetectionSelectsClassZeroWithConstantMask)
{
    vptest::CpuClassGuard keep(3);
    FakeCpu cpu;
    cpu.hasCpuid = 0;
    vp_enabled_features.store(0xFFF);
    EXPECT_EQ(vp_core_select_cpu_class(), VP_WARN_CPU_VENDOR); // no CPUID also fails the vendor check
    EXPECT_EQ(vp_cpu_class.load(), 0);
    EXPECT_EQ(vp_enabled_features.load(), 7u);
    uint64_t mask = 0;
    EXPECT_EQ(vp_core_get_cpu_features(&mask, nullptr), VP_WARN_CPU_UNSUPPORTED);
    EXPECT_EQ(vp_core_get_cpu_features(nullptr, nullptr), VP_WARN_CPU_UNSUPPORTED);
    vp_enabled_features.store(7);
}

TEST(CpuFeatures, MaskBitsFromLeafOneAndExtensions)
{
    FakeCpu cpu;
    cpu.setVendor("GenuineIntel", 0xD);
    // Family 0xB enables the leaf 0x20000001 probe; AES and PCLMULQDQ come through as bits 10 and 11.
    cpu.set(1, 0, {0x00000B00, 0, (1u << 25) | (1u << 1) | SSE3, kEdxBase});
    cpu.set(0x20000001, 0, {0, 0, 0, 1u << 1});
    uint64_t mask = 0;
    ASSERT_EQ(vp_core_detect_cpu_features(&mask), 1);
    EXPECT_EQ(mask, 0x7u | VP_FEAT_SSE3 | VP_FEAT_AES | VP_FEAT_PCLMULQDQ | VP_FEAT_FAMILY_0B_EXT);

    // The second call answers from the cache without running CPUID.
    const int calls = cpu.cpuidCalls;
    uint64_t again = 0;
    ASSERT_EQ(vp_core_detect_cpu_features(&again), 1);
    EXPECT_EQ(again, mask);
    EXPECT_EQ(cpu.cpuidCalls, calls);
}

TEST(CpuFeatures, GetCpuFeaturesRunsTheRequestedLeafOnlyWithTheTag)
{
    FakeCpu cpu;
    cpu.setVendor("GenuineIntel", 0xD);
    cpu.set(1, 0, {0x11, 0x22, SSE3, kEdxBase});

    uint64_t word = VP_CPUID_REQUEST_TAG;
    uint32_t regs[4] = {0, 0, 0, 0};
    ASSERT_EQ(vp_core_get_cpu_features(&word, regs), VP_OK);
    EXPECT_EQ(word, 0x7u | VP_FEAT_SSE3);
    EXPECT_EQ(regs[0], 0xDu);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&regs[1]), 4), "Genu");

    word = 12345;
    ASSERT_EQ(vp_core_get_cpu_features(&word, regs), VP_OK);
    EXPECT_EQ(regs[0], 0x11u);
    EXPECT_EQ(regs[1], 0x22u);
    EXPECT_EQ(vp_core_get_cpu_features(nullptr, regs), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_core_get_cpu_features(&word, nullptr), VP_OK); // no register block is fine
}

TEST(CpuFeatures, RealProcessorSelectsAClassItCanRun)
{
    vptest::CpuClassGuard keep(0);
    const VpStatus s = vp_core_init();
    EXPECT_TRUE(s == VP_OK || s == VP_WARN_CPU_VENDOR) << s;
    EXPECT_TRUE(vptest::canRun(vp_cpu_class.load()));
    if (vptest::canRun(5))
    {
        EXPECT_EQ(vp_cpu_class.load(), 5);
    }
}

TEST(CpuSupport, SmallRoutines)
{
    EXPECT_EQ(vp_core_is_feature_allowed(70), 1);
    vp_avx_allowed.store(0);
    EXPECT_EQ(vp_core_is_feature_allowed(70), 0);
    EXPECT_EQ(vp_core_is_feature_allowed(69), 1);
    vp_avx_allowed.store(1);

    EXPECT_EQ(vp_cpu_is_nan_f64(vptest::runtime(std::nan(""))), 1);
    EXPECT_EQ(vp_cpu_is_nan_f64(vptest::runtime(HUGE_VAL)), 0);
    EXPECT_EQ(vp_cpu_is_finite_f64(vptest::runtime(HUGE_VAL)), 0);
    EXPECT_EQ(vp_cpu_is_finite_f64(vptest::runtime(1.0)), 1);
    EXPECT_EQ(vp_core_noop_flag(0), 1);

    FakeCpu cpu;
    cpu.setVendor("GenuineIntel", 3); // below leaf 4: one core per package
    EXPECT_EQ(vp_cpu_cores_per_package(), 1);
    cpu.setVendor("GenuineIntel", 4);
    cpu.set(4, 0, {3u << 26, 0, 0, 0});
    EXPECT_EQ(vp_cpu_cores_per_package(), 4);
    cpu.set(0x80000000, 0, {0x80000000, 0, 0, 0});
    cpu.set(0x80000001, 0, {0, 0, 0, 1u << 29});
    EXPECT_EQ(vp_cpu_has_long_mode(), 0);
    cpu.set(0x80000000, 0, {0x80000001, 0, 0, 0});
    EXPECT_EQ(vp_cpu_has_long_mode(), 1);
}

// Every field of the record from its own leaf and bits; the reserved field is left as it was.
TEST(CpuSupport, GetInfoFillsEveryFieldFromItsLeaf)
{
    FakeCpu cpu;
    cpu.setVendor("GenuineIntel", 4);
    // Family 6, model 0xD, stepping 7, type 2, extended model 0xA, extended family 0x12.
    const uint32_t eax1 = (0x12u << 20) | (0xAu << 16) | (2u << 12) | (6u << 8) | (0xDu << 4) | 7u;
    // SSE3, SSSE3, SSE4.1, MOVBE, OSXSAVE, AVX; no SSE4.2.
    const uint32_t ecx1 = 1u | (1u << 9) | (1u << 19) | (1u << 22) | (1u << 27) | (1u << 28);
    // MMX, SSE2, HTT; no SSE (so each flag is read from its own bit).
    const uint32_t edx1 = (1u << 23) | (1u << 26) | (1u << 28);
    cpu.set(1, 0, {eax1, 2u << 16, ecx1, edx1});
    cpu.set(2, 0, {0x665B5001u, 0, 0, 0x007A7000u});
    cpu.set(4, 0, {5u << 26, 0, 0, 0});
    cpu.set(0x80000000, 0, {0x80000001, 0, 0, 0});
    cpu.set(0x80000001, 0, {0, 0, 0, 1u << 29});
    VpCpuInfo info;
    std::memset(&info, 0xA5, sizeof info);
    vp_cpu_get_info(&info);
    const uint32_t want[23] = {6, 7, 0xD, 2, edx1, 0x665B5001u, 0x007A7000u, 1,   0xA5A5A5A5u, 0, 1, 1,
                               1, 1, 1,   6, 1,    0,           0x12,        0xA, 1,           1, 1};
    uint32_t got[23];
    static_assert(sizeof got == sizeof info, "23 fields of 32 bits");
    std::memcpy(got, &info, sizeof got);
    for (int i = 0; i < 23; ++i)
        EXPECT_EQ(got[i], want[i]) << "field " << i;
}

// The reserved precision value 01 reads as 64-bit precision (no precision flag) and goes back as 11.
TEST(CpuSupport, X87ReservedPrecisionIsRewrittenAsExtended)
{
    const uint32_t saved = vp_cpu_get_x87_control();
    vp_cpu_load_x87_control((saved & ~0x300u) | 0x100u);
    const VpFpFlags flags = vp_cpu_control_x87(0, 0);
    EXPECT_EQ(flags & VP_FP_PRECISION_MASK, 0u);
    EXPECT_EQ((vp_cpu_get_x87_control() >> 8) & 3u, 3u);
    EXPECT_EQ(vp_cpu_get_x87_control() & ~0x300u, saved & ~0x300u);
    vp_cpu_load_x87_control(saved);
}

TEST(CpuSupport, X87ControlRoundTripsThroughFlags)
{
    const uint32_t saved = vp_cpu_get_x87_control();
    // Mask 0 rewrites the word from its own reading: nothing changes.
    vp_cpu_control_x87(0, 0);
    EXPECT_EQ(vp_cpu_get_x87_control() & 0x1F3F, saved & 0x1F3F);
    // Rounding toward zero and 24-bit precision through the abstract encoding.
    const VpFpFlags merged =
        vp_cpu_control_x87(0x300 | VP_FP_PRECISION_24, VP_FP_ROUNDING_MASK | VP_FP_PRECISION_MASK);
    EXPECT_EQ(merged & (VP_FP_ROUNDING_MASK | VP_FP_PRECISION_MASK), 0x300u | VP_FP_PRECISION_24);
    EXPECT_EQ((vp_cpu_get_x87_control() >> 8) & 0xF, 0xCu);
    vp_cpu_load_x87_control(saved);
    EXPECT_EQ(vp_cpu_get_x87_control(), saved);
}
} // namespace
} // namespace KQ_UNITY_ID
