// Eight-way transform kernels of classes 2 and 3: two sub-transform calls and one combine call against the
// long-double FFT for every pairing of interleaved or separate input and output, and the addressing rules
// (unaligned arrays, work buffer, partial and chunked combine passes).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fft/fft_kernels.h"
#include "fft/sse41_avx/fft_wide_kernels.h"
#include "fft/ssse3/fft_dit8_ssse3.h"
#include "primitives/fft/fft_reference.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::CLD;

struct Block : vptest::AlignedFloats
{
    explicit Block(size_t floats, float fill = 0.0f) : AlignedFloats(floats, 0, 64, fill) {}
};

struct Tag
{
    const char* name;
    decltype(&vpk_fft_dit8_subffts_forward_c32_ssse3) sub[2];
    decltype(&vpk_fft_dit8_subffts_forward_split_c32_ssse3) subSplit[2];
    decltype(&vpk_fft_dit8_combine_forward_c32_ssse3) combine[2];
    decltype(&vpk_fft_dit8_combine_forward_split_c32_ssse3) combineSplit[2];
};
const Tag kTags[] = {
    {"class 2",
     {vpk_fft_dit8_subffts_forward_c32_ssse3, vpk_fft_dit8_subffts_inverse_c32_ssse3},
     {vpk_fft_dit8_subffts_forward_split_c32_ssse3, vpk_fft_dit8_subffts_inverse_split_c32_ssse3},
     {vpk_fft_dit8_combine_forward_c32_ssse3, vpk_fft_dit8_combine_inverse_c32_ssse3},
     {vpk_fft_dit8_combine_forward_split_c32_ssse3, vpk_fft_dit8_combine_inverse_split_c32_ssse3}},
    {"class 3",
     {vpk_fft_dit8_subffts_forward_c32_movbe, vpk_fft_dit8_subffts_inverse_c32_movbe},
     {vpk_fft_dit8_subffts_forward_split_c32_movbe, vpk_fft_dit8_subffts_inverse_split_c32_movbe},
     {vpk_fft_dit8_combine_forward_c32_movbe, vpk_fft_dit8_combine_inverse_c32_movbe},
     {vpk_fft_dit8_combine_forward_split_c32_movbe, vpk_fft_dit8_combine_inverse_split_c32_movbe}},
};

// Per four butterflies k, per p = 1..R-1: four cos(2 pi p k / S), four -sin(2 pi p k / S).
void appendTwiddles(std::vector<float>& out, int64_t butterflies, int radix, int64_t length)
{
    for (int64_t k0 = 0; k0 < butterflies; k0 += 4)
        for (int p = 1; p < radix; ++p)
        {
            for (int l = 0; l < 4; ++l)
                out.push_back(static_cast<float>(std::cos(6.283185307179586 * p * (k0 + l) / length)));
            for (int l = 0; l < 4; ++l)
                out.push_back(static_cast<float>(-std::sin(6.283185307179586 * p * (k0 + l) / length)));
        }
}

// The tables of one sub-transform length M = 2^n: the index table, the sub-transform twiddles (the class's
// medium-order table, built here for n = 18 whose plan ends in radix 4) and the combine twiddles.
struct Tables
{
    explicit Tables(int n)
        : m(int64_t{1} << n), index(static_cast<size_t>(m / 4 + 64)), sub(static_cast<size_t>(4 * m + 64))
    {
        vpk_fft_bitrev_index_table_sse2(n, index.data());
        if (n == 18)
        {
            std::vector<float> t;
            int64_t span = 4;
            for (int r : {4, 8, 8, 8, 8, 4})
            {
                appendTwiddles(t, span, r, span * r);
                span *= r;
            }
            std::copy(t.begin(), t.end(), sub.data());
        }
        else
        {
            std::vector<float> sine(n > 10 ? static_cast<size_t>(m / 4 + 64) : 0);
            if (n > 10)
                vpk_fft_sine_table_sse2(n, sine.data());
            vpk_fft_mixed_radix_twiddles_ssse3(n, n > 10 ? sine.data() : vp_tab_fft_quarter_sine,
                                               n > 10 ? n : 10, sub.data());
        }
        std::vector<float> c;
        appendTwiddles(c, m, 8, 8 * m);
        combine = std::vector<float>(c.size() + 64);
        combineAt =
            reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(combine.data()) + 15) & ~uintptr_t{15});
        std::copy(c.begin(), c.end(), combineAt);
    }
    int64_t m;
    std::vector<int32_t> index;
    Block sub;
    std::vector<float> combine;
    float* combineAt;
};

struct Run
{
    bool splitIn, splitOut;
};

// x (N interleaved values) through the three calls; the result as interleaved pairs.
std::vector<float> transform(const Tag& tag, int dir, const Tables& t, const std::vector<float>& x, Run run)
{
    const int64_t m = t.m, n = 8 * m;
    Block work(static_cast<size_t>(8 * m)), stage(static_cast<size_t>(16 * m));
    if (run.splitIn)
    {
        std::vector<float> re(static_cast<size_t>(n) + 4), im(static_cast<size_t>(n) + 4);
        for (int64_t i = 0; i < n; ++i)
            re[i] = x[2 * i], im[i] = x[2 * i + 1];
        for (int h = 0; h < 2; ++h)
            tag.subSplit[dir](re.data() + 4 * h, im.data() + 4 * h, stage.data() + 8 * m * h, m, t.sub.data(),
                              t.index.data());
    }
    else
        for (int h = 0; h < 2; ++h)
            tag.sub[dir](x.data() + 8 * h, stage.data() + 8 * m * h, m, t.sub.data(), t.index.data(),
                         work.data());
    std::vector<float> out(static_cast<size_t>(2 * n));
    if (run.splitOut)
    {
        Block re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
        tag.combineSplit[dir](stage.data(), re.at(4), im.at(8), m, m, t.combineAt);
        for (int64_t i = 0; i < n; ++i)
            out[2 * i] = re.at(4)[i], out[2 * i + 1] = im.at(8)[i];
    }
    else
        tag.combine[dir](stage.data(), out.data(), m, m, t.combineAt);
    return out;
}

std::vector<CLD> asComplex(const std::vector<float>& x)
{
    std::vector<CLD> c(x.size() / 2);
    for (size_t i = 0; i < c.size(); ++i)
        c[i] = CLD(x[2 * i], x[2 * i + 1]);
    return c;
}

void checkAgainstReference(int n, std::initializer_list<Run> runs)
{
    const Tables t(n);
    const int order = n + 3;
    const std::vector<float> x = vptest::randomFloats(size_t{2} << order, 40u + static_cast<uint32_t>(n));
    for (int dir = 0; dir < 2; ++dir)
    {
        const std::vector<CLD> want = vptest::referenceDft(asComplex(x), dir ? 1 : -1);
        for (const Tag& tag : kTags)
            for (const Run run : runs)
            {
                const std::vector<float> got = transform(tag, dir, t, x, run);
                EXPECT_LT(vptest::relativeRms(got.data(), want), vptest::fftBound(order))
                    << tag.name << " M=2^" << n << (dir ? " inverse" : " forward") << " split in "
                    << run.splitIn << " split out " << run.splitOut;
            }
    }
}

const std::initializer_list<Run> kAllPairings = {{false, false}, {false, true}, {true, false}, {true, true}};

TEST(FftDit8, ThreeCallsGiveTheTransformForEveryPairingOfLayouts)
{
    checkAgainstReference(6, kAllPairings);  // first stage and radix-4 stages only
    checkAgainstReference(10, kAllPairings); // radix-4 then radix-8 stages
}

TEST(FftDit8, SlowLargestSubTransforms)
{
    VP_SKIP_UNLESS_SLOW();
    checkAgainstReference(18, {{false, false}, {true, true}}); // the plan that ends with radix 4
    checkAgainstReference(19, {{false, false}});
}

TEST(FftDit8, UnalignedArraysAndTheWorkBufferGiveTheSameBits)
{
    const int n = 8;
    const Tables t(n);
    const int64_t m = t.m;
    const std::vector<float> x = vptest::randomFloats(static_cast<size_t>(16 * m), 3u);
    const Tag& tag = kTags[0];
    Block aligned(static_cast<size_t>(8 * m)), work(static_cast<size_t>(8 * m), NAN);
    tag.sub[0](x.data(), aligned.data(), m, t.sub.data(), t.index.data(), work.data());
    // Unaligned source; unaligned destination through a work buffer full of NaNs; the same for separate
    // arrays at 4- and 8-byte offsets.
    Block src(static_cast<size_t>(16 * m)), out(static_cast<size_t>(8 * m)),
        split(static_cast<size_t>(8 * m));
    std::memcpy(src.at(4), x.data(), static_cast<size_t>(64 * m));
    tag.sub[0](src.at(4), out.at(8), m, t.sub.data(), t.index.data(), work.data());
    EXPECT_EQ(0, std::memcmp(out.at(8), aligned.data(), static_cast<size_t>(32 * m)));
    Block re(static_cast<size_t>(8 * m)), im(static_cast<size_t>(8 * m));
    for (int64_t i = 0; i < 8 * m; ++i)
        re.at(4)[i] = x[2 * i], im.at(8)[i] = x[2 * i + 1];
    tag.subSplit[0](re.at(4), im.at(8), split.data(), m, t.sub.data(), t.index.data());
    EXPECT_EQ(0, std::memcmp(split.data(), aligned.data(), static_cast<size_t>(32 * m)));
}

TEST(FftDit8, CombineCoversExactlyTheButterfliesItIsGiven)
{
    const int n = 6;
    const Tables t(n);
    const int64_t m = t.m;
    const std::vector<float> w = vptest::randomFloats(static_cast<size_t>(16 * m), 8u);
    Block stage(static_cast<size_t>(16 * m));
    std::memcpy(stage.data(), w.data(), static_cast<size_t>(64 * m));
    const Tag& tag = kTags[1];
    // One call over all butterflies.
    std::vector<float> whole(static_cast<size_t>(16 * m));
    tag.combine[0](stage.data(), whole.data(), m, m, t.combineAt);
    // n = 4 writes X[k + tM] for k = 0..3 only.
    std::vector<float> part(static_cast<size_t>(16 * m), 99.0f);
    tag.combine[0](stage.data(), part.data(), m, 4, t.combineAt);
    for (int64_t i = 0; i < 8 * m; ++i)
    {
        const bool written = i % m < 4;
        ASSERT_EQ(part[2 * i], written ? whole[2 * i] : 99.0f) << i;
        ASSERT_EQ(part[2 * i + 1], written ? whole[2 * i + 1] : 99.0f) << i;
    }
    // Two halves with every pointer advanced give the whole pass.
    std::vector<float> halves(static_cast<size_t>(16 * m));
    tag.combine[0](stage.data(), halves.data(), m, m / 2, t.combineAt);
    tag.combine[0](stage.data() + m, halves.data() + m, m, m / 2, t.combineAt + 56 * (m / 8));
    EXPECT_EQ(0, std::memcmp(halves.data(), whole.data(), static_cast<size_t>(64 * m)));
}
} // namespace
} // namespace KQ_UNITY_ID
