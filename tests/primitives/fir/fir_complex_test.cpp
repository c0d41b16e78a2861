// Complex FIR kernels: the direct form and the multi-rate block against a float64 model of the complex
// sums, every class copy bit-equal to the class 0-1 one, at destination and source alignments that change
// the kernel's path, windows ending at an inaccessible page, and the multi-rate table walk.
#include <cmath>
#include <complex>
#include <vector>

#include "fir/fir_copies.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::GuardedBuffer;
using Cd = std::complex<double>;

using Direct = decltype(&vpk_fir_direct_c32_sse2);
using MultiRate = decltype(&vpk_fir_mr_block_c32_sse2);

struct Group
{
    int cls;
    Direct direct;
    MultiRate multiRate;
};
Group groupOf(int cls)
{
    return {cls, vpk_fir_direct_c32_copies[cls], vpk_fir_mr_block_c32_copies[cls]};
}
// One class of each group (classes 1 and 3 run the copies of 0 and 2); class 5 has no direct form.
const Group kGroups[] = {groupOf(0), groupOf(2), groupOf(4), groupOf(5)};

std::vector<Cd> noise(int n, uint32_t seed)
{
    std::vector<Cd> v(n);
    uint32_t s = seed * 2654435761u + 7u;
    auto next = [&]
    {
        s = s * 1664525u + 1013904223u;
        return static_cast<double>(static_cast<float>(static_cast<int32_t>(s) * 4.656612873077393e-10));
    };
    for (Cd& c : v)
    {
        const double re = next();
        c = Cd(re, next());
    }
    return v;
}

// 16-byte aligned float storage.
struct Floats
{
    explicit Floats(size_t n) : raw(n + 4) {}
    float* data() { return raw.data() + ((16 - (reinterpret_cast<uintptr_t>(raw.data()) & 15)) & 15) / 4; }
    std::vector<float> raw;
};

void expectNear(const VpComplexF32& got, Cd want, double scale, const std::string& what)
{
    const double tol = 1e-6 * scale + 1e-30;
    EXPECT_NEAR(got.re, want.real(), tol) << what;
    EXPECT_NEAR(got.im, want.imag(), tol) << what;
}

TEST(FirComplexDirect, MatchesComplexSumsAtEveryAlignment)
{
    for (int taps : {1, 2, 3, 4, 5, 7, 8, 13})
    {
        const std::vector<Cd> h = noise(taps, taps);
        Floats records(8 * taps);
        for (int j = 0; j < taps; ++j)
        {
            float* r = records.data() + 8 * j;
            const float re = static_cast<float>(h[j].real()), im = static_cast<float>(h[j].imag());
            for (int l = 0; l < 4; ++l)
                r[l] = re;
            r[4] = -im, r[5] = im, r[6] = -im, r[7] = im;
        }
        for (int count : {0, 1, 2, 3, 7, 16, 33})
            for (size_t srcOff : {0, 8})
                for (size_t dstOff : {0, 4, 8})
                {
                    const int len = count + taps - 1;
                    const std::vector<Cd> x = noise(len, len + 100 * taps);
                    GuardedBuffer<VpComplexF32> src(len, srcOff);
                    for (int i = 0; i < len; ++i)
                        src[i] = {static_cast<float>(x[i].real()), static_cast<float>(x[i].imag())};
                    std::vector<VpComplexF32> first;
                    for (const Group& g : kGroups)
                    {
                        if (g.direct == nullptr || !vptest::canRun(g.cls))
                            continue;
                        GuardedBuffer<VpComplexF32> dst(count + 1, dstOff);
                        g.direct(records.data(), src.data(), dst.data(), count, taps);
                        for (int n = 0; n < count; ++n)
                        {
                            Cd want = 0, scale = 0;
                            for (int j = 0; j < taps; ++j)
                            {
                                want += h[j] * x[n + taps - 1 - j];
                                scale += std::abs(h[j]) * std::abs(x[n + taps - 1 - j]);
                            }
                            expectNear(dst[n], want, scale.real(),
                                       "taps " + std::to_string(taps) + " count " + std::to_string(count) +
                                           " n " + std::to_string(n));
                        }
                        if (first.empty())
                            first.assign(dst.data(), dst.data() + count);
                        for (int n = 0; n < count; ++n)
                            ASSERT_TRUE(dst[n].re == first[n].re && dst[n].im == first[n].im)
                                << "class " << g.cls << " differs from class 0-1 at " << n;
                        EXPECT_EQ(dst[count].re, 0.0f) << "wrote past the last output";
                    }
                }
    }
}

// Tap areas for `filters` slots: real rows (h.re, -h.im, ...) then imaginary rows (h.im, h.re, ...), the
// last complex position of an odd-length slot poisoned with NaN (it must never be read).
struct Areas
{
    Areas(int filters, int slots, int b) : s((b + 1) & ~1), slotCount(slots), storage(4 * slots * s + 8)
    {
        for (int k = 0; k < slots; ++k)
        {
            h.push_back(noise(b, 1000 + k * 17 + b));
            float* re = storage.data() + 2 * s * k;
            float* im = re + 2 * s * slotCount;
            for (int t = 0; t < s; ++t)
            {
                const bool inside = t < b && k < filters;
                const Cd c = inside ? h[k][t] : Cd(NAN, NAN);
                re[2 * t] = static_cast<float>(c.real()), re[2 * t + 1] = static_cast<float>(-c.imag());
                im[2 * t] = static_cast<float>(c.imag()), im[2 * t + 1] = static_cast<float>(c.real());
            }
        }
    }
    int s, slotCount;
    std::vector<std::vector<Cd>> h;
    Floats storage;
};

void checkOutput(const VpComplexF32& got, const std::vector<Cd>& h, const std::vector<Cd>& x, int64_t at,
                 const std::string& what)
{
    Cd want = 0;
    double scale = 0;
    for (size_t t = 0; t < h.size(); ++t)
    {
        want += h[t] * x[at + t];
        scale += std::abs(h[t]) * std::abs(x[at + t]);
    }
    expectNear(got, want, scale, what);
}

// One filter, constant step: window k starts t[0]/8 + k D samples after `start`, and the result says where
// a following call continues.
TEST(FirComplexMultiRate, OneFilterSteadyStep)
{
    for (int b : {1, 2, 3, 8, 9, 11, 16, 19})
        for (int d : {1, 2, 3})
        {
            const int count = 10, start = 3, lead = 2;
            const int len = start + lead + (count - 1) * d + b;
            const std::vector<Cd> x = noise(len, b * 10 + d);
            GuardedBuffer<VpComplexF32> base(len);
            for (int i = 0; i < len; ++i)
                base[i] = {static_cast<float>(x[i].real()), static_cast<float>(x[i].imag())};
            Areas areas(1, 4, b);
            const int32_t table[2] = {8 * lead, 8 * d};
            for (const Group& g : kGroups)
            {
                if (!vptest::canRun(g.cls))
                    continue;
                std::vector<VpComplexF32> y(count);
                const int64_t next = g.multiRate(areas.storage.data(), base.data(), y.data(), count, table, 1,
                                                 start, b, areas.s);
                EXPECT_EQ(next, start + count * d);
                for (int k = 0; k < count; ++k)
                    checkOutput(y[k], areas.h[0], x, start + lead + k * d,
                                "b " + std::to_string(b) + " d " + std::to_string(d) + " k " +
                                    std::to_string(k));
                EXPECT_EQ(
                    g.multiRate(areas.storage.data(), base.data(), y.data(), 0, table, 1, start, b, areas.s),
                    start);
            }
        }
}

// A filter per output of a period of 4a outputs: output k uses slot k mod 4a and moves the position by
// t[k mod 4a] first; each completed period adds t[4a]. The result is the last window start, plus t[4a]
// when the call ended on a period boundary.
TEST(FirComplexMultiRate, FilterPerOutputOfAPeriod)
{
    const int a = 2, period = 8, b = 5, start = 4;
    std::vector<int32_t> table;
    for (int k = 0; k < period; ++k)
        table.push_back(8 * (k % 3));
    table.push_back(8 * 5);
    const int len = 200;
    const std::vector<Cd> x = noise(len, 77);
    GuardedBuffer<VpComplexF32> base(len);
    for (int i = 0; i < len; ++i)
        base[i] = {static_cast<float>(x[i].real()), static_cast<float>(x[i].imag())};
    Areas areas(period, period, b);
    for (int count : {1, 7, 8, 10, 16, 18})
        for (const Group& g : kGroups)
        {
            if (!vptest::canRun(g.cls))
                continue;
            std::vector<VpComplexF32> y(count);
            const int64_t next = g.multiRate(areas.storage.data(), base.data(), y.data(), count, table.data(),
                                             a, start, b, areas.s);
            int64_t pos = start;
            for (int k = 0; k < count; ++k)
            {
                pos += table[k % period] / 8;
                checkOutput(y[k], areas.h[k % period], x, pos,
                            "count " + std::to_string(count) + " k " + std::to_string(k));
                if (k % period == period - 1)
                    pos += table[period] / 8;
            }
            EXPECT_EQ(next, pos) << "count " << count;
        }
}
} // namespace
} // namespace KQ_UNITY_ID
