// Large-order complex FFT of processor classes 0-1 (complex order 17 and up). The whole array is bit
// reversed once; it is then split into 2^s contiguous sub-transforms (run by the permuted medium kernels,
// or split again), and the last s stages run as radix-8/radix-4 passes over gathered column blocks, so
// every step works on a piece of memory that fits the caches. The data stay in the block-split layout
// from the first sub-transform to the final scatter.
#include "core/dispatch_tables.h"
#include "fft/fft_butterflies.h"
#include "fft/fft_kernels.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
constexpr int32_t kMaxSubOrder = 16; // sub-transforms up to this order run by the medium kernels
constexpr int32_t kTiledOrder = 20;  // from here the bit reversal works on gathered 64 x 64 tiles
constexpr int32_t kTileValues = 4096;
constexpr int32_t kCopyChunk = 1048576; // values per copy call (8 MiB)

// Radix of each column pass for a split of s stages; returns the count of passes.
int passPlan(int32_t s, int* radix)
{
    int count = 0;
    for (int32_t left = s; left > 0;)
    {
        const int r = (left == 2 || left == 4 || left == 6) ? 4 : 8;
        radix[count++] = r;
        left -= r == 8 ? 3 : 2;
    }
    return count;
}

struct Level
{
    int32_t s, m, b, sub, cols, rows;
};

Level levelOf(int32_t n)
{
    Level l;
    l.s = vp_tab_fft_large_split[n];
    l.m = n - l.s;
    l.b = vp_tab_fft_large_block_order[n];
    l.sub = int32_t{1} << l.m;
    l.cols = int32_t{1} << (l.b - l.s);
    l.rows = int32_t{1} << l.s;
    return l;
}

int32_t log2Of(int32_t x)
{
    int32_t l = 0;
    while ((int32_t{1} << l) < x)
        ++l;
    return l;
}

// Writes one level's column-pass twiddles: per column block, per pass, per run of four positions.
float* levelTwiddles(const Level& l, const float* sine, int32_t sineOrder, float* out)
{
    int radix[8];
    const int passes = passPlan(l.s, radix);
    for (int32_t c0 = 0; c0 < l.sub; c0 += l.cols)
    {
        int32_t merged = l.sub; // length of the transforms a pass merges
        for (int p = 0; p < passes; ++p)
        {
            const int32_t r = radix[p];
            const int32_t span = l.cols * (merged / l.sub);
            const bool last = p == passes - 1;
            const int32_t logLen = log2Of(r * merged);
            const int32_t positions = last ? span / 2 : span;
            const int32_t highest = last ? 2 : r - 1;
            for (int32_t k0 = 0; k0 < positions; k0 += 4)
                for (int32_t j = 1; j <= highest; ++j)
                {
                    for (int32_t lane = 0; lane < 4; ++lane)
                    {
                        const int32_t k = k0 + lane;
                        const int32_t t = (k / l.cols) * l.sub + c0 + k % l.cols;
                        vpk_fft_twiddle_value_sse2(sine, sineOrder, logLen, j * t, out + lane,
                                                   out + 4 + lane);
                    }
                    out += 8;
                }
            merged *= r;
        }
    }
    return out;
}

// ---- gather, scatter, passes
void gather(const float* src, float* dst, int32_t stride, int32_t rows, int32_t cols)
{
    for (int32_t r = 0; r < rows; ++r)
    {
        const float* s = src + 2 * r * stride;
        float* d = dst + 2 * r * cols;
        for (int32_t i = 0; i < 2 * cols; i += 8)
        {
            V4f::loadu(s + i).store(d + i);
            V4f::loadu(s + i + 4).store(d + i + 4);
        }
    }
}

void scatter(float* dst, const float* src, int32_t stride, int32_t rows, int32_t cols, bool interleave)
{
    for (int32_t r = 0; r < rows; ++r)
    {
        float* d = dst + 2 * r * stride;
        const float* s = src + 2 * r * cols;
        for (int32_t i = 0; i < 2 * cols; i += 8)
        {
            const V4f re = V4f::load(s + i), im = V4f::load(s + i + 4);
            if (interleave)
            {
                interleaveLo(re, im).storeu(d + i);
                interleaveHi(re, im).storeu(d + i + 4);
            }
            else
            {
                re.storeu(d + i);
                im.storeu(d + i + 4);
            }
        }
    }
}

// sqrt(1/2) as the column passes use it.
const float kPassSqrtHalf = 0.70710677f;

template <int R, bool Inverse> void pass(float* data, int32_t span, int32_t groups, const float* tw)
{
    constexpr int kRev4[4] = {0, 2, 1, 3};
    constexpr int kRev8[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int32_t g = 0; g < groups; ++g)
    {
        float* base = data + 2 * g * R * span;
        const float* twp = tw;
        for (int32_t k = 0; k < span; k += 4, twp += 8 * (R - 1))
        {
            // Position k + rev(j)·span holds logical input j.
            auto get = [&](int j)
            {
                const int b = R == 4 ? kRev4[j] : kRev8[j];
                const C4 a = loadC4(base + 2 * (k + b * span));
                return j == 0 ? a
                              : twiddle<Inverse>(a, V4f::load(twp + 8 * (j - 1)),
                                                 V4f::load(twp + 8 * (j - 1) + 4));
            };
            auto put = [&](int q, C4 x) { storeC4(base + 2 * (k + q * span), x); };
            if constexpr (R == 4)
            {
                C4 x0, x1, x2, x3;
                radix4<Inverse>(get(0), get(1), get(2), get(3), x0, x1, x2, x3);
                put(0, x0);
                put(1, x1);
                put(2, x2);
                put(3, x3);
            }
            else
                radix8<Inverse>(get, put, kPassSqrtHalf);
        }
    }
}

// The last radix-4 pass (one group): only w1 and w2 of the first half are stored; the second half's
// twiddles are w1·(1 - i)·sqrt(1/2) and -i·w2 of the position half a span earlier.
template <bool Inverse> void lastPass(float* data, int32_t span, const float* tw)
{
    const V4f c = V4f::broadcast(kPassSqrtHalf);
    for (int32_t k = 0; k < span; k += 4)
    {
        const bool upper = k >= span / 2;
        const float* twp = tw + 16 * ((upper ? k - span / 2 : k) / 4);
        V4f w1r = V4f::load(twp), w1i = V4f::load(twp + 4), w2r = V4f::load(twp + 8),
            w2i = V4f::load(twp + 12);
        if (upper)
        {
            const V4f r1 = (w1r + w1i) * c, i1 = (w1i - w1r) * c;
            const V4f r2 = w2i, i2 = V4f::zero() - w2r;
            w1r = r1, w1i = i1, w2r = r2, w2i = i2;
        }
        const C4 a = loadC4(data + 2 * k);
        const C4 in2 = loadC4(data + 2 * (k + span));
        const C4 in1 = loadC4(data + 2 * (k + 2 * span));
        const C4 in3 = loadC4(data + 2 * (k + 3 * span));
        const C4 c2 = twiddle<Inverse>(in2, w2r, w2i);
        const C4 d2 = twiddle<Inverse>(in3, w2r, w2i);
        const C4 p = twiddle<Inverse>(in1 + d2, w1r, w1i);
        const C4 mm = twiddle<Inverse>(in1 - d2, w1r, w1i);
        const C4 e = a + c2, f = a - c2;
        storeC4(data + 2 * k, e + p);
        storeC4(data + 2 * (k + 2 * span), e - p);
        storeC4(data + 2 * (k + span), Inverse ? plusI(f, mm) : minusI(f, mm));
        storeC4(data + 2 * (k + 3 * span), Inverse ? minusI(f, mm) : plusI(f, mm));
    }
}

template <bool Inverse>
void columnStage(float* data, const Level& l, const float* tw, bool interleave, float* work)
{
    int radix[8];
    const int passes = passPlan(l.s, radix);
    for (int32_t c0 = 0; c0 < l.sub; c0 += l.cols)
    {
        gather(data + 2 * c0, work, l.sub, l.rows, l.cols);
        int32_t groups = l.rows;
        int32_t span = l.cols;
        for (int p = 0; p < passes; ++p)
        {
            const int r = radix[p];
            groups /= r;
            if (p == passes - 1)
            {
                lastPass<Inverse>(work, span, tw);
                tw += 2 * span;
            }
            else
            {
                if (r == 8)
                    pass<8, Inverse>(work, span, groups, tw);
                else
                    pass<4, Inverse>(work, span, groups, tw);
                tw += 2 * (r - 1) * span;
            }
            span *= r;
        }
        scatter(data + 2 * c0, work, l.sub, l.rows, l.cols, interleave);
    }
}

// Sub-transforms and column stage of one level whose input is already bit reversed.
template <bool Inverse>
void levelBody(const VpFftSpec* spec, float* data, int32_t n, int32_t depth, float* work, bool interleave)
{
    const Level l = levelOf(n);
    const bool scaled = (Inverse ? spec->scale_inverse : spec->scale_forward) != 0;
    for (int32_t i = 0; i < l.rows; ++i)
    {
        float* block = data + 2 * i * l.sub;
        auto* c = reinterpret_cast<VpComplexF32*>(block);
        if (l.m <= kMaxSubOrder)
        {
            if (Inverse)
                vpk_fft_mixed_radix_inverse_permuted_c32_sse2(c, l.sub, spec->twiddles, work, 0);
            else
                vpk_fft_mixed_radix_forward_permuted_c32_sse2(c, l.sub, spec->twiddles, work, 0);
            if (scaled)
                vp_mul_scalar_inplace_f32_sse2(spec->scale, block, 2 * l.sub);
        }
        else
            levelBody<Inverse>(spec, block, l.m, depth + 1, work, false);
    }
    // Orders up to 28 recurse once; the bound keeps the table index provably in range.
    const float* tw = depth < 3 ? spec->depth_twiddles[depth] : nullptr;
    columnStage<Inverse>(data, l, tw, interleave, work);
}

void tiledBitReverse(VpComplexF32* data, int32_t n, const int32_t* pairTable, VpComplexF32* work)
{
    const int32_t count = int32_t{1} << n;
    const int32_t tiles = count / kTileValues;
    const int32_t* swapTable = pairTable + tiles;
    const int32_t stride = count / 64;
    auto* d = reinterpret_cast<float*>(data);
    auto* w0 = reinterpret_cast<float*>(work);
    float* w1 = w0 + 2 * kTileValues;
    for (int32_t t = 0; t < tiles; ++t)
    {
        const int32_t col = 64 * t;
        const int32_t partner = pairTable[t];
        if (col > partner)
            continue;
        gather(d + 2 * col, w0, stride, 64, 64);
        vpk_fft_bitrev_tile_c32_sse2(work, kTileValues, swapTable);
        if (col == partner)
        {
            scatter(d + 2 * col, w0, stride, 64, 64, false);
            continue;
        }
        gather(d + 2 * partner, w1, stride, 64, 64);
        vpk_fft_bitrev_tile_c32_sse2(reinterpret_cast<VpComplexF32*>(w1), kTileValues, swapTable);
        scatter(d + 2 * partner, w0, stride, 64, 64, false);
        scatter(d + 2 * col, w1, stride, 64, 64, false);
    }
}

template <bool Inverse>
void driver(const VpFftSpec* spec, const VpComplexF32* src, VpComplexF32* dst, int32_t n, void* work)
{
    const int32_t count = int32_t{1} << n;
    if (n < kTiledOrder)
    {
        if (src == dst)
            vpk_fft_bitrev_inplace_c32_sse2(dst, count, spec->bitrev_table);
        else if (n == 17)
            vpk_fft_bitrev_c32_sse2(src, dst, count, spec->bitrev_table);
        else
        {
            vp_copy_bytes_sse2(src, dst, 8 * count);
            vpk_fft_bitrev_inplace_c32_sse2(dst, count, spec->bitrev_table);
        }
    }
    else
    {
        if (src != dst)
            for (int32_t i = 0; i < count; i += kCopyChunk)
                vp_copy_bytes_sse2(src + i, dst + i, 8 * kCopyChunk);
        tiledBitReverse(dst, n, spec->bitrev_table, static_cast<VpComplexF32*>(work));
    }
    levelBody<Inverse>(spec, reinterpret_cast<float*>(dst), n, 0, static_cast<float*>(work), true);
}
} // namespace
} // namespace vpk::VP_CLASS_NS

extern "C"
{
    void vpk_fft_large_forward_c32_sse2(const VpFftSpec* spec, const VpComplexF32* src, VpComplexF32* dst,
                                        int32_t n, void* work)
    {
        vpk::sse2::driver<false>(spec, src, dst, n, work);
    }

    void vpk_fft_large_inverse_c32_sse2(const VpFftSpec* spec, const VpComplexF32* src, VpComplexF32* dst,
                                        int32_t n, void* work)
    {
        vpk::sse2::driver<true>(spec, src, dst, n, work);
    }

    void vpk_fft_large_forward_step_c32_sse2(const VpFftSpec* spec, VpComplexF32* data, int32_t m,
                                             int32_t depth, void* work)
    {
        vpk::sse2::levelBody<false>(spec, reinterpret_cast<float*>(data), m, depth, static_cast<float*>(work),
                                    false);
    }

    void vpk_fft_large_inverse_step_c32_sse2(const VpFftSpec* spec, VpComplexF32* data, int32_t m,
                                             int32_t depth, void* work)
    {
        vpk::sse2::levelBody<true>(spec, reinterpret_cast<float*>(data), m, depth, static_cast<float*>(work),
                                   false);
    }

    void vpk_fft_gather_columns_c32_sse2(const VpComplexF32* src, VpComplexF32* dst, int32_t stride,
                                         int32_t rows, int32_t cols)
    {
        vpk::sse2::gather(reinterpret_cast<const float*>(src), reinterpret_cast<float*>(dst), stride, rows,
                          cols);
    }

    void vpk_fft_scatter_columns_c32_sse2(VpComplexF32* dst, const VpComplexF32* src, int32_t stride,
                                          int32_t rows, int32_t cols, int32_t interleave)
    {
        vpk::sse2::scatter(reinterpret_cast<float*>(dst), reinterpret_cast<const float*>(src), stride, rows,
                           cols, interleave == 1);
    }

    // Counterparts of gather and scatter for complex data held as separate real and imaginary arrays (stride
    // in floats); the gathered block is in the block-split layout.
    void vpk_fft_gather_columns_split_f32_sse2(const float* re, const float* im, float* dst, int32_t stride,
                                               int32_t rows, int32_t cols)
    {
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t c = 0; c < cols; c += 4)
            {
                float* d = dst + 2 * (r * cols + c);
                vpk::sse2::V4f::loadu(re + r * stride + c).store(d);
                vpk::sse2::V4f::loadu(im + r * stride + c).store(d + 4);
            }
    }

    void vpk_fft_scatter_columns_split_f32_sse2(float* re, float* im, const float* src, int32_t stride,
                                                int32_t rows, int32_t cols)
    {
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t c = 0; c < cols; c += 4)
            {
                const float* s = src + 2 * (r * cols + c);
                vpk::sse2::V4f::load(s).storeu(re + r * stride + c);
                vpk::sse2::V4f::load(s + 4).storeu(im + r * stride + c);
            }
    }

    void vpk_fft_radix8_pass_forward_c32_sse2(float* data, float*, int32_t span, int32_t groups,
                                              const float* twiddles)
    {
        vpk::sse2::pass<8, false>(data, span, groups, twiddles);
    }

    void vpk_fft_radix4_pass_forward_c32_sse2(float* data, float*, int32_t span, int32_t groups,
                                              const float* twiddles)
    {
        if (groups == 1)
            vpk::sse2::lastPass<false>(data, span, twiddles);
        else
            vpk::sse2::pass<4, false>(data, span, groups, twiddles);
    }

    void vpk_fft_radix8_pass_inverse_c32_sse2(float* data, float*, int32_t span, int32_t groups,
                                              const float* twiddles)
    {
        vpk::sse2::pass<8, true>(data, span, groups, twiddles);
    }

    void vpk_fft_radix4_pass_inverse_c32_sse2(float* data, float*, int32_t span, int32_t groups,
                                              const float* twiddles)
    {
        if (groups == 1)
            vpk::sse2::lastPass<true>(data, span, twiddles);
        else
            vpk::sse2::pass<4, true>(data, span, groups, twiddles);
    }

    void vpk_fft_large_sizes_step_sse2(int32_t m, int32_t* tablesBytes, int32_t* initBytes,
                                       int32_t* workBytes)
    {
        const vpk::sse2::Level l = vpk::sse2::levelOf(m);
        if (l.m <= vpk::sse2::kMaxSubOrder)
        {
            *tablesBytes = 8 * l.sub + 32;
            *initBytes = 0;
            *workBytes = 8 * l.sub;
        }
        else
            vpk_fft_large_sizes_step_sse2(l.m, tablesBytes, initBytes, workBytes);
        *tablesBytes += 4 * (int32_t{1} << m);
        const int32_t block = 8 * (int32_t{1} << l.b);
        if (*workBytes < block)
            *workBytes = block;
    }

    void vpk_fft_large_sizes_sse2(int32_t n, int32_t* tablesBytes, int32_t* initBytes, int32_t* workBytes)
    {
        vpk_fft_large_sizes_step_sse2(n, tablesBytes, initBytes, workBytes);
        *initBytes = 0;
        if (n < vpk::sse2::kTiledOrder)
            *tablesBytes += (int32_t{1} << n) + 32;
        else
        {
            *tablesBytes += 4 * (int32_t{1} << (n - 12)) + 4128;
            if (*workBytes < 65536)
                *workBytes = 65536;
        }
    }

    void* vpk_fft_large_twiddles_sse2(VpFftSpec* spec, int32_t n, const float* sine, int32_t sineOrder,
                                      int32_t depth, void* area)
    {
        const vpk::sse2::Level l = vpk::sse2::levelOf(n);
        auto* next = static_cast<float*>(area);
        if (l.m <= vpk::sse2::kMaxSubOrder)
        {
            spec->twiddles = next;
            next = vpk_fft_mixed_radix_twiddles_sse2(l.m, sine, sineOrder, next);
            spec->work_buffer_size = 8 * l.sub;
        }
        else
            next =
                static_cast<float*>(vpk_fft_large_twiddles_sse2(spec, l.m, sine, sineOrder, depth + 1, next));
        spec->depth_twiddles[depth] = next;
        vpk::sse2::levelTwiddles(l, sine, sineOrder, next);
        const int32_t block = 8 * (int32_t{1} << l.b);
        if (spec->work_buffer_size < block)
            spec->work_buffer_size = block;
        return reinterpret_cast<unsigned char*>(next) + 4 * (int64_t{1} << n);
    }

    void* vpk_fft_large_init_sse2(VpFftSpec* spec, int32_t n, const float* sine, int32_t sineOrder,
                                  void* area)
    {
        auto* bits = static_cast<int32_t*>(area);
        void* next = n < vpk::sse2::kTiledOrder ? vpk_fft_bitrev_index_table_sse2(n, bits)
                                                : vpk_fft_bitrev_tile_tables_sse2(n, 6, bits);
        next = vpk_fft_large_twiddles_sse2(spec, n, sine, sineOrder, 0, next);
        if (n >= vpk::sse2::kTiledOrder && spec->work_buffer_size < 65536)
            spec->work_buffer_size = 65536;
        return next;
    }
}
