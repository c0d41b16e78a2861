// Direct-form FIR kernels of every class: bit for bit against the scalar model (which outputs are
// sequential sums, the grouping of the others), within rounding of a double convolution, exact on
// impulses and integer sums, with windows that touch inaccessible pages on either side.
#include <cmath>
#include <vector>

#include "fir/fir_copies.h"
#include "primitives/fir/fir_model.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using namespace firtest;

// The kernel and tap arrangement the filter uses in each class.
void runKernel(int cls, const VpFirState* s, const float* p, float* dst, int count)
{
    const int t = s->taps_len;
    const auto direct = vpk_fir_direct_f32_copies[cls];
    if (cls <= 1 || t <= 31)
        direct(s->taps_replicated, p, dst, count, t, 0);
    else if (cls <= 4)
        direct(s->taps_reversed, p, dst, count, t, 1);
    else
        vpk_fir_direct_shifted_f32_copies[cls](s->taps_reversed + 8 * ((t + 16) / 8), p, dst, count, t, 1);
}

class FirDirect : public vptest::PerClass
{
};

// Lengths around every algorithm's boundaries: T <= 3 formulas, groups of four, the T = 31/32 switch,
// one chunk of 17 quads (65 taps), 17 + 1 quads (66) and 17 + 17 + 1 (134).
const int kTaps[] = {1, 2, 3, 4, 5, 7, 8, 9, 13, 16, 31, 32, 33, 36, 61, 65, 66, 128, 134};
const int kCounts[] = {1, 2, 3, 7, 8, 9, 10, 11, 15, 16, 17, 31, 33, 40, 64, 65, 100, 257};

TEST_P(FirDirect, MatchesModelAtEveryAlignment)
{
    alignas(64) static float dstBuf[512 + 16];
    for (int t : kTaps)
    {
        const std::vector<float> taps = vptest::randomFloats(t, 100 + t);
        StateOwner st;
        ASSERT_EQ(vp_fir_create_f32(&st.s, taps.data(), t, nullptr), VP_OK);
        for (int count : kCounts)
            for (int srcShift = 0; srcShift < 4; ++srcShift)
                for (int dstShift : {0, 1, 3, 6})
                {
                    const int len = count + t - 1;
                    const bool before = ((srcShift + count) & 1) != 0;
                    vptest::GuardedBuffer<float> src(len, 4 * srcShift, before);
                    const std::vector<float> x = vptest::randomFloats(len, 7 * count + t);
                    std::copy(x.begin(), x.end(), src.data());
                    float* dst = dstBuf + dstShift;
                    std::fill(dstBuf, dstBuf + 512 + 16, std::nanf(""));
                    runKernel(cls(), st.s, src.data(), dst, count);

                    std::vector<float> expect(count);
                    kernelModel(cls(), taps, x.data(), count, reinterpret_cast<uintptr_t>(dst),
                                reinterpret_cast<uintptr_t>(src.data()), expect.data());
                    const std::vector<double> ref =
                        convolve(taps, std::vector<float>(x.begin(), x.begin() + t - 1),
                                 std::vector<float>(x.begin() + t - 1, x.end()));
                    for (int i = 0; i < count; ++i)
                    {
                        ASSERT_TRUE(sameValue(dst[i], expect[i]))
                            << "T " << t << " count " << count << " src+" << srcShift << " dst+" << dstShift
                            << " output " << i << ": " << dst[i] << " vs model " << expect[i];
                        double mag = 0.0;
                        for (int k = 0; k < t; ++k)
                            mag += std::fabs(static_cast<double>(taps[k]) * x[i + t - 1 - k]);
                        ASSERT_NEAR(dst[i], ref[i], 1.2e-7 * (t + 4) * mag) << "T " << t << " output " << i;
                    }
                    ASSERT_TRUE(std::isnan(dst[count])) << "wrote past the outputs";
                    if (dstShift > 0)
                    {
                        ASSERT_TRUE(std::isnan(dst[-1])) << "wrote before the outputs";
                    }
                }
    }
}

// Exact in every class whatever the order of additions: an impulse returns the reversed taps, a window of
// ones with small integer taps the integer sum of the taps.
TEST_P(FirDirect, ImpulseAndIntegerSumsAreExact)
{
    for (int t : {1, 3, 5, 31, 32, 66, 134})
    {
        std::vector<float> taps(t);
        float sum = 0.0f;
        for (int k = 0; k < t; ++k)
        {
            taps[k] = static_cast<float>((k * 7) % 11) - 5.0f;
            sum += taps[k];
        }
        StateOwner st;
        ASSERT_EQ(vp_fir_create_f32(&st.s, taps.data(), t, nullptr), VP_OK);
        const int count = 50, len = count + t - 1, d = t + 20;
        std::vector<float> impulse(len, 0.0f), ones(len, 1.0f), y(count);
        impulse[d] = vptest::runtime(1.0f);
        runKernel(cls(), st.s, impulse.data(), y.data(), count);
        for (int i = 0; i < count; ++i)
        {
            const int k = d - i;
            const float expect = k >= 0 && k <= t - 1 ? taps[t - 1 - k] : 0.0f;
            ASSERT_TRUE(sameValue(y[i], expect)) << "T " << t << " output " << i;
        }
        runKernel(cls(), st.s, ones.data(), y.data(), count);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(y[i], sum) << "T " << t << " output " << i;
    }
}

VP_INSTANTIATE_PER_CLASS(FirDirect);
} // namespace
} // namespace KQ_UNITY_ID
