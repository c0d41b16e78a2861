/*
 * Tests the multichannel signal type: its storage, its arithmetic and its conversions. A signal is
 * a channel and sample count over storage that copies share, so many tests ask whether a result
 * writes through to another signal or stands alone. The rest compare operators, reductions and
 * generators with small hand-worked values, including zeros, infinities, NaN and empty shapes. The
 * ramp and tone tests also cover what lets blocks join without a step: a ramp stops short of its
 * target, and a tone hands its phase on.
 */
#include "dsp/signal/signal.h"
#include "signal_test_support.h"
#include "support/heap_counter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace kelm::audio;
using kelm::audio::test::channelOf;
using kelm::audio::test::makeSignal;
using kelm::audio::test::opaque;
using ::testing::ElementsAre;
using ::testing::FloatNear;

namespace
{

TEST(SignalData, AllocatesAlignedBuffersAndNullForZeroSamples)
{
    SignalData<float> data(3, 5);
    EXPECT_EQ(data.length, 5);
    EXPECT_EQ(data.capacity, 5);
    ASSERT_EQ(data.channels.size(), 3u);
    for (float* p : data.channels)
    {
        ASSERT_NE(p, nullptr);
        // Buffers start on 32-byte boundaries, which holds for each channel separately, not just
        // for the first.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
    }
    // The channel list keeps its length without samples; its entries are null, so code must look
    // at the sample count before it uses a pointer.
    SignalData<complex32> empty(2, 0);
    EXPECT_EQ(empty.channels.size(), 2u);
    EXPECT_EQ(empty.channels[0], nullptr);
}

// Each row derives a second signal from the first, then the first is changed in place. If the
// storage is shared, the 2 at [0][1] reads 12 in both; otherwise the second keeps its value.
TEST(Signal, SharingTable)
{
    struct Case
    {
        const char* name;
        bool shareExpected;
        // A plain function pointer is enough because the lambdas capture nothing.
        Signal<float> (*makeSecond)(const Signal<float>&);
    };
    const Case cases[] = {
        {"assignment shares", true, [](const Signal<float>& a) { return a; }},
        {"clone does not", false, [](const Signal<float>& a) { return a.clone(); }},
        {"resize within capacity shares", true,
         [](const Signal<float>& a)
         {
             // The new shape fits the 2 by 3 storage, so just b's counts change and a keeps its
             // own shape.
             Signal<float> b = a;
             b.resize(1, 2);
             return b;
         }},
        {"resize beyond capacity detaches", false,
         [](const Signal<float>& a)
         {
             Signal<float> b = a;
             // Five samples exceed the capacity of three, so b moves to new storage and a is left
             // alone.
             b.resize(2, 5);
             return b;
         }},
        {"resize to more channels detaches", false,
         [](const Signal<float>& a)
         {
             Signal<float> b = a;
             b.resize(3, 3);
             return b;
         }},
        {"returned signals are fresh", false, [](const Signal<float>& a) { return a * 1.0f; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Signal<float> first = makeSignal({{1, 2, 3}, {4, 5, 6}});
        Signal<float> second = c.makeSecond(first);
        const float before = second[0][1];
        first += makeSignal({{10, 10, 10}, {10, 10, 10}});
        if (c.shareExpected)
            EXPECT_EQ(second[0][1], 12.0f);
        else
            EXPECT_EQ(second[0][1], before);
    }
}

TEST(Signal, ResizeKeepsSamplesAndCloneTakesTheSmallerCapacity)
{
    Signal<float> s = makeSignal({{1, 2, 3, 4}, {5, 6, 7, 8}});
    // The address shows whether a resize stayed in place. Shrinking to 1 by 2 changes just the
    // counts, so growing back to 2 by 4 finds the old samples, even in the channel that was
    // hidden.
    auto* storage = s.data.get();
    s.resize(1, 2);
    EXPECT_EQ(s.data.get(), storage);
    s.resize(2, 4);
    EXPECT_EQ(s.data.get(), storage);
    EXPECT_THAT(channelOf(s, 1), ElementsAre(5, 6, 7, 8));

    // The storage still has room for four samples, but a clone is sized by the visible count, so
    // its capacity is 3.
    s.resize(2, 3);
    const Signal<float> c = s.clone();
    EXPECT_EQ(c.data->capacity, 3);
    EXPECT_THAT(channelOf(c, 1), ElementsAre(5, 6, 7));

    Signal<float> fromEmpty;
    fromEmpty.resize(2, 3);
    ASSERT_TRUE(fromEmpty.hasStorage());
    EXPECT_EQ(fromEmpty.data->channels.size(), 2u);
}

TEST(Signal, EmptySignals)
{
    // Two kinds of empty differ: a default signal has no storage, while one made with zero
    // channels has some. Clones keep that difference.
    const Signal<float> none;
    const Signal<float> noneClone = none.clone();
    EXPECT_EQ(noneClone.numChannels, 0);
    EXPECT_EQ(noneClone.numSamples, 0);
    EXPECT_FALSE(noneClone.hasStorage());

    const Signal<float> zeroChannels(0, 4);
    const Signal<float> zc = zeroChannels.clone();
    EXPECT_EQ(zc.numChannels, 0);
    EXPECT_TRUE(zc.hasStorage());
    // Reductions give one value per channel, so without channels the result is an empty vector.
    EXPECT_TRUE(zeroChannels.sum().empty());
    EXPECT_TRUE(none.rms().empty());
    EXPECT_EQ((zeroChannels + zeroChannels).numChannels, 0);

    // Channels without samples: null buffers, every primitive refuses, nothing crashes.
    Signal<float> noSamples(2, 0, 1.0f);
    noSamples *= 3.0f;
    EXPECT_EQ((noSamples * noSamples).numSamples, 0);
    // A channel without samples has an rms of 0; dividing by its sample count would give NaN.
    EXPECT_THAT(noSamples.rms(), ElementsAre(0.0f, 0.0f));
}

TEST(Signal, ScalarOperatorEdgeValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Signal<float> s = makeSignal({{opaque(nan), opaque(inf), -opaque(inf), 2.0f, -3.0f}});

    Signal<float> same = s.clone();
    // Dividing by a zero scalar leaves the samples as they were: 2 stays 2 instead of becoming
    // infinite.
    same /= opaque(0.0f);
    EXPECT_TRUE(std::isnan(same[0][0]));
    EXPECT_EQ(same[0][1], inf);
    EXPECT_EQ(same[0][3], 2.0f);

    // A zero factor clears the signal instead of multiplying. By IEEE rules NaN and infinity times
    // 0 would stay NaN, and -3 times 0 would be -0; here the result is +0 throughout.
    const Signal<float> zero = s * opaque(0.0f);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(zero[0][i], 0.0f) << i;
        EXPECT_FALSE(std::signbit(zero[0][i])) << i;
    }

    const Signal<float> one = s * 1.0f;
    EXPECT_TRUE(std::isnan(one[0][0]));
    EXPECT_EQ(one[0][4], -3.0f);

    EXPECT_THAT(channelOf(makeSignal({{2, -4}}) / 4.0f, 0), ElementsAre(0.5f, -1.0f));
    EXPECT_THAT(channelOf(2.0f * makeSignal({{2, -4}}), 0), ElementsAre(4.0f, -8.0f));
}

TEST(Signal, ElementwiseOperators)
{
    const Signal<float> a = makeSignal({{1, 2, 3}, {4, 5, 6}});
    const Signal<float> b = makeSignal({{2, 2, 0}, {1, -1, 2}});
    EXPECT_THAT(channelOf(a + b, 1), ElementsAre(5, 4, 8));
    EXPECT_THAT(channelOf(a - b, 1), ElementsAre(3, 6, 4));
    EXPECT_THAT(channelOf(a * b, 0), ElementsAre(2, 4, 0));
    const Signal<float> q = a / b;
    EXPECT_THAT(channelOf(q, 1), ElementsAre(FloatNear(4, 1e-6f), FloatNear(-5, 1e-6f), FloatNear(3, 1e-6f)));
    // Between two signals a zero divisor follows IEEE rules, 3 / 0 being infinity, unlike the
    // scalar division tested above.
    EXPECT_EQ(q[0][2], std::numeric_limits<float>::infinity());
    // Operands untouched.
    EXPECT_THAT(channelOf(a, 0), ElementsAre(1, 2, 3));
}

TEST(Signal, CopyingMembers)
{
    Signal<float> dst(2, 6, 0.0f);
    const Signal<float> src = makeSignal({{1, 2, 3}, {4, 5, 6}});
    dst.setSamples(2, src);
    EXPECT_THAT(channelOf(dst, 1), ElementsAre(0, 0, 4, 5, 6, 0));
    // Copies samples 1 and 2 of src to the front of dst, so 2 and 3 replace the two zeros and the
    // 1 written before stays.
    dst.copyFrom(0, src, 1, 3);
    EXPECT_THAT(channelOf(dst, 0), ElementsAre(2, 3, 1, 2, 3, 0));

    Signal<float> wide(3, 3, 0.0f);
    // Channels 0 and 1 of src land in 1 and 2, so channel 2 holds src's second row.
    wide.setChannels(1, src);
    EXPECT_THAT(channelOf(wide, 2), ElementsAre(4, 5, 6));

    // getChannels writes this->numSamples samples per channel whatever the destination's numSamples says.
    Signal<float> dest(1, 5, -1.0f);
    // The count is lowered to 1 although the buffer holds five. Three samples arrive all the same,
    // so the caller must supply room for the source's length. The count is then put back to make
    // them visible.
    dest.numSamples = 1;
    wide.getChannels(2, dest);
    dest.numSamples = 5;
    EXPECT_THAT(channelOf(dest, 0), ElementsAre(4, 5, 6, -1, -1));

    Signal<float> target(2, 3, 0.0f);
    Signal<float> alias = target;
    // assign copies into the storage target already has, so alias sees the new samples. Plain
    // assignment would have pointed target at src's storage and left alias with zeros.
    target.assign(src);
    EXPECT_THAT(channelOf(alias, 1), ElementsAre(4, 5, 6));
}

TEST(Signal, ShapeOperations)
{
    const Signal<float> a = makeSignal({{1, 2, 3}, {4, 5, 6}});
    // The result has the two channels of the first operand; the third channel of the second is
    // dropped. The lengths add up, 3 + 2 = 5.
    const Signal<float> joined = concatenate(a, makeSignal({{7, 8}, {9, 10}, {11, 12}}));
    EXPECT_EQ(joined.numChannels, 2);
    EXPECT_THAT(channelOf(joined, 1), ElementsAre(4, 5, 6, 9, 10));
    EXPECT_THAT(channelOf(a.getSamples(1, 2), 1), ElementsAre(5, 6));
    const Signal<float> ch1 = a.getChannel(1);
    EXPECT_EQ(ch1.numChannels, 1);
    EXPECT_THAT(channelOf(ch1, 0), ElementsAre(4, 5, 6));
    // Repeats the first channel three times; the second channel of a is not used.
    const Signal<float> rep = a.replicate(3);
    EXPECT_EQ(rep.numChannels, 3);
    EXPECT_THAT(channelOf(rep, 2), ElementsAre(1, 2, 3));
    // Adds across channels at each sample, 1 + 4 = 5, and so gives a signal, where sum adds along
    // each channel and gives one number.
    EXPECT_THAT(channelOf(a.sumChannels(), 0), ElementsAre(5, 7, 9));
    EXPECT_THAT(channelOf(reverse(a), 1), ElementsAre(6, 5, 4));
}

TEST(Signal, ElementwiseFunctions)
{
    const Signal<float> x = makeSignal({{4, -9, 0.25f, 1}});
    EXPECT_THAT(channelOf(abs(x), 0), ElementsAre(4, 9, 0.25f, 1));
    EXPECT_THAT(channelOf(square(x), 0), ElementsAre(16, 81, 0.0625f, 1));
    const Signal<float> r = sqrt(x);
    EXPECT_FLOAT_EQ(r[0][0], 2.0f);
    EXPECT_TRUE(std::isnan(r[0][1]));
    // clipBelow sets a floor, so -9 and 0.25 rise to 0.5. clipAbove sets a ceiling, so 4 and 1
    // fall to 0.5 and -9 passes.
    EXPECT_THAT(channelOf(clipBelow(x, 0.5f), 0), ElementsAre(4, 0.5f, 0.5f, 1));
    EXPECT_THAT(channelOf(clipAbove(x, 0.5f), 0), ElementsAre(0.5f, -9, 0.25f, 0.5f));
    EXPECT_THAT(channelOf(clip(x, 0.5f, 2.0f), 0), ElementsAre(2, 0.5f, 0.5f, 1));
    EXPECT_NEAR(log(x)[0][0], std::log(4.0f), 1e-6f);
}

TEST(Signal, DecibelConversions)
{
    // Levels are amplitudes, 20 * log10(x), so 10 gives 20 dB. Zero gives minus infinity, with no
    // floor put under it.
    const Signal<float> db = makeSignal({{1, 10, opaque(0.0f), 0.5f}}).toDecibels();
    EXPECT_NEAR(db[0][0], 0.0f, 1e-6f);
    EXPECT_NEAR(db[0][1], 20.0f, 1e-5f);
    EXPECT_EQ(db[0][2], -std::numeric_limits<float>::infinity());
    EXPECT_NEAR(db[0][3], -6.0206f, 1e-4f);

    const Signal<float> lin = fromDecibels(makeSignal({{20, 0, -6.0206f}}));
    EXPECT_NEAR(lin[0][0], 10.0f, 1e-5f);
    EXPECT_NEAR(lin[0][1], 1.0f, 1e-6f);
    EXPECT_NEAR(lin[0][2], 0.5f, 1e-5f);
}

TEST(Signal, Reductions)
{
    // The first channel is negative throughout, which would expose a maximum that starts its
    // search from 0. The rms of the second is sqrt((1 + 9 + 4 + 0) / 4).
    const Signal<float> s = makeSignal({{-0.5f, -0.5f, -0.5f, -0.5f}, {1, -3, 2, 0}});
    EXPECT_THAT(s.sum(), ElementsAre(-2.0f, 0.0f));
    EXPECT_THAT(s.max(), ElementsAre(-0.5f, 2.0f));
    EXPECT_THAT(s.rms(), ElementsAre(FloatNear(0.5f, 1e-6f), FloatNear(std::sqrt(14.0f / 4.0f), 1e-6f)));
}

TEST(Signal, ComplexOperations)
{
    Signal<complex32> a(1, 2, complex32{3.0f, 4.0f});
    Signal<complex32> b(1, 2, complex32{0.0f, 1.0f});
    // (3 + 4i) * i = -4 + 3i, so a product taken part by part, 0 and 4, would fail.
    const Signal<complex32> prod = a * b;
    EXPECT_EQ(prod[0][1].re, -4.0f);
    EXPECT_EQ(prod[0][1].im, 3.0f);
    const Signal<complex32> diff = a - b;
    EXPECT_EQ(diff[0][0].re, 3.0f);
    EXPECT_EQ(diff[0][0].im, 3.0f);
    EXPECT_FLOAT_EQ(a.magnitude()[0][0], 5.0f);
    EXPECT_FLOAT_EQ(b.phase()[0][0], static_cast<float>(M_PI / 2));

    const Signal<complex32> c = makeSignal({{2, -1}}).toComplex();
    EXPECT_EQ(c[0][1].re, -1.0f);
    EXPECT_EQ(c[0][1].im, 0.0f);
    const Signal<complex32> polar = polarToComplex(makeSignal({{2}}), makeSignal({{0}}));
    EXPECT_FLOAT_EQ(polar[0][0].re, 2.0f);
    EXPECT_EQ(polar[0][0].im, 0.0f);

    // Taken before the in-place product, so it must still hold the old values afterwards.
    Signal<complex32> deep = a.clone();
    a *= b;
    EXPECT_EQ(deep[0][0].re, 3.0f);
}

TEST(Signal, PrecisionConversions)
{
    Signal<double> d(1, 2);
    d[0][0] = 0.1;
    d[0][1] = -2.5;
    const Signal<float> f = d.toFloat();
    EXPECT_EQ(f[0][0], 0.1f);
    EXPECT_EQ(f[0][1], -2.5f);
    const Signal<double> back = f.toDouble();
    // Widening is exact and does not bring back the digits lost in the narrowing: the result is
    // the float nearest to 0.1, not the double 0.1.
    EXPECT_EQ(back[0][0], static_cast<double>(0.1f));
    EXPECT_NEAR(back[0][0], 0.100000001490116, 1e-15);
}

TEST(Signal, RampTable)
{
    struct Case
    {
        int channels, samples;
        float from, to;
        std::vector<float> expected;
    };
    // Sample i of n is from + (to - from) * (1 - cos(pi * i / n)) / 2. For n = 4 and i = 1 that is
    // (1 - 0.7071) / 2 = 0.1464. The target itself is not reached, the last of four being 0.8536,
    // so a following block can begin on it. A one-sample ramp is just its start value.
    const Case cases[] = {
        {2, 4, 0.0f, 1.0f, {0.0f, 0.1464f, 0.5f, 0.8536f}},
        {1, 4, 1.0f, 0.0f, {1.0f, 0.8536f, 0.5f, 0.1464f}},
        {1, 8, 0.5f, 0.5f, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
        {1, 1, 1.0f, 0.0f, {1.0f}},
        {1, 2, -1.0f, 1.0f, {-1.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.samples << " samples " << c.from << " -> " << c.to);
        const Signal<float> r = makeRamp(c.channels, c.samples, c.from, c.to);
        ASSERT_EQ(r.numChannels, c.channels);
        ASSERT_EQ(r.numSamples, c.samples);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < c.samples; ++i)
                EXPECT_NEAR(r[ch][i], c.expected[static_cast<size_t>(i)], 1e-4f) << ch << "," << i;
    }
    EXPECT_EQ(makeRamp(0, 4, 0.0f, 1.0f).numChannels, 0);

    // Complementary fades add up to one.
    const Signal<float> sum = makeRamp(1, 64, 1.0f, 0.0f) + makeRamp(1, 64, 0.0f, 1.0f);
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR(sum[0][i], 1.0f, 1e-6f);
}

// The in-place product with a ramp is the product with makeRamp's signal, bit for bit (flat, one-sample and
// empty ramps and non-finite samples included), and reuses its work storage.
TEST(Signal, MultiplyByRampEqualsTheProductWithMakeRamp)
{
    struct Case
    {
        int samples;
        float from, to;
    };
    const Case cases[] = {{64, 0.0f, 1.0f}, {64, 1.0f, 0.0f}, {33, 0.25f, 0.25f},
                          {1, 1.0f, 0.0f},  {0, 0.0f, 1.0f},  {7, -2.0f, 3.0f}};
    Signal<float> work;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.samples << " samples " << c.from << " -> " << c.to);
        Signal<float> x(3, c.samples);
        for (int ch = 0; ch < 3; ++ch)
            for (int i = 0; i < c.samples; ++i)
                x[ch][i] = static_cast<float>(i % 5 - 2) * 0.3f + static_cast<float>(ch);
        // Index 2 is written below, so the one-sample and empty cases must be left out.
        if (c.samples > 2)
        {
            x[1][1] = std::numeric_limits<float>::quiet_NaN();
            x[2][2] = std::numeric_limits<float>::infinity();
        }
        // Computed first, because the call below overwrites x.
        const Signal<float> expected = x * makeRamp(3, c.samples, c.from, c.to);
        multiplyByRamp(x, c.from, c.to, work);
        // Without samples the channel pointers are null and must not reach memcmp. Bytes are
        // compared because NaN is unequal to itself under ==.
        for (int ch = 0; ch < 3 && c.samples > 0; ++ch)
            EXPECT_EQ(std::memcmp(x[ch], expected[ch], sizeof(float) * static_cast<size_t>(c.samples)), 0)
                << ch;
    }
    if (kelm::testsupport::heapCountingAvailable())
    {
        // work has already served 64 samples in the loop above, so 48 fit without growing it. x is
        // made before the counter starts, to keep its own allocation out of the count.
        Signal<float> x(2, 48, 1.0f);
        const kelm::testsupport::HeapCallCounter counter;
        multiplyByRamp(x, 1.0f, 0.5f, work);
        EXPECT_EQ(counter.calls().total(), 0);
    }
}

TEST(Signal, ToneIsContinuousAcrossCalls)
{
    const float rate = 48000.0f, freq = 1000.0f;
    float phase = 0.0f;
    const Signal<float> first = Signal<float>::makeTone(3, 100, rate, 0.5f, freq, &phase);
    // One cycle is 48 samples, so 100 samples end 4 samples into the third cycle. The second call
    // has to start there, at 0.5 * cos(30 degrees) = 0.433; a phase that started over would give
    // 0.5.
    const Signal<float> second = Signal<float>::makeTone(3, 100, rate, 0.5f, freq, &phase);
    for (int ch = 1; ch < 3; ++ch)
        EXPECT_EQ(channelOf(first, ch), channelOf(first, 0));
    for (int n = 0; n < 100; ++n)
    {
        EXPECT_NEAR(first[0][n], 0.5 * std::cos(2 * M_PI * freq / rate * n), 1e-5);
        EXPECT_NEAR(second[2][n], 0.5 * std::cos(2 * M_PI * freq / rate * (n + 100)), 1e-5);
    }

    // A refused tone is silent and leaves the phase alone.
    float badPhase = 1.0f;
    // 30000 Hz lies above half the sample rate, 24000 Hz, and cannot be represented.
    const Signal<float> refused = Signal<float>::makeTone(2, 8, rate, 1.0f, 30000.0f, &badPhase);
    EXPECT_EQ(badPhase, 1.0f);
    EXPECT_THAT(channelOf(refused, 1), ElementsAre(0, 0, 0, 0, 0, 0, 0, 0));
}

} // namespace
