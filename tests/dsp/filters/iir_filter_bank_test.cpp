/*
 * Checks banks that run one set of IIR coefficients over several channels and carry each channel's
 * memory from block to block. The single-precision bank and its double-precision counterpart are
 * compared with a plain scalar filter fed the same samples. New coefficients of the same order and
 * channel count must leave the memory running, while a change of either starts from silence.
 * Refused coefficients, empty banks, in-place use and uneven blocks are also covered.
 */
#include "dsp/filters/iir_filter_bank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace kelm::audio
{
namespace
{

// Transposed direct form II in double precision whose memory survives a change of coefficients, as the bank's
// in-place retuning promises.
struct ReferenceFilter
{
    std::vector<double> b, a, d;

    void setCoefficients(const FilterCoefficients& c)
    {
        b.clear();
        a.clear();
        for (size_t i = 0; i < c.b.size(); ++i)
        {
            b.push_back(c.b[i] / c.a[0]);
            a.push_back(c.a[i] / c.a[0]);
        }
        // Only the coefficients are rebuilt; resize keeps the values already in d, which is what
        // lets the memory outlive a retuning.
        d.resize(b.size(), 0.0); // d[N] stays 0
    }

    double step(double x)
    {
        const double y = b[0] * x + d[0];
        // Ascending order matters: each slot reads d[i + 1] as the previous sample left it, before
        // the next pass overwrites it. The last slot read is the one that stays 0.
        for (size_t i = 0; i + 1 < b.size(); ++i)
            d[i] = b[i + 1] * x - a[i + 1] * y + d[i + 1];
        return y;
    }
};

// The start offset lets successive blocks continue one sine without a jump, and each channel is
// shifted by ch radians so that the channels differ.
Signal<float> sine(int numChannels, int n, int start, double frequency, double sampleRate)
{
    Signal<float> s(numChannels, n);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < n; ++i)
            s[ch][i] = static_cast<float>(
                std::sin(2.0 * std::numbers::pi * frequency * (start + i) / sampleRate + ch));
    return s;
}

TEST(IirFilterBank, RetuningKeepsTheFilterMemory)
{
    // A steady sine through a high shelf whose gain changes every block: the bank must follow a reference
    // whose memory runs on through every change (a reset would leave a transient of the order of the signal).
    const double fs = 48000.0;
    const int numChannels = 2;
    // A 3000 Hz period is 16 samples, so with blocks of 97 every change falls one sample later in
    // the cycle.
    const int block = 97;
    IirFilterBank bank;
    std::vector<ReferenceFilter> reference(numChannels);
    double maxError = 0.0;
    for (int k = 0; k < 12; ++k)
    {
        const auto c = FilterCoefficients::makeHighShelf(1500.0, k % 2 == 0 ? 0.25 : 3.0, fs);
        bank.setCoefficients(numChannels, c);
        for (auto& r : reference)
            r.setCoefficients(c);
        ASSERT_EQ(bank.getOrder(), 2);
        ASSERT_EQ(bank.getNumChannels(), numChannels);
        // The bank reports the coefficients as they were given, not divided by a[0].
        EXPECT_EQ(bank.getCoefficients().b, c.b);

        const Signal<float> x = sine(numChannels, block, k * block, 3000.0, fs);
        Signal<float> y(numChannels, block);
        bank.process(x, y);
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < block; ++i)
                maxError = std::max(maxError, std::abs(y[ch][i] - reference[ch].step(x[ch][i])));
    }
    EXPECT_LT(maxError, 1e-4);
}

TEST(IirFilterBank, ShapeChangesRecreateWithSilentMemory)
{
    IirFilterBank bank;
    const auto lowPass = FilterCoefficients::makeLowPass(500.0, 44100.0);
    bank.setCoefficients(2, lowPass);
    // A loud block fills the memory first; otherwise the silence expected below would prove
    // nothing.
    Signal<float> loud(2, 64, 1.0f);
    bank.process(loud, loud);

    struct Case
    {
        int numChannels;
        FilterCoefficients coefficients;
    };
    // The first change alters only the channel count, the second only the order, from 2 to 1.
    for (const Case& change : {Case{4, lowPass}, Case{4, FilterCoefficients::makeOnePole(0.9)}})
    {
        bank.setCoefficients(change.numChannels, change.coefficients);
        EXPECT_EQ(bank.getNumChannels(), change.numChannels);
        EXPECT_EQ(bank.getOrder(), change.coefficients.getOrder());
        Signal<float> zeros(change.numChannels, 32, 0.0f);
        bank.process(zeros, zeros);
        for (int ch = 0; ch < change.numChannels; ++ch)
            for (int i = 0; i < 32; ++i)
                ASSERT_EQ(zeros[ch][i], 0.0f) << ch << " " << i;
        // Fills the new filter's memory so that the next change also starts from a sounding
        // filter.
        Signal<float> refill(change.numChannels, 64, 1.0f);
        bank.process(refill, refill);
    }
}

TEST(IirFilterBank, ResetSilencesTheMemory)
{
    IirFilterBank bank;
    // A pole at 0.99 decays slowly: after 50 ones the output is about 0.39, and without the reset
    // the next sample would still be close to that.
    bank.setCoefficients(3, FilterCoefficients::makeOnePole(0.99));
    Signal<float> loud(3, 50, 1.0f);
    bank.process(loud, loud);
    bank.reset();
    Signal<float> zeros(3, 40, 0.0f);
    bank.process(zeros, zeros);
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(zeros[ch][i], 0.0f);
}

TEST(IirFilterBank, InPlaceAndAnyBlockSplitGiveTheSameOutput)
{
    const auto c = FilterCoefficients::makeBandPass(2000.0, 2.0, 48000.0);
    const Signal<float> x = sine(2, 3000, 0, 1900.0, 48000.0);

    IirFilterBank whole;
    whole.setCoefficients(2, c);
    Signal<float> expected(2, 3000);
    whole.process(x, expected);

    IirFilterBank split;
    split.setCoefficients(2, c);
    Signal<float> inPlace = x.clone();
    int start = 0;
    // The lengths add up to 3000 and mix very short blocks with long ones. The result is compared
    // within a tolerance because the split may change the rounding.
    for (int n : {1, 7, 1024, 1500, 468})
    {
        Signal<float> part = inPlace.getSamples(start, n);
        split.process(part, part);
        inPlace.setSamples(start, part);
        start += n;
    }
    ASSERT_EQ(start, 3000);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 3000; ++i)
            ASSERT_NEAR(inPlace[ch][i], expected[ch][i], 1e-5f) << ch << " " << i;
}

TEST(IirFilterBank, RefusedCoefficientsLeaveTheFilterAsItWas)
{
    IirFilterBank bank;
    bank.setCoefficients(1, FilterCoefficients::makeOnePole(0.5));
    // a0 = 0 on a reload: the old taps stay in force, the set is stored.
    const FilterCoefficients broken{{1.0, 0.0}, {0.0, 1.0}};
    // Order and channel count match the filter in force, so this is a reload and not a new design.
    bank.setCoefficients(1, broken);
    EXPECT_EQ(bank.getCoefficients().a, broken.a);
    Signal<float> impulse(1, 3, 0.0f);
    impulse[0][0] = 1.0f;
    bank.process(impulse, impulse);
    // The old filter is 0.5 / (1 - 0.5 z), with z one sample of delay, so its impulse response
    // starts 0.5, 0.25.
    EXPECT_FLOAT_EQ(impulse[0][0], 0.5f);
    EXPECT_FLOAT_EQ(impulse[0][1], 0.25f);

    // a0 = 0 on a design: the channel has no filter and its destination stays untouched.
    IirFilterBank fresh;
    fresh.setCoefficients(1, broken);
    Signal<float> x(1, 4, 1.0f);
    // The 7 marks samples that process has not written.
    Signal<float> y(1, 4, 7.0f);
    fresh.process(x, y);
    EXPECT_EQ(y[0][3], 7.0f);
}

TEST(IirFilterBank, EmptyBankDoesNothing)
{
    IirFilterBank bank;
    Signal<float> x(1, 4, 1.0f);
    Signal<float> y(1, 4, 7.0f);
    bank.process(x, y);

    EXPECT_EQ(y[0][0], 7.0f);
    IirFilterBank64 bank64;
    EXPECT_EQ(bank64.process(Signal<double>(2, 8)).numChannels, 0);
}

// Also in place (the delay network filters its work signal that way): the same bits as into a new signal.
TEST(IirFilterBank64, FollowsTheDoubleReferenceAcrossBlocksAndRetuning)
{
    IirFilterBank64 bank;
    IirFilterBank64 inPlace;
    ReferenceFilter reference;
    double maxError = 0.0;
    for (int k = 0; k < 6; ++k)
    {
        // Corners this low put the poles very close to 1, where rounding errors die away slowly;
        // the narrow bound at the end depends on double precision.
        const auto c = FilterCoefficients::makeLowPass(k % 2 == 0 ? 3.0 : 0.5, 48000.0);
        bank.setCoefficients(1, c);
        inPlace.setCoefficients(1, c);
        reference.setCoefficients(c);
        // Short blocks run sample by sample, long ones in look-ahead blocks.
        const int n = k % 3 == 0 ? 5 : 700;
        Signal<double> x(1, n);
        for (int i = 0; i < n; ++i)
            x[0][i] = std::cos(0.37 * (k * 700 + i)) + 0.5;
        const Signal<double> y = bank.process(x);
        ASSERT_EQ(y.numChannels, 1);
        ASSERT_EQ(y.numSamples, n);
        // The reference must advance exactly once per sample, and before the in-place call below
        // overwrites x.
        for (int i = 0; i < n; ++i)
            maxError = std::max(maxError, std::abs(y[0][i] - reference.step(x[0][i])));
        inPlace.process(x, x);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(x[0][i], y[0][i]) << k << ", " << i;
    }
    EXPECT_LT(maxError, 1e-9);
}

} // namespace
} // namespace kelm::audio
