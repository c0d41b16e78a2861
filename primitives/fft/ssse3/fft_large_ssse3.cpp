// Large-order complex FFT of processor classes 2 (orders 18 and up) and 3 (16 and up). One bit reversal of
// the whole array (by the index table, or tile by tile through the work buffer), then 2^s contiguous
// sub-transforms by the class's permuted mixed-radix kernel (or split once more), then the last s stages
// as column passes over gathered blocks. The two classes run the same code with their own thresholds.
#include "fft/ssse3/fft_large_ssse3.h"

#include "basic/mul_scalar.h"
#include "core/dispatch_tables.h"
#include "fft/fft_column_passes.h"
#include "fft/ssse3/fft_bitrev_ssse3.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
struct Class2Large
{
    static constexpr int32_t kTileFrom = 19;            // bit reversal by tiles from this order
    static constexpr int32_t kTileOrder = 6;            // tiles of 64 x 64 values
    static constexpr int32_t kGatherFromSourceMax = 21; // out of place: tiles read from the source up to here
    static constexpr int64_t kCopyChunk = 4194304;      // values per copy call above that (32 MiB)
    static constexpr bool kIndexOutOfPlace = true;      // below the tiles: out-of-place index-table kernel
    static constexpr int32_t kMaxSubOrder = 17;         // deeper sub-transforms are split again
    static constexpr int32_t split(int32_t n) { return n <= 19 ? 4 : 8; }
    static constexpr int32_t blockOrder(int32_t n) { return n <= 19 ? 10 : 14; }
    static void permuted(bool inverse, VpComplexF32* data, int32_t count, const float* tw, void* work)
    {
        if (inverse)
            vpk_fft_mixed_radix_inverse_permuted_c32_ssse3(data, count, tw, work, 0);
        else
            vpk_fft_mixed_radix_forward_permuted_c32_ssse3(data, count, tw, work, 0);
    }
    static void scale(float value, float* data, int32_t count)
    {
        vpk_fft_mul_scalar_inplace_f32_ssse3(value, data, count);
    }
    static void copy(const void* src, void* dst, int32_t bytes) { vpk_fft_copy_bytes_ssse3(src, dst, bytes); }
};

struct Class3Large
{
    static constexpr int32_t kTileFrom = 17;
    static constexpr int32_t kTileOrder = 5; // tiles of 32 x 32 values
    static constexpr int32_t kGatherFromSourceMax = 18;
    static constexpr int64_t kCopyChunk = 524288; // 4 MiB
    // Its only order below the tiles (16) copies the input and permutes in place.
    static constexpr bool kIndexOutOfPlace = false;
    static constexpr int32_t kMaxSubOrder = 15;
    static constexpr int32_t split(int32_t n) { return n <= 18 ? 4 : n <= 20 ? 6 : 8; }
    static constexpr int32_t blockOrder(int32_t n) { return n <= 18 ? 10 : 14; }
    static void permuted(bool inverse, VpComplexF32* data, int32_t count, const float* tw, void* work)
    {
        if (inverse)
            vpk_fft_mixed_radix_inverse_permuted_c32_movbe(data, count, tw, work, 0);
        else
            vpk_fft_mixed_radix_forward_permuted_c32_movbe(data, count, tw, work, 0);
    }
    static void scale(float value, float* data, int32_t count)
    {
        vp_mul_scalar_inplace_f32_ssse3(value, data, count);
    }
    static void copy(const void* src, void* dst, int32_t bytes) { vp_copy_bytes_ssse3(src, dst, bytes); }
};

template <class C> Level levelOf(int32_t n)
{
    Level l;
    l.s = C::split(n);
    l.m = n - l.s;
    l.b = C::blockOrder(n);
    l.sub = int32_t{1} << l.m;
    l.cols = int32_t{1} << (l.b - l.s);
    l.rows = int32_t{1} << l.s;
    return l;
}

// Sub-transforms and column stage of one level whose input is already bit reversed. The innermost
// sub-transforms are scaled before the later (linear) stages, which equals scaling the result.
template <class C, bool Inverse>
void levelBody(const VpFftSpec* spec, float* data, int32_t n, int32_t depth, float* work, bool interleave)
{
    const Level l = levelOf<C>(n);
    const bool scaled = (Inverse ? spec->scale_inverse : spec->scale_forward) != 0;
    for (int32_t i = 0; i < l.rows; ++i)
    {
        float* block = data + 2 * static_cast<int64_t>(i) * l.sub;
        if (l.m <= C::kMaxSubOrder)
        {
            C::permuted(Inverse, reinterpret_cast<VpComplexF32*>(block), l.sub, spec->twiddles, work);
            if (scaled)
                C::scale(spec->scale, block, 2 * l.sub);
        }
        else
            levelBody<C, Inverse>(spec, block, l.m, depth + 1, work, false);
    }
    // Orders up to 28 recurse once; the bound keeps the table index provably in range.
    const float* tw = depth < 3 ? spec->depth_twiddles[depth] : nullptr;
    columnStage<Inverse>(data, l, tw, interleave, work);
}

// Tile i (columns T·i .. T·i + T - 1 of the array read as T rows) belongs in tile pairs[i]/T after the
// permutation, transposed-and-reversed inside; the swap table does the inside of one gathered tile.
template <class C> struct Tiles
{
    static constexpr int32_t kSide = int32_t{1} << C::kTileOrder;
    static constexpr int32_t kValues = kSide * kSide;
    int32_t count, stride;
    const int32_t* pairs;
    const int32_t* swap;
    Tiles(int32_t n, const int32_t* table)
        : count(int32_t{1} << (n - 2 * C::kTileOrder)), stride(int32_t{1} << (n - C::kTileOrder)),
          pairs(table), swap(table + count)
    {
    }
    void load(const float* array, int32_t column, float* buffer) const
    {
        gather(array + 2 * static_cast<int64_t>(column), buffer, stride, kSide, kSide);
        vpk_fft_bitrev_tile_c32_ssse3(reinterpret_cast<VpComplexF32*>(buffer), kValues, swap);
    }
    void put(float* array, int32_t column, const float* buffer) const
    {
        scatter(array + 2 * static_cast<int64_t>(column), buffer, stride, kSide, kSide, false);
    }
};

template <class C> void tiledInPlace(float* data, int32_t n, const int32_t* table, float* work)
{
    const Tiles<C> t(n, table);
    float* first = work;
    float* second = work + 2 * Tiles<C>::kValues;
    for (int32_t i = 0; i < t.count; ++i)
    {
        const int32_t column = Tiles<C>::kSide * i;
        const int32_t partner = t.pairs[i];
        if (column > partner)
            continue; // exchanged when the walk passed the partner
        t.load(data, column, first);
        if (column == partner)
        {
            t.put(data, column, first);
            continue;
        }
        t.load(data, partner, second);
        t.put(data, partner, first);
        t.put(data, column, second);
    }
}

template <class C>
void tiledOutOfPlace(const float* src, float* dst, int32_t n, const int32_t* table, float* work)
{
    const Tiles<C> t(n, table);
    for (int32_t i = 0; i < t.count; ++i)
    {
        t.load(src, t.pairs[i], work);
        t.put(dst, Tiles<C>::kSide * i, work);
    }
}

template <class C, bool Inverse>
void driver(const VpFftSpec* spec, const VpComplexF32* src, VpComplexF32* dst, int32_t n, void* work)
{
    const int32_t count = int32_t{1} << n;
    const int32_t* table = spec->bitrev_table;
    auto* d = reinterpret_cast<float*>(dst);
    auto* w = static_cast<float*>(work);
    if (n < C::kTileFrom)
    {
        if (src == dst)
            vpk_fft_bitrev_inplace_c32_ssse3(dst, count, table);
        else if (C::kIndexOutOfPlace)
            vpk_fft_bitrev_c32_ssse3(src, dst, count, table);
        else
        {
            C::copy(src, dst, 8 * count);
            vpk_fft_bitrev_inplace_c32_ssse3(dst, count, table);
        }
    }
    else if (src == dst)
        tiledInPlace<C>(d, n, table, w);
    else if (n <= C::kGatherFromSourceMax)
        tiledOutOfPlace<C>(reinterpret_cast<const float*>(src), d, n, table, w);
    else
    {
        // Copied first (in chunks a byte count can hold), so the permutation runs in place.
        for (int64_t i = 0; i < count; i += C::kCopyChunk)
            C::copy(src + i, dst + i, static_cast<int32_t>(8 * C::kCopyChunk));
        tiledInPlace<C>(d, n, table, w);
    }
    levelBody<C, Inverse>(spec, d, n, 0, w, true);
}

template <class C, bool Inverse>
void step(const VpFftSpec* spec, VpComplexF32* data, int32_t m, int32_t depth, void* work)
{
    levelBody<C, Inverse>(spec, reinterpret_cast<float*>(data), m, depth, static_cast<float*>(work), false);
}

// Gather and scatter between two separate float arrays (stride in floats) and the block-split layout.
void gatherSplit(const float* re, const float* im, float* dst, int32_t stride, int32_t rows, int32_t cols)
{
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; c += 8)
        {
            float* o = dst + 2 * (static_cast<int64_t>(r) * cols + c);
            const float* a = re + static_cast<int64_t>(r) * stride + c;
            const float* b = im + static_cast<int64_t>(r) * stride + c;
            V4f::loadu(a).store(o);
            V4f::loadu(b).store(o + 4);
            V4f::loadu(a + 4).store(o + 8);
            V4f::loadu(b + 4).store(o + 12);
        }
}

void scatterSplit(float* re, float* im, const float* src, int32_t stride, int32_t rows, int32_t cols)
{
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; c += 8)
        {
            const float* s = src + 2 * (static_cast<int64_t>(r) * cols + c);
            float* a = re + static_cast<int64_t>(r) * stride + c;
            float* b = im + static_cast<int64_t>(r) * stride + c;
            V4f::load(s).storeu(a);
            V4f::load(s + 4).storeu(b);
            V4f::load(s + 8).storeu(a + 4);
            V4f::load(s + 12).storeu(b + 4);
        }
}
} // namespace
} // namespace vpk::VP_CLASS_NS

#define VPK_FFT_DEFINE_LARGE(tag, Class)                                                                     \
    void vpk_fft_large_forward_c32_##tag(const VpFftSpec* spec, const VpComplexF32* src, VpComplexF32* dst,  \
                                         int32_t n, void* work)                                              \
    {                                                                                                        \
        vpk::VP_CLASS_NS::driver<vpk::VP_CLASS_NS::Class, false>(spec, src, dst, n, work);                   \
    }                                                                                                        \
    void vpk_fft_large_inverse_c32_##tag(const VpFftSpec* spec, const VpComplexF32* src, VpComplexF32* dst,  \
                                         int32_t n, void* work)                                              \
    {                                                                                                        \
        vpk::VP_CLASS_NS::driver<vpk::VP_CLASS_NS::Class, true>(spec, src, dst, n, work);                    \
    }                                                                                                        \
    void vpk_fft_large_forward_step_c32_##tag(const VpFftSpec* spec, VpComplexF32* data, int32_t m,          \
                                              int32_t depth, void* work)                                     \
    {                                                                                                        \
        vpk::VP_CLASS_NS::step<vpk::VP_CLASS_NS::Class, false>(spec, data, m, depth, work);                  \
    }                                                                                                        \
    void vpk_fft_large_inverse_step_c32_##tag(const VpFftSpec* spec, VpComplexF32* data, int32_t m,          \
                                              int32_t depth, void* work)                                     \
    {                                                                                                        \
        vpk::VP_CLASS_NS::step<vpk::VP_CLASS_NS::Class, true>(spec, data, m, depth, work);                   \
    }                                                                                                        \
    void vpk_fft_gather_columns_c32_##tag(const VpComplexF32* src, VpComplexF32* dst, int32_t stride,        \
                                          int32_t rows, int32_t cols)                                        \
    {                                                                                                        \
        vpk::VP_CLASS_NS::gather(reinterpret_cast<const float*>(src), reinterpret_cast<float*>(dst), stride, \
                                 rows, cols);                                                                \
    }                                                                                                        \
    void vpk_fft_scatter_columns_c32_##tag(VpComplexF32* dst, const VpComplexF32* src, int32_t stride,       \
                                           int32_t rows, int32_t cols, int32_t interleave)                   \
    {                                                                                                        \
        vpk::VP_CLASS_NS::scatter(reinterpret_cast<float*>(dst), reinterpret_cast<const float*>(src),        \
                                  stride, rows, cols, interleave == 1);                                      \
    }                                                                                                        \
    void vpk_fft_gather_split_c32_##tag(const float* re, const float* im, float* dst, int32_t stride,        \
                                        int32_t rows, int32_t cols)                                          \
    {                                                                                                        \
        vpk::VP_CLASS_NS::gatherSplit(re, im, dst, stride, rows, cols);                                      \
    }                                                                                                        \
    void vpk_fft_scatter_split_c32_##tag(float* re, float* im, const float* src, int32_t stride,             \
                                         int32_t rows, int32_t cols)                                         \
    {                                                                                                        \
        vpk::VP_CLASS_NS::scatterSplit(re, im, src, stride, rows, cols);                                     \
    }                                                                                                        \
    void vpk_fft_radix8_pass_forward_c32_##tag(float* data, float*, int32_t span, int32_t groups,            \
                                               const float* twiddles)                                        \
    {                                                                                                        \
        vpk::VP_CLASS_NS::pass<8, false>(data, span, groups, twiddles);                                      \
    }                                                                                                        \
    void vpk_fft_radix4_pass_forward_c32_##tag(float* data, float*, int32_t span, int32_t groups,            \
                                               const float* twiddles)                                        \
    {                                                                                                        \
        if (groups == 1)                                                                                     \
            vpk::VP_CLASS_NS::lastPass<false>(data, span, twiddles);                                         \
        else                                                                                                 \
            vpk::VP_CLASS_NS::pass<4, false>(data, span, groups, twiddles);                                  \
    }                                                                                                        \
    void vpk_fft_radix8_pass_inverse_c32_##tag(float* data, float*, int32_t span, int32_t groups,            \
                                               const float* twiddles)                                        \
    {                                                                                                        \
        vpk::VP_CLASS_NS::pass<8, true>(data, span, groups, twiddles);                                       \
    }                                                                                                        \
    void vpk_fft_radix4_pass_inverse_c32_##tag(float* data, float*, int32_t span, int32_t groups,            \
                                               const float* twiddles)                                        \
    {                                                                                                        \
        if (groups == 1)                                                                                     \
            vpk::VP_CLASS_NS::lastPass<true>(data, span, twiddles);                                          \
        else                                                                                                 \
            vpk::VP_CLASS_NS::pass<4, true>(data, span, groups, twiddles);                                   \
    }

extern "C"
{
    VPK_FFT_DEFINE_LARGE(ssse3, Class2Large)
    VPK_FFT_DEFINE_LARGE(movbe, Class3Large)

    VpStatus vpk_fft_copy_bytes_ssse3(const void* src, void* dst, int32_t bytes)
    {
        if (src == nullptr || dst == nullptr)
            return VP_ERR_NULL_PTR;
        if (bytes < 1)
            return VP_ERR_SIZE;
        vp_copy_bytes_ssse3(src, dst, bytes);
        return VP_OK;
    }

    VpStatus vpk_fft_mul_scalar_inplace_f32_ssse3(float value, float* data, int32_t count)
    {
        if (data == nullptr)
            return VP_ERR_NULL_PTR;
        if (count < 1)
            return VP_ERR_SIZE;
        if (value == 1.0f)
            return VP_OK;
        if (value == 0.0f)
            return vp_zero_f32_ssse3(data, count);
        return vpk_vec_mul_scalar_f32_sse2(data, value, data, count);
    }
}
