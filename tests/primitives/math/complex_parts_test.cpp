// Complex arrays of float64, float32 and int16 split into their real or imaginary parts and built from
// parts, every class copy. The kernels move bits only, so each is described by which bytes of which source
// land where; every kernel is checked against that rule at every length up to 41, every destination byte
// offset within 16 and source offsets that are aligned, element-aligned and misaligned (both sources
// misaligned at once for the builders), with random bit patterns (NaN payloads, denormals and signed zeros
// among them) under flush-to-zero and denormals-are-zero, the bytes around the destination left alone, past
// the float64 streaming thresholds and with the arrays ending at an inaccessible page.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "math/math_copies.h"
#include "primitives/math/math_support.h"
#include "primitives/typed_kernel_support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::GuardedBuffer;
using vptest::MxcsrGuard;
using vptest::Placed;

// A kernel as a byte rule. Split: element i of the destination (part bytes) is bytes [part * size, +size)
// of source element i (2 * size bytes). Join: element i of the destination (2 * size bytes) is re[i] then
// im[i], a missing part all zeros.
struct PartsKernel
{
    std::string name;
    size_t size; // bytes of one part
    bool join;   // builds complex values from parts
    int part;    // split: 0 real, 1 imaginary; join: 0 both, 1 real only, 2 imaginary only
    std::function<void(const void* a, const void* b, void* d, uint32_t n)> run;
};

std::vector<unsigned char> randomBytes(size_t n, uint64_t seed)
{
    mathtest::Lcg g(seed);
    std::vector<unsigned char> v(n);
    for (auto& b : v)
        b = static_cast<unsigned char>(g.next() >> 24);
    // A few recognisable patterns in front: a NaN payload, a negative zero and a denormal of each width.
    const uint64_t specials[] = {0x7FF0000000000123ull, 0x8000000000000000ull, 0x0000000000000001ull,
                                 0xFFC12345FF800001ull, 0x8000000080000000ull};
    std::memcpy(v.data(), specials, std::min(sizeof specials, n));
    return v;
}

std::vector<unsigned char> expected(const PartsKernel& k, const std::vector<unsigned char>& a,
                                    const std::vector<unsigned char>& b, size_t n)
{
    const size_t s = k.size;
    std::vector<unsigned char> want(n * (k.join ? 2 * s : s), 0);
    for (size_t i = 0; i < n; ++i)
        if (!k.join)
            std::memcpy(&want[i * s], &a[2 * s * i + static_cast<size_t>(k.part) * s], s);
        else
        {
            if (k.part != 2)
                std::memcpy(&want[2 * s * i], &a[s * i], s);
            if (k.part == 1)
                continue;
            std::memcpy(&want[2 * s * i + s], k.part == 2 ? &a[s * i] : &b[s * i], s);
        }
    return want;
}

class ComplexParts : public vptest::ClassCopies
{
  protected:
    std::vector<PartsKernel> kernels() const
    {
        using C = const VpComplexF32*;
        auto* f64Real = copyOf(vpk_cvt_complex_to_real_f64_copies);
        auto* f64Join = copyOf(vpk_cvt_real_imag_to_complex_f64_copies);
        auto* f32Real = copyOf(vpk_cvt_complex_to_real_f32_copies);
        auto* f32Imag = copyOf(vpk_cvt_complex_to_imag_f32_copies);
        auto* s16Real = copyOf(vpk_cvt_complex_to_real_s16_copies);
        auto* s16Imag = copyOf(vpk_cvt_complex_to_imag_s16_copies);
        auto* s16Join = copyOf(vpk_cvt_real_imag_to_complex_s16_copies);
        auto* s16FromRe = copyOf(vpk_cvt_real_to_complex_s16_copies);
        auto* s16FromIm = copyOf(vpk_cvt_imag_to_complex_s16_copies);
        using S = const int16_t*;
        using D = const double*;
        return {
            {"complex_to_real_f64", 8, false, 0,
             [=](const void* a, const void*, void* d, uint32_t n)
             { f64Real(D(a), static_cast<double*>(d), n); }},
            {"real_imag_to_complex_f64", 8, true, 0,
             [=](const void* a, const void* b, void* d, uint32_t n)
             { f64Join(D(a), D(b), static_cast<double*>(d), n); }},
            {"complex_to_real_f32", 4, false, 0,
             [=](const void* a, const void*, void* d, uint32_t n)
             { f32Real(C(a), static_cast<float*>(d), n); }},
            {"complex_to_imag_f32", 4, false, 1,
             [=](const void* a, const void*, void* d, uint32_t n)
             { f32Imag(C(a), static_cast<float*>(d), n); }},
            {"complex_to_real_s16", 2, false, 0,
             [=](const void* a, const void*, void* d, uint32_t n)
             { s16Real(S(a), static_cast<int16_t*>(d), n); }},
            {"complex_to_imag_s16", 2, false, 1,
             [=](const void* a, const void*, void* d, uint32_t n)
             { s16Imag(S(a), static_cast<int16_t*>(d), n); }},
            {"real_imag_to_complex_s16", 2, true, 0,
             [=](const void* a, const void* b, void* d, uint32_t n)
             { s16Join(S(a), S(b), static_cast<int16_t*>(d), n); }},
            {"real_to_complex_s16", 2, true, 1,
             [=](const void* a, const void*, void* d, uint32_t n)
             { s16FromRe(S(a), static_cast<int16_t*>(d), n); }},
            {"imag_to_complex_s16", 2, true, 2,
             [=](const void* a, const void*, void* d, uint32_t n)
             { s16FromIm(S(a), static_cast<int16_t*>(d), n); }},
        };
    }
};

size_t srcBytes(const PartsKernel& k, size_t n)
{
    return n * (k.join ? k.size : 2 * k.size);
}
size_t dstBytes(const PartsKernel& k, size_t n)
{
    return n * (k.join ? 2 * k.size : k.size);
}

TEST_P(ComplexParts, EveryLayoutMovesTheBytes)
{
    // Modes that would change a floating-point move: none may.
    MxcsrGuard mode(0x9FC0u);
    const std::vector<unsigned char> a = randomBytes(2 * 8 * 41, 106), b = randomBytes(2 * 8 * 41, 601);
    const std::pair<size_t, size_t> sourceOffsets[] = {{0, 0}, {8, 4}, {4, 8}, {2, 6}, {6, 2}, {1, 3}};
    for (const PartsKernel& k : kernels())
        for (size_t n = 1; n <= 41; ++n)
            for (size_t dOff = 0; dOff < 16; ++dOff)
                for (auto [aOff, bOff] : sourceOffsets)
                {
                    Placed<unsigned char> sa(srcBytes(k, n), aOff), sb(srcBytes(k, n), bOff),
                        d(dstBytes(k, n), dOff);
                    sa.fill(a);
                    sb.fill(b);
                    k.run(sa.data(), sb.data(), d.data(), static_cast<uint32_t>(n));
                    const std::vector<unsigned char> want = expected(k, a, b, n);
                    ASSERT_EQ(d.values(), want)
                        << k.name << " n " << n << " dst+" << dOff << " src+" << aOff << "/" << bOff;
                    ASSERT_TRUE(d.untouchedOutside(dstBytes(k, n)))
                        << k.name << " n " << n << " dst+" << dOff;
                }
}

TEST_P(ComplexParts, ArraysEndingAtAGuardPage)
{
    const std::vector<unsigned char> a = randomBytes(2 * 8 * 41, 7), b = randomBytes(2 * 8 * 41, 8);
    for (const PartsKernel& k : kernels())
        for (size_t n = 1; n <= 41; n += 4)
            for (size_t off : {0, 4, 8})
            {
                GuardedBuffer<unsigned char> sa(srcBytes(k, n), off), sb(srcBytes(k, n), off),
                    d(dstBytes(k, n), off);
                std::memcpy(sa.data(), a.data(), srcBytes(k, n));
                std::memcpy(sb.data(), b.data(), srcBytes(k, n));
                k.run(sa.data(), sb.data(), d.data(), static_cast<uint32_t>(n));
                const std::vector<unsigned char> want = expected(k, a, b, n);
                ASSERT_EQ(std::memcmp(d.data(), want.data(), want.size()), 0) << k.name << " n " << n;
            }
}

// Past the class's threshold (destination 16-byte aligned) the float64 kernels stream their stores; the
// values are the same on both sides of it.
TEST_P(ComplexParts, Float64StreamingThresholdsGiveTheSameValues)
{
    const bool baseline = GetParam() == 0;
    const uint32_t splitFrom = baseline ? 87381 : 174762, joinFrom = baseline ? 65536 : 131072;
    for (const PartsKernel& k : kernels())
    {
        if (k.size != 8)
            continue;
        const uint32_t from = k.join ? joinFrom + 4 : splitFrom + 8;
        for (uint32_t n : {from, from + 1})
        {
            const std::vector<unsigned char> a = randomBytes(srcBytes(k, n), n),
                                             b = randomBytes(srcBytes(k, n), 3);
            Placed<unsigned char> d(dstBytes(k, n), 0);
            k.run(a.data(), b.data(), d.data(), n);
            ASSERT_TRUE(d.values() == expected(k, a, b, n)) << k.name << " n " << n;
        }
    }
}

VP_INSTANTIATE_ALL_COPIES(ComplexParts);
} // namespace
} // namespace KQ_UNITY_ID
