// The multi-rate FIR kind: states built from a polyphase description (U phases, each a window offset and
// taps, D samples per iteration) in each of the three arrangements, run as a stream of calls that take the
// one-piece and the two-piece paths with and without whole periods. Every output is checked bit for bit
// against a float model of the sum that computes it (block kernel or one at a time), with small integers
// against the stream's exact convolution, and the history after every call. Sources and destinations end
// at inaccessible pages.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "fir/fir_copies.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::GuardedBuffer;

class FirMultiRate : public vptest::PerClass
{
};

// Float storage starting on a 16-byte boundary, zero-filled.
struct Aligned
{
    explicit Aligned(size_t n = 0) : raw(n + 4, 0.0f) {}
    float* data() { return raw.data() + ((16 - (reinterpret_cast<uintptr_t>(raw.data()) & 15)) & 15) / 4; }
    const float* data() const { return const_cast<Aligned*>(this)->data(); }
    std::vector<float> raw;
};

// Output k of the stream (iteration k / U, phase k mod U) is the sum over i of taps[phase][i] times stream
// sample offsets[phase] + (k / U) D + i, the stream being the first history followed by every input.
struct Polyphase
{
    int mode, up, down;
    std::vector<int> offsets;
    int taps;
    int extraSplit; // direct_split beyond its smallest workable value
};

struct Built
{
    VpFirState st{};
    std::vector<int32_t> table;
    Aligned arranged;
    Aligned line;
    std::vector<std::vector<float>> phaseTaps;
    int period = 0, groupTaps = 0;
    std::vector<int> groupStart; // mode 1: window start of each group of the first period
};

int up4(int n)
{
    return (n + 3) & ~3;
}

// Window start of output k of a call and the span its sum reads (mode 1: the group's padded window).
struct Window
{
    int64_t start, span;
};
Window windowOf(const Built& b, int64_t k)
{
    const VpFirState& s = b.st;
    const int32_t* t = b.table.data();
    const int64_t up = s.mr_up_factor;
    if (s.mr_mode == 1)
    {
        const int64_t m = k / 4;
        int64_t base = (m / up) * t[up];
        for (int64_t g = 0; g <= m; ++g)
            base += t[g % up];
        return {base, s.mr_group_taps};
    }
    if (s.mr_mode == 2)
        return {t[0] + k * (t[1] - t[0]), s.delay_len};
    const int64_t p = 4 * up;
    return {(k / p) * t[p] + t[k % p], s.delay_len};
}

Built build(const Polyphase& c, uint32_t seed, bool integers)
{
    Built b;
    const int up = c.up, down = c.down, m = c.taps;
    b.period = 4 * up;
    for (int f = 0; f < up; ++f)
    {
        std::vector<float> h =
            vptest::randomFloats(m, seed + 17 * f, integers ? -8.0f : -1.0f, integers ? 8.0f : 1.0f);
        if (integers)
            for (float& v : h)
                v = std::floor(v);
        if (c.mode == 2 && f > 0)
            h = b.phaseTaps[0];
        b.phaseTaps.push_back(h);
    }
    auto startOf = [&](int k) { return c.offsets[k % up] + (k / up) * down; };
    VpFirState& s = b.st;
    s.kind = VP_CTX_FIR_MR_F32;
    s.mr_mode = c.mode;
    s.mr_up_factor = up;
    s.mr_down_factor = down;
    int maxEnd = 0;
    for (int f = 0; f < up; ++f)
        maxEnd = std::max(maxEnd, c.offsets[f] + m);
    if (c.mode == 1)
    {
        s.delay_len = std::max(0, maxEnd - down);
        b.groupStart.resize(up);
        int g = 0;
        for (int j = 0; j < up; ++j)
        {
            int lo = startOf(4 * j), hi = 0;
            for (int l = 0; l < 4; ++l)
            {
                lo = std::min(lo, startOf(4 * j + l));
                hi = std::max(hi, startOf(4 * j + l) + m);
            }
            b.groupStart[j] = lo;
            g = std::max(g, hi - lo);
        }
        b.groupTaps = s.mr_group_taps = g;
        b.arranged = Aligned(static_cast<size_t>(16) * up * g);
        for (int j = 0; j < up; ++j)
            for (int l = 0; l < 4; ++l)
            {
                const int k = 4 * j + l, shift = startOf(k) - b.groupStart[j];
                for (int i = 0; i < m; ++i)
                    b.arranged.data()[4 * (j * g + shift + i) + l] = b.phaseTaps[k % up][i];
            }
        b.table.push_back(b.groupStart[0]);
        for (int j = 1; j < up; ++j)
            b.table.push_back(b.groupStart[j] - b.groupStart[j - 1]);
        b.table.push_back(4 * down - b.groupStart[up - 1]);
    }
    else if (c.mode == 2)
    {
        s.delay_len = m;
        const int step = down / up;
        b.table = {c.offsets[0], c.offsets[0] + step};
        const int copies = m < 4 ? 4 : 1;
        b.arranged = Aligned(up4(copies * m));
        for (int l = 0; l < copies; ++l)
            std::copy(b.phaseTaps[0].begin(), b.phaseTaps[0].end(), b.arranged.data() + l * m);
    }
    else
    {
        s.delay_len = m;
        b.arranged = Aligned(up4(b.period * m));
        for (int k = 0; k < b.period; ++k)
        {
            b.table.push_back(startOf(k));
            std::copy(b.phaseTaps[k % up].begin(), b.phaseTaps[k % up].end(), b.arranged.data() + k * m);
        }
        b.table.push_back(4 * down);
    }
    s.taps_replicated = b.arranged.data();
    s.mr_offset_table = b.table.data();
    s.taps_len = m;
    s.owns_memory = 0;

    // The smallest direct_split (at least L) whose first piece ends on whole periods (mode 2: groups of
    // four) read from the staged samples, with every later window starting past the history.
    const int len = s.delay_len, unit = c.mode == 2 ? 4 : b.period;
    for (int split = len;; ++split)
    {
        const int most = up * ((split + 1 + down - 1) / down);
        int found = -1;
        for (int first = most / unit * unit; first >= 0 && found < 0; first -= unit)
        {
            bool ok = true;
            for (int k = 0; k < first && ok; ++k)
            {
                const Window w = windowOf(b, k);
                ok = w.start >= 0 && w.start + w.span <= len + split;
            }
            for (int k = first; k < first + 2 * b.period && ok; ++k)
                ok = windowOf(b, k).start >= len;
            if (ok)
                found = first;
        }
        if (found >= 0 && split >= len + c.extraSplit)
        {
            s.direct_split = split;
            s.mr_split_outputs = found;
            break;
        }
    }
    b.line = Aligned(len + s.direct_split + 4 * b.groupTaps + 16);
    s.delay_line = b.line.data();
    return b;
}

// The sum that computes output k: the block kernels (mode 1 runs of four taps as (p0 + p1) + (p2 + p3);
// modes 2 and 3 four partial sums by tap position, joined (s0 + s2) + (s1 + s3), under four taps in
// order) or one at a time (modes 1 and 3 in tap order up to the end of the staged signal; mode 2 eight
// partial sums over the whole eights, then the rest in order).
float model(const Built& b, const std::vector<float>& x, int64_t k, bool block)
{
    const VpFirState& s = b.st;
    const Window w = windowOf(b, k);
    const int64_t limit = static_cast<int64_t>(x.size());
    const float* taps = s.taps_replicated;
    int64_t stride = 1;
    if (s.mr_mode == 1)
    {
        taps += 4 * ((k / 4) % s.mr_up_factor) * s.mr_group_taps + k % 4;
        stride = 4;
    }
    else if (s.mr_mode == 3)
        taps += (k % b.period) * s.delay_len;
    const auto p = [&](int64_t i) { return w.start + i < limit ? taps[i * stride] * x[w.start + i] : 0.0f; };
    const int64_t n = w.span;
    float sum = 0.0f;
    if (s.mr_mode == 1 && block)
    {
        for (int64_t i = 0; i < n; i += 4)
        {
            float run = p(i);
            if (i + 1 < n)
                run = run + p(i + 1);
            if (i + 3 < n)
                run = run + (p(i + 2) + p(i + 3));
            else if (i + 2 < n)
                run = run + p(i + 2);
            sum = sum + run;
        }
        return sum;
    }
    if (s.mr_mode != 2 && !block)
    {
        for (int64_t i = 0; i < n && w.start + i < limit; ++i)
            sum = sum + p(i);
        return sum;
    }
    const int lanes = block ? 4 : 8;
    if (n < lanes)
    {
        for (int64_t i = 0; i < n; ++i)
            sum = sum + p(i);
        return sum;
    }
    float part[8] = {};
    const int64_t whole = block ? n : n / 8 * 8;
    for (int64_t i = 0; i < whole; ++i)
        part[i % lanes] = part[i % lanes] + p(i);
    if (!block)
        for (int l = 0; l < 4; ++l)
            part[l] = part[l] + part[l + 4];
    sum = (part[0] + part[2]) + (part[1] + part[3]);
    for (int64_t i = whole; i < n; ++i)
        sum = sum + p(i);
    return sum;
}

// Whether output k of a call of nOut outputs and nIn inputs comes from a block kernel.
bool fromBlock(const Built& b, int64_t k, int64_t nIn, int64_t nOut)
{
    const int64_t period = b.period;
    if (nIn <= b.st.direct_split)
        return k < nOut - nOut % period;
    const int64_t first = b.st.mr_split_outputs;
    int64_t rest = (nOut - first) % period, whole = nOut - first - rest;
    if (whole > 0)
        whole -= period;
    return k < first + whole;
}

bool sameValue(float a, float b)
{
    return (a == 0.0f && b == 0.0f) || vptest::bitsOf(a) == vptest::bitsOf(b);
}

const Polyphase kCases[] = {
    {1, 3, 2, {0, 1, 1}, 5, 0},    {1, 2, 5, {3, 0}, 9, 4}, {1, 1, 1, {0}, 4, 0},
    {1, 4, 3, {0, 2, 1, 2}, 2, 1}, {1, 2, 1, {0, 0}, 1, 0}, {1, 3, 7, {6, 2, 0}, 13, 3},
    {2, 1, 3, {0}, 1, 0},          {2, 1, 3, {2}, 2, 0},    {2, 1, 2, {1}, 3, 2},
    {2, 1, 1, {0}, 4, 0},          {2, 2, 4, {1, 3}, 5, 0}, {2, 1, 5, {4}, 8, 1},
    {2, 3, 3, {0, 1, 2}, 11, 0},   {2, 1, 2, {0}, 17, 5},   {3, 3, 2, {0, 1, 2}, 3, 0},
    {3, 1, 1, {1}, 1, 0},          {3, 2, 3, {1, 3}, 6, 2}, {3, 2, 5, {0, 4}, 9, 0},
    {3, 1, 4, {2}, 4, 1},
};

// A stream of calls: fewer outputs than a period, whole periods with a remainder, the smallest two-piece
// block, and longer ones whose remainder is below or above a period.
TEST_P(FirMultiRate, StreamMatchesModelAndConvolution)
{
    for (const Polyphase& c : kCases)
        for (bool integers : {false, true})
        {
            SCOPED_TRACE(testing::Message()
                         << "mode " << c.mode << " U " << c.up << " D " << c.down << " taps " << c.taps
                         << " offset " << c.offsets[0] << (integers ? " integers" : ""));
            Built b = build(c, c.taps + 3 * c.up, integers);
            VpFirState& s = b.st;
            const int len = s.delay_len;
            const int twoPiece = s.direct_split / c.down + 1;
            std::vector<float> stream =
                vptest::randomFloats(len, 99, integers ? -8.0f : -1.0f, integers ? 8.0f : 1.0f);
            if (integers)
                for (float& v : stream)
                    v = std::floor(v);
            std::copy(stream.begin(), stream.end(), s.delay_line);
            int64_t outputsBefore = 0;
            int call = 0;
            for (int n : {1, 3, 4, 5, twoPiece, twoPiece + 1, 2 * twoPiece + 3, 2, twoPiece + 9})
            {
                SCOPED_TRACE(testing::Message() << "call " << call << " n " << n);
                const int nIn = n * c.down, nOut = n * c.up;
                const std::vector<float> in =
                    integers ? [&]
                {
                    std::vector<float> v = vptest::randomFloats(nIn, 7 * call + 1, -8.0f, 8.0f);
                    for (float& f : v)
                        f = std::floor(f);
                    return v;
                }()
                             : vptest::randomFloats(nIn, 7 * call + 1);
                GuardedBuffer<float> src(nIn, 4 * (call % 4), (call & 1) != 0);
                GuardedBuffer<float> dst(nOut, 4 * (call % 3));
                std::copy(in.begin(), in.end(), src.data());
                std::vector<float> staged(stream.end() - len, stream.end());
                staged.insert(staged.end(), in.begin(), in.end());
                stream.insert(stream.end(), in.begin(), in.end());

                ASSERT_EQ(vp_fir_filter_f32(src.data(), dst.data(), n, &s), VP_OK);
                for (int k = 0; k < nOut; ++k)
                {
                    const float want = model(b, staged, k, fromBlock(b, k, nIn, nOut));
                    ASSERT_TRUE(sameValue(dst[k], want))
                        << "output " << k << ": " << dst[k] << " vs " << want;
                    if (!integers)
                        continue;
                    // The stream's output: phase and iteration counted from the first call.
                    const int64_t g = outputsBefore + k, f = g % c.up;
                    double exact = 0.0;
                    for (int i = 0; i < c.taps; ++i)
                        exact += static_cast<double>(b.phaseTaps[f][i]) *
                                 stream[c.offsets[f] + (g / c.up) * c.down + i];
                    ASSERT_EQ(dst[k], exact) << "stream output " << g;
                }
                for (int i = 0; i < len; ++i)
                    ASSERT_EQ(s.delay_line[i], staged[staged.size() - len + i]) << "history " << i;
                outputsBefore += nOut;
                ++call;
            }
        }
}

// Outputs computed one at a time stop at the end of the staged signal: the room behind it holds NaN, and
// the last window (mode 3) or the group's window (mode 1) reaching one position past gives the sum of the
// products before it.
TEST_P(FirMultiRate, SinglesStopAtTheEndOfTheStagedSignal)
{
    for (int mode : {1, 3})
    {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        Aligned taps(16), line(64);
        for (int i = 0; i < 16; ++i)
            taps.data()[i] = static_cast<float>(i + 1);
        const float history[4] = {1, 2, 3, 4}, x[3] = {5, 6, 7};
        std::copy(history, history + 4, line.data());
        std::fill(line.data() + 4, line.data() + 64, std::nanf(""));
        // Mode 3: output k reads positions 2 + k .. 5 + k with filter k; mode 1: all three read 4..7.
        std::vector<int32_t> table =
            mode == 3 ? std::vector<int32_t>{2, 3, 4, 5, 4} : std::vector<int32_t>{4, 4};
        VpFirState st{};
        st.kind = VP_CTX_FIR_MR_F32;
        st.mr_mode = mode;
        st.mr_up_factor = st.mr_down_factor = 1;
        st.delay_len = st.taps_len = 4;
        st.mr_group_taps = 4;
        st.direct_split = 16;
        st.mr_offset_table = table.data();
        st.taps_replicated = taps.data();
        st.delay_line = line.data();
        float y[3];
        ASSERT_EQ(vp_fir_filter_f32(x, y, 3, &st), VP_OK);
        const float staged[7] = {1, 2, 3, 4, 5, 6, 7};
        for (int k = 0; k < 3; ++k)
        {
            const int start = mode == 3 ? 2 + k : 4;
            float want = 0.0f;
            for (int i = 0; i < 4 && start + i < 7; ++i)
                want = want + taps.data()[mode == 3 ? 4 * k + i : 4 * i + k] * staged[start + i];
            EXPECT_EQ(y[k], want) << "output " << k;
        }
    }
}

// Mode 1's last group of windows reads past the staged samples against zero taps: an inf staged there by
// an earlier call must not reach the outputs (0 x inf would be NaN).
TEST_P(FirMultiRate, StagedWindowsIgnoreWhatEarlierCallsStaged)
{
    // y[k] = (x[k-1] + x[k]) / 2: lane l of the group holds 0.5 at tap positions l and l + 1 of 8.
    Aligned taps(32), line(1 + 16 + 32 + 16);
    std::fill(taps.data(), taps.data() + 32, 0.0f);
    for (int l = 0; l < 4; ++l)
        taps.data()[4 * l + l] = taps.data()[4 * (l + 1) + l] = 0.5f;
    std::fill(line.data(), line.data() + 65, 0.0f);
    std::vector<int32_t> table = {0, 4};
    VpFirState st{};
    st.kind = VP_CTX_FIR_MR_F32;
    st.mr_mode = 1;
    st.mr_up_factor = st.mr_down_factor = 1;
    st.delay_len = st.taps_len = 1;
    st.mr_group_taps = 8;
    st.direct_split = 16;
    st.mr_offset_table = table.data();
    st.taps_replicated = taps.data();
    st.delay_line = line.data();
    const float inf = std::numeric_limits<float>::infinity();
    const float first[8] = {0, 0, 0, 0, inf, inf, inf, 1}, second[4] = {3, 2, 4, 3};
    float y[8];
    ASSERT_EQ(vp_fir_filter_f32(first, y, 8, &st), VP_OK);
    ASSERT_EQ(vp_fir_filter_f32(second, y, 4, &st), VP_OK);
    const float want[4] = {2, 2.5f, 3, 3.5f};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(y[k], want[k]) << "output " << k;
}

// The block kernels are the same code under every class's name.
TEST(FirMultiRateKernels, EveryClassGivesTheSameBits)
{
    using Block13 = decltype(&vpk_fir_mr_block_mode1_f32_sse2);
    using Block2 = decltype(&vpk_fir_mr_block_mode2_f32_sse2);
    struct Group
    {
        int cls;
        Block13 mode1, mode3;
        Block2 mode2;
    };
    std::vector<Group> groups;
    for (int cls : {0, 2, 4, 5})
        groups.push_back({cls, vpk_fir_mr_block_mode1_f32_copies[cls], vpk_fir_mr_block_mode3_f32_copies[cls],
                          vpk_fir_mr_block_mode2_f32_copies[cls]});
    Aligned taps(4 * 3 * 11);
    std::copy_n(vptest::randomFloats(4 * 3 * 11, 1).begin(), 4 * 3 * 11, taps.data());
    const std::vector<float> x = vptest::randomFloats(400, 2);
    const int32_t table1[] = {2, 1, 3, 5}, table3[13] = {0, 1, 2, 3, 4, 4, 5, 6, 7, 8, 8, 9, 12};
    std::vector<float> want(3 * 48);
    for (const Group& g : groups)
    {
        if (!vptest::canRun(g.cls))
            continue;
        std::vector<float> got(3 * 48);
        EXPECT_EQ(g.mode1(taps.data(), x.data(), got.data(), 48, table1, table1 + 3, 0, 11), 4 * 5 + 4 * 6);
        EXPECT_EQ(g.mode2(taps.data(), x.data(), got.data() + 48, 48, 3, 7, 2), 3 + 48 * 2);
        EXPECT_EQ(g.mode3(taps.data(), x.data(), got.data() + 96, 48, table3, table3 + 12, 0, 6), 4 * 12);
        if (g.cls == 0)
            want = got;
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(vptest::bitsOf(got[i]), vptest::bitsOf(want[i]))
                << vptest::kClassNames[g.cls] << " " << i;
    }
}

VP_INSTANTIATE_PER_CLASS(FirMultiRate);
} // namespace
} // namespace KQ_UNITY_ID
