// Where the complex transforms of classes 0 and 1 change paths, pinned by the kernels themselves: the public
// forward and inverse transforms give the bits of the named kernel at the orders on both sides of every
// boundary (unrolled up to order 5, fused mixed radix 6 to 15, bit reversal and permuted stages at 16, the
// large driver from 17).
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "fft/fft_kernels.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using Named = std::function<void(const VpFftSpec*, const VpComplexF32*, VpComplexF32*, void*)>;

// Puts the plain kernel for the captured order, from entry 0 of the inverse or forward table, into
// the common Named shape. The kernel is handed no length, so the order captured here has to equal
// the order of the spec in the same case.
Named unrolled(bool inverse, int order)
{
    return [=](const VpFftSpec*, const VpComplexF32* s, VpComplexF32* d, void*)
    {
        const VpFftComplexGroup& g =
            (inverse ? vp_tab_fft_kernels.complexInverse : vp_tab_fft_kernels.complexForward)[0];
        g.plain[order](reinterpret_cast<const float*>(s), reinterpret_cast<float*>(d));
    };
}
// One call goes from source to destination. Its length, 1 << order points, comes from the spec
// along with the twiddles and the bit-reversal table.
Named fused(bool inverse)
{
    return [=](const VpFftSpec* spec, const VpComplexF32* s, VpComplexF32* d, void* work)
    {
        (inverse ? vpk_fft_mixed_radix_inverse_c32_sse2 : vpk_fft_mixed_radix_forward_c32_sse2)(
            s, d, int32_t{1} << spec->order, spec->twiddles, spec->bitrev_table, work);
    };
}
// Takes two steps: the bit reversal writes s into d in permuted order, then the stages work on d
// alone, so the steps cannot be swapped.
Named permuted(bool inverse)
{
    return [=](const VpFftSpec* spec, const VpComplexF32* s, VpComplexF32* d, void* work)
    {
        const int32_t n = int32_t{1} << spec->order;
        vpk_fft_bitrev_c32_sse2(s, d, n, spec->bitrev_table);
        (inverse ? vpk_fft_mixed_radix_inverse_permuted_c32_sse2
                 : vpk_fft_mixed_radix_forward_permuted_c32_sse2)(d, n, spec->twiddles, work, 1);
    };
}
Named large(bool inverse)
{
    return [=](const VpFftSpec* spec, const VpComplexF32* s, VpComplexF32* d, void* work)
    {
        (inverse ? vpk_fft_large_inverse_c32_sse2 : vpk_fft_large_forward_c32_sse2)(spec, s, d, spec->order,
                                                                                    work);
    };
}

TEST(FftRouting, ClassZeroComplexTransformsReachTheNamedKernels)
{
    vptest::CpuClassGuard guard(0);
    for (const bool inverse : {false, true})
    {
        // Both sides of each boundary are listed: 5 and 6, 15 and 16, 16 and 17. Order 18 adds a
        // second length on the large path.
        const std::pair<int, Named> cases[] = {{5, unrolled(inverse, 5)}, {6, fused(inverse)},
                                               {15, fused(inverse)},      {16, permuted(inverse)},
                                               {17, large(inverse)},      {18, large(inverse)}};
        for (const auto& [order, named] : cases)
        {
            SCOPED_TRACE(testing::Message() << (inverse ? "inverse" : "forward") << " order " << order);
            VpFftSpec* spec = nullptr;
            ASSERT_EQ(vp_fft_complex_create_c32(&spec, order, VP_FFT_SCALE_NONE, 0), VP_OK);
            int32_t bytes = 0;
            ASSERT_EQ(vp_fft_complex_get_buffer_size_c32(spec, &bytes), VP_OK);
            // aligned_alloc wants a size that is a multiple of the alignment: 100 bytes become
            // (100 + 63) & ~63 = 128. The extra 64 keeps that property and leaves a nonzero size
            // when the transform needs no work buffer.
            const size_t workBytes = (static_cast<size_t>(bytes) + 63) & ~size_t(63);
            void* work = std::aligned_alloc(64, workBytes + 64);
            const int32_t n = int32_t{1} << order;
            const std::vector<float> x = vptest::randomFloats(2 * static_cast<size_t>(n), 50 + order);
            std::vector<VpComplexF32> src(n), viaPublic(n), viaKernel(n);
            std::memcpy(src.data(), x.data(), sizeof(float) * x.size());
            ASSERT_EQ((inverse ? vp_fft_complex_inverse_c32
                               : vp_fft_complex_forward_c32)(src.data(), viaPublic.data(), spec, work),
                      VP_OK);
            named(spec, src.data(), viaKernel.data(), work);
            // Comparing bytes also tells 0 from -0, so a kernel that is merely as accurate as the
            // public path does not pass.
            EXPECT_EQ(std::memcmp(viaPublic.data(), viaKernel.data(), sizeof(VpComplexF32) * n), 0);
            std::free(work);
            vp_fft_complex_free_c32(spec);
        }
    }
}
} // namespace
} // namespace KQ_UNITY_ID
