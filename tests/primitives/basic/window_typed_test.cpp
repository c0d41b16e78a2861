// Window kernels no public operation reaches (complex elements, separate source and destination): every
// class copy against a scalar model of its design, bit for bit, at every length up to past several passes,
// 4-byte offsets with the arrays ending at (or starting after) an inaccessible page, and special values
// (NaN payloads, signed zeros, infinities, denormals) under every flush and rounding mode.
#include <cmath>
#include <random>
#include <vector>

#include "basic/window_entries_copies.h"
#include "primitives/basic/window_model.h"
#include "primitives/typed_kernel_support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::bitsOf;
using vptest::floatOf;
using vptest::GuardedBuffer;
using wintest::Floats;

// A kernel design: its class copies reached through run (copy 0, 2, 4 or 5), its model, the element width
// in floats and the window parameters worth trying (the first also runs with the special values).
struct Design
{
    const char* name;
    int width;     // floats per element
    bool separate; // source and destination may differ
    bool avxCopy;  // has a class-5 copy
    bool betas;    // params are Kaiser betas: alpha = 2 beta / (N - 1)
    void (*run)(int cls, const float* src, float* dst, int32_t n, float param);
    // Expected destination from the source, the destination before the call, N and the parameter.
    Floats (*model)(const Floats& src, Floats dst, int32_t n, float param);
    std::vector<float> params;
};

const VpComplexF32* cplx(const float* p)
{
    return reinterpret_cast<const VpComplexF32*>(p);
}
VpComplexF32* cplx(float* p)
{
    return reinterpret_cast<VpComplexF32*>(p);
}

// Element k at the front and at the back (element N-1-k) of src, times w, into dst.
void weighBoth(const Floats& src, Floats& dst, int32_t n, int width, int32_t k, float w)
{
    for (int32_t idx : {k, n - 1 - k})
        for (int part = 0; part < width; ++part)
        {
            const size_t i = static_cast<size_t>(idx * width + part);
            dst[i] = src[i] * w;
        }
}

void copyMiddle(const Floats& src, Floats& dst, int32_t n, int width)
{
    for (int part = 0; part < width; ++part)
        dst[static_cast<size_t>(n / 2 * width + part)] = src[static_cast<size_t>(n / 2 * width + part)];
}

// Complex Hamming and Hann: C(k) = A cos(k theta) from C0 = A and C1 = b A - a by C(k+1) = b C(k) - C(k-1),
// weight B - C(k) rounded to float32; the middle of odd N is copied.
template <int AHundredths, int BHundredths>
Floats raisedCosineComplexModel(const Floats& src, Floats dst, int32_t n, float)
{
    const double A = AHundredths / 100.0, B = BHundredths / 100.0;
    const double c1 = std::cos(wintest::kTwoPi / (n - 1)), a = A * c1, b = c1 + c1;
    double prev = A, cur = b * A - a;
    for (int32_t k = 0; k < n / 2; ++k)
    {
        weighBoth(src, dst, n, 2, k, static_cast<float>(B - prev));
        const double next = b * cur - prev;
        prev = cur;
        cur = next;
    }
    if (n % 2 == 1)
        copyMiddle(src, dst, n, 2);
    return dst;
}

// The start values the callers of the cosine kernels pass: a = A cos(theta) (Blackman: 0.5 cos(theta)), b = 2
// cos(theta).
struct CosineStart
{
    double a, b;
    CosineStart(int32_t n, double A)
    {
        const double c1 = std::cos(wintest::kTwoPi / (n - 1));
        a = A * c1;
        b = c1 + c1;
    }
};

template <int Width> Floats blackmanModel(const Floats& src, Floats dst, int32_t n, float alpha)
{
    const int32_t half = n / 2;
    const CosineStart start(n, 0.5);
    std::vector<double> c(static_cast<size_t>(half + 4));
    c[0] = 0.5;
    c[1] = start.b * c[0] - start.a;
    for (size_t k = 2; k < c.size(); ++k)
        c[k] = start.b * c[k - 1] - c[k - 2];
    const float k1 = 0.5f + alpha, k2 = alpha * -4.0f;
    for (int32_t k = 0; k < half; ++k)
    {
        const float ck = static_cast<float>(c[static_cast<size_t>(k)]);
        const float w = k < half / 4 * 4 ? ((ck * ck) * k2) + (k1 - ck) : (k1 - ck) + ((k2 * ck) * ck);
        weighBoth(src, dst, n, Width, k, w);
    }
    return dst;
}

// Bartlett: float32 lanes (0, s, 2s, 3s) grown by 4s per block of four; complex lanes (0, s) for two
// elements grown by 2s per two elements (one chain); then single steps of s. Kernels given N copy the
// middle of odd N.
template <int Width, bool CopiesMiddle> Floats bartlettModel(const Floats& src, Floats dst, int32_t n, float)
{
    const int32_t half = n / 2;
    const float s = static_cast<float>(2.0 / (n - 1));
    int32_t k = 0;
    float w;
    if (Width == 1)
    {
        float lanes[4] = {0.0f * s, 1.0f * s, 2.0f * s, 3.0f * s};
        for (; half - k >= 4; k += 4)
            for (int i = 0; i < 4; ++i)
            {
                weighBoth(src, dst, n, 1, k + i, lanes[i]);
                lanes[i] += 4.0f * s;
            }
        w = lanes[0];
    }
    else
    {
        float lanes[2] = {0.0f * s, 1.0f * s};
        for (; half - k >= 4; k += 4)
            for (int i = 0; i < 4; ++i)
            {
                weighBoth(src, dst, n, 2, k + i, lanes[i % 2]);
                lanes[i % 2] += 2.0f * s;
            }
        w = lanes[0];
    }
    for (; k < half; ++k, w += s)
        weighBoth(src, dst, n, Width, k, w);
    if (CopiesMiddle && n % 2 == 1)
        copyMiddle(src, dst, n, Width);
    return dst;
}

// Kaiser, complex: weights of index k applied to element k and element N-1-k, two per end per pass, the
// passes covering ceil((N/2)/2) pairs (so the middle of N mod 4 = 3 takes its own weight).
Floats kaiserComplexModel(const Floats& src, Floats dst, int32_t n, float alpha)
{
    const float g = static_cast<float>(wintest::normaliser(n, alpha)), nm1 = static_cast<float>(n) - 1.0f;
    const int32_t passes = (n / 2 + 1) / 2;
    for (int32_t e = 0; e < 2 * passes; ++e)
        weighBoth(src, dst, n, 2, e, wintest::kaiserWeight(static_cast<float>(e), nm1, alpha, g));
    return dst;
}

float slopeFor(int32_t n)
{
    return static_cast<float>(2.0 / static_cast<double>(n - 1));
}

const Design kDesigns[] = {
    {"hamming_c32",
     2,
     true,
     true,
     false,
     [](int cls, const float* src, float* dst, int32_t n, float)
     {
         const CosineStart c(n, 0.46);
         vpk_win_hamming_c32_copies[cls](cplx(src), cplx(src) + n - 1, cplx(dst), cplx(dst) + n - 1, n, &c.a,
                                         &c.b);
     },
     raisedCosineComplexModel<46, 54>,
     {0.0f}},
    {"hann_c32",
     2,
     true,
     true,
     false,
     [](int cls, const float* src, float* dst, int32_t n, float)
     {
         const CosineStart c(n, 0.5);
         vpk_win_hann_c32_copies[cls](cplx(src), cplx(src) + n - 1, cplx(dst), cplx(dst) + n - 1, n, &c.a,
                                      &c.b);
     },
     raisedCosineComplexModel<50, 50>,
     {0.0f}},
    {"blackman_srcdst_f32",
     1,
     true,
     true,
     false,
     [](int cls, const float* src, float* dst, int32_t n, float alpha)
     {
         const CosineStart c(n, 0.5);
         vpk_win_blackman_srcdst_f32_copies[cls](src, src + n - 1, dst, dst + n - 1, &alpha, n / 2, &c.a,
                                                 &c.b);
     },
     blackmanModel<1>,
     {0.16f, -0.16f}},
    {"blackman_c32",
     2,
     false,
     true,
     false,
     [](int cls, const float*, float* dst, int32_t n, float alpha)
     {
         const CosineStart c(n, 0.5);
         vpk_win_blackman_c32_copies[cls](cplx(dst), cplx(dst) + n - 1, &alpha, n / 2, &c.a, &c.b);
     },
     blackmanModel<2>,
     {0.16f, -0.16f}},
    {"blackman_srcdst_c32",
     2,
     true,
     true,
     false,
     [](int cls, const float* src, float* dst, int32_t n, float alpha)
     {
         const CosineStart c(n, 0.5);
         vpk_win_blackman_srcdst_c32_copies[cls](cplx(src), cplx(src) + n - 1, cplx(dst), cplx(dst) + n - 1,
                                                 &alpha, n / 2, &c.a, &c.b);
     },
     blackmanModel<2>,
     {0.16f, -0.16f}},
    {"bartlett_srcdst_f32",
     1,
     true,
     false,
     false,
     [](int cls, const float* src, float* dst, int32_t n, float)
     {
         const float s = slopeFor(n);
         vpk_win_bartlett_srcdst_f32_copies[cls](src, src + n - 1, dst, dst + n - 1, n, &s);
     },
     bartlettModel<1, true>,
     {0.0f}},
    {"bartlett_c32",
     2,
     false,
     false,
     false,
     [](int cls, const float*, float* dst, int32_t n, float)
     {
         const float s = slopeFor(n);
         vpk_win_bartlett_c32_copies[cls](cplx(dst), cplx(dst) + n - 1, n / 2, &s);
     },
     bartlettModel<2, false>,
     {0.0f}},
    {"bartlett_srcdst_c32",
     2,
     true,
     false,
     false,
     [](int cls, const float* src, float* dst, int32_t n, float)
     {
         const float s = slopeFor(n);
         vpk_win_bartlett_srcdst_c32_copies[cls](cplx(src), cplx(src) + n - 1, cplx(dst), cplx(dst) + n - 1,
                                                 n, &s);
     },
     bartlettModel<2, true>,
     {0.0f}},
    {"kaiser_c32",
     2,
     true,
     false,
     true,
     [](int cls, const float* src, float* dst, int32_t n, float alpha)
     {
         const float g = static_cast<float>(wintest::normaliser(n, alpha));
         vpk_win_kaiser_c32_copies[cls](cplx(src), cplx(src) + n - 1, cplx(dst), cplx(dst) + n - 1, n, &alpha,
                                        &g);
     },
     kaiserComplexModel,
     // Near-limit and small beta (both branches of I0), a negative alpha, alpha 0 (all weights 1).
     {-37.5f, 1.5f, 8.0f, 0.0f}},
};

// alpha for a window of N with the given beta = |alpha| (N-1) / 2.
float alphaFor(float beta, int32_t n)
{
    return 2.0f * beta / static_cast<float>(n - 1);
}

// Source rows: ordinary values, or ordinary values with special ones sprinkled among them.
struct Row
{
    const char* name;
    std::vector<uint32_t> specials;
};
const Row kRows[] = {
    {"ordinary", {}},
    {"nan payloads", {0x7FC01234u, 0xFFC0ABCDu, 0x7F800123u, 0xFFBFFFFFu}},
    {"zeros and infinities", {0x00000000u, 0x80000000u, 0x7F800000u, 0xFF800000u}},
    // Denormals, and normals whose products with a weight below 1 are denormal.
    {"denormals", {0x00000001u, 0x80400000u, 0x007FFFFFu, 0x00800000u, 0x80A00000u}},
};

Floats sourceFor(const Row& row, size_t floats, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-2.0f, 2.0f);
    Floats v(floats);
    for (size_t i = 0; i < floats; ++i)
        v[i] = row.specials.empty() || gen() % 3 != 0 ? dist(gen)
                                                      : floatOf(row.specials[gen() % row.specials.size()]);
    return v;
}

// Default, flush-to-zero, denormals-are-zero, both; then the three directed rounding modes.
constexpr uint32_t kModes[] = {0x1F80u, 0x9F80u, 0x1FC0u, 0x9FC0u, 0x3F80u, 0x5F80u, 0x7F80u};

std::vector<int32_t> lengths()
{
    std::vector<int32_t> n;
    for (int32_t i = 2; i <= 41; ++i)
        n.push_back(i);
    for (int32_t i : {63, 64, 65, 66, 67, 130, 131})
        n.push_back(i);
    return n;
}

class WindowTyped : public vptest::ClassCopies
{
  protected:
    // Runs design d on a copy of src at offset bytes (in place, or into a separate destination holding
    // sentinels) and compares every float of the destination with the model, bit for bit.
    void check(const Design& d, const Floats& src, int32_t n, float param, size_t offset, bool before,
               bool inPlace)
    {
        const size_t floats = static_cast<size_t>(n) * static_cast<size_t>(d.width);
        GuardedBuffer<float> a(floats, offset, before), b(floats, 12 - offset, !before);
        std::copy(src.begin(), src.end(), a.data());
        float* dst = inPlace ? a.data() : b.data();
        const Floats sentinel(floats, floatOf(0x7FA5A5A5u));
        if (!inPlace)
            std::copy(sentinel.begin(), sentinel.end(), b.data());
        const Floats want = d.model(src, inPlace ? src : sentinel, n, param);
        d.run(GetParam(), a.data(), dst, n, param);
        for (size_t i = 0; i < floats; ++i)
            ASSERT_EQ(bitsOf(dst[i]), bitsOf(want[i]))
                << d.name << " n=" << n << " float " << i << " param=" << param << " offset=" << offset
                << " before=" << before << " inPlace=" << inPlace << " mxcsr=" << std::hex << _mm_getcsr();
        if (!inPlace)
        {
            for (size_t i = 0; i < floats; ++i)
                ASSERT_EQ(bitsOf(a[i]), bitsOf(src[i])) << d.name << " wrote its source";
        }
    }
};

TEST_P(WindowTyped, EveryDesignMatchesItsModel)
{
    for (const Design& d : kDesigns)
    {
        if (GetParam() == 5 && !d.avxCopy)
            continue;
        for (int32_t n : lengths())
            for (float p : d.params)
            {
                const float param = d.betas ? alphaFor(p, n) : p;
                const Floats src =
                    sourceFor(kRows[0], static_cast<size_t>(n * d.width), static_cast<uint32_t>(n));
                for (size_t offset = 0; offset < 16; offset += 4)
                    for (bool before : {false, true})
                        for (bool inPlace : {true, false})
                        {
                            if (!inPlace && !d.separate)
                                continue;
                            check(d, src, n, param, offset, before, inPlace);
                            if (HasFatalFailure())
                                return;
                        }
            }
    }
}

TEST_P(WindowTyped, SpecialValuesUnderEveryMode)
{
    for (const Design& d : kDesigns)
    {
        if (GetParam() == 5 && !d.avxCopy)
            continue;
        for (const Row& row : kRows)
            for (uint32_t mode : kModes)
                for (int32_t n : {2, 3, 7, 8, 17, 34})
                {
                    SCOPED_TRACE(row.name);
                    const float param = d.betas ? alphaFor(d.params[0], n) : d.params[0];
                    const Floats src =
                        sourceFor(row, static_cast<size_t>(n * d.width), mode + static_cast<uint32_t>(n));
                    vptest::MxcsrGuard guard(mode);
                    check(d, src, n, param, 4, false, !d.separate);
                    if (HasFatalFailure())
                        return;
                }
    }
}

// Kaiser weights that are not numbers: a NaN alpha turns every element the kernel covers into NaN.
TEST_P(WindowTyped, KaiserComplexNanAlpha)
{
    if (GetParam() == 5)
        GTEST_SKIP() << "classes 0 to 4 only";
    const int32_t n = 9;
    Floats v(2 * n, 1.0f);
    const float alpha = vptest::runtime(std::nanf("")), g = 1.0f;
    copyOf(vpk_win_kaiser_c32_copies)(cplx(v.data()), cplx(v.data()) + n - 1, cplx(v.data()),
                                      cplx(v.data()) + n - 1, n, &alpha, &g);
    for (int32_t k = 0; k < n; ++k)
        EXPECT_EQ(std::isnan(v[static_cast<size_t>(2 * k)]) && std::isnan(v[static_cast<size_t>(2 * k + 1)]),
                  k != 4)
            << k;
}

VP_INSTANTIATE_ALL_COPIES(WindowTyped);
} // namespace
} // namespace KQ_UNITY_ID
