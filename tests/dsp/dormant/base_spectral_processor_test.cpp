/*
 * Feeds noise through a minimal spectral processor to check how the base class cuts input into
 * overlapping frames, what it releases and when. The pass-through subclass hands each spectrum
 * straight back, so a difference between output and input comes from framing, windowing or
 * overlap-add. Its constructor prepares, sizes and resets it; after that, process() queues samples
 * and calls processFrame for each frame that is complete. Queued input and overlap carry over
 * between calls, so the order of the blocks matters within a test.
 */
#include "dsp/dormant/base_spectral_processor.h"

#include "spectral_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kelm::audio
{
namespace
{

using spectral_test::makeNoise;
using spectral_test::runInBlocks;

// Emits every spectrum unchanged, so the output is the input times the overlap-added window product.
class PassThrough : public BaseSpectralProcessor
{
  public:
    // Here n is the frame length and k the number of hops per frame: n = 1024 with k = 4 gives a
    // hop of 256. Choose n divisible by k, since n / k drops the remainder.
    PassThrough(int channels, int n, int k)
    {
        prepare(ChannelConfiguration(channels, 48000.0), ChannelConfiguration(channels, 48000.0));
        setFrameSize(n, n / k);
        reset();
    }
    int frames = 0;
    int lastBins = 0;

  protected:
    // The counters expose frames that have run without releasing output yet. The spectrum of n
    // real samples has n / 2 + 1 bins, so lastBins is 513 for n = 1024.
    void processFrame(const Signal<complex32>& spectrum, const Signal<float>&) override
    {
        ++frames;
        lastBins = spectrum.numSamples;
        addOutputFrame(spectrum);
    }
};

// A frame at position p runs once more than p + N samples have arrived. With N 1024 and K 4, 4096
// samples allow frames at 0, 256, ... 2816, which makes 12; the first releases nothing, so 11 x
// 256 = 2816 samples come out.
TEST(BaseSpectralProcessor, ReturnsOnlyHopsOfCompletedFrames)
{
    struct Case
    {
        int n, k, firstBlock, expectedSamples, expectedFrames;
    };
    // With exactly N samples the machine waits for one more; the first hop needs the frame at position hop.
    const Case cases[] = {
        {1024, 2, 1024, 0, 0},   {1024, 2, 1025, 0, 1},     {1024, 2, 1536, 0, 1},
        {1024, 2, 1537, 512, 2}, {1024, 2, 2048, 512, 2},   {1024, 4, 1280, 0, 1},
        {1024, 4, 1281, 256, 2}, {1024, 4, 4096, 2816, 12}, {64, 2, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "N " << c.n << " K " << c.k << " block " << c.firstBlock);
        PassThrough p(2, c.n, c.k);
        const Signal<float> out = p.process(makeNoise(2, c.firstBlock, 1.0f));
        EXPECT_EQ(out.numChannels, 2);
        EXPECT_EQ(out.numSamples, c.expectedSamples);
        EXPECT_EQ(p.frames, c.expectedFrames);
        EXPECT_EQ(p.lastBins, c.expectedFrames > 0 ? c.n / 2 + 1 : 0);
    }
}

TEST(BaseSpectralProcessor, PassThroughReconstructsInputWithoutShiftForAnyBlockSplit)
{
    for (int k : {2, 4})
    {
        SCOPED_TRACE(::testing::Message() << "K " << k);
        const int n = 512;
        const Signal<float> input = makeNoise(2, 8192, 0.5f);
        PassThrough whole(2, n, k);
        const Signal<float> reference = whole.process(input);
        // Frames at 0, hop, ... while more than N samples remain; every frame but the first releases one hop.
        const int hop = n / k;
        // For K 2 this is 7679 / 256 = 29 whole hops, or 7424 samples. The integer division has to
        // come before the multiplication, because it drops the partial hop.
        EXPECT_EQ(reference.numSamples, ((input.numSamples - n - 1) / hop) * hop);

        for (int ch = 0; ch < 2; ++ch)
        {
            double error = 0.0, energy = 0.0;
            for (int t = 0; t < reference.numSamples; ++t)
            {
                const double d = reference[ch][t] - input[ch][t];
                error += d * d;
                energy += static_cast<double>(input[ch][t]) * input[ch][t];
            }
            // The symmetric Hann window squared overlap-adds to one within a fraction of a percent.
            EXPECT_LT(std::sqrt(error / energy), 0.01) << "channel " << ch;
        }

        // Blocks of 1 complete a frame on a single sample, 100 is shorter than both hops (256 and
        // 128), and 777 exceeds a whole frame, so one call can run several.
        for (int blockSize : {1, 100, 777})
        {
            PassThrough split(2, n, k);
            const Signal<float> out = runInBlocks(split, input, blockSize);
            // A length mismatch has to stop the test here, because the loops below index reference
            // by the length of out.
            ASSERT_EQ(out.numSamples, reference.numSamples) << "blocks of " << blockSize;
            for (int ch = 0; ch < 2; ++ch)
                for (int t = 0; t < out.numSamples; ++t)
                    ASSERT_NEAR(out[ch][t], reference[ch][t], 1e-6f)
                        << "blocks of " << blockSize << " t " << t;
        }
    }
}

TEST(BaseSpectralProcessor, ReportsFrameAndHopAsLatencyAndHasNoParameters)
{
    PassThrough p(1, 2048, 4);
    LatencyInfo info;
    // Start from values that differ from the expected ones, so the checks prove that getLatency
    // overwrites these fields.
    info.latency = 7;
    info.flag = true;
    p.getLatency(info);
    EXPECT_EQ(info.outputDelay, 2560);
    EXPECT_EQ(info.latency, 0);
    EXPECT_FALSE(info.flag);
    float lo = 0, hi = 0;
    EXPECT_THROW(p.getParameterRange(0, lo, hi), std::out_of_range);
    EXPECT_THROW(p.getParameter(0), std::out_of_range);
    EXPECT_THROW(p.setParameter(0, 1.0f, true), std::out_of_range);
}

TEST(BaseSpectralProcessor, EmptyAndStoragelessBlocksAddNothing)
{
    PassThrough p(2, 256, 2);
    // (1000 - 256 - 1) / 128 = 5 whole hops, so 640 samples come out of 6 frames.
    EXPECT_EQ(p.process(makeNoise(2, 1000, 1.0f)).numSamples, 640);
    EXPECT_EQ(p.process(Signal<float>()).numSamples, 0);
    EXPECT_EQ(p.process(Signal<float>(2, 0)).numSamples, 0);
    // A block of another channel count is refused rather than read past the windows.
    EXPECT_EQ(p.process(makeNoise(3, 500, 1.0f)).numSamples, 0);
    EXPECT_EQ(p.frames, 6);
    // With 1128 samples queued in total, 6 hops are due and 5 are already out, leaving 128. Had
    // the refused block been queued, more would appear here.
    EXPECT_EQ(p.process(makeNoise(2, 128, 1.0f)).numSamples, 128);
}

TEST(BaseSpectralProcessor, ProcessBeforePrepareReturnsNothing)
{
    struct Unprepared : BaseSpectralProcessor
    {
        void processFrame(const Signal<complex32>& s, const Signal<float>&) override { addOutputFrame(s); }
    } p;
    EXPECT_EQ(p.process(makeNoise(1, 4096, 1.0f)).numSamples, 0);
    // This one is prepared, but for zero channels, and must not run a frame although 4096 samples
    // exceed its frame length.
    PassThrough noChannels(0, 256, 2);
    EXPECT_EQ(noChannels.process(Signal<float>(0, 4096)).numSamples, 0);
    EXPECT_EQ(noChannels.frames, 0);
    LatencyInfo info;
    p.getLatency(info);
    EXPECT_EQ(info.outputDelay, 0);
}

TEST(BaseSpectralProcessor, ResetRestartsTheStreamAndTwoResetsEqualOne)
{
    const Signal<float> input = makeNoise(1, 3000, 1.0f);
    PassThrough fresh(1, 256, 4);
    const Signal<float> expected = fresh.process(input);

    PassThrough p(1, 256, 4);
    // Leaves both unread input and a half-built overlap behind, so that a reset that cleared only
    // one of them would change the output below.
    p.process(makeNoise(1, 999, 1.0f, 5));
    p.reset();
    p.reset();
    const Signal<float> out = p.process(input);
    ASSERT_EQ(out.numSamples, expected.numSamples);
    for (int t = 0; t < out.numSamples; ++t)
        ASSERT_EQ(out[0][t], expected[0][t]) << t;
}

TEST(BaseSpectralProcessor, QueuedSamplesDoNotShareTheCallersBuffer)
{
    const Signal<float> input = makeNoise(1, 1000, 1.0f);
    PassThrough reference(1, 512, 2);
    reference.process(input.getSamples(0, 600));
    const Signal<float> expected = reference.process(input.getSamples(600, 400));

    PassThrough p(1, 512, 2);
    Signal<float> buffer = input.getSamples(0, 600);
    p.process(buffer);
    vp_fill_f32(99.0f, buffer[0], buffer.numSamples); // a host writing its buffer again
    // The second frame covers samples 256 to 767, so it still needs samples 256 to 599 of the
    // first call, which the caller has since overwritten with 99.
    const Signal<float> out = p.process(input.getSamples(600, 400));
    ASSERT_EQ(out.numSamples, expected.numSamples);
    for (int t = 0; t < out.numSamples; ++t)
        ASSERT_EQ(out[0][t], expected[0][t]) << t;
}

} // namespace
} // namespace kelm::audio
