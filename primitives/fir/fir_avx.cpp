// FIR state operations and filter of class 5 (free is the class 0-1 one).
#include "core/dispatch_tables.h"
#include "fir/fir_ops.h"

namespace fir = vpk::VP_CLASS_NS::fir;

namespace
{
struct Ops
{
    static constexpr int32_t kLanes = 8;
    static constexpr fir::Arrangement kArrangement = fir::Arrangement::RowTable;
    static void* malloc(int32_t n) { return vp_malloc_sse2(n); }
    static void free(void* p) { vp_free_sse2(p); }
    static VpStatus fftCreate(VpFftSpec** s, int32_t order, int32_t flag, uint32_t hint)
    {
        return vp_fft_real_create_f32_avx(s, order, flag, hint);
    }
    static void fftFree(VpFftSpec* s) { vp_fft_real_free_f32_sse2(s); }
    static void zero(float* p, int32_t n) { vp_zero_f32_avx(p, n); }
    static void copy(const float* s, float* d, int32_t n) { vp_copy_f32_avx(s, d, n); }
    static void move(const float* s, float* d, int32_t n) { vp_move_f32_avx(s, d, n); }
    static VpStatus forward(const float* s, float* d, const VpFftSpec* spec, void* w)
    {
        return vpk_fir_fft_forward_packed_f32_avx(s, d, spec, w);
    }
    static VpStatus inverse(const float* s, float* d, const VpFftSpec* spec, void* w)
    {
        return vpk_fir_fft_inverse_packed_f32_avx(s, d, spec, w);
    }
    static void mulSpectrum(const float* f, float* g, int32_t n)
    {
        vpk_fir_mul_packed_spectrum_f32_avx(f, g, n);
    }
    static void direct(const VpFirState* st, const float* p, float* dst, int32_t count)
    {
        // Long filters read the row table: one row load serves 32 outputs.
        const int32_t t = st->taps_len;
        if (t <= 31)
            vpk_fir_direct_f32_avx(st->taps_replicated, p, dst, count, t, 0);
        else
            vpk_fir_direct_shifted_f32_avx(st->taps_reversed + fir::tableOffsetC8(t), p, dst, count, t, 1);
    }
};
} // namespace

extern "C"
{
    VpStatus vpk_fir_create_f32_avx(VpFirState** state, const float* taps, int32_t tapsLen,
                                    const float* delayLine, int32_t kind)
    {
        return fir::create<Ops>(state, taps, tapsLen, delayLine, kind);
    }

    VpStatus vp_fir_create_f32_avx(VpFirState** state, const float* taps, int32_t tapsLen,
                                   const float* delayLine)
    {
        if (state == nullptr || taps == nullptr)
            return VP_ERR_NULL_PTR;
        if (tapsLen <= 0)
            return VP_ERR_FIR_LENGTH;
        return vpk_fir_create_f32_avx(state, taps, tapsLen, delayLine, VP_CTX_FIR_F32);
    }

    VpStatus vp_fir_set_delay_line_f32_avx(VpFirState* state, const float* delayLine)
    {
        return fir::setDelayLine<Ops>(state, delayLine);
    }

    VpStatus vp_fir_filter_f32_avx(const float* src, float* dst, int32_t len, VpFirState* state)
    {
        return fir::filter<Ops>(src, dst, len, state);
    }
}
