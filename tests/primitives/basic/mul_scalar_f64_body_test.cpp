// The float64 multiply-by-value loop of classes 0 to 4, directly and through each class's gain kernel:
// one product per element whatever the path (element-wise stores, a leading element, aligned passes, the
// tail), so every length to 41 at every destination byte offset within 16 and source offsets aligned,
// 8 past and misaligned must give the per-element products bit for bit, under both denormal settings and
// every rounding mode, with values that overflow, underflow and carry NaN payloads; in place too, and
// with the arrays ending at an inaccessible page.
#include <bit>
#include <cmath>
#include <vector>

#include "basic/mul_scalar.h"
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

class MulScalarF64Body : public vptest::ClassCopies
{
  protected:
    // The shared loop, or the class's gain kernel (which reaches the loop for values other than 0 and 1).
    void run(bool body, const double* s, double g, double* d, int32_t n) const
    {
        if (body)
            vpk_vec_mul_scalar_body_f64_sse2(s, g, d, n);
        else
            ASSERT_EQ(pick(vpk_vec_mul_scalar_f64_sse2, vpk_vec_mul_scalar_f64_ssse3,
                           vpk_vec_mul_scalar_f64_sse41)(s, g, d, n),
                      VP_OK);
    }
};

// The product with the source element first: of two NaNs the source's (quieted) is kept.
double product(double x, double g)
{
    return std::isnan(x) ? std::bit_cast<double>(std::bit_cast<uint64_t>(x) | 0x0008000000000000ull) : x * g;
}

std::vector<double> inputs()
{
    std::vector<double> v = {1.5,
                             -0.0,
                             1e300,
                             -1e-300,
                             4.9e-324,
                             INFINITY,
                             std::bit_cast<double>(0x7FF0000000000ABCull),
                             std::bit_cast<double>(0xFFF8000000000001ull),
                             -3.0,
                             0.1};
    for (int i = 0; v.size() < 41; ++i)
        v.push_back(std::ldexp(1.0 + i / 7.0, (i * 37) % 200 - 100) * (i % 3 ? 1 : -1));
    return v;
}

TEST_P(MulScalarF64Body, EveryLayoutModeAndValue)
{
    const std::vector<double> in = inputs();
    const double values[] = {1.0 / 3.0, -2.5, 1e10, 1e-10, std::bit_cast<double>(0x7FF400000000DEADull)};
    for (uint32_t csr : {0x1F80u, 0x9FC0u, 0x3F80u, 0x5F80u, 0x7F80u})
        for (double value : values)
            for (bool body : {true, false})
            {
                MxcsrGuard mode(csr);
                const double g = vptest::runtime(value);
                for (size_t n = 1; n <= 41; ++n)
                    for (size_t dOff = 0; dOff < 16; ++dOff)
                        for (size_t sOff : {0, 8, 4, 1})
                        {
                            Placed<double> src(n, sOff), dst(n, dOff);
                            src.fill(in);
                            run(body, src.data(), g, dst.data(), static_cast<int32_t>(n));
                            for (size_t i = 0; i < n; ++i)
                            {
                                const double want = product(in[i], g);
                                ASSERT_TRUE(vptest::sameBytes(dst.get(i), want))
                                    << "n " << n << " dst+" << dOff << " src+" << sOff << " i " << i
                                    << " csr " << csr << " body " << body << std::hex << " got "
                                    << std::bit_cast<uint64_t>(dst.get(i)) << " want "
                                    << std::bit_cast<uint64_t>(want);
                            }
                            ASSERT_TRUE(dst.untouchedOutside(n)) << n << " " << dOff;
                        }
            }
}

TEST_P(MulScalarF64Body, InPlaceAtAGuardPage)
{
    const std::vector<double> in = inputs();
    const double g = vptest::runtime(-0.75);
    for (bool body : {true, false})
        for (size_t n = 1; n <= 41; ++n)
            for (size_t off : {0, 8, 24})
            {
                GuardedBuffer<double> data(n, off);
                for (size_t i = 0; i < n; ++i)
                    data[i] = in[i];
                run(body, data.data(), g, data.data(), static_cast<int32_t>(n));
                for (size_t i = 0; i < n; ++i)
                    ASSERT_TRUE(vptest::sameBytes(data[i], product(in[i], g))) << n << " " << off << " " << i;
            }
}

VP_INSTANTIATE_CLASSES_0_TO_4(MulScalarF64Body);
} // namespace
} // namespace KQ_UNITY_ID
