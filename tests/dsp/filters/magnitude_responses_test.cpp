/*
 * Checks filter magnitude curves and window shapes against closed-form values. Most filter tests
 * pass a shared frequency grid to a magnitude function and hand the one-channel result to a
 * helper, which looks up chosen frequencies and compares gains there. One pass-filter test instead
 * recomputes the whole curve and compares raw bits. The window test stands apart and compares
 * short windows sample by sample.
 */
#include "dsp/filters/magnitude_responses.h"
#include "dsp/signal/windows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace kelm::audio;

namespace
{

// Expected linear gain at f Hz. A tolerance of exactly 0 asks for equality after rounding expected
// to float, used where the curve must hit 0 or 1 exactly.
struct Point
{
    float f;
    double expected;
    double tolerance;
};

// Finds each point by exact float comparison, so every p.f must be an element of grid; the search
// has no other stop. A failed shape check returns from this helper only, and the calling test goes
// on.
void expectAt(const char* name, const std::vector<float>& grid, const Signal<float>& result,
              const std::vector<Point>& points)
{
    SCOPED_TRACE(name);
    ASSERT_EQ(result.numChannels, 1);
    ASSERT_EQ(result.numSamples, static_cast<int>(grid.size()));
    for (const Point& p : points)
    {
        size_t i = 0;
        while (grid[i] != p.f)
            ++i;
        if (p.tolerance == 0.0)
            EXPECT_EQ(result[0][i], static_cast<float>(p.expected)) << "at " << p.f << " Hz";
        else
            EXPECT_NEAR(result[0][i], p.expected, p.tolerance) << "at " << p.f << " Hz";
    }
}

// Holds every corner used with expectAt, since points are matched exactly. 0 Hz and 200 kHz stand
// for the two ends of a curve.
const std::vector<float> grid = {0.0f, 20.0f, 500.0f, 1000.0f, 2000.0f, 8000.0f, 20000.0f, 200000.0f};

TEST(MagnitudeResponses, PassShapes)
{
    // With no resonance the gain is 1 / sqrt(1 + (corner / f)^(2 x order)). At 500 Hz the ratio is
    // 2, and 2^8 = 256 gives 1 / sqrt(257).
    expectAt("high-pass 1 kHz order 4", grid, highPassMagnitude(grid, 1000.0f, 4.0f, 0.0f),
             {{1000.0f, std::sqrt(0.5), 1e-6},
              {500.0f, 1.0 / std::sqrt(257.0), 1e-6},
              {0.0f, 0.0, 0.0},
              {200000.0f, 1.0, 1e-6}});
    // The low-pass ratio is f / corner: 200000 / 8000 = 25, squared for order 1 to 625.
    expectAt(
        "low-pass 8 kHz order 1", grid, lowPassMagnitude(grid, 8000.0f, 1.0f, 0.0f),
        {{0.0f, 1.0, 0.0}, {8000.0f, std::sqrt(0.5), 1e-6}, {200000.0f, 1.0 / std::sqrt(1.0 + 625.0), 1e-6}});
    expectAt("high-pass resonance 6 dB", grid, highPassMagnitude(grid, 2000.0f, 2.0f, 6.0f),
             {{2000.0f, std::sqrt(std::pow(10.0, 0.6) / 2.0), 1e-5}});
    // Negative frequencies count as below 0 Hz for the high-pass.
    const std::vector<float> negative = {-100.0f};
    EXPECT_EQ(highPassMagnitude(negative, 1000.0f, 2.0f, 0.0f)[0][0], 0.0f);
}

// The pass shapes skip pow for the exponents 1 and 2 (orders 1, 2 and 4); the values are those of the
// formula with pow, bit for bit, on a dense grid of frequencies and corners, resonance included.
TEST(MagnitudeResponses, PassShapesWithoutPowMatchTheFormulaBitForBit)
{
    // Hides the shared grid: 4097 points from 0 to 24000 Hz in steps of 5.859375 Hz.
    std::vector<float> grid;
    for (int i = 0; i < 4097; ++i)
        grid.push_back(static_cast<float>(i * (48000.0 / 8192.0)));
    // Order 3 needs the exponents 1.5 and 3, so it covers the general path with pow.
    for (float order : {1.0f, 2.0f, 4.0f, 3.0f})
        for (float corner : {10.0f, 173.5f, 2000.0f, 15999.0f})
            for (float resonance : {0.0f, 4.5f})
            {
                const Signal<float> low = lowPassMagnitude(grid, corner, order, resonance);
                const Signal<float> high = highPassMagnitude(grid, corner, order, resonance);
                // Computed in float and only then widened; double arithmetic here could change the
                // last bits of the expected values. Without resonance k is 0 and the middle term
                // vanishes.
                const double k = 2.0f / std::pow(10.0f, 2.0f * resonance / 20.0f) - 2.0f;
                auto formula = [&](float x)
                {
                    const double xd = x, nd = order;
                    return static_cast<float>(1.0 /
                                              std::sqrt(1.0 + k * std::pow(xd, nd / 2.0) + std::pow(xd, nd)));
                };
                for (size_t i = 0; i < grid.size(); ++i)
                {
                    // The ratio and its square are rounded as floats before the formula sees them,
                    // which the bitwise comparison depends on.
                    const float u = grid[i] / corner;
                    const float lowExpected = formula(u * u);
                    ASSERT_EQ(std::memcmp(&low[0][i], &lowExpected, sizeof(float)), 0)
                        << order << " " << corner << " " << grid[i];
                    // The high-pass ratio would divide by zero at 0 Hz. The low-pass value has
                    // already been compared by now.
                    if (grid[i] <= 0.0f)
                        continue;
                    const float v = corner / grid[i];
                    const float highExpected = formula(v * v);
                    ASSERT_EQ(std::memcmp(&high[0][i], &highExpected, sizeof(float)), 0)
                        << order << " " << corner << " " << grid[i];
                }
            }
}

TEST(MagnitudeResponses, BandShapes)
{
    // 6 dB as a linear gain, about 1.995; the cut of the same size must reach its reciprocal,
    // about 0.501.
    const double peak = std::pow(10.0, 6.0 / 20.0);
    expectAt("bell +6", grid, bellMagnitude(grid, 6.0f, 1000.0f, 1.0f, 2.0f),
             {{1000.0f, peak, 1e-5}, {0.0f, 1.0, 0.0}, {200000.0f, 1.0, 1e-2}});
    expectAt("bell -6", grid, bellMagnitude(grid, -6.0f, 1000.0f, 1.0f, 2.0f),
             {{1000.0f, 1.0 / peak, 1e-5}, {0.0f, 1.0, 0.0}});
    expectAt("band-pass", grid, bandPassMagnitude(grid, 1000.0f, 1.0f, 2.0f),
             {{1000.0f, 1.0, 0.0}, {0.0f, 0.0, 0.0}});
    expectAt("band-stop", grid, bandStopMagnitude(grid, 1000.0f, 1.0f, 2.0f),
             {{1000.0f, 0.0, 0.0}, {0.0f, 1.0, 0.0}});

    // Order 2: 1/w is a second-order band-pass of quality Q = sqrt(2) for one octave; at f = 2 f0,
    // v = 3 f0^2 Q / (2 f0^2) = 1.5 Q.
    const double v = 1.5 * std::sqrt(2.0);
    // v * v is 4.5, so the expected gain is 1 / sqrt(5.5), about 0.426.
    expectAt("band-pass an octave up", grid, bandPassMagnitude(grid, 1000.0f, 1.0f, 2.0f),
             {{2000.0f, 1.0 / std::sqrt(v * v + 1.0), 1e-6}});
}

TEST(MagnitudeResponses, ShelvesAtZeroGainAreExactlyOne)
{
    // Both shelves share one signature: grid, gain in dB, corner, order, resonance in dB.
    for (auto* shelfFn : {&highShelfMagnitude, &lowShelfMagnitude})
    {
        const Signal<float> s = shelfFn(grid, 0.0f, 1000.0f, 2.0f, 0.0f);
        for (int i = 0; i < s.numSamples; ++i)
            EXPECT_EQ(s[0][i], 1.0f) << grid[static_cast<size_t>(i)];
    }
}

TEST(MagnitudeResponses, ShelfValues)
{
    // 12 dB as a linear gain, about 3.98. At the corner the added part, 2.98, is scaled by 1 /
    // sqrt(2), giving about 3.11.
    const double top = std::pow(10.0, 0.6);
    expectAt("high shelf +12", grid, highShelfMagnitude(grid, 12.0f, 2000.0f, 2.0f, 0.0f),
             {{0.0f, 1.0, 0.0}, {2000.0f, 1.0 + (top - 1.0) / std::sqrt(2.0), 1e-5}, {200000.0f, top, 1e-3}});
    expectAt(
        "low shelf +12", grid, lowShelfMagnitude(grid, 12.0f, 2000.0f, 2.0f, 0.0f),
        {{0.0f, top, 1e-5}, {2000.0f, 1.0 + (top - 1.0) / std::sqrt(2.0), 1e-5}, {200000.0f, 1.0, 1e-3}});
    expectAt("high shelf -12", grid, highShelfMagnitude(grid, -12.0f, 2000.0f, 2.0f, 0.0f),
             {{0.0f, 1.0, 1e-6}, {200000.0f, 1.0 / top, 1e-4}});

    // A small gain with a large resonance: the corner resonance is capped at 48 dB.
    const float g = 0.5f, r = 40.0f;
    const double amount = std::pow(10.0, g / 20.0) - 1.0;
    // The pass filters' k with 48 dB in place of r. sqrt(2 + k) is then about 0.0056, and the
    // amount 0.0593 divided by it gives about 10.5 above 1.
    const double k = 2.0 * std::pow(10.0, -48.0 / 10.0) - 2.0;
    const double atCorner = 1.0 + amount / std::sqrt(2.0 + k); // about 11.5; with the uncapped 65 dB about 76
    // The float k (2 + k cancels to 2e-5) costs a few parts in 10^4.
    expectAt("capped resonance", grid, highShelfMagnitude(grid, g, 1000.0f, 2.0f, r),
             {{1000.0f, atCorner, 5e-3}});
}

TEST(Windows, AgainstKnownValues)
{
    const auto values = [](const Signal<float>& s) { return std::vector<float>(s[0], s[0] + s.numSamples); };
    // The square-root Hann value where the plain Hann window is 0.5.
    const float h = std::sqrt(0.5f);
    struct Case
    {
        const char* name;
        Signal<float> window;
        std::vector<float> expected;
    };
    // Covers the short lengths as well: Hann 2 is all ones rather than its zero end points, length
    // 1 is a single 1, and length 0 is empty. The Blackman quarter point is 0.42 - 0.08 = 0.34,
    // with 0.42 = (1 - 0.16) / 2.
    const Case cases[] = {
        {"hann 3", makeHannWindow(3), {0.0f, 1.0f, 0.0f}},
        {"hann 2", makeHannWindow(2), {1.0f, 1.0f}},
        {"hann 5", makeHannWindow(5), {0.0f, 0.5f, 1.0f, 0.5f, 0.0f}},
        {"sqrt hann 5", makeSqrtHannWindow(5), {0.0f, h, 1.0f, h, 0.0f}},
        {"hamming 5", makeHammingWindow(5), {0.08f, 0.54f, 1.0f, 0.54f, 0.08f}},
        {"blackman 5", makeBlackmanWindow(5, -0.16f), {0.0f, 0.34f, 1.0f, 0.34f, 0.0f}},
        {"hamming 1", makeHammingWindow(1), {1.0f}},
        {"blackman 0", makeBlackmanWindow(0, -0.16f), {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Checked before the copy, which reads channel 0; even the empty window must report one
        // channel.
        ASSERT_EQ(c.window.numChannels, 1);
        const std::vector<float> got = values(c.window);
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 2e-6f) << i;
    }
    // Symmetric about the middle for an even length too.
    const Signal<float> w = makeBlackmanWindow(64, -0.16f);
    for (int i = 0; i < 32; ++i)
        EXPECT_NEAR(w[0][i], w[0][63 - i], 1e-6f) << i;
}

} // namespace
