// The multiply-by-value loops, float32 and float64, directly (the loop classes 0 to 4 share) and through
// each class's kernel (which reaches its loop for values other than 0 and 1): one product per element with
// the source element first whatever the path (single elements, a leading element, vector passes, the
// tail), so every length to 41 at every destination byte offset within 16 and source offsets aligned,
// 8 past and misaligned must give the per-element products bit for bit, under both denormal settings and
// every rounding mode, with values that overflow, underflow and carry NaN payloads (a NaN element beside
// a NaN value keeps the element's); in place too, and with the arrays ending at an inaccessible page.
#include <bit>
#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

#include "basic/mul_scalar_copies.h"
#include "iir/iir_kernels.h"
#include "primitives/typed_kernel_support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::GuardedBuffer;
using vptest::MxcsrGuard;
using vptest::Placed;

template <typename T> using BitsOf = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;

// The product with the source element first: of two NaNs the source's (quieted) is kept.
template <typename T> T product(T x, T g)
{
    constexpr BitsOf<T> kQuiet = BitsOf<T>{1} << (std::numeric_limits<T>::digits - 2);
    return std::isnan(x) ? std::bit_cast<T>(std::bit_cast<BitsOf<T>>(x) | kQuiet) : x * g;
}

// Normal, zero, huge, tiny and denormal elements, an infinity, a signalling and a negative quiet NaN, then
// powers of two spread over the exponent range.
template <typename T> std::vector<T> inputs()
{
    constexpr bool kF32 = sizeof(T) == 4;
    const auto pick = [](double f64, double f32) { return static_cast<T>(kF32 ? f32 : f64); };
    const auto nan = [](uint64_t f64, uint32_t f32) { return std::bit_cast<T>(BitsOf<T>(kF32 ? f32 : f64)); };
    std::vector<T> v = {T(1.5),
                        T(-0.0),
                        pick(1e300, 1e38),
                        pick(-1e-300, -1e-38),
                        pick(4.9e-324, 1.4e-45),
                        T(INFINITY),
                        nan(0x7FF0000000000ABCull, 0x7F800ABCu),
                        nan(0xFFF8000000000001ull, 0xFFC00001u),
                        T(-3.0),
                        T(0.1)};
    const int range = kF32 ? 100 : 200;
    for (int i = 0; v.size() < 41; ++i)
        v.push_back(std::ldexp(T(1) + i / T(7), (i * 37) % range - range / 2) * (i % 3 ? 1 : -1));
    return v;
}

// Overflowing, underflowing and NaN values (a signalling NaN, so its payload differs from the elements').
template <typename T> std::vector<T> values()
{
    if constexpr (sizeof(T) == 4)
        return {1.0f / 3.0f, -2.5f, 1e10f, 1e-10f, std::bit_cast<float>(0x7FA0DEADu)};
    else
        return {1.0 / 3.0, -2.5, 1e10, 1e-10, std::bit_cast<double>(0x7FF400000000DEADull)};
}

template <typename T> class MulScalarBody : public vptest::ClassCopies
{
  protected:
    // The shared loop, or the class's kernel.
    void run(bool body, const T* s, T g, T* d, int32_t n) const
    {
        if constexpr (sizeof(T) == 4)
        {
            if (body)
                vpk_vec_mul_scalar_body_f32_sse2(s, g, d, n);
            else
                ASSERT_EQ(copyOf(vpk_vec_mul_scalar_f32_copies)(s, g, d, n), VP_OK);
        }
        else
        {
            if (body)
                vpk_vec_mul_scalar_body_f64_sse2(s, g, d, n);
            else
                ASSERT_EQ(pick(vpk_vec_mul_scalar_f64_sse2, vpk_vec_mul_scalar_f64_ssse3,
                               vpk_vec_mul_scalar_f64_sse41, vpk_vec_mul_scalar_f64_avx)(s, g, d, n),
                          VP_OK);
        }
    }

    void everyLayoutModeAndValue() const
    {
        const std::vector<T> in = inputs<T>();
        for (uint32_t csr : {0x1F80u, 0x9FC0u, 0x3F80u, 0x5F80u, 0x7F80u})
            for (T value : values<T>())
                for (bool body : {true, false})
                {
                    MxcsrGuard mode(csr);
                    const T g = vptest::runtime(value);
                    for (size_t n = 1; n <= 41; ++n)
                        for (size_t dOff = 0; dOff < 16; ++dOff)
                            for (size_t sOff : {0, 8, 4, 1})
                            {
                                Placed<T> src(n, sOff), dst(n, dOff);
                                src.fill(in);
                                run(body, src.data(), g, dst.data(), static_cast<int32_t>(n));
                                for (size_t i = 0; i < n; ++i)
                                {
                                    const T want = product(in[i], g);
                                    ASSERT_TRUE(vptest::sameBytes(dst.get(i), want))
                                        << "n " << n << " dst+" << dOff << " src+" << sOff << " i " << i
                                        << " csr " << csr << " body " << body << std::hex << " got "
                                        << std::bit_cast<BitsOf<T>>(dst.get(i)) << " want "
                                        << std::bit_cast<BitsOf<T>>(want);
                                }
                                ASSERT_TRUE(dst.untouchedOutside(n)) << n << " " << dOff;
                            }
                }
    }

    void inPlaceAtAGuardPage() const
    {
        const std::vector<T> in = inputs<T>();
        const T g = vptest::runtime(T(-0.75));
        for (bool body : {true, false})
            for (size_t n = 1; n <= 41; ++n)
                for (size_t off : {0, 8, 24})
                {
                    GuardedBuffer<T> data(n, off);
                    for (size_t i = 0; i < n; ++i)
                        data[i] = in[i];
                    run(body, data.data(), g, data.data(), static_cast<int32_t>(n));
                    for (size_t i = 0; i < n; ++i)
                        ASSERT_TRUE(vptest::sameBytes(data[i], product(in[i], g)))
                            << n << " " << off << " " << i;
                }
    }
};

using MulScalarF32Body = MulScalarBody<float>;
using MulScalarF64Body = MulScalarBody<double>;

TEST_P(MulScalarF32Body, EveryLayoutModeAndValue)
{
    everyLayoutModeAndValue();
}
TEST_P(MulScalarF32Body, InPlaceAtAGuardPage)
{
    inPlaceAtAGuardPage();
}
TEST_P(MulScalarF64Body, EveryLayoutModeAndValue)
{
    everyLayoutModeAndValue();
}
TEST_P(MulScalarF64Body, InPlaceAtAGuardPage)
{
    inPlaceAtAGuardPage();
}

// Past 16384 passes of eight with both arrays aligned, the float32 loop of classes 0 to 4 streams its
// stores: the same products, NaN payloads included.
TEST(MulScalarF32BodyStreamed, SameBitsAsThePerElementProducts)
{
    const std::vector<float> in = inputs<float>();
    const size_t n = 131080 + 11;
    Placed<float> src(n, 0), dst(n, 0);
    for (size_t i = 0; i < n; ++i)
        src.set(i, in[i % in.size()]);
    const float g = vptest::runtime(std::bit_cast<float>(0x7FA0DEADu));
    vpk_vec_mul_scalar_body_f32_sse2(src.data(), g, dst.data(), static_cast<int32_t>(n));
    for (size_t i = 0; i < n; ++i)
        ASSERT_TRUE(vptest::sameBytes(dst.get(i), product(in[i % in.size()], g))) << i;
}

VP_INSTANTIATE_ALL_COPIES(MulScalarF32Body);
VP_INSTANTIATE_ALL_COPIES(MulScalarF64Body);
} // namespace
} // namespace KQ_UNITY_ID
