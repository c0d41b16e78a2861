// Maxima of float64 and int16 arrays, every class copy. The float64 maximum keeps the float32 rule (the
// running value stays only when strictly greater), so NaNs and signed zeros show the order in which
// elements meet the running values: checked bit for bit against a scalar model at every alignment. The
// int16 maximum is checked against the plain maximum, with the array ending at an inaccessible page.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "basic/stats_internal_copies.h"
#include "primitives/typed_kernel_support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::Placed;
using vptest::sameBytes;

class MaxTyped : public vptest::ClassCopies
{
};
double rule(double running, double newcomer)
{
    return running > newcomer ? running : newcomer;
}

double modelMaxF64(const std::vector<double>& x, uintptr_t address)
{
    double r[2] = {x[0], x[0]};
    size_t i = address % 16 == 8 ? 1 : 0;
    const size_t n = x.size();
    double m[4][2];
    for (auto& v : m)
        v[0] = r[0], v[1] = r[1];
    for (; n - i >= 8; i += 8)
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 2; ++j)
                m[k][j] = rule(m[k][j], x[i + 2 * k + j]);
    for (int j = 0; j < 2; ++j)
        r[j] = rule(rule(m[0][j], m[1][j]), rule(m[2][j], m[3][j]));
    for (; n - i >= 2; i += 2)
        for (int j = 0; j < 2; ++j)
            r[j] = rule(r[j], x[i + j]);
    if (n - i == 1)
        r[0] = rule(r[0], x[i]);
    return rule(r[1], r[0]);
}

// Wanted results at a 16-byte aligned source and at one 8 past a boundary. A NaN that ends up in lane 1 is
// forgotten in the final step, where lane 0 is the newcomer: {1, NaN} gives 1 when aligned, NaN otherwise;
// zeros of both signs likewise give the one that reaches lane 0 last.
TEST_P(MaxTyped, Float64SmallExamples)
{
    const double nan = vptest::runtime(std::numeric_limits<double>::quiet_NaN());
    struct Row
    {
        std::vector<double> x;
        double aligned, shifted;
    };
    const Row rows[] = {
        {{-3.5}, -3.5, -3.5},     {{-3, -1, -2}, -1, -1},   {{1, nan}, 1, nan},    {{nan, 1}, nan, 1},
        {{0.0, -0.0}, 0.0, -0.0}, {{-0.0, 0.0}, -0.0, 0.0}, {{1, 2, nan}, nan, 2}, {{nan, 2, 1}, 2, 2},
    };
    for (const Row& r : rows)
        for (size_t offset : {0, 8})
        {
            Placed<double> x(r.x.size(), offset);
            x.fill(r.x);
            double got = 7;
            copyOf(vpk_stat_max_f64_copies)(x.data(), static_cast<int32_t>(r.x.size()), &got);
            const double want = offset == 0 ? r.aligned : r.shifted;
            ASSERT_TRUE(sameBytes(got, want) || (std::isnan(got) && std::isnan(want)))
                << "n " << r.x.size() << " offset " << offset << " got " << got;
        }
}

// NaNs and zeros of both signs among ordinary values: the model's lane order decides the result.
TEST_P(MaxTyped, Float64MatchesModel)
{
    const double nan = vptest::runtime(std::numeric_limits<double>::quiet_NaN());
    std::mt19937 gen(3);
    for (size_t n = 1; n <= 40; ++n)
        for (int trial = 0; trial < 6; ++trial)
        {
            std::vector<double> v(n);
            for (auto& e : v)
            {
                const unsigned pick = gen() % 8;
                e = pick == 0   ? nan
                    : pick == 1 ? 0.0
                    : pick == 2 ? -0.0
                                : static_cast<double>(gen() % 7) - 6.0;
            }
            for (size_t offset : {0, 4, 8, 12})
            {
                Placed<double> x(n, offset);
                x.fill(v);
                double got = 7;
                copyOf(vpk_stat_max_f64_copies)(x.data(), static_cast<int32_t>(n), &got);
                const double want = modelMaxF64(v, offset);
                ASSERT_TRUE(sameBytes(got, want)) << "n " << n << " offset " << offset << " trial " << trial
                                                  << " got " << got << " want " << want;
            }
        }
}

TEST_P(MaxTyped, Int16IsThePlainMaximum)
{
    std::mt19937 gen(11);
    for (size_t n = 1; n <= 80; ++n)
        for (size_t offset = 0; offset < 16; ++offset)
        {
            // Ending at an inaccessible page: the overlapping reads of the last elements must stay inside.
            vptest::GuardedBuffer<unsigned char> bytes(2 * n + offset, 0);
            int16_t* x = reinterpret_cast<int16_t*>(bytes.data() + offset);
            std::vector<int16_t> v(n);
            for (auto& e : v)
                e = static_cast<int16_t>(-32768 + static_cast<int>(gen() % 200));
            v[gen() % n] =
                static_cast<int16_t>(gen() % 3 == 0 ? 32767 : static_cast<int>(gen() % 65536) - 32768);
            std::memcpy(x, v.data(), 2 * n);
            int16_t got = 0;
            copyOf(vpk_stat_max_s16_copies)(x, static_cast<int32_t>(n), &got);
            ASSERT_EQ(got, *std::max_element(v.begin(), v.end())) << "n " << n << " offset " << offset;
        }
}

VP_INSTANTIATE_ALL_COPIES(MaxTyped);
} // namespace
} // namespace KQ_UNITY_ID
