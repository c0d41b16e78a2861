// FIR states: the per-class layout of the one block (tap arrangements, history, FFT areas), create's
// checks and failure paths without leaks, set delay line and free.
#include <cmath>
#include <vector>

#include "primitives/fir/fir_model.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using namespace firtest;
using vptest::HeapRecorder;

// Nothing is added to PerClass; the tests read the class number from cls(), which selects the tap
// arrangement, lane count and area sizes they expect.
class FirState : public vptest::PerClass
{
};

// Rounds up to a multiple of m for x >= 0 and m > 0: up(20, 16) is 35 / 16 * 16 = 32, and up(32,
// 16) stays 32.
int64_t up(int64_t x, int64_t m)
{
    return (x + m - 1) / m * m;
}

// Expected FFT length: 2^(floor(log2 T) + 2) from 64 taps on, else none.
int32_t fftLenFor(int32_t t)
{
    if (t < 64)
        return -1;
    // The loop leaves order at floor(log2 T): T = 100 stops at 6 because 2^7 > 100 and yields 256,
    // while 128 yields 512. The length is thus above 2T and at most 4T.
    int order = 0;
    while ((int64_t{1} << (order + 1)) <= t)
        ++order;
    return int32_t{1} << (order + 2);
}

// Sizes in bytes, in block order. The FFT work area lies between spectrum and block but has no
// field here, since its size is asked of the spec at run time.
struct ExpectedAreas
{
    int64_t reversed, delay, gap, replicated, spectrum, block, scratch;
};

ExpectedAreas expectedAreas(int cls, int64_t t, int64_t n)
{
    ExpectedAreas a{};
    const bool avx = cls == kAvx;
    // Up to class 1 there is one reversed row of T floats. The other classes below kAvx hold four
    // rows of 4 * ((T + 6) / 4) floats, at least T + 3, so a row shifted by three still fits: T =
    // 5 gives rows of 8 and 128 bytes. kAvx has 8 * ((T + 16) / 8) positions of nine floats, one
    // in a plain row and eight in lane rows: T = 5 gives 16 positions and 576 bytes.
    if (cls <= 1)
        a.reversed = up(4 * t, 16);
    else if (!avx)
        a.reversed = 16 * (4 * ((t + 6) / 4));
    else
        a.reversed = 36 * (8 * ((t + 16) / 8));
    a.delay = avx ? 32 * t + 32 : up(12 * t + 16, 16);
    a.gap = avx ? 32 : 16;
    // The 4T bytes are rounded up before the multiplication by the lane count: with four lanes T =
    // 5 reserves 4 * 32 = 128 bytes, although the copies fill only 80.
    a.replicated = (avx ? 8 : 4) * up(4 * t, 16);
    a.spectrum = n > 0 ? up(4 * n, 16) : 0;
    a.block = a.spectrum;
    a.scratch = avx ? 16896 : 16384;
    return a;
}

// Signed distance from a to b, which must point into the same block; areas in the wrong order
// would give a negative number.
ptrdiff_t bytesBetween(const void* a, const void* b)
{
    return static_cast<const char*>(b) - static_cast<const char*>(a);
}

// Taps spectrum: the DFT of the zero-padded taps, bin N/2 in place of bin 0's imaginary part.
void expectTapsSpectrum(const std::vector<float>& taps, const float* spec, int n)
{
    // The sum of |h| bounds the magnitude of every bin, so the tolerance follows the size and
    // number of the taps.
    double peak = 0.0;
    for (float v : taps)
        peak += std::fabs(v);
    for (int k = 0; k <= n / 2; ++k)
    {
        double re = 0.0, im = 0.0;
        for (size_t j = 0; j < taps.size(); ++j)
        {
            const double a = -2.0 * M_PI * static_cast<double>(k) * static_cast<double>(j) / n;
            re += taps[j] * std::cos(a);
            im += taps[j] * std::sin(a);
        }
        const double tol = 1e-5 * peak;
        // For real taps bins 0 and n/2 have no imaginary part, which leaves element 1 free for bin
        // n/2; only their real parts are compared.
        if (k == 0)
        {
            ASSERT_NEAR(spec[0], re, tol);
        }
        else if (k == n / 2)
        {
            ASSERT_NEAR(spec[1], re, tol);
        }
        else
        {
            ASSERT_NEAR(spec[2 * k], re, tol) << "bin " << k;
            ASSERT_NEAR(spec[2 * k + 1], im, tol) << "bin " << k;
        }
    }
}

void expectArrangement(int cls, const VpFirState* s, const std::vector<float>& taps)
{
    const int t = static_cast<int>(taps.size());
    // Reversed taps with zeros beyond both ends, so the shifted rows below may index outside them:
    // for T = 5, rev(0) is h4, rev(4) is h0, rev(-1) and rev(5) are 0.
    const auto rev = [&](int k) { return k >= 0 && k < t ? taps[t - 1 - k] : 0.0f; };
    const int lanes = cls == kAvx ? 8 : 4;
    for (int k = 0; k < t; ++k)
        for (int m = 0; m < lanes; ++m)
            ASSERT_EQ(s->taps_replicated[lanes * k + m], taps[k]);
    if (cls <= 1)
    {
        for (int k = 0; k < t; ++k)
            ASSERT_EQ(s->taps_reversed[k], rev(k));
    }
    else if (cls < kAvx)
    {
        // Row j is the reversed taps moved right by j places: for T = 5 row 2 reads 0 0 h4 h3 h2
        // h1 h0 0. Comparing bits also pins the padding to +0, which a float comparison cannot
        // tell from -0.
        const int c4 = 4 * ((t + 6) / 4);
        for (int j = 0; j < 4; ++j)
            for (int p = 0; p < c4; ++p)
                ASSERT_EQ(vptest::bitsOf(s->taps_reversed[j * c4 + p]), vptest::bitsOf(rev(p - j)))
                    << "row " << j << " position " << p;
    }
    else
    {
        const int c8 = 8 * ((t + 16) / 8);
        for (int k = 0; k < c8; ++k)
            ASSERT_EQ(vptest::bitsOf(s->taps_reversed[k]), vptest::bitsOf(rev(k)));
        // Each lane is the reversed taps delayed by its own number, and T + 7 rows let lane 7
        // finish: for T = 5 row 0 holds only h4 in lane 0, and row 11 only h0 in lane 7.
        for (int r = 0; r < t + 7; ++r)
            for (int m = 0; m < 8; ++m)
                ASSERT_EQ(vptest::bitsOf(s->taps_reversed[c8 + 8 * r + m]), vptest::bitsOf(rev(r - m)))
                    << "row " << r << " lane " << m;
    }
}

TEST_P(FirState, LayoutPerClass)
{
    for (int t : {1, 5, 8, 31, 32, 63, 64, 127, 128, 300})
    {
        SCOPED_TRACE(t);
        std::vector<float> taps = vptest::randomFloats(t, t);
        std::vector<float> history(t);
        for (int i = 0; i < t; ++i)
            history[i] = static_cast<float>(i + 1); // newest first
        HeapRecorder heap;
        StateOwner st;
        ASSERT_EQ(vp_fir_create_f32(&st.s, taps.data(), t, history.data()), VP_OK);
        const VpFirState* s = st.s;
        EXPECT_EQ(s->kind, static_cast<int32_t>(VP_CTX_FIR_F32));
        EXPECT_EQ(s->taps_len, t);
        EXPECT_EQ(s->delay_len, t);
        EXPECT_EQ(s->delay_offset, 0);
        EXPECT_EQ(s->owns_memory, 1);
        EXPECT_EQ(s->mr_offset_table, nullptr);
        const int lanes = cls() == kAvx ? 8 : 4;
        // T rounded up to whole vectors, plus one: T = 5 gives 9 with either lane count, T = 1
        // gives 5 with four lanes and 9 with eight.
        EXPECT_EQ(s->direct_split, (t + lanes - 1) / lanes * lanes + 1);
        for (int i = 0; i < t; ++i)
            ASSERT_EQ(s->delay_line[i], static_cast<float>(t - i)) << "newest last";
        expectArrangement(cls(), s, taps);

        const int32_t n = fftLenFor(t);
        EXPECT_EQ(s->fft_len, n);
        int32_t work = 0;
        if (n < 0)
        {
            EXPECT_EQ(s->fft_spec, nullptr);
            EXPECT_EQ(s->taps_spectrum, nullptr);
            EXPECT_EQ(s->fft_work, nullptr);
            EXPECT_EQ(s->fft_work_size, 0);
        }
        else
        {
            ASSERT_NE(s->fft_spec, nullptr);
            EXPECT_EQ(s->fft_spec->kind, static_cast<int32_t>(VP_CTX_FFT_REAL_F32));
            EXPECT_EQ(int32_t{1} << s->fft_spec->order, n);
            EXPECT_EQ(s->fft_spec->scale_forward, 0);
            EXPECT_NE(s->fft_spec->scale_inverse, 0);
            // n is a power of two, so 1/n is exact and can be compared for equality.
            EXPECT_EQ(s->fft_spec->scale, 1.0f / static_cast<float>(n));
            ASSERT_EQ(vp_fft_real_get_buffer_size_f32(s->fft_spec, &work), VP_OK);
            EXPECT_EQ(s->fft_work_size, work);
            EXPECT_EQ(s->fft_work == nullptr, work <= 0);
            expectTapsSpectrum(taps, s->taps_spectrum, n);
        }

        // One block: header raised to 32 bytes, then the areas in order.
        const ExpectedAreas a = expectedAreas(cls(), t, n > 0 ? n : 0);
        const int64_t header = up(static_cast<int64_t>(sizeof(VpFirState)), 32);
        EXPECT_EQ(bytesBetween(s, s->taps_reversed), header);
        EXPECT_EQ(bytesBetween(s->taps_reversed, s->delay_line), a.reversed);
        EXPECT_EQ(bytesBetween(s->delay_line, s->taps_replicated), a.delay + a.gap);
        const char* after = reinterpret_cast<const char*>(s->taps_replicated) + a.replicated;
        if (n > 0)
        {
            EXPECT_EQ(bytesBetween(after, s->taps_spectrum), 0);
            // The work buffer sits in this gap and adds exactly its reported size, with no
            // rounding.
            EXPECT_EQ(bytesBetween(s->taps_spectrum, s->fft_block), a.spectrum + work);
            after = reinterpret_cast<const char*>(s->fft_block) + a.block;
        }
        EXPECT_EQ(bytesBetween(after, s->scratch), 0);
        const int64_t total =
            header + a.reversed + a.delay + a.gap + a.replicated + a.spectrum + work + a.block + a.scratch;
        EXPECT_EQ(static_cast<int64_t>(heap.lastRequest), total + 40) << "the block is the last request";
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s) % 32, 0u);
        // For kAvx the header, the reversed area, the delay area and the gap are all multiples of
        // 32 bytes, so the alignment of the block's start carries through to this area.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s->taps_replicated) % (cls() == kAvx ? 32 : 16), 0u);
    }
}

TEST_P(FirState, CreateChecksComeFirstAndLeaveThePointer)
{
    const float taps[2] = {1.0f, 2.0f};
    // This address is never dereferenced; it only shows whether a failing create wrote to the
    // caller's pointer.
    auto* const sentinel = reinterpret_cast<VpFirState*>(uintptr_t{0x1234});
    VpFirState* s = sentinel;
    HeapRecorder heap;
    EXPECT_EQ(vp_fir_create_f32(nullptr, taps, 2, nullptr), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_fir_create_f32(&s, nullptr, 2, nullptr), VP_ERR_NULL_PTR);
    // Two bad arguments at once fix the order: the null pointer is reported before the length.
    EXPECT_EQ(vp_fir_create_f32(&s, nullptr, 0, nullptr), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_fir_create_f32(&s, taps, 0, nullptr), VP_ERR_FIR_LENGTH);
    EXPECT_EQ(vp_fir_create_f32(&s, taps, -3, nullptr), VP_ERR_FIR_LENGTH);
    EXPECT_EQ(s, sentinel);
    EXPECT_EQ(heap.mallocCalls, 0);
}

// Every allocation in turn refused: the FFT spec's (V13: out of memory, not a null-pointer answer) and
// the block's; nothing stays allocated and the caller's pointer is untouched.
TEST_P(FirState, OutOfMemoryAtEveryAllocationLeaksNothing)
{
    for (int t : {10, 64, 1000})
    {
        const std::vector<float> taps = vptest::randomFloats(t, 3);
        // Each round lets one more allocation through, so the refusal moves to the next one until
        // create succeeds.
        for (int allowed = 0;; ++allowed)
        {
            SCOPED_TRACE(testing::Message() << "T " << t << ", allocations allowed " << allowed);
            auto* const sentinel = reinterpret_cast<VpFirState*>(uintptr_t{0x1234});
            VpFirState* s = sentinel;
            HeapRecorder heap;
            heap.failAfter = allowed;
            const VpStatus status = vp_fir_create_f32(&s, taps.data(), t, nullptr);
            if (status == VP_OK)
            {
                EXPECT_EQ(vp_fir_free_f32(s), VP_OK);
                EXPECT_EQ(heap.freeCalls, heap.mallocCalls);
                // Success with nothing allowed would mean that create had bypassed the recorder
                // and no failure path had run.
                ASSERT_GT(allowed, 0);
                break;
            }
            EXPECT_EQ(status, VP_ERR_MEMORY);
            EXPECT_EQ(s, sentinel);
            EXPECT_EQ(heap.freeCalls, allowed) << "every block that was given is returned";
            ASSERT_LT(allowed, 10);
        }
    }
}

TEST_P(FirState, FftOrderBeyondTheLargestFailsWithoutAllocating)
{
    std::vector<float> taps(1);
    VpFirState* s = nullptr;
    HeapRecorder heap;
    // 2^28 taps would need an order-30 transform; the taps array is never read before the spec is made.
    EXPECT_EQ(vp_fir_create_f32(&s, taps.data(), 1 << 28, nullptr), VP_ERR_FFT_ORDER);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(heap.mallocCalls, heap.freeCalls);
}

TEST_P(FirState, SetDelayLine)
{
    const int t = 6;
    const std::vector<float> taps = vptest::randomFloats(t, 1);
    StateOwner st;
    ASSERT_EQ(vp_fir_create_f32(&st.s, taps.data(), t, taps.data()), VP_OK);
    const float values[t] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(vp_fir_set_delay_line_f32(nullptr, values), VP_ERR_NULL_PTR);

    // Set by hand, so that the 0 expected below must come from the call and not from create.
    st.s->delay_offset = 2;
    ASSERT_EQ(vp_fir_set_delay_line_f32(st.s, values), VP_OK);
    EXPECT_EQ(st.s->delay_offset, 0);
    for (int i = 0; i < t; ++i)
        EXPECT_EQ(st.s->delay_line[i], values[t - 1 - i]);

    // The kinds without a history of their own refuse, leaving everything as it was.
    for (VpContextKind kind : {VP_CTX_FIR_ALT_F32, VP_CTX_FIR_MR_ALT_F32, VP_CTX_IIR_F32})
    {
        st.s->kind = static_cast<int32_t>(kind);
        EXPECT_EQ(vp_fir_set_delay_line_f32(st.s, nullptr), VP_ERR_CONTEXT);
        EXPECT_EQ(st.s->delay_line[0], 6.0f);
    }
    // This kind is accepted, and a null array is valid input that stands for a history of zeros.
    st.s->kind = VP_CTX_FIR_MR_F32;
    st.s->delay_offset = 1;
    EXPECT_EQ(vp_fir_set_delay_line_f32(st.s, nullptr), VP_OK);
    EXPECT_EQ(st.s->delay_offset, 0);
    for (int i = 0; i < t; ++i)
        EXPECT_EQ(vptest::bitsOf(st.s->delay_line[i]), 0u);
    st.s->kind = VP_CTX_FIR_F32;
}

TEST_P(FirState, Free)
{
    EXPECT_EQ(vp_fir_free_f32(nullptr), VP_ERR_NULL_PTR);
    const std::vector<float> taps = vptest::randomFloats(64, 1);
    HeapRecorder heap;
    VpFirState* s = nullptr;
    ASSERT_EQ(vp_fir_create_f32(&s, taps.data(), 64, nullptr), VP_OK);
    // With 64 taps create makes an FFT spec as well as the block, so the count covers both.
    const int given = heap.mallocCalls;

    s->kind = VP_CTX_IIR_F32;
    EXPECT_EQ(vp_fir_free_f32(s), VP_ERR_CONTEXT);
    s->kind = VP_CTX_FIR_ALT_F32;
    s->owns_memory = 0;
    EXPECT_EQ(vp_fir_free_f32(s), VP_OK);
    // Still zero after both calls, the refused kind and the state that does not own its block, so
    // s can be read and freed again below.
    EXPECT_EQ(heap.freeCalls, 0) << "a block the state does not own stays";
    EXPECT_EQ(s->kind, static_cast<int32_t>(VP_CTX_FIR_ALT_F32)) << "the kind is not cleared";

    // Any FIR kind releases the block and its spec.
    s->owns_memory = 1;
    EXPECT_EQ(vp_fir_free_f32(s), VP_OK);
    // From here on s dangles and must not be read.
    EXPECT_EQ(heap.freeCalls, given);
}

VP_INSTANTIATE_PER_CLASS(FirState);
} // namespace
} // namespace KQ_UNITY_ID
