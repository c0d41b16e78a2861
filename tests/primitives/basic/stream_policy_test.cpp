// When the data kernels stream: the decisions are pure functions of the byte count and the processor's
// cache answer, checked at their thresholds without touching large arrays.
#include "basic/stream_policy.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using namespace vpk::stream;
using vptest::FakeCpu;

constexpr uint64_t KiB = 1024, MiB = 1024 * KiB;

TEST(DataStreamPolicy, FillAndZeroThresholds)
{
    EXPECT_FALSE(patternFillIsLarge(0x40000, 4));
    EXPECT_TRUE(patternFillIsLarge(0x40001, 4));
    EXPECT_FALSE(patternFillIsLarge(0x20000, 8));
    EXPECT_TRUE(patternFillIsLarge(0x20001, 8));
    EXPECT_TRUE(patternFillStreams(MiB + 1, MiB));
    EXPECT_FALSE(patternFillStreams(MiB, MiB)) << "only more than the cache streams";
    EXPECT_FALSE(patternFillStreams(64 * MiB, -1)) << "an unknown cache never streams";

    EXPECT_FALSE(zeroBytesStreams(0x80000, 0)) << "up to 512 KiB the probe is not even asked";
    EXPECT_TRUE(zeroBytesStreams(0x80001, 0x80001)) << "zeroing streams from the cache size on";
    EXPECT_FALSE(zeroBytesStreams(0x80001, 0x80002));
    EXPECT_FALSE(zeroBytesStreams(600000, -1));

    EXPECT_FALSE(avxFillStreams(0x200000, VP_OK, 1)) << "class 5 considers only more than 2 MiB";
    EXPECT_TRUE(avxFillStreams(0x200004, VP_OK, 512 * KiB));
    EXPECT_FALSE(avxFillStreams(0x200004, VP_OK, 0x200004)) << "the array must exceed the cache";
    EXPECT_FALSE(avxFillStreams(0x200004, VP_WARN_CPU_UNSUPPORTED, 0));
    EXPECT_FALSE(avxFillStreams(0x200004, VP_OK, 0));
}

TEST(DataStreamPolicy, CopyThresholdsPerClass)
{
    EXPECT_FALSE(copySse2Considered(0x7FFFF));
    EXPECT_TRUE(copySse2Streams(2 * MiB, 2 * MiB)) << "half the per-core share is enough";
    EXPECT_TRUE(copySse2Streams(MiB, 2 * MiB));
    EXPECT_FALSE(copySse2Streams(MiB - 1, 2 * MiB));
    EXPECT_FALSE(copySse2Streams(64 * MiB, -1));

    EXPECT_FALSE(copySsse3Streams(0x20000, 0)) << "classes 2-3 consider only more than 128 KiB";
    EXPECT_TRUE(copySsse3Streams(0x20001, 0x40000));
    EXPECT_FALSE(copySsse3Streams(0x20001, 0x40002)) << "more than half the cache, not equal";

    EXPECT_FALSE(copySse41Streams(0xFFFFF, 0));
    EXPECT_TRUE(copySse41Streams(MiB, 2 * MiB));
    EXPECT_FALSE(copySse41Streams(MiB, 2 * MiB + 2));

    EXPECT_FALSE(avxCopyStreams(0x100000, VP_OK, 1)) << "exactly 1 MiB never streams";
    EXPECT_TRUE(avxCopyStreams(0x100001, VP_OK, 0x100000));
    EXPECT_FALSE(avxCopyStreams(0x100001, VP_OK, 0x100001));
    EXPECT_FALSE(avxCopyStreams(64 * MiB, VP_WARN_CACHE_UNKNOWN, 0));
}

// Class 4 copies aligned pairs forwards only when the source's page offset is 1 to 160 bytes above the
// destination's (or more than 3936 below it).
TEST(DataStreamPolicy, Class4CopyDirection)
{
    const uintptr_t dst = 0x10000 + 1024;
    for (int d = 1; d <= 160; ++d)
        EXPECT_TRUE(copySse41Forwards(dst + static_cast<uintptr_t>(d), dst)) << d;
    EXPECT_FALSE(copySse41Forwards(dst, dst)) << "equal page offsets run backwards";
    EXPECT_FALSE(copySse41Forwards(dst + 161, dst));
    EXPECT_FALSE(copySse41Forwards(dst - 1, dst));
    EXPECT_FALSE(copySse41Forwards(0x20000 + 64, 0x30000 + 64 + 3936));
    EXPECT_TRUE(copySse41Forwards(0x20000 + 64, 0x30000 + 64 + 3937));
}

TEST(DataStreamPolicy, ArithmeticThresholds)
{
    EXPECT_FALSE(mulC32Streams(true, 10922));
    EXPECT_TRUE(mulC32Streams(true, 10923));
    EXPECT_FALSE(mulC32Streams(false, 1u << 20));
    EXPECT_FALSE(mulScalarStreams(true, 16384));
    EXPECT_TRUE(mulScalarStreams(true, 16385));
    EXPECT_FALSE(mulScalarStreams(false, 1u << 20));
    EXPECT_FALSE(mulScalarInplacePrefetchesNta(0x40000));
    EXPECT_TRUE(mulScalarInplacePrefetchesNta(0x40008));
    EXPECT_EQ(mulAccAvxPrefetchDistance(1365), 0);
    EXPECT_EQ(mulAccAvxPrefetchDistance(1366), 256);
}

// The decisions fed by the processor's own answers.
TEST(DataStreamPolicy, DecisionsFromTheProcessorsAnswers)
{
    {
        FakeCpu cpu; // leaf 2: a 4 MiB cache; leaf 4: 2 cores per package
        cpu.setVendor("GenuineIntel", 4);
        cpu.set(2, 0, {0x4901, 0, 0, 0});
        cpu.set(4, 0, {3 | (1u << 26), 0, 0, 0});
        EXPECT_TRUE(copySse2Streams(2 * MiB, vp_core_probe_cache_leaf2(1)))
            << "share 2 MiB, half of it 1 MiB";
    }
    {
        FakeCpu cpu;
        cpu.setVendor("AuthenticAMD", 4);
        cpu.set(2, 0, {0x4901, 0, 0, 0});
        EXPECT_FALSE(copySse2Streams(2 * MiB, vp_core_probe_cache_leaf2(1)));
    }
    {
        FakeCpu cpu; // leaf 2 only points to leaf 4 (descriptor 0xFF)
        cpu.setVendor("GenuineIntel", 4);
        cpu.set(2, 0, {0xFF01, 0, 0, 0});
        EXPECT_FALSE(zeroBytesStreams(600000, vp_core_probe_cache_leaf2(0)));
    }
    for (bool intel : {true, false})
    {
        FakeCpu cpu; // a 512 KiB cache through leaf 4, or a processor the query does not support
        cpu.setVendor(intel ? "GenuineIntel" : "AuthenticAMD", 4);
        cpu.set(4, 0, {3, (7u << 22) | 63, 1023, 0});
        int32_t size = 0;
        const VpStatus status = vp_core_get_max_cache_size(&size);
        EXPECT_EQ(avxFillStreams(4 * 0x80001, status, size), intel) << "a class-5 fill of 0x80001 floats";
    }
}
} // namespace

// The kernels themselves, on a scripted processor with a 4 MiB cache (leaf 2 and leaf 4 agree, one core):
// each public operation streams from its class's threshold on and not one element below it, and the bytes
// are right either way.
class DataStreamPaths : public vptest::PerClass
{
};
VP_INSTANTIATE_PER_CLASS(DataStreamPaths);

TEST_P(DataStreamPaths, KernelsStreamFromTheirThresholds)
{
    FakeCpu cpu;
    cpu.setVendor("GenuineIntel", 4);
    cpu.set(2, 0, {0x4901, 0, 0, 0});              // descriptor 0x49: 4 MiB
    cpu.set(4, 0, {3, (15u << 22) | 63, 4095, 0}); // unified, 16 ways x 64 B x 4096 sets
    const int c = cls();
    const bool c01 = c <= 1, c23 = c == 2 || c == 3, c5 = c == 5;
    // The smallest streaming byte count of each operation (arrays 64-byte aligned).
    const uint64_t copyFrom = c5 ? 4 * MiB + 4 : c23 ? 2 * MiB + 4 : 2 * MiB; // half the cache (c5: all)
    const uint64_t fillFrom = 4 * MiB + 4;                                    // more than the cache
    const uint64_t zeroFrom = c5 ? 4 * MiB + 4 : 4 * MiB;
    (void)c01;
    const size_t most = 4 * MiB + 64;
    std::vector<float> src(most / 4), dst(most / 4 + 16);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<float>(i);
    float* d = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(dst.data()) + 63) & ~uintptr_t{63});
    std::vector<float> s2(src.size() + 16);
    float* s = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(s2.data()) + 63) & ~uintptr_t{63});
    std::copy(src.begin(), src.end(), s);
    enum Op
    {
        Copy,
        Fill,
        Zero
    };
    for (Op op : {Copy, Fill, Zero})
    {
        const uint64_t from = op == Copy ? copyFrom : op == Fill ? fillFrom : zeroFrom;
        for (uint64_t bytes : {from - 4, from})
        {
            const auto n = static_cast<int32_t>(bytes / 4);
            std::fill(d, d + n + 1, -1.0f);
            const uint32_t before = vpk_streaming_calls.load();
            const VpStatus st = op == Copy   ? vp_copy_f32(s, d, n)
                                : op == Fill ? vp_fill_f32(2.5f, d, n)
                                             : vp_zero_bytes(d, n * 4);
            ASSERT_EQ(st, VP_OK);
            EXPECT_EQ(vpk_streaming_calls.load() - before, bytes == from ? 1u : 0u)
                << "op " << op << " bytes " << bytes;
            for (int32_t i = 0; i < n; i += 4099)
                ASSERT_EQ(d[i], op == Copy ? s[i] : op == Fill ? 2.5f : 0.0f) << i;
            ASSERT_EQ(d[n - 1], op == Copy ? s[n - 1] : op == Fill ? 2.5f : 0.0f);
            ASSERT_EQ(d[n], -1.0f) << "nothing past the array";
        }
    }
}
} // namespace KQ_UNITY_ID
