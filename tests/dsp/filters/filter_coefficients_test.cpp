/*
 * Checks filter designs by their coefficients and by their complex response at chosen frequencies.
 * The response is evaluated at a point of the unit circle that stands for one sample of delay, so
 * 1 means 0 Hz and -1 means half the sample rate. Degenerate sets, of order zero or with a pole at
 * the evaluated point, are covered as well.
 */
#include "dsp/filters/filter_coefficients.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace kelm::audio
{
namespace
{

// Gives the one-sample delay exp(-i w) that getResponse expects; at a quarter of the sample rate
// it is -i.
std::complex<double> atFrequency(double frequency, double sampleRate)
{
    return std::polar(1.0, -2.0 * std::numbers::pi * frequency / sampleRate);
}

TEST(FilterCoefficients, LowPassValuesAndResponseAtTheEnds)
{
    const FilterCoefficients f = FilterCoefficients::makeLowPass(1000.0, 48000.0);
    ASSERT_EQ(f.getOrder(), 2);
    const double b[] = {0.0043, 0.0086, 0.0043};
    // The coefficients are not divided by a[0]. Both sets sum to about 0.0172, which gives the
    // gain of 1 at 0 Hz.
    const double a[] = {1.0923, -1.9829, 0.9077};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(f.b[i], b[i], 5e-5) << i;
        EXPECT_NEAR(f.a[i], a[i], 5e-5) << i;
    }
    EXPECT_NEAR(std::abs(f.getResponse(1.0) - 1.0), 0.0, 1e-12); // 0 Hz
    EXPECT_NEAR(std::abs(f.getResponse(-1.0)), 0.0, 1e-12);      // half the sample rate
    // Butterworth: -3 dB at the corner.
    EXPECT_NEAR(std::abs(f.getResponse(atFrequency(1000.0, 48000.0))), std::sqrt(0.5), 1e-9);
}

TEST(FilterCoefficients, OnePole)
{
    const FilterCoefficients f = FilterCoefficients::makeOnePole(0.25);
    // The trailing zero keeps b as long as a.
    EXPECT_EQ(f.b, (std::vector<double>{0.75, 0.0}));
    EXPECT_EQ(f.a, (std::vector<double>{1.0, -0.25}));
    EXPECT_EQ(f.getOrder(), 1);
    EXPECT_EQ(f.getResponse(1.0), std::complex<double>(1.0, 0.0));
    // At Nyquist: 0.75 / 1.25.
    EXPECT_NEAR(f.getResponse(-1.0).real(), 0.6, 1e-15);
}

TEST(FilterCoefficients, HighShelfOfUnitGainIsFlat)
{
    const FilterCoefficients f = FilterCoefficients::makeHighShelf(3000.0, 1.0, 44100.0);
    ASSERT_EQ(f.b.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(f.b[i], f.a[i]) << i;
    for (double frequency : {0.0, 100.0, 3000.0, 20000.0})
        EXPECT_NEAR(std::abs(f.getResponse(atFrequency(frequency, 44100.0))), 1.0, 1e-12) << frequency;
}

TEST(FilterCoefficients, HighShelfReachesItsGainAboveTheCorner)
{
    // The gain is a linear factor and not in decibels; at the corner the expected value is sqrt(1
    // * 0.25) = 0.5.
    const FilterCoefficients f = FilterCoefficients::makeHighShelf(1000.0, 0.25, 48000.0);
    EXPECT_NEAR(std::abs(f.getResponse(1.0)), 1.0, 1e-12);
    EXPECT_NEAR(std::abs(f.getResponse(-1.0)), 0.25, 1e-12);
    // The corner sits at the geometric mean of the two gains.
    EXPECT_NEAR(std::abs(f.getResponse(atFrequency(1000.0, 48000.0))), 0.5, 0.02);
}

TEST(FilterCoefficients, BandPassHasUnitGainAtItsCentre)
{
    for (double q : {0.5, 1.0, 7.0})
    {
        const FilterCoefficients f = FilterCoefficients::makeBandPass(2500.0, q, 48000.0);
        const std::complex<double> h = f.getResponse(atFrequency(2500.0, 48000.0));
        // Checking both parts also pins the phase: the centre passes without a shift.
        EXPECT_NEAR(h.real(), 1.0, 1e-12) << q;
        EXPECT_NEAR(h.imag(), 0.0, 1e-12) << q;
        EXPECT_NEAR(std::abs(f.getResponse(1.0)), 0.0, 1e-15) << q;
    }
}

TEST(FilterCoefficients, ResponseOfOrderZeroIsOne)
{
    // Without any delay terms the response is 1 by rule, not the ratio 5 / 2.
    const FilterCoefficients f{{5.0}, {2.0}};
    EXPECT_EQ(f.getResponse({0.3, 0.7}), std::complex<double>(1.0, 0.0));
    EXPECT_EQ(FilterCoefficients{}.getResponse(2.0), std::complex<double>(1.0, 0.0));
}

TEST(FilterCoefficients, ResponseAtAPoleIsNaN)
{
    // A(z) = 1 - z: zero at z = 1.
    const FilterCoefficients f{{1.0, 0.0}, {1.0, -1.0}};
    // The denominator is exactly 0 here, and the result has to be NaN in both parts, not infinity.
    const std::complex<double> h = f.getResponse(1.0);
    EXPECT_TRUE(std::isnan(h.real()));
    EXPECT_TRUE(std::isnan(h.imag()));
}

} // namespace
} // namespace kelm::audio
