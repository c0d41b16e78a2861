// FIR filtering: the checks, the direct path bit for bit against the kernel model with its one- and
// two-piece staging, the 511/512 threshold, the overlap-save schedules within rounding of a double
// convolution, the history after every path, any split of a stream, guard pages and no heap calls.
#include <cmath>
#include <vector>

#include "primitives/fir/fir_model.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using namespace firtest;
using vptest::GuardedBuffer;
using vptest::HeapRecorder;

class FirFilter : public vptest::PerClass
{
};

// Each output within rounding of the double convolution (error bound relative to sum |h| * peak).
void expectNearReference(const std::vector<float>& taps, const std::vector<float>& history,
                         const std::vector<float>& x, const float* y, const char* what)
{
    const std::vector<double> ref = convolve(taps, history, x);
    double peak = 0.0;
    for (float v : x)
        peak = std::fmax(peak, std::fabs(v));
    for (float v : history)
        peak = std::fmax(peak, std::fabs(v));
    const double tol = 2e-6 * absSum(taps, peak);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i], ref[i], tol) << what << ": output " << i;
}

// The history a call leaves: the last T samples of the old history followed by the block.
void expectHistory(const VpFirState* s, const std::vector<float>& before, const std::vector<float>& x)
{
    std::vector<float> all(before);
    all.insert(all.end(), x.begin(), x.end());
    const int t = s->taps_len;
    EXPECT_EQ(s->delay_offset, 0);
    for (int i = 0; i < t; ++i)
        ASSERT_EQ(s->delay_line[i], all[all.size() - t + i]) << "history " << i;
}

TEST_P(FirFilter, ChecksInOrder)
{
    const float taps[3] = {1, 2, 3};
    StateOwner st;
    ASSERT_EQ(vp_fir_create_f32(&st.s, taps, 3, nullptr), VP_OK);
    float x[4] = {1, 2, 3, 4}, y[4] = {9, 9, 9, 9};
    EXPECT_EQ(vp_fir_filter_f32(x, y, 4, nullptr), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_fir_filter_f32(nullptr, y, 4, st.s), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_fir_filter_f32(x, nullptr, 4, st.s), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_fir_filter_f32(x, y, 0, st.s), VP_ERR_SIZE);
    st.s->kind = VP_CTX_IIR_F32;
    EXPECT_EQ(vp_fir_filter_f32(x, y, -1, st.s), VP_ERR_SIZE) << "the size test comes before the kind";
    // A foreign kind, and the multi-rate kind with a mode it does not have, touch nothing.
    st.s->kind = VP_CTX_IIR_F32;
    EXPECT_EQ(vp_fir_filter_f32(x, y, 4, st.s), VP_ERR_CONTEXT);
    st.s->kind = VP_CTX_FIR_MR_F32;
    for (int mode : {0, 4, -1})
    {
        st.s->mr_mode = mode;
        EXPECT_EQ(vp_fir_filter_f32(x, y, 4, st.s), VP_ERR_CONTEXT) << "mode " << mode;
    }
    st.s->kind = VP_CTX_FIR_F32;
    EXPECT_EQ(y[0], 9.0f);
    EXPECT_EQ(st.s->delay_line[2], 0.0f);
}

// The direct path reproduces the kernel model over the staged history: one kernel call up to
// direct_split samples, else the first up4(T) (class 5: up8(T)) outputs from the staged history and the
// rest straight from the source, whose kernel heads depend on those addresses.
TEST_P(FirFilter, DirectPathMatchesModel)
{
    alignas(64) static float out[1024];
    for (int t : {1, 3, 4, 5, 17, 31, 32, 33, 63, 64, 100, 128})
    {
        const std::vector<float> taps = vptest::randomFloats(t, t);
        const std::vector<float> start = vptest::randomFloats(t, t + 1);
        StateOwner st;
        ASSERT_EQ(vp_fir_create_f32(&st.s, taps.data(), t, start.data()), VP_OK);
        const int split = st.s->direct_split;
        const int head = split - 1;
        int round = 0;
        for (int n : {1, 2, split - 1, split, split + 1, split + 2, 37, 100, 511})
        {
            if (n < 1)
                continue;
            ++round;
            SCOPED_TRACE(testing::Message() << "T " << t << " n " << n);
            GuardedBuffer<float> src(n, 4 * (round % 4), (round & 1) != 0);
            const std::vector<float> x = vptest::randomFloats(n, 31 * n + t);
            std::copy(x.begin(), x.end(), src.data());
            float* dst = out + (round % 5);
            const std::vector<float> full = std::vector<float>(st.s->delay_line, st.s->delay_line + t);
            std::vector<float> window = historyOf(st.s);
            window.insert(window.end(), x.begin(), x.end());
            const auto staged = reinterpret_cast<uintptr_t>(st.s->delay_line + 1);

            ASSERT_EQ(vp_fir_filter_f32(src.data(), dst, n, st.s), VP_OK);
            std::vector<float> expect(n);
            const auto dstAddr = reinterpret_cast<uintptr_t>(dst);
            if (n <= split)
                kernelModel(cls(), taps, window.data(), n, dstAddr, staged, expect.data());
            else
            {
                kernelModel(cls(), taps, window.data(), head, dstAddr, staged, expect.data());
                kernelModel(cls(), taps, window.data() + head, n - head, dstAddr + 4u * head,
                            reinterpret_cast<uintptr_t>(src.data() + head - t + 1), expect.data() + head);
            }
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE(sameValue(dst[i], expect[i]))
                    << "output " << i << ": " << dst[i] << " vs " << expect[i];
            expectHistory(st.s, full, x);
        }
    }
}

TEST_P(FirFilter, OneTap)
{
    const float h = 0.75f;
    StateOwner st;
    ASSERT_EQ(vp_fir_create_f32(&st.s, &h, 1, nullptr), VP_OK);
    for (int n : {1, 5, 6, 9, 10, 600})
    {
        const std::vector<float> x = vptest::randomFloats(n, n);
        std::vector<float> y(n);
        ASSERT_EQ(vp_fir_filter_f32(x.data(), y.data(), n, st.s), VP_OK);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(y[i], h * x[i]);
        EXPECT_EQ(st.s->delay_line[0], x.back());
    }
}

// 511 samples of a 64-tap filter stay on the direct path (the overlap-save block is not touched),
// 512 take the overlap-save path.
TEST_P(FirFilter, PathThreshold)
{
    const std::vector<float> taps = vptest::randomFloats(64, 5);
    for (int n : {511, 512})
    {
        StateOwner st;
        ASSERT_EQ(vp_fir_create_f32(&st.s, taps.data(), 64, nullptr), VP_OK);
        const int len = st.s->fft_len;
        std::fill(st.s->fft_block, st.s->fft_block + len, 1234.0f);
        const std::vector<float> x = vptest::randomFloats(n, 9);
        std::vector<float> y(n);
        ASSERT_EQ(vp_fir_filter_f32(x.data(), y.data(), n, st.s), VP_OK);
        int untouched = 0;
        for (int i = 0; i < len; ++i)
            untouched += st.s->fft_block[i] == 1234.0f;
        EXPECT_EQ(untouched == len, n == 511) << "n " << n;
        expectNearReference(taps, std::vector<float>(63, 0.0f), x, y.data(), "threshold");
    }
}

// The worked schedules: one transform (n <= L), one transform and a staged group of one output, windows
// straight from the source then staged groups, and a block shorter than the filter.
TEST_P(FirFilter, OverlapSaveSchedules)
{
    struct Case
    {
        int taps, n;
    };
    const Case cases[] = {{300, 725},  {300, 726},  {64, 1000},     {64, 512},
                          {4000, 600}, {128, 4096}, {100, 3 * 512}, {1000, 5000}};
    int round = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "T " << c.taps << " n " << c.n);
        ++round;
        const std::vector<float> taps = vptest::randomFloats(c.taps, c.taps);
        const std::vector<float> start = vptest::randomFloats(c.taps, c.taps + 3);
        StateOwner st;
        ASSERT_EQ(vp_fir_create_f32(&st.s, taps.data(), c.taps, start.data()), VP_OK);
        for (int call = 0; call < 2; ++call)
        {
            GuardedBuffer<float> src(c.n, 4 * (round % 4), call == 1);
            GuardedBuffer<float> dst(c.n, 4 * (call + round % 3), call == 0);
            const std::vector<float> x = vptest::randomFloats(c.n, c.n + call);
            std::copy(x.begin(), x.end(), src.data());
            const std::vector<float> before(st.s->delay_line, st.s->delay_line + c.taps);
            const std::vector<float> history = historyOf(st.s);
            ASSERT_EQ(vp_fir_filter_f32(src.data(), dst.data(), c.n, st.s), VP_OK);
            expectNearReference(taps, history, x, dst.data(), "overlap-save");
            expectHistory(st.s, before, x);
        }
    }
}

// 32768 taps and more take transforms of order 17 and up, past the orders the shorter filters reach: the
// outputs of two long calls, sampled across the stream, against the double convolution.
TEST_P(FirFilter, TransformOfOrder17AndUp)
{
    const int t = 32768 + 3, n1 = 70001, n2 = 131072;
    const std::vector<float> taps = vptest::randomFloats(t, 17);
    const std::vector<float> x = vptest::randomFloats(n1 + n2, 18);
    StateOwner st;
    ASSERT_EQ(vp_fir_create_f32(&st.s, taps.data(), t, nullptr), VP_OK);
    ASSERT_NE(st.s->fft_spec, nullptr);
    std::vector<float> y(n1 + n2);
    ASSERT_EQ(vp_fir_filter_f32(x.data(), y.data(), n1, st.s), VP_OK);
    ASSERT_EQ(vp_fir_filter_f32(x.data() + n1, y.data() + n1, n2, st.s), VP_OK);
    const double tol = 2e-6 * absSum(taps, 1.0);
    for (int i = 0; i < n1 + n2; i += (i < 40 || i > n1 + n2 - 40 || (i > n1 - 40 && i < n1 + 40)) ? 1 : 977)
    {
        double want = 0.0;
        for (int k = 0; k < t && k <= i; ++k)
            want += double(taps[k]) * double(x[i - k]);
        ASSERT_NEAR(y[i], want, tol) << "output " << i;
    }
}

// Cutting a stream into calls of any lengths (and so across both paths) gives the output of one call, up
// to rounding; the history carried between calls is exact.
TEST_P(FirFilter, AnySplitGivesTheSameStream)
{
    const int total = 12000;
    const std::vector<float> x = vptest::randomFloats(total, 77);
    const std::vector<std::vector<int>> splits = {
        {1}, {7}, {512}, {4096}, {100, 1, 511, 512, 3, 2000, 64, 65, 129, 4500}};
    for (int t : {1, 7, 31, 64, 200})
    {
        const std::vector<float> taps = vptest::randomFloats(t, 3 * t);
        std::vector<float> whole(total);
        {
            StateOwner st;
            ASSERT_EQ(vp_fir_create_f32(&st.s, taps.data(), t, nullptr), VP_OK);
            ASSERT_EQ(vp_fir_filter_f32(x.data(), whole.data(), total, st.s), VP_OK);
        }
        expectNearReference(taps, std::vector<float>(t - 1, 0.0f), x, whole.data(), "one call");
        for (const std::vector<int>& pattern : splits)
        {
            StateOwner st;
            ASSERT_EQ(vp_fir_create_f32(&st.s, taps.data(), t, nullptr), VP_OK);
            std::vector<float> y(total);
            size_t k = 0;
            for (int pos = 0; pos < total; ++k)
            {
                const int n = std::min(pattern[k % pattern.size()], total - pos);
                ASSERT_EQ(vp_fir_filter_f32(x.data() + pos, y.data() + pos, n, st.s), VP_OK);
                pos += n;
            }
            SCOPED_TRACE(testing::Message() << "T " << t << " first piece " << pattern[0]);
            expectNearReference(taps, std::vector<float>(t - 1, 0.0f), x, y.data(), "split");
            for (int i = 0; i < t; ++i)
                ASSERT_EQ(st.s->delay_line[i], x[total - t + i]);
        }
    }
}

// A state whose delay line is loaded with the tail of a signal continues that signal exactly as a state
// that filtered it.
TEST_P(FirFilter, LoadedHistoryContinuesTheStream)
{
    const int t = 40, first = 300, second = 200;
    const std::vector<float> taps = vptest::randomFloats(t, 8);
    const std::vector<float> x = vptest::randomFloats(first + second, 9);
    alignas(32) static float a[first + second], b[second + 8];
    float* const c = b + first % 8; // the same alignment as a + first
    StateOwner run, loaded;
    ASSERT_EQ(vp_fir_create_f32(&run.s, taps.data(), t, nullptr), VP_OK);
    ASSERT_EQ(vp_fir_create_f32(&loaded.s, taps.data(), t, nullptr), VP_OK);
    ASSERT_EQ(vp_fir_filter_f32(x.data(), a, first, run.s), VP_OK);
    std::vector<float> newestFirst(x.rend() - first, x.rend() - first + t);
    ASSERT_EQ(vp_fir_set_delay_line_f32(loaded.s, newestFirst.data()), VP_OK);
    ASSERT_EQ(vp_fir_filter_f32(x.data() + first, a + first, second, run.s), VP_OK);
    ASSERT_EQ(vp_fir_filter_f32(x.data() + first, c, second, loaded.s), VP_OK);
    for (int i = 0; i < second; ++i)
        ASSERT_TRUE(sameValue(a[first + i], c[i])) << i;
}

// The filter takes the history from delay_offset on and leaves it at the front with the offset 0.
TEST_P(FirFilter, HistoryIsReadAtTheDelayOffset)
{
    const int t = 9, n = 30;
    const std::vector<float> taps = vptest::randomFloats(t, 12), history = vptest::randomFloats(t, 13),
                             x = vptest::randomFloats(n, 14);
    StateOwner plain, shifted;
    ASSERT_EQ(vp_fir_create_f32(&plain.s, taps.data(), t, history.data()), VP_OK);
    ASSERT_EQ(vp_fir_create_f32(&shifted.s, taps.data(), t, nullptr), VP_OK);
    std::copy(plain.s->delay_line, plain.s->delay_line + t, shifted.s->delay_line + 3);
    shifted.s->delay_offset = 3;
    alignas(32) float a[n], b[n]; // the same alignment: the kernels' heads depend on it
    ASSERT_EQ(vp_fir_filter_f32(x.data(), a, n, plain.s), VP_OK);
    ASSERT_EQ(vp_fir_filter_f32(x.data(), b, n, shifted.s), VP_OK);
    EXPECT_EQ(shifted.s->delay_offset, 0);
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(sameValue(a[i], b[i])) << i;
    for (int i = 0; i < t; ++i)
        ASSERT_EQ(shifted.s->delay_line[i], plain.s->delay_line[i]);
}

TEST_P(FirFilter, NoHeapCallWhileFiltering)
{
    for (int t : {16, 128, 700})
    {
        const std::vector<float> taps = vptest::randomFloats(t, 2);
        StateOwner st;
        ASSERT_EQ(vp_fir_create_f32(&st.s, taps.data(), t, nullptr), VP_OK);
        const std::vector<float> x = vptest::randomFloats(6000, 4);
        std::vector<float> y(6000);
        HeapRecorder heap;
        heap.failAll = true;
        for (int n : {100, 511, 512, 6000})
            ASSERT_EQ(vp_fir_filter_f32(x.data(), y.data(), n, st.s), VP_OK);
        EXPECT_EQ(heap.mallocCalls, 0);
        EXPECT_EQ(heap.freeCalls, 0);
    }
}

VP_INSTANTIATE_PER_CLASS(FirFilter);
} // namespace
} // namespace KQ_UNITY_ID
