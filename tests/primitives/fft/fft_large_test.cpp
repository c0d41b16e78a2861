// Large-order complex FFT pieces. Classes 2 and 3: the drivers, called directly on specs their spec init
// builds (against the long-double FFT, in place equal to out of place, the source left unchanged) and the
// helpers they call (column gather and scatter, copy, scaling). Classes 4 and 5: the real-spectrum
// recombination, the column gathers, scatters and passes, and the bit-reversal permutations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <random>
#include <vector>

#include "fft/sse41_avx/fft_wide_kernels.h"
#include "fft/ssse3/fft_large_ssse3.h"
#include "fft/ssse3/fft_ssse3_kernels.h"
#include "primitives/fft/fft_reference.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::CLD;

// No slack behind the array.
struct Aligned : vptest::AlignedFloats
{
    explicit Aligned(size_t count) : AlignedFloats(count, 0, 0) {}
};

using SizesFn = VpStatus (*)(int32_t, int32_t, uint32_t, int32_t*, int32_t*, int32_t*);
using InitFn = VpStatus (*)(VpFftSpec**, int32_t, int32_t, uint32_t, void*, void*);
using DriverFn = void (*)(const VpFftSpec*, const VpComplexF32*, VpComplexF32*, int32_t, void*);

struct KernelClass
{
    const char* name;
    int firstLarge;
    SizesFn sizes;
    InitFn init;
    DriverFn forward, inverse;
};

const KernelClass kClass2 = {"class 2",
                             18,
                             vpk_fft_complex_spec_sizes_c32_ssse3,
                             vpk_fft_complex_spec_init_c32_ssse3,
                             vpk_fft_large_forward_c32_ssse3,
                             vpk_fft_large_inverse_c32_ssse3};
const KernelClass kClass3 = {"class 3",
                             16,
                             vpk_fft_complex_spec_sizes_c32_movbe,
                             vpk_fft_complex_spec_init_c32_movbe,
                             vpk_fft_large_forward_c32_movbe,
                             vpk_fft_large_inverse_c32_movbe};

// A complex spec of the class with its work buffer.
struct Spec
{
    Spec(const KernelClass& k, int order, int flag)
    {
        int32_t specBytes = 0, initBytes = 0, workBytes = 0;
        EXPECT_EQ(VP_OK, k.sizes(order, flag, 0, &specBytes, &initBytes, &workBytes));
        block.resize(static_cast<size_t>(specBytes));
        initBuffer.resize(static_cast<size_t>(initBytes) + 1);
        work.resize(static_cast<size_t>(workBytes) + 1);
        EXPECT_EQ(VP_OK, k.init(&spec, order, flag, 0, block.data(), initBuffer.data()));
    }
    void* workBuffer()
    {
        return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(work.data()) + 31) & ~uintptr_t{31});
    }
    std::vector<unsigned char> block, initBuffer, work;
    VpFftSpec* spec = nullptr;
};

std::vector<CLD> asComplex(const std::vector<float>& x)
{
    std::vector<CLD> c(x.size() / 2);
    for (size_t i = 0; i < c.size(); ++i)
        c[i] = CLD(x[2 * i], x[2 * i + 1]);
    return c;
}

// One direction of one order: out of place from an aligned source, then in place; both against the
// long-double FFT (times the spec's factor when this direction is scaled), bit-identical to each other,
// the source unchanged.
void checkDriver(const KernelClass& k, int order, int flag, bool inverse)
{
    SCOPED_TRACE(std::string(k.name) + " order " + std::to_string(order) + " flag " + std::to_string(flag) +
                 (inverse ? " inverse" : " forward"));
    const size_t n = size_t{1} << order;
    Spec s(k, order, flag);
    ASSERT_NE(s.spec, nullptr);
    const std::vector<float> x = vptest::randomFloats(2 * n, 17u + static_cast<uint32_t>(order));
    Aligned src(2 * n), dst(2 * n), inPlace(2 * n);
    std::memcpy(src.data(), x.data(), 8 * n);
    std::memcpy(inPlace.data(), x.data(), 8 * n);
    const DriverFn run = inverse ? k.inverse : k.forward;
    run(s.spec, src.complex(), dst.complex(), order, s.workBuffer());
    EXPECT_EQ(0, std::memcmp(src.data(), x.data(), 8 * n)) << "source changed";
    run(s.spec, inPlace.complex(), inPlace.complex(), order, s.workBuffer());
    EXPECT_EQ(0, std::memcmp(inPlace.data(), dst.data(), 8 * n)) << "in place differs from out of place";

    std::vector<CLD> want = vptest::referenceDft(asComplex(x), inverse ? 1 : -1);
    const bool scaled = inverse ? s.spec->scale_inverse != 0 : s.spec->scale_forward != 0;
    if (scaled)
        for (CLD& v : want)
            v *= static_cast<long double>(s.spec->scale);
    EXPECT_LT(vptest::relativeRms(dst.data(), want), vptest::fftBound(order));
}

void checkOrders(const KernelClass& k, std::initializer_list<int> orders)
{
    for (int order : orders)
    {
        checkDriver(k, order, VP_FFT_SCALE_NONE, false);
        checkDriver(k, order, order % 2 ? VP_FFT_SCALE_INVERSE : VP_FFT_SCALE_SQRT, true);
    }
}

// Class 2: index-table bit reversal at 18, tiles gathered from the source at 19..21 (split 4, then 8 from
// 20), the input copied in chunks from 22. Class 3: the whole input copied first at 16, tiles from 17
// (gathered from the source up to 18), split 6 and the input copied in chunks at 19 and 20, split 8 above.
TEST(FftSsse3Large, DriversAgreeWithTheReferenceInPlaceAndOutOfPlace)
{
    checkOrders(kClass2, {18, 19});
    checkOrders(kClass3, {16, 17, 19});
}

TEST(FftSsse3Large, SlowDriversUpToOrder22)
{
    VP_SKIP_UNLESS_SLOW();
    checkOrders(kClass2, {20, 21, 22});
    checkOrders(kClass3, {18, 20, 21, 22});
}

// The first orders whose sub-transforms are split again (depth tables 0 and 1 both read): class 3 from 24
// (sub-transforms of order 16), class 2 from 26 (order 18). Scaled forward, compared with an impulse.
TEST(FftSsse3Large, SlowSecondSplitLevel)
{
    VP_SKIP_UNLESS_SLOW();
    for (const auto& [k, order] : {std::pair{&kClass3, 24}, std::pair{&kClass2, 26}})
    {
        SCOPED_TRACE(k->name);
        const size_t n = size_t{1} << order;
        Spec s(*k, order, VP_FFT_SCALE_NONE);
        Aligned a(2 * n);
        std::memset(a.data(), 0, 8 * n);
        a.data()[2] = 1.0f; // x[1] = 1: X[k] = e^(-2 pi i k / N)
        k->forward(s.spec, a.complex(), a.complex(), order, s.workBuffer());
        double worst = 0;
        for (size_t i = 0; i < n; ++i)
        {
            const double angle = -6.283185307179586 * static_cast<double>(i) / static_cast<double>(n);
            worst = std::max(
                worst, std::hypot(a.data()[2 * i] - std::cos(angle), a.data()[2 * i + 1] - std::sin(angle)));
        }
        EXPECT_LT(worst, 1e-6);
    }
}

TEST(FftSsse3Large, SplitGatherAndScatterUseTheBlockSplitLayout)
{
    // Two rows of 16 columns from separate real and imaginary arrays with a row stride of 24 floats.
    std::vector<float> re(48), im(48);
    for (int i = 0; i < 48; ++i)
        re[i] = static_cast<float>(i), im[i] = static_cast<float>(-i - 1);
    Aligned buffer(64);
    for (auto gatherFn : {vpk_fft_gather_split_c32_ssse3, vpk_fft_gather_split_c32_movbe})
    {
        gatherFn(re.data(), im.data(), buffer.data(), 24, 2, 16);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 16; ++c)
            {
                const float* group = buffer.data() + 2 * (r * 16 + c / 4 * 4);
                ASSERT_EQ(group[c % 4], re[r * 24 + c]);
                ASSERT_EQ(group[4 + c % 4], im[r * 24 + c]);
            }
        std::vector<float> re2(48, 7.0f), im2(48, 7.0f);
        vpk_fft_scatter_split_c32_ssse3(re2.data(), im2.data(), buffer.data(), 24, 2, 16);
        for (int i = 0; i < 48; ++i)
        {
            const bool inside = i % 24 < 16;
            EXPECT_EQ(re2[i], inside ? re[i] : 7.0f) << i;
            EXPECT_EQ(im2[i], inside ? im[i] : 7.0f) << i;
        }
    }
}

TEST(FftSsse3Large, ScatterTurnsBlocksIntoPairsOnlyWhenFinal)
{
    Aligned buffer(16), out(40);
    for (int i = 0; i < 16; ++i)
        buffer.data()[i] = static_cast<float>(i);
    // One row of eight values to a destination at an odd complex offset (unaligned stores).
    vpk_fft_scatter_columns_c32_ssse3(reinterpret_cast<VpComplexF32*>(out.data() + 2), buffer.complex(), 0, 1,
                                      8, 1);
    const float pairs[16] = {0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15};
    EXPECT_EQ(0, std::memcmp(out.data() + 2, pairs, sizeof pairs));
    vpk_fft_scatter_columns_c32_ssse3(reinterpret_cast<VpComplexF32*>(out.data() + 2), buffer.complex(), 0, 1,
                                      8, 0);
    EXPECT_EQ(0, std::memcmp(out.data() + 2, buffer.data(), 64));
}

TEST(FftSsse3Large, CopyAndScalingHelpers)
{
    float data[5] = {1.0f, -2.0f, NAN, INFINITY, -0.0f};
    float copy[5] = {};
    EXPECT_EQ(VP_ERR_NULL_PTR, vpk_fft_copy_bytes_ssse3(nullptr, copy, 4));
    EXPECT_EQ(VP_ERR_SIZE, vpk_fft_copy_bytes_ssse3(data, copy, 0));
    EXPECT_EQ(VP_OK, vpk_fft_copy_bytes_ssse3(data, copy, sizeof data));
    EXPECT_EQ(0, std::memcmp(data, copy, sizeof data));
    // An input beyond a small reported cache takes the streaming copy: the same bytes, at any offsets.
    {
        vptest::FakeCpu cpu;
        cpu.setVendor("GenuineIntel", 4);
        cpu.set(2, 0, {0x4301, 0, 0, 0});                          // leaf 2: one 512 KiB cache
        cpu.set(4, 0, {3 | (1u << 26), (7u << 22) | 63, 1023, 0}); // leaf 4: 512 KiB unified, 2 cores
        const size_t n = 0x280000 + 24;                            // 2.5 MiB of complex values
        std::vector<unsigned char> in(n + 16), out(n + 32, 0xA5);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<unsigned char>(i * 131 + (i >> 9));
        for (size_t so : {0, 8})
            for (size_t dOff : {0, 8, 24})
            {
                std::fill(out.begin(), out.end(), 0xA5);
                ASSERT_EQ(VP_OK, vpk_fft_copy_bytes_ssse3(in.data() + so, out.data() + dOff,
                                                          static_cast<int32_t>(n)));
                ASSERT_EQ(0, std::memcmp(out.data() + dOff, in.data() + so, n)) << so << " " << dOff;
                ASSERT_TRUE(vptest::bytesAre(out.data(), dOff, 0xA5) &&
                            vptest::bytesAre(out.data() + dOff + n, out.size() - dOff - n, 0xA5));
            }
    }

    EXPECT_EQ(VP_ERR_NULL_PTR, vpk_fft_mul_scalar_inplace_f32_ssse3(2.0f, nullptr, 5));
    EXPECT_EQ(VP_ERR_SIZE, vpk_fft_mul_scalar_inplace_f32_ssse3(2.0f, copy, 0));
    // 1 leaves every bit alone (the NaN keeps its payload, -0 its sign).
    EXPECT_EQ(VP_OK, vpk_fft_mul_scalar_inplace_f32_ssse3(1.0f, copy, 5));
    EXPECT_EQ(0, std::memcmp(data, copy, sizeof data));
    // Any other value multiplies, NaN included.
    EXPECT_EQ(VP_OK, vpk_fft_mul_scalar_inplace_f32_ssse3(-0.5f, copy, 5));
    EXPECT_EQ(copy[0], -0.5f);
    EXPECT_EQ(copy[1], 1.0f);
    EXPECT_TRUE(std::isnan(copy[2]));
    EXPECT_EQ(copy[3], -INFINITY);
    EXPECT_EQ(VP_OK, vpk_fft_mul_scalar_inplace_f32_ssse3(NAN, copy, 5));
    EXPECT_TRUE(std::isnan(copy[0]) && std::isnan(copy[4]));
    // 0 clears, even infinities and NaNs, to +0.
    std::memcpy(copy, data, sizeof data);
    EXPECT_EQ(VP_OK, vpk_fft_mul_scalar_inplace_f32_ssse3(0.0f, copy, 5));
    const float zeros[5] = {};
    EXPECT_EQ(0, std::memcmp(copy, zeros, sizeof zeros));
}
} // namespace
} // namespace KQ_UNITY_ID

// The class-4 and class-5 kernel sets: the real-spectrum recombination, the column gathers, scatters and
// passes of the large orders, and the bit-reversal permutations.
namespace KQ_UNITY_ID::wide
{
namespace
{
using vptest::CLD;
using Post = void (*)(float*, int32_t, const float*);
using Pre = void (*)(const float*, float*, int32_t, const float*);
using Pass = void (*)(float*, float*, int32_t, int32_t, const float*);
using Gather = void (*)(const VpComplexF32*, VpComplexF32*, int32_t, int32_t, int32_t);
using Scatter = void (*)(VpComplexF32*, const VpComplexF32*, int32_t, int32_t, int32_t, int32_t);
using BitrevInplace = void (*)(VpComplexF32*, int32_t, const int32_t*);
using Bitrev = void (*)(const VpComplexF32*, VpComplexF32*, int32_t, const int32_t*);

struct WideClass
{
    const char* name;
    int32_t lanes, twoLevelRealOrder;
    float* (*sine)(int32_t, float*);
    float* (*realForward)(int32_t, const float*, int32_t, float*);
    float* (*realInverse)(int32_t, const float*, int32_t, float*);
    Post post;
    Pre pre;
    Gather gather;
    Scatter scatter;
    Pass radix8Forward, radix8Inverse, radix4Forward, radix4Inverse;
    BitrevInplace bitrevInplace;
    Bitrev bitrev;
    BitrevInplace tile;
};
const WideClass kClasses[] = {
    {"class 4", 4, 21, vpk_fft_sine_table_sse41, vpk_fft_real_forward_twiddles_sse41,
     vpk_fft_real_inverse_twiddles_sse41, vpk_fft_real_forward_post_f32_sse41,
     vpk_fft_real_inverse_pre_f32_sse41, vpk_fft_gather_columns_c32_sse41, vpk_fft_scatter_columns_c32_sse41,
     vpk_fft_radix8_pass_forward_c32_sse41, vpk_fft_radix8_pass_inverse_c32_sse41,
     vpk_fft_radix4_pass_forward_c32_sse41, vpk_fft_radix4_pass_inverse_c32_sse41,
     vpk_fft_bitrev_inplace_c32_sse41, vpk_fft_bitrev_c32_sse41, vpk_fft_bitrev_tile_c32_sse41},
    {"class 5", 8, 19, vpk_fft_sine_table_avx, vpk_fft_real_forward_twiddles_avx,
     vpk_fft_real_inverse_twiddles_avx, vpk_fft_real_forward_post_f32_avx, vpk_fft_real_inverse_pre_f32_avx,
     vpk_fft_gather_columns_c32_avx, vpk_fft_scatter_columns_c32_avx, vpk_fft_radix8_pass_forward_c32_avx,
     vpk_fft_radix8_pass_inverse_c32_avx, vpk_fft_radix4_pass_forward_c32_avx,
     vpk_fft_radix4_pass_inverse_c32_avx, vpk_fft_bitrev_inplace_c32_avx, vpk_fft_bitrev_c32_avx,
     vpk_fft_bitrev_tile_c32_avx},
};

bool runnable(const WideClass& c)
{
    return c.lanes == 4 ? __builtin_cpu_supports("sse4.1") : __builtin_cpu_supports("avx");
}

using Aligned = vptest::AlignedFloats;

using vptest::randomFloats;

CLD at(const float* p, int64_t k)
{
    return {p[2 * k], p[2 * k + 1]};
}
CLD root(long double turns)
{
    const long double a = -6.283185307179586476925286766559L * turns;
    return {std::cos(a), std::sin(a)};
}

// Recombination tables of real order m, built as a spec would build them.
struct RealTables
{
    RealTables(const WideClass& c, int32_t m)
        : sine(m > 10 ? (size_t{1} << m) / 4 + 16 : 0), tables(size_t{1} << m)
    {
        const float* s = vp_tab_fft_quarter_sine;
        int32_t order = 10;
        if (m > 10)
        {
            c.sine(m, sine.data());
            s = sine.data();
            order = m;
        }
        forward = tables.data();
        inverse = c.realForward(m, s, order, forward);
        c.realInverse(m, s, order, inverse);
    }
    Aligned sine, tables;
    float* forward;
    float* inverse;
};

std::vector<uint64_t> bitsOf(const float* p, size_t floats)
{
    std::vector<uint64_t> out(floats / 2);
    std::memcpy(out.data(), p, floats * 4);
    return out;
}

int64_t reverse(int64_t k, int bits)
{
    int64_t r = 0;
    for (int b = 0; b < bits; ++b)
        r |= ((k >> b) & 1) << (bits - 1 - b);
    return r;
}
} // namespace

// Forward recombination and inverse pre-processing against their formulas, from the smallest size (one
// step on class 5, two on class 4) to the first size with two-level tables.
TEST(FftWideRecombination, MatchesFormulas)
{
    for (const WideClass& c : kClasses)
    {
        if (!runnable(c))
            continue;
        for (int32_t m : {5, 6, 11, c.twoLevelRealOrder - 1, c.twoLevelRealOrder})
        {
            SCOPED_TRACE(testing::Message() << c.name << " real order " << m);
            const int64_t half = int64_t{1} << (m - 1), n = 2 * half;
            const RealTables t(c, m);
            const std::vector<float> z = randomFloats(n, 11 + m);
            Aligned fwd(n), inv(n);
            std::copy(z.begin(), z.end(), fwd.data());
            c.post(fwd.data(), static_cast<int32_t>(half), t.forward);
            c.pre(z.data(), inv.data(), static_cast<int32_t>(half), t.inverse);
            EXPECT_EQ(fwd.data()[0], z[0]);
            EXPECT_EQ(fwd.data()[1], z[1]);
            long double errF = 0, errI = 0, norm = 0;
            for (int64_t k = 1; k < half; ++k)
            {
                const CLD a = at(z.data(), k), b = std::conj(at(z.data(), half - k));
                const CLD w = root(static_cast<long double>(k) / n);
                const CLD x = 0.5L * (a + b) - CLD(0, 0.5L) * w * (a - b);
                const CLD y = (a + b) + CLD(0, 1) * std::conj(w) * (a - b);
                errF += std::norm(at(fwd.data(), k) - x);
                errI += std::norm(at(inv.data(), k) - y) / 4;
                norm += std::norm(x);
            }
            EXPECT_LT(std::sqrt(errF / norm), 3e-7);
            EXPECT_LT(std::sqrt(errI / norm), 3e-7);
            // Bin M/2 is its own partner: X = conj Z.
            EXPECT_NEAR(fwd.data()[half], z[half], 1e-6);
            EXPECT_NEAR(fwd.data()[half + 1], -z[half + 1], 1e-6);
            // In place gives the same bits.
            Aligned same(n);
            std::copy(z.begin(), z.end(), same.data());
            c.pre(same.data(), same.data(), static_cast<int32_t>(half), t.inverse);
            EXPECT_EQ(bitsOf(same.data() + 2, n - 2), bitsOf(inv.data() + 2, n - 2));
        }
    }
}

TEST(FftWideLarge, GatherScatterRoundTripAndInterleave)
{
    for (const WideClass& c : kClasses)
    {
        if (!runnable(c))
            continue;
        SCOPED_TRACE(c.name);
        const int32_t stride = 200, rows = 8, width = 64;
        // Rows start at odd float positions: the long array needs no alignment.
        std::vector<float> array = randomFloats(2 * stride * rows + 1, 3);
        auto* first = reinterpret_cast<VpComplexF32*>(array.data() + 1);
        const std::vector<float> before = array;
        Aligned block(2 * rows * width);
        auto* b = reinterpret_cast<VpComplexF32*>(block.data());
        c.gather(first, b, stride, rows, width);
        EXPECT_EQ(block.data()[2 * width], array[1 + 2 * stride]);
        for (float& x : array)
            x = 0;
        c.scatter(first, b, stride, rows, width, 0);
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t i = 0; i < 2 * width; ++i)
                ASSERT_EQ(array[1 + 2 * r * stride + i], before[1 + 2 * r * stride + i]);
        c.scatter(first, b, stride, rows, width, 1);
        const int L = c.lanes;
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t j = 0; j < width; ++j)
            {
                const float* g = block.data() + 2 * (r * width + j / L * L);
                ASSERT_EQ(array[1 + 2 * (r * stride + j)], g[j % L]);
                ASSERT_EQ(array[2 + 2 * (r * stride + j)], g[L + j % L]);
            }
    }
}

// One radix-8 or radix-4 pass against its formula: row r of a group holds sub-sequence rev(r), multiplied
// by w^rev(r), and out_k = sum over r of that times exp(-+2 pi i rev(r) k / R). The single-group radix-4
// pass stores only the first half's twiddles; the second half's roots are those times exp(-i pi / 4).
TEST(FftWideLarge, PassesMatchTheirFormulas)
{
    for (const WideClass& c : kClasses)
    {
        if (!runnable(c))
            continue;
        const int L = c.lanes;
        struct Case
        {
            int radix, groups;
        };
        for (const Case cs : {Case{8, 2}, Case{4, 2}, Case{4, 1}})
            for (const bool inverse : {false, true})
            {
                SCOPED_TRACE(testing::Message() << c.name << " radix " << cs.radix << " groups " << cs.groups
                                                << (inverse ? " inverse" : " forward"));
                const int32_t m = 64;
                const int R = cs.radix, bits = R == 8 ? 3 : 2;
                const bool last = R == 4 && cs.groups == 1;
                std::mt19937 gen(R + cs.groups);
                std::uniform_real_distribution<double> turn(0, 1);
                std::vector<CLD> w(m);
                for (int32_t j = 0; j < m; ++j)
                    w[j] = last && j >= m / 2 ? w[j - m / 2] * root(0.125L) : root(turn(gen));
                // Twiddle table: per group of L columns, slots w^1..w^(R-1) (last pass: w, w^2 of the first
                // half), each as L real parts then L imaginary parts.
                std::vector<float> tw;
                const int32_t columns = last ? m / 2 : m, slots = last ? 2 : R - 1;
                for (int32_t g = 0; g < columns; g += L)
                    for (int e = 1; e <= slots; ++e)
                    {
                        for (int part = 0; part < 2; ++part)
                            for (int l = 0; l < L; ++l)
                            {
                                const CLD p = std::pow(w[g + l], e);
                                tw.push_back(static_cast<float>(part == 0 ? p.real() : p.imag()));
                            }
                    }
                Aligned table(tw.size());
                std::copy(tw.begin(), tw.end(), table.data());
                const size_t floats = size_t{2} * m * R * cs.groups;
                const std::vector<float> in = randomFloats(floats, 7);
                Aligned data(floats);
                std::copy(in.begin(), in.end(), data.data());
                const Pass run = R == 8 ? (inverse ? c.radix8Inverse : c.radix8Forward)
                                        : (inverse ? c.radix4Inverse : c.radix4Forward);
                run(data.data(), data.data(), m, cs.groups, table.data());
                // Column j of row r in split layout.
                auto value = [&](const float* p, int64_t row, int32_t j)
                {
                    const float* g = p + 2 * (row * m + j / L * L);
                    return CLD(g[j % L], g[L + j % L]);
                };
                const long double sign = inverse ? -1 : 1;
                long double err = 0, norm = 0;
                for (int32_t g = 0; g < cs.groups; ++g)
                    for (int32_t j = 0; j < m; ++j)
                        for (int k = 0; k < R; ++k)
                        {
                            CLD want = 0;
                            for (int r = 0; r < R; ++r)
                            {
                                const int q = static_cast<int>(reverse(r, bits));
                                const CLD wq = std::pow(inverse ? std::conj(w[j]) : w[j], q);
                                want += value(in.data(), g * R + r, j) * wq *
                                        root(sign * static_cast<long double>(q * k) / R);
                            }
                            err += std::norm(value(data.data(), g * R + k, j) - want);
                            norm += std::norm(want);
                        }
                EXPECT_LT(std::sqrt(err / norm), 4e-7);
            }
    }
}

// Index-table permutations: position rev(k) receives the value from k; in place equals out of place, the
// source of the out-of-place form is untouched, and applying one twice restores the input.
TEST(FftWideLarge, BitReversalByIndexTable)
{
    for (const WideClass& c : kClasses)
    {
        if (!runnable(c))
            continue;
        for (int32_t n : {2, 3, 4, 5, 8, 13, 18})
        {
            SCOPED_TRACE(testing::Message() << c.name << " order " << n);
            const int64_t count = int64_t{1} << n;
            std::vector<int32_t> table(count / 4 + 16);
            vpk_fft_bitrev_index_table_sse2(n, table.data());
            const std::vector<float> in = randomFloats(2 * count, n);
            std::vector<float> out(2 * count), same = in;
            c.bitrev(reinterpret_cast<const VpComplexF32*>(in.data()),
                     reinterpret_cast<VpComplexF32*>(out.data()), static_cast<int32_t>(count), table.data());
            const auto src = bitsOf(in.data(), 2 * count), dst = bitsOf(out.data(), 2 * count);
            for (int64_t k = 0; k < count; ++k)
                ASSERT_EQ(dst[reverse(k, n)], src[k]) << k;
            auto* s = reinterpret_cast<VpComplexF32*>(same.data());
            c.bitrevInplace(s, static_cast<int32_t>(count), table.data());
            EXPECT_EQ(bitsOf(same.data(), 2 * count), dst);
            c.bitrevInplace(s, static_cast<int32_t>(count), table.data());
            EXPECT_EQ(bitsOf(same.data(), 2 * count), src);
        }
    }
}

TEST(FftWideLarge, TilePermutation)
{
    for (const WideClass& c : kClasses)
    {
        if (!runnable(c))
            continue;
        SCOPED_TRACE(c.name);
        std::vector<int32_t> swap(1100);
        vpk_fft_bitrev_swap_table_sse2(12, swap.data());
        const std::vector<float> in = randomFloats(2 * 4096, 5);
        std::vector<float> tile = in;
        auto* t = reinterpret_cast<VpComplexF32*>(tile.data());
        c.tile(t, 4096, swap.data());
        const auto src = bitsOf(in.data(), 2 * 4096), dst = bitsOf(tile.data(), 2 * 4096);
        for (int64_t r = 0; r < 64; ++r)
            for (int64_t u = 0; u < 64; ++u)
                ASSERT_EQ(dst[64 * reverse(u, 6) + reverse(r, 6)], src[64 * r + u]) << r << " " << u;
        c.tile(t, 4096, swap.data());
        EXPECT_EQ(bitsOf(tile.data(), 2 * 4096), src);
    }
}
} // namespace KQ_UNITY_ID::wide
