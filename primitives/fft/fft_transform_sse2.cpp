// The real and complex transform operations of processor classes 0-1: argument checks, the work buffer,
// the kernel path by order, the half-spectrum conversion and the scaling.
#include "core/dispatch_tables.h"
#include "fft/fft_kernels.h"

namespace
{
constexpr int32_t kSmallLimit = 5;   // complex orders run by the small kernels
constexpr int32_t kMediumLimit = 15; // complex orders run by the fused medium kernels
constexpr int32_t kBitrevOrder = 16; // separate bit reversal, then the permuted stages

const VpFftRealGroup& realForwardGroup()
{
    return vp_tab_fft_kernels.realForward[0];
}
const VpFftRealGroup& realInverseGroup()
{
    return vp_tab_fft_kernels.realInverse[0];
}

// The caller's buffer moved up to a 32-byte boundary, or one allocated for the call.
class WorkBuffer
{
  public:
    VpStatus acquire(const VpFftSpec* spec, void* given)
    {
        if (spec->work_buffer_size <= 0)
            return VP_OK;
        if (given != nullptr)
        {
            ptr_ = vpk::nextBoundary(static_cast<unsigned char*>(given));
            return VP_OK;
        }
        owned_ = vp_malloc_sse2(spec->work_buffer_size);
        ptr_ = owned_;
        return owned_ == nullptr ? VP_ERR_MEMORY : VP_OK;
    }
    ~WorkBuffer() { vp_free_sse2(owned_); }
    void* get() const { return ptr_; }

  private:
    void* ptr_ = nullptr;
    void* owned_ = nullptr;
};

VpStatus check(const VpFftSpec* spec, int32_t kind, const void* src, const void* dst)
{
    if (spec == nullptr)
        return VP_ERR_NULL_PTR;
    if (spec->kind != kind)
        return VP_ERR_CONTEXT;
    if (src == nullptr || dst == nullptr)
        return VP_ERR_NULL_PTR;
    return VP_OK;
}

// Complex transform of order n >= 6 from src to dst by the class's table-driven paths, scaled when asked.
template <bool Inverse>
void complexTables(const VpFftSpec* spec, const VpComplexF32* src, VpComplexF32* dst, int32_t n, bool scaled,
                   void* work)
{
    const int32_t count = int32_t{1} << n;
    if (n <= kMediumLimit)
    {
        if (Inverse)
            vpk_fft_mixed_radix_inverse_c32_sse2(src, dst, count, spec->twiddles, spec->bitrev_table, work);
        else
            vpk_fft_mixed_radix_forward_c32_sse2(src, dst, count, spec->twiddles, spec->bitrev_table, work);
    }
    else if (n == kBitrevOrder)
    {
        if (src == dst)
            vpk_fft_bitrev_inplace_c32_sse2(dst, count, spec->bitrev_table);
        else
            vpk_fft_bitrev_c32_sse2(src, dst, count, spec->bitrev_table);
        if (Inverse)
            vpk_fft_mixed_radix_inverse_permuted_c32_sse2(dst, count, spec->twiddles, work, 1);
        else
            vpk_fft_mixed_radix_forward_permuted_c32_sse2(dst, count, spec->twiddles, work, 1);
    }
    else
    {
        // The large driver scales by itself.
        if (Inverse)
            vpk_fft_large_inverse_c32_sse2(spec, src, dst, n, work);
        else
            vpk_fft_large_forward_c32_sse2(spec, src, dst, n, work);
        return;
    }
    if (scaled)
        vp_mul_scalar_inplace_f32_sse2(spec->scale, reinterpret_cast<float*>(dst), 2 * count);
}

template <bool Inverse>
VpStatus complexTransform(const VpComplexF32* src, VpComplexF32* dst, const VpFftSpec* spec, void* work)
{
    const VpStatus checked = check(spec, VP_CTX_FFT_COMPLEX_C32, src, dst);
    if (checked != VP_OK)
        return checked;
    const int32_t n = spec->order;
    const bool scaled = (Inverse ? spec->scale_inverse : spec->scale_forward) != 0;
    if (n <= kSmallLimit)
    {
        const VpFftComplexGroup& group =
            Inverse ? vp_tab_fft_kernels.complexInverse[0] : vp_tab_fft_kernels.complexForward[0];
        const auto* s = reinterpret_cast<const float*>(src);
        auto* d = reinterpret_cast<float*>(dst);
        if (scaled)
            group.scaled[n](s, d, spec->scale);
        else
            group.plain[n](s, d);
        return VP_OK;
    }
    WorkBuffer buffer;
    if (buffer.acquire(spec, work) != VP_OK)
        return VP_ERR_MEMORY;
    complexTables<Inverse>(spec, src, dst, n, scaled, buffer.get());
    return VP_OK;
}
} // namespace

extern "C"
{
    VpStatus vp_fft_complex_forward_c32_sse2(const VpComplexF32* src, VpComplexF32* dst,
                                             const VpFftSpec* spec, void* work)
    {
        return complexTransform<false>(src, dst, spec, work);
    }

    VpStatus vp_fft_complex_inverse_c32_sse2(const VpComplexF32* src, VpComplexF32* dst,
                                             const VpFftSpec* spec, void* work)
    {
        return complexTransform<true>(src, dst, spec, work);
    }

    VpStatus vp_fft_real_forward_f32_sse2(const float* src, float* dst, const VpFftSpec* spec, void* work)
    {
        const VpStatus checked = check(spec, VP_CTX_FFT_REAL_F32, src, dst);
        if (checked != VP_OK)
            return checked;
        const int32_t m = spec->order;
        const int32_t count = int32_t{1} << m;
        const bool scaled = spec->scale_forward != 0;
        const VpFftRealGroup& group = realForwardGroup();
        if (m <= 4)
        {
            if (scaled)
                group.realScaled[m](src, dst, spec->scale);
            else
                group.real[m](src, dst);
        }
        else
        {
            WorkBuffer buffer;
            if (buffer.acquire(spec, work) != VP_OK)
                return VP_ERR_MEMORY;
            const int32_t n = m - 1;
            if (n <= kSmallLimit)
            {
                if (scaled)
                    group.complexScaled[n](src, dst, spec->scale);
                else
                    group.complex[n](src, dst);
            }
            else
                complexTables<false>(spec, reinterpret_cast<const VpComplexF32*>(src),
                                     reinterpret_cast<VpComplexF32*>(dst), n, scaled, buffer.get());
            const float a = dst[0], b = dst[1];
            dst[0] = b + a;
            dst[1] = a - b;
            vpk_fft_real_forward_post_f32_sse2(dst, count / 2, spec->real_forward_twiddles);
        }
        // Packed half spectrum to (re, im) pairs of bins 0 .. N/2.
        if (count > 1)
        {
            dst[count] = dst[1];
            dst[count + 1] = 0.0f;
        }
        dst[1] = 0.0f;
        return VP_OK;
    }

    VpStatus vp_fft_real_inverse_f32_sse2(const float* src, float* dst, const VpFftSpec* spec, void* work)
    {
        const VpStatus checked = check(spec, VP_CTX_FFT_REAL_F32, src, dst);
        if (checked != VP_OK)
            return checked;
        const int32_t m = spec->order;
        const int32_t count = int32_t{1} << m;
        const bool scaled = spec->scale_inverse != 0;
        const VpFftRealGroup& group = realInverseGroup();
        if (m <= 4)
        {
            const float nyquist = count > 1 ? src[count] : 0.0f;
            dst[0] = src[0];
            if (count > 1)
            {
                dst[1] = nyquist;
                for (int32_t i = 2; i < count; ++i)
                    dst[i] = src[i];
            }
            if (scaled)
                group.realScaled[m](dst, dst, spec->scale);
            else
                group.real[m](dst, dst);
            return VP_OK;
        }
        WorkBuffer buffer;
        if (buffer.acquire(spec, work) != VP_OK)
            return VP_ERR_MEMORY;
        const float r0 = src[0], rn = src[count];
        vpk_fft_real_inverse_pre_f32_sse2(src, dst, count / 2, spec->real_inverse_twiddles);
        dst[0] = r0 + rn;
        dst[1] = r0 - rn;
        const int32_t n = m - 1;
        if (n <= kSmallLimit)
        {
            if (scaled)
                group.complexScaled[n](dst, dst, spec->scale);
            else
                group.complex[n](dst, dst);
        }
        else
        {
            auto* c = reinterpret_cast<VpComplexF32*>(dst);
            complexTables<true>(spec, c, c, n, scaled, buffer.get());
        }
        return VP_OK;
    }
}
