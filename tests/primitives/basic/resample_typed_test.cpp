// Up- and down-sampling of int16, 8-byte and 16-byte elements, every class copy. Elements carry arbitrary
// bit patterns (NaN payloads among them) and must arrive bit for bit; every destination offset within 16
// bytes is met, the bytes around the destination stay untouched, and the output length and phase
// follow the float32 rules.
#include <random>

#include "basic/stats_internal_copies.h"
#include "primitives/typed_kernel_support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::Placed;

class ResampleTyped : public vptest::ClassCopies
{
};
template <int Size> struct Elem
{
    unsigned char b[Size];
    bool operator==(const Elem& o) const { return std::memcmp(b, o.b, Size) == 0; }
};
using E2 = Elem<2>;
using E8 = Elem<8>;
using E16 = Elem<16>;

// Random bytes, no element all zero (so a missing zero or a misplaced element shows).
template <typename T> std::vector<T> randomElements(size_t n, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::vector<T> v(n);
    for (auto& e : v)
    {
        for (auto& byte : e.b)
            byte = static_cast<unsigned char>(gen());
        e.b[0] |= 1;
    }
    return v;
}

template <typename T> std::vector<T> modelUp(const std::vector<T>& x, size_t f, size_t p)
{
    std::vector<T> y(x.size() * f, T{});
    for (size_t i = 0; i < x.size(); ++i)
        y[i * f + p] = x[i];
    return y;
}

template <typename T> constexpr size_t offsetStep()
{
    return sizeof(T) < 4 ? 1 : 4;
}

// Source offsets: the layout follows the destination; the source only needs an aligned, an odd-element
// and a mid-vector start.
template <typename T> std::vector<size_t> sourceOffsets()
{
    return {0, offsetStep<T>(), 8};
}

// Runs up(x, n, y, factor, phase) at every source and destination offset and compares with the model.
template <typename T, typename Up> void expectUpsampling(const std::vector<size_t>& factors, Up up)
{
    for (size_t f : factors)
        for (size_t p = 0; p < f; ++p)
            for (size_t n : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33})
                for (size_t srcOff : sourceOffsets<T>())
                    for (size_t dstOff = 0; dstOff < 16; dstOff += offsetStep<T>())
                    {
                        const std::vector<T> v = randomElements<T>(n, static_cast<uint32_t>(n * 31 + p));
                        Placed<T> x(n, srcOff), y(n * f, dstOff);
                        x.fill(v);
                        up(x.data(), static_cast<int64_t>(n), y.data(), f, p);
                        ASSERT_TRUE(y.values() == modelUp(v, f, p))
                            << "factor " << f << " phase " << p << " n " << n << " src+" << srcOff << " dst+"
                            << dstOff;
                        ASSERT_TRUE(y.untouchedOutside(n * f));
                    }
}

TEST_P(ResampleTyped, UpsamplingPlacesEveryElementAmongZeros)
{
    auto* up2s16 = copyOf(vpk_rs_upsample2_s16_copies);
    auto* upS16 = copyOf(vpk_rs_upsample_s16_copies);
    auto* up2f64 = copyOf(vpk_rs_upsample2_f64_copies);
    auto* upF64 = copyOf(vpk_rs_upsample_f64_copies);
    auto* up2c64 = copyOf(vpk_rs_upsample2_c64_copies);
    expectUpsampling<E2>(
        {2}, [&](E2* x, int64_t n, E2* y, size_t, size_t p)
        { up2s16(reinterpret_cast<int16_t*>(x), n, reinterpret_cast<int16_t*>(y), int32_t(p)); });
    expectUpsampling<E2>({3, 5},
                         [&](E2* x, int64_t n, E2* y, size_t f, size_t p)
                         {
                             upS16(reinterpret_cast<int16_t*>(x), n, reinterpret_cast<int16_t*>(y),
                                   n * int64_t(f), int64_t(f) * 2, int64_t(p));
                         });
    expectUpsampling<E8>(
        {2}, [&](E8* x, int64_t n, E8* y, size_t, size_t p)
        { up2f64(reinterpret_cast<double*>(x), n, reinterpret_cast<double*>(y), int32_t(p)); });
    // Factor 3 takes two inputs at a time.
    expectUpsampling<E8>({2, 3, 4},
                         [&](E8* x, int64_t n, E8* y, size_t f, size_t p) {
                             upF64(reinterpret_cast<double*>(x), n, reinterpret_cast<double*>(y),
                                   int64_t(f) * 8, int64_t(p) * 8);
                         });
    expectUpsampling<E16>(
        {2}, [&](E16* x, int64_t n, E16* y, size_t, size_t p)
        { up2c64(reinterpret_cast<double*>(x), n, reinterpret_cast<double*>(y), int32_t(p)); });
}

// The general int16 kernel clears clearCount outputs before placing: a chunked call sequence gives the same
// result as one call.
TEST_P(ResampleTyped, Int16UpsamplingInChunks)
{
    const size_t n = 10000, f = 3, p = 1;
    const std::vector<E2> v = randomElements<E2>(n, 5);
    Placed<E2> x(n, 0), whole(n * f, 2), chunked(n * f, 2);
    x.fill(v);
    auto* up = copyOf(vpk_rs_upsample_s16_copies);
    int16_t* src = reinterpret_cast<int16_t*>(x.data());
    up(src, n, reinterpret_cast<int16_t*>(whole.data()), n * f, f * 2, p);
    for (size_t k = 0; k < n; k += 4096)
    {
        const size_t m = std::min<size_t>(4096, n - k);
        up(src + k, m, reinterpret_cast<int16_t*>(chunked.data()) + k * f, m * f, f * 2, p);
    }
    EXPECT_TRUE(whole.values() == modelUp(v, f, p));
    EXPECT_TRUE(chunked.values() == whole.values());
}

struct Down
{
    size_t count, nextPhase;
};

Down modelDown(size_t n, size_t f, size_t p)
{
    const size_t count = p < n ? (n - p + f - 1) / f : 0;
    return {count, p + count * f - n};
}

// Runs down(x, n, y, &outLen, factor, &phase) and compares values, length and phase with the model.
template <typename T, typename Dn> void expectDownsampling(const std::vector<size_t>& factors, Dn down)
{
    for (size_t f : factors)
        for (size_t p = 0; p < f; ++p)
            for (size_t n : {1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 31, 32, 33, 47, 48, 70, 100})
                for (size_t srcOff : sourceOffsets<T>())
                    for (size_t dstOff = 0; dstOff < 16; dstOff += offsetStep<T>())
                    {
                        const std::vector<T> v = randomElements<T>(n, static_cast<uint32_t>(n * 7 + f));
                        const Down want = modelDown(n, f, p);
                        Placed<T> x(n, srcOff), y(want.count, dstOff);
                        x.fill(v);
                        int32_t outLen = -1, phase = static_cast<int32_t>(p);
                        down(x.data(), static_cast<int32_t>(n), y.data(), &outLen, f, &phase);
                        ASSERT_EQ(outLen, static_cast<int32_t>(want.count)) << "factor " << f << " n " << n;
                        ASSERT_EQ(phase, static_cast<int32_t>(want.nextPhase))
                            << "factor " << f << " n " << n;
                        for (size_t k = 0; k < want.count; ++k)
                            ASSERT_TRUE(y.get(k) == v[p + k * f])
                                << "factor " << f << " phase " << p << " n " << n << " output " << k
                                << " src+" << srcOff << " dst+" << dstOff;
                        ASSERT_TRUE(y.untouchedOutside(want.count));
                    }
}

TEST_P(ResampleTyped, DownsamplingKeepsEveryFactorthElement)
{
    auto* d2s16 = copyOf(vpk_rs_downsample2_s16_copies);
    auto* dS16 = copyOf(vpk_rs_downsample_s16_copies);
    auto* d2f64 = copyOf(vpk_rs_downsample2_f64_copies);
    auto* dF64 = copyOf(vpk_rs_downsample_f64_copies);
    auto* d2c64 = copyOf(vpk_rs_downsample2_c64_copies);
    auto* dC64 = copyOf(vpk_rs_downsample_c64_copies);
    expectDownsampling<E2>(
        {2}, [&](E2* x, int32_t n, E2* y, int32_t* len, size_t, int32_t* ph)
        { d2s16(reinterpret_cast<int16_t*>(x), n, reinterpret_cast<int16_t*>(y), len, ph); });
    expectDownsampling<E2>(
        {2, 3, 5}, [&](E2* x, int32_t n, E2* y, int32_t* len, size_t f, int32_t* ph)
        { dS16(reinterpret_cast<int16_t*>(x), n, reinterpret_cast<int16_t*>(y), len, int32_t(f), ph); });
    expectDownsampling<E8>({2},
                           [&](E8* x, int32_t n, E8* y, int32_t* len, size_t, int32_t* ph) {
                               d2f64(reinterpret_cast<double*>(x), n, reinterpret_cast<double*>(y), len, ph);
                           });
    expectDownsampling<E8>(
        {3, 4}, [&](E8* x, int32_t n, E8* y, int32_t* len, size_t f, int32_t* ph)
        { dF64(reinterpret_cast<double*>(x), n, reinterpret_cast<double*>(y), len, int32_t(f), ph); });
    expectDownsampling<E16>({2},
                            [&](E16* x, int32_t n, E16* y, int32_t* len, size_t, int32_t* ph) {
                                d2c64(reinterpret_cast<double*>(x), n, reinterpret_cast<double*>(y), len, ph);
                            });
    expectDownsampling<E16>(
        {3}, [&](E16* x, int32_t n, E16* y, int32_t* len, size_t f, int32_t* ph)
        { dC64(reinterpret_cast<double*>(x), n, reinterpret_cast<double*>(y), len, int32_t(f), ph); });
}

// Blocks of any length passed with the same phase variable decimate as one array; a block shorter than the
// phase keeps nothing and lowers the phase by its length.
TEST_P(ResampleTyped, PhaseCarriesAcrossBlocks)
{
    const std::vector<E8> v = randomElements<E8>(60, 9);
    auto* down = copyOf(vpk_rs_downsample_f64_copies);
    std::vector<E8> got(60);
    int32_t phase = 2, total = 0;
    size_t at = 0;
    for (size_t block : {10, 1, 10, 2, 37})
    {
        int32_t len = 0;
        down(reinterpret_cast<const double*>(v.data() + at), static_cast<int32_t>(block),
             reinterpret_cast<double*>(got.data() + total), &len, 4, &phase);
        total += len;
        at += block;
    }
    ASSERT_EQ(total, 15); // positions 2, 6, ..., 58
    for (int32_t k = 0; k < total; ++k)
        EXPECT_TRUE(got[static_cast<size_t>(k)] == v[2 + 4 * static_cast<size_t>(k)]) << k;
    EXPECT_EQ(phase, 2); // 58 + 4 - 60

    int32_t len = -1, shortPhase = 3;
    const int16_t two[2] = {1, 2};
    int16_t out[1] = {0};
    copyOf(vpk_rs_downsample_s16_copies)(two, 2, out, &len, 4, &shortPhase);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(shortPhase, 1);
}

VP_INSTANTIATE_ALL_COPIES(ResampleTyped);
} // namespace
} // namespace KQ_UNITY_ID
