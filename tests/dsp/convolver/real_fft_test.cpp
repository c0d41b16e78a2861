/*
 * Checks RealFft's conventions: a real signal of N samples gives N / 2 + 1 complex bins per
 * channel, and the inverse is unscaled, so a round trip multiplies the signal by N. The object
 * keeps a plan for its current length, which either direction can create, and the plan count shows
 * when it is rebuilt.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "convolution_reference.h"
#include "dsp/convolver/real_fft.h"

using kelm::audio::complex32;
using kelm::audio::RealFft;
using kelm::audio::Signal;

TEST(RealFft, ImpulseGivesAllOnesAndInverseIsUnscaled)
{
    Signal<float> impulse(1, 8, 0.0f);
    impulse[0][0] = 1.0f;
    RealFft fft;
    const Signal<complex32> spectrum = fft.forward(impulse);
    ASSERT_EQ(spectrum.numChannels, 1);
    ASSERT_EQ(spectrum.numSamples, 5);
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_FLOAT_EQ(spectrum[0][k].re, 1.0f) << k;
        EXPECT_FLOAT_EQ(spectrum[0][k].im, 0.0f) << k;
    }
    const Signal<float> back = fft.inverse(spectrum);
    ASSERT_EQ(back.numSamples, 8);
    // All eight full-spectrum bins are 1 and add up in phase at sample 0, giving 8; elsewhere they
    // cancel up to rounding.
    EXPECT_FLOAT_EQ(back[0][0], 8.0f);
    for (int i = 1; i < 8; ++i)
        EXPECT_NEAR(back[0][i], 0.0f, 1e-6f) << i;
}

// Every channel against a double DFT with the forward sign e^(-2 pi i k n / N), and the round trip N x.
TEST(RealFft, MatchesDoubleDftPerChannelAndRoundTripsToNTimesInput)
{
    constexpr int n = 64;
    const Signal<float> x = kqtest::randomSignal(3, n, 11);
    RealFft fft;
    const Signal<complex32> spectrum = fft.forward(x);
    ASSERT_EQ(spectrum.numChannels, 3);
    ASSERT_EQ(spectrum.numSamples, n / 2 + 1);
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k <= n / 2; ++k)
        {
            double re = 0.0, im = 0.0;
            for (int t = 0; t < n; ++t)
            {
                const double angle = -2.0 * std::numbers::pi * k * t / n;
                re += x[c][t] * std::cos(angle);
                im += x[c][t] * std::sin(angle);
            }
            EXPECT_NEAR(spectrum[c][k].re, re, 1e-4) << c << "/" << k;
            EXPECT_NEAR(spectrum[c][k].im, im, 1e-4) << c << "/" << k;
        }
    Signal<float> back(3, n);
    // This overload writes into a signal the caller has already sized, here 3 channels of 64
    // samples.
    fft.inverse(spectrum, back);
    for (int c = 0; c < 3; ++c)
        for (int t = 0; t < n; ++t)
            EXPECT_NEAR(back[c][t], n * x[c][t], 1e-4) << c << "/" << t;
}

TEST(RealFft, ReplansOnlyWhenTheLengthChanges)
{
    RealFft fft;
    fft.forward(kqtest::randomSignal(1, 512, 1));
    EXPECT_EQ(fft.getSize(), 512);
    EXPECT_EQ(fft.getPlanCount(), 1);

    const Signal<float> x = kqtest::randomSignal(2, 1024, 2);
    const Signal<complex32> first = fft.forward(x);
    EXPECT_EQ(fft.getSize(), 1024);
    EXPECT_EQ(fft.getPlanCount(), 2);
    // Same length as the call before, so the plan count stays at 2. The channel count also changed
    // from the first plan to the second, but not here.
    const Signal<complex32> second = fft.forward(x);
    EXPECT_EQ(fft.getPlanCount(), 2);
    // The same plan and input must repeat exactly, hence no tolerance.
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 513; ++k)
            EXPECT_EQ(first[c][k].re, second[c][k].re);

    // 513 bins are the spectrum of 1024 points: the plan stays.
    fft.inverse(first);
    EXPECT_EQ(fft.getPlanCount(), 2);
}

TEST(RealFft, InverseOnAnEmptyPlanPlansFromTheBinCount)
{
    RealFft fft;
    // With no forward call first, the length must come from the bins: (513 - 1) x 2 = 1024.
    const Signal<complex32> spectrum(2, 513, complex32{1.0f, 0.0f});
    const Signal<float> x = fft.inverse(spectrum);
    EXPECT_EQ(fft.getSize(), 1024);
    ASSERT_EQ(x.numChannels, 2);
    ASSERT_EQ(x.numSamples, 1024);
    // A spectrum of ones is an impulse scaled by 1024; reading the second channel shows that it
    // was transformed too.
    EXPECT_FLOAT_EQ(x[1][0], 1024.0f);
    fft.release();
    EXPECT_EQ(fft.getSize(), 0);
}
