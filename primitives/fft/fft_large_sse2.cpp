// Large-order complex FFT of processor classes 0-1 (complex order 17 and up). The whole array is bit
// reversed once; it is then split into 2^s contiguous sub-transforms (run by the permuted medium kernels,
// or split again), and the last s stages run as radix-8/radix-4 passes over gathered column blocks, so
// every step works on a piece of memory that fits the caches. The data stay in the block-split layout
// from the first sub-transform to the final scatter.
#include "core/dispatch_tables.h"
#include "fft/fft_column_passes.h"
#include "fft/fft_kernels.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
constexpr int32_t kMaxSubOrder = 16; // sub-transforms up to this order run by the medium kernels
constexpr int32_t kTiledOrder = 20;  // from here the bit reversal works on gathered 64 x 64 tiles
constexpr int32_t kTileValues = 4096;
constexpr int32_t kCopyChunk = 1048576; // values per copy call (8 MiB)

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
