// Fill and zero, class 5: 32-byte stores, a backward loop of 16-byte stores for large arrays, and
// streaming stores when the array is larger than the largest cache.
#include "core/class_name.h"
#include "basic/data_f64.h"
#include "basic/data_kernels.h"
#include "core/dispatch_tables.h"
#include "basic/fill_kernels.h"

namespace vpk::VP_CLASS_NS
{
namespace
{
// Stores of 128, 64, ... bytes as the bits of n ask, from d upwards; `smallest` is 4 for float32 fills,
// 2 for int16 fills and 1 for byte fills and zeroing.
void ladder(Byte* d, uint64_t n, V8i v, uint32_t smallest)
{
    const uint64_t p8 = low64(lowHalf(v));
    if (n & 128)
    {
        v.storeu(d), v.storeu(d + 32), v.storeu(d + 64), v.storeu(d + 96);
        d += 128;
    }
    if (n & 64)
        v.storeu(d), v.storeu(d + 32), d += 64;
    if (n & 32)
        v.storeu(d), d += 32;
    if (n & 16)
        lowHalf(v).storeu(d), d += 16;
    if (n & 8)
        store8(d, p8), d += 8;
    if (n & 4)
        store4(d, static_cast<uint32_t>(p8)), d += 4;
    if (smallest < 4)
    {
        if (n & 2)
            store2(d, static_cast<uint16_t>(p8)), d += 2;
        if (n & 1)
            *d = static_cast<Byte>(p8);
    }
}

// The non-streaming class-5 fill of n bytes with a pattern whose phase repeats every `smallest` bytes.
void fillBig(Byte* d, uint64_t n, V8i v, uint32_t smallest)
{
    if (n < 256)
    {
        ladder(d, n, v, smallest);
        return;
    }
    v.storeu(d);
    const uint64_t head = (32 - (addressOf(d) & 31)) & 31;
    d += head;
    n -= head;
    if (n >= 0x8000)
    {
        // Large: cover the ragged end once, then walk back from the end in 64-byte groups.
        if (n % 64 != 0)
            v.storeu(d + n - 64), v.storeu(d + n - 32);
        const V4i v16 = lowHalf(v);
        for (Byte* p = d + (n & ~uint64_t{63}); p > d; p -= 64)
        {
            v16.store(p - 16);
            v16.store(p - 32);
            v16.store(p - 48);
            v16.store(p - 64);
        }
        return;
    }
    for (; n >= 256; n -= 256, d += 256)
        for (int k = 7; k >= 0; --k)
            v.store(d + 32 * k);
    ladder(d, n, v, smallest);
}

// Streaming class-5 fill of n bytes (more than 2 MiB, so more than 64).
void fillStreaming(Byte* d, uint64_t n, V8i v, uint32_t smallest)
{
    const uint64_t h = (64 - (addressOf(d) & 63)) & 63;
    if (h != 0)
    {
        v.storeu(d), v.storeu(d + 32);
        d += h;
        n -= h;
    }
    for (; n >= 64; n -= 64, d += 64)
        v.stream(d), v.stream(d + 32);
    if (n & 32)
        v.stream(d), d += 32;
    if (n & 16)
        lowHalf(v).stream(d), d += 16;
    ladder(d, n & 15, v, smallest);
    _mm_sfence();
}

bool cacheSaysStream(uint64_t bytes)
{
    int32_t size = 0;
    const VpStatus status = vp_core_get_max_cache_size(&size);
    return vpk::stream::chosen(vpk::stream::avxFillStreams(bytes, status, size));
}
} // namespace
} // namespace vpk::VP_CLASS_NS

using namespace vpk::VP_CLASS_NS;

extern "C"
{
    void* vpk_vec_fill_f32_avx(uint32_t valueBits, float* dst, int32_t len)
    {
        Byte* d = reinterpret_cast<Byte*>(dst);
        const uint64_t n = static_cast<uint64_t>(static_cast<uint32_t>(len)) * 4;
        if ((addressOf(d) & 3) != 0)
        {
            for (uint64_t i = 0; i < n; i += 4)
                store4(d + i, valueBits);
            return dst;
        }
        fillBig(d, n, V8i::broadcast(static_cast<int32_t>(valueBits)), 4);
        clearUpper();
        return dst;
    }

    void* vpk_vec_fill_nt_f32_avx(uint32_t valueBits, float* dst, int32_t len)
    {
        const uint64_t n = static_cast<uint64_t>(static_cast<uint32_t>(len)) * 4;
        if (!vpk::stream::avxFillConsidered(n) || (addressOf(dst) & 3) != 0 || !cacheSaysStream(n))
            return vpk_vec_fill_f32_avx(valueBits, dst, len);
        fillStreaming(reinterpret_cast<Byte*>(dst), n, V8i::broadcast(static_cast<int32_t>(valueBits)), 4);
        clearUpper();
        return dst;
    }

    void* vpk_vec_zero_bytes_avx(void* dst, uint64_t bytes)
    {
        fillBig(static_cast<Byte*>(dst), bytes, V8i::zero(), 1);
        clearUpper();
        return dst;
    }

    void* vpk_vec_zero_nt_bytes_avx(void* dst, uint64_t bytes)
    {
        if (!vpk::stream::avxFillConsidered(bytes) || !cacheSaysStream(bytes))
            return vpk_vec_zero_bytes_avx(dst, bytes);
        fillStreaming(static_cast<Byte*>(dst), bytes, V8i::zero(), 1);
        clearUpper();
        return dst;
    }

    void* vpk_vec_fill_pattern64_avx(const void* pattern, void* dst, uint32_t count)
    {
        fillPattern<8>(pattern, dst, count);
        clearUpper();
        return dst;
    }

    // Fills of further element types (no public operation reaches them).
    void* vpk_vec_fill_pattern128_avx(const void* pattern, void* dst, uint32_t count)
    {
        fillPattern128(pattern, dst, count);
        clearUpper();
        return dst;
    }

    void* vpk_vec_fill_s16_avx(uint16_t value, int16_t* dst, int32_t len)
    {
        Byte* d = reinterpret_cast<Byte*>(dst);
        const uint64_t n = static_cast<uint64_t>(static_cast<uint32_t>(len)) * 2;
        if ((addressOf(d) & 1) != 0)
        {
            for (uint64_t i = 0; i < n; i += 2)
                store2(d + i, value);
            return dst;
        }
        fillBig(d, n, V8i::broadcast(static_cast<int32_t>(value * 0x10001u)), 2);
        clearUpper();
        return dst;
    }

    void* vpk_vec_fill_u8_avx(uint8_t value, uint8_t* dst, int32_t len)
    {
        fillBig(dst, static_cast<uint32_t>(len), V8i::broadcast(static_cast<int32_t>(value * 0x01010101u)),
                1);
        clearUpper();
        return dst;
    }

    VpStatus vp_fill_f32_avx(float value, float* dst, int32_t len)
    {
        if (dst == nullptr)
            return VP_ERR_NULL_PTR;
        if (len <= 0)
            return VP_ERR_SIZE;
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        if (vpk::stream::avxFillConsidered(static_cast<uint64_t>(len) * 4))
            vpk_vec_fill_nt_f32_avx(bits, dst, len);
        else
            vpk_vec_fill_f32_avx(bits, dst, len);
        return VP_OK;
    }

    VpStatus vp_fill_c32_avx(VpComplexF32 value, VpComplexF32* dst, int32_t len)
    {
        if (dst == nullptr)
            return VP_ERR_NULL_PTR;
        if (len <= 0)
            return VP_ERR_SIZE;
        vpk_vec_fill_pattern64_avx(&value, dst, static_cast<uint32_t>(len));
        return VP_OK;
    }

    static VpStatus zeroAvx(void* dst, int32_t len, uint64_t elementBytes)
    {
        if (dst == nullptr)
            return VP_ERR_NULL_PTR;
        if (len <= 0)
            return VP_ERR_SIZE;
        const uint64_t bytes = static_cast<uint64_t>(len) * elementBytes;
        if (vpk::stream::avxFillConsidered(bytes))
            vpk_vec_zero_nt_bytes_avx(dst, bytes);
        else
            vpk_vec_zero_bytes_avx(dst, bytes);
        return VP_OK;
    }

    VpStatus vp_zero_f32_avx(float* dst, int32_t len)
    {
        return zeroAvx(dst, len, 4);
    }
    VpStatus vp_zero_bytes_avx(void* dst, int32_t n)
    {
        return zeroAvx(dst, n, 1);
    }
    VpStatus vp_zero_f64_avx(double* dst, int32_t len)
    {
        return zeroAvx(dst, len, 8);
    }
}
