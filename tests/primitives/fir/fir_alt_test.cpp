// The two FIR kinds without a history: the single-rate filter over a source that carries its own history
// and the polyphase rational-rate filter, in every class, against double sums (exact with small integers),
// with sources ending at an inaccessible page at every 4-byte alignment, and the state left unread-only.
#include <cmath>
#include <cstring>
#include <vector>

#include "fir/fir_kernels.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::GuardedBuffer;

class FirHistoryFree : public vptest::PerClass
{
};

// A record of one of the two kinds over caller-owned taps; free leaves the memory alone.
VpFirState makeState(VpContextKind kind, std::vector<float>& taps)
{
    VpFirState s{};
    s.kind = kind;
    s.taps_reversed = taps.data();
    s.taps_len = static_cast<int32_t>(taps.size());
    s.mr_up_factor = 1;
    s.mr_down_factor = 1;
    return s;
}

std::vector<float> smallIntegers(size_t n, uint32_t seed)
{
    std::vector<float> v = vptest::randomFloats(n, seed, -8.0f, 8.0f);
    for (float& x : v)
        x = std::floor(x);
    return v;
}

// Polyphase reference: source sample s sits at fine position P0 + s U; output i at Q0 + i D takes tap
// (P0 + s U - Qi) of every sample whose offset from the output lies in 0..T-1.
struct Polyphase
{
    int up, down, taps;
    int64_t inStart, outStart;
    int iterations;

    int64_t outputs() const
    {
        const int64_t total = int64_t{iterations} * up * down;
        return outStart >= total ? 0 : (total - outStart + down - 1) / down;
    }
    // Source samples the outputs read: one past the last sample within reach of the last output.
    int64_t sourceLen() const
    {
        int64_t len = 0;
        for (int64_t i = 0; i < outputs(); ++i)
            for (int64_t s = 0;; ++s)
            {
                const int64_t d = inStart + s * up - (outStart + i * down);
                if (d >= taps)
                    break;
                if (d >= 0)
                    len = std::max(len, s + 1);
            }
        return len;
    }
    double output(const std::vector<float>& t, const float* x, int64_t i) const
    {
        double sum = 0.0;
        for (int64_t s = 0;; ++s)
        {
            const int64_t d = inStart + s * up - (outStart + i * down);
            if (d >= taps)
                return sum;
            if (d >= 0)
                sum += static_cast<double>(t[d]) * x[s];
        }
    }
};

// Runs the record over a source ending at a guard page (offset floats short of it) and checks every
// output against the reference within float rounding (exactly with `exact`), and that no field changed.
template <class Reference>
void expectFilter(VpFirState& st, const std::vector<float>& x, int n, int outputs, const Reference& ref,
                  bool exact, size_t offset)
{
    GuardedBuffer<float> src(x.size(), 4 * offset);
    std::copy(x.begin(), x.end(), src.data());
    std::vector<float> dst(outputs + 1, 1234.0f);
    const VpFirState before = st;
    ASSERT_EQ(vp_fir_filter_f32(src.data(), dst.data(), n, &st), VP_OK);
    EXPECT_EQ(std::memcmp(&before, &st, sizeof st), 0) << "the filter only reads the state";
    EXPECT_EQ(dst[outputs], 1234.0f) << "nothing past the outputs is written";
    double magnitude = 0.0;
    for (int k = 0; k < st.taps_len; ++k)
        magnitude += std::fabs(st.taps_reversed[k]);
    for (int i = 0; i < outputs; ++i)
    {
        const double want = ref(i);
        if (exact)
            ASSERT_EQ(dst[i], want) << "output " << i;
        else
            ASSERT_NEAR(dst[i], want, 1e-6 * magnitude) << "output " << i;
    }
}

TEST_P(FirHistoryFree, SingleRateMatchesTheConvolution)
{
    for (int t : {1, 2, 3, 4, 5, 8, 9, 16, 17, 31, 100})
        for (int n : {1, 3, 4, 6, 7, 33})
            for (bool exact : {false, true})
            {
                SCOPED_TRACE(testing::Message() << "T " << t << " n " << n << (exact ? " integers" : ""));
                std::vector<float> taps = exact ? smallIntegers(t, t) : vptest::randomFloats(t, t);
                const std::vector<float> x =
                    exact ? smallIntegers(n + t - 1, n + 7 * t) : vptest::randomFloats(n + t - 1, n + 7 * t);
                VpFirState st = makeState(VP_CTX_FIR_ALT_F32, taps);
                auto ref = [&](int i)
                {
                    double sum = 0.0;
                    for (int k = 0; k < t; ++k)
                        sum += static_cast<double>(taps[k]) * x[i + k];
                    return sum;
                };
                for (size_t offset = 0; offset < 4; ++offset)
                    expectFilter(st, x, n, n, ref, exact, offset);
            }
}

TEST_P(FirHistoryFree, SingleTapIsAProduct)
{
    std::vector<float> taps = {0.3f};
    VpFirState st = makeState(VP_CTX_FIR_ALT_F32, taps);
    const std::vector<float> x = vptest::randomFloats(13, 5);
    std::vector<float> y(13);
    ASSERT_EQ(vp_fir_filter_f32(x.data(), y.data(), 13, &st), VP_OK);
    for (int i = 0; i < 13; ++i)
        ASSERT_EQ(y[i], 0.3f * x[i]);
}

TEST_P(FirHistoryFree, PolyphaseMatchesTheReference)
{
    const Polyphase cases[] = {
        {2, 1, 4, 0, 0, 3},   {1, 1, 9, 0, 0, 20},  {3, 2, 17, 0, 0, 11},  {2, 3, 12, 1, 0, 9},
        {4, 1, 40, 0, -3, 7}, {5, 4, 41, 2, 0, 6},  {2, 1, 100, 0, 0, 30}, {1, 3, 70, 0, 5, 25},
        {3, 1, 2, 0, 0, 5},   {7, 5, 200, 6, 1, 4}, {1, 1, 64, 0, 0, 50},  {2, 2, 5, 1, 0, 8},
    };
    for (const Polyphase& c : cases)
        for (bool exact : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "U " << c.up << " D " << c.down << " T " << c.taps << " P0 "
                                            << c.inStart << " Q0 " << c.outStart << " n " << c.iterations);
            std::vector<float> taps =
                exact ? smallIntegers(c.taps, c.taps) : vptest::randomFloats(c.taps, c.taps);
            VpFirState st = makeState(VP_CTX_FIR_MR_ALT_F32, taps);
            st.mr_up_factor = c.up;
            st.mr_down_factor = c.down;
            st.mr_input_start = static_cast<int32_t>(c.inStart);
            st.mr_output_start = static_cast<int32_t>(c.outStart);
            const int64_t len = c.sourceLen();
            const std::vector<float> x =
                exact ? smallIntegers(len, c.up + 5 * c.taps) : vptest::randomFloats(len, c.up + 5 * c.taps);
            auto ref = [&](int i) { return c.output(taps, x.data(), i); };
            for (size_t offset = 0; offset < 4; ++offset)
                expectFilter(st, x, c.iterations, static_cast<int>(c.outputs()), ref, exact, offset);
        }
}

// Two phases of two taps each: even outputs take t0, t2 from the cursor, odd ones t1, t3 one sample on.
TEST_P(FirHistoryFree, TwoPhaseWorkedExample)
{
    std::vector<float> taps = {1.0f, 10.0f, 100.0f, 1000.0f};
    VpFirState st = makeState(VP_CTX_FIR_MR_ALT_F32, taps);
    st.mr_up_factor = 2;
    const float x[5] = {1, 2, 3, 4, 5};
    float y[6];
    ASSERT_EQ(vp_fir_filter_f32(x, y, 3, &st), VP_OK);
    const float want[6] = {1 + 100 * 2,       10 * 2 + 1000 * 3, 2 + 100 * 3,
                           10 * 3 + 1000 * 4, 3 + 100 * 4,       10 * 4 + 1000 * 5};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(y[i], want[i]) << "output " << i;
}

// One phase at unit rates is the single-rate kind over the same taps (starting at 5, the call's fine grid
// of 40 positions holds 35 outputs); an output start at or past the end of the grid writes nothing.
TEST_P(FirHistoryFree, PolyphaseEdges)
{
    std::vector<float> taps = smallIntegers(23, 3);
    const std::vector<float> x = smallIntegers(40 + 22, 4);
    VpFirState single = makeState(VP_CTX_FIR_ALT_F32, taps);
    VpFirState poly = makeState(VP_CTX_FIR_MR_ALT_F32, taps);
    poly.mr_input_start = poly.mr_output_start = 5;
    std::vector<float> a(40), b(40, 7.0f);
    ASSERT_EQ(vp_fir_filter_f32(x.data(), a.data(), 40, &single), VP_OK);
    ASSERT_EQ(vp_fir_filter_f32(x.data(), b.data(), 40, &poly), VP_OK);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(b[i], i < 35 ? a[i] : 7.0f) << "output " << i;

    poly.mr_up_factor = 3;
    poly.mr_down_factor = 2;
    for (int32_t start : {24, 25})
    {
        poly.mr_output_start = start;
        poly.mr_input_start = start;
        std::vector<float> y(4, 7.0f);
        ASSERT_EQ(vp_fir_filter_f32(x.data(), y.data(), 4, &poly), VP_OK);
        EXPECT_EQ(y, std::vector<float>(4, 7.0f)) << "output start " << start;
    }
    EXPECT_EQ(vp_fir_filter_f32(x.data(), a.data(), 0, &poly), VP_ERR_SIZE);
    EXPECT_EQ(vp_fir_filter_f32(nullptr, a.data(), 4, &poly), VP_ERR_NULL_PTR);
}

VP_INSTANTIATE_PER_CLASS(FirHistoryFree);
} // namespace
} // namespace KQ_UNITY_ID
