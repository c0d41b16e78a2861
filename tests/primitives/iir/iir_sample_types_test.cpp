// IIR kernels for other sample types: int16 samples through float32 order-N and cascade states, and the
// float64 section kernels that read int16, int32 or float32 samples and write them back converted. The
// filter arithmetic must be that of the float32 or float64 kernels bit for bit; only the conversions at
// the edges differ.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "iir/iir_copies.h"
#include "primitives/iir/iir_cascade.h"
#include "primitives/iir/iir_model.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::CascadeState;
using vptest::runtime;

// Class index that the block test below compares with cls(), because the float32 order-2 state
// keeps a different recursion table in this class.
constexpr int kAvx = 5;

// The copies class c runs; class 5 has no steps (null).
struct Int16Kernels
{
    // Each pointer type is taken from the SSE2 copy, so the struct follows a change of kernel
    // signature and a copy table with a different signature fails to compile in int16KernelsOf.
    decltype(&vpk_iir_step_s16_sse2) step;
    decltype(&vpk_iir_step_hist_s16_sse2) stepHist;
    decltype(&vpk_iir_biquad_step_s16_sse2) biquadStep;
    decltype(&vpk_iir_numerator_block_s16_sse2) num;
    decltype(&vpk_iir_biquad_numerator_block_s16_sse2) biquadNum;
    decltype(&vpk_iir_recursive_block_s16_sse2) rec;
    decltype(&vpk_iir_biquad_recursive_block_s16_sse2) biquadRec;
    // The float32 kernels of the same class serve as the reference that num, rec and their biquad
    // forms must reproduce.
    decltype(&vpk_iir_numerator_block_f32_sse2) num32;
    decltype(&vpk_iir_recursive_block_f32_sse2) rec32;
};

// The braces initialise the struct by position, so the entries must stay in the order of the
// fields. step and biquadStep are called with the same argument types, so the compiler may not
// notice if those two are swapped.
Int16Kernels int16KernelsOf(int c)
{
    return {vpk_iir_step_s16_copies[c],
            vpk_iir_step_hist_s16_copies[c],
            vpk_iir_biquad_step_s16_copies[c],
            vpk_iir_numerator_block_s16_copies[c],
            vpk_iir_biquad_numerator_block_s16_copies[c],
            vpk_iir_recursive_block_s16_copies[c],
            vpk_iir_biquad_recursive_block_s16_copies[c],
            vpk_iir_numerator_block_f32_copies[c],
            vpk_iir_recursive_block_f32_copies[c]};
}

// Section kernels with float64 arithmetic. num64 and rec64 give the reference results; the others
// differ from them in the sample type read or written. The int16 and int32 recursive kernels take
// a scale argument, while recF has none.
struct SectionKernels
{
    decltype(&vpk_iir_biquad_numerator_block_s16_f64_sse2) num16;
    decltype(&vpk_iir_biquad_numerator_block_s32_f64_sse2) num32;
    decltype(&vpk_iir_biquad_numerator_block_f32_f64_sse2) numF;
    decltype(&vpk_iir_biquad_recursive_block_s16_f64_sse2) rec16;
    decltype(&vpk_iir_biquad_recursive_block_s32_f64_sse2) rec32;
    decltype(&vpk_iir_biquad_recursive_block_f32_f64_sse2) recF;
    decltype(&vpk_iir_biquad_numerator_block_f64_sse2) num64;
    decltype(&vpk_iir_biquad_recursive_block_f64_sse2) rec64;
};

// Filled by position like int16KernelsOf: three numerators, three recursive kernels, then the two
// float64 references.
SectionKernels sectionKernelsOf(int c)
{
    return {
        vpk_iir_biquad_numerator_block_s16_f64_copies[c], vpk_iir_biquad_numerator_block_s32_f64_copies[c],
        vpk_iir_biquad_numerator_block_f32_f64_copies[c], vpk_iir_biquad_recursive_block_s16_f64_copies[c],
        vpk_iir_biquad_recursive_block_s32_f64_copies[c], vpk_iir_biquad_recursive_block_f32_f64_copies[c],
        vpk_iir_biquad_numerator_block_f64_copies[c],     vpk_iir_biquad_recursive_block_f64_copies[c]};
}

// Stable order-N taps with a0 = 1.25 (b0..bN, a0..aN).
std::vector<float> orderTaps(int n, uint32_t seed)
{
    return iirmodel::stableTaps<float>(n, seed, 0.8);
}

// Uniform samples over the full int16 range, both limits included, so the cast cannot lose bits.
// The values for a seed may differ between standard libraries, which is harmless here because the
// tests compare two computations on the same samples and hold no stored outputs for them.
std::vector<int16_t> samples16(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> u(-32768, 32767);
    std::vector<int16_t> x(n);
    for (int16_t& v : x)
        v = static_cast<int16_t>(u(rng));
    return x;
}

// The int16 conversion of an unscaled float32 output: exact scale, round to nearest even, saturate; NaN low.
int16_t toInt16(float y, int s)
{
    // The factor is an exact power of two, and a negative s scales up: 1000 with s = -2 becomes
    // 1000 * 4 = 4000, and 5 with s = 1 becomes 2.5.
    const float v = y * std::ldexp(1.0f, -s);
    // NaN compares false with both limits below and would reach the integer cast, whose result is
    // then undefined, so it is answered first.
    if (std::isnan(v))
        return -32768;
    // nearbyint follows the current rounding mode, which by default sends ties to even: 2.5 gives
    // 2, 3.5 gives 4 and -0.5 gives 0.
    const float r = std::nearbyint(v);
    // The limits are tested on the float, before the cast, because casting a value outside int16
    // is undefined.
    return r >= 32767.0f ? 32767 : r <= -32768.0f ? -32768 : static_cast<int16_t>(r);
}

template <typename T> bool sameBits(const T* a, const T* b, size_t n)
{
    // Comparing bytes separates -0 from +0 and accepts a NaN with the same payload, where == would
    // do the opposite in both cases.
    return std::memcmp(a, b, n * sizeof(T)) == 0;
}

class IirInt16 : public vptest::PerClass
{
};

// Isolates the conversion from the filter: with order 0 the output is b0 * x, so the wanted int16
// values can be worked out by hand.
TEST_P(IirInt16, StepConvertsItsOutput)
{
    const Int16Kernels k = int16KernelsOf(cls());
    if (k.step == nullptr)
        GTEST_SKIP() << "class 5 has no int16 steps";
    // An order-0 state (the step allows it): y = b0 x, the delay line untouched, the history stores y.
    struct Case
    {
        float b0;
        int16_t x;
        int s;
        int16_t want;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The first three rows are ties: 0.5 * 5 = 2.5 goes to 2, 0.5 * 7 = 3.5 to 4 and -0.5 to 0. In
    // the fourth, s = 1 halves 5 to the same 2.5. The others saturate at either end, send NaN to
    // -32768, scale up with a negative s, or pass -32768 through unchanged.
    const Case cases[] = {
        {0.5f, 5, 0, 2},         {0.5f, 7, 0, 4},           {0.5f, -1, 0, 0},
        {1.0f, 5, 1, 2},         {2.0f, 20000, 0, 32767},   {2.0f, -20000, 0, -32768},
        {1e8f, 10000, 0, 32767}, {inf, 1, 0, 32767},        {runtime(std::nanf("")), 1, 0, -32768},
        {1.0f, 1000, -2, 4000},  {1.0f, -32768, 0, -32768},
    };
    // Create refuses order 0, so the state is made with order 1 (b0, b1, a0, a1) and its order
    // field is lowered by hand afterwards.
    const float taps[] = {1, 0, 1, 0.5f};
    VpIirState* st = nullptr;
    ASSERT_EQ(vp_iir_create_f32(&st, taps, 1, nullptr), VP_OK);
    // A nonzero delay value shows up if a step adds it to the output or overwrites it; with order
    // 0 it must do neither.
    const float delay[] = {0.75f};
    vp_iir_set_delay_line_f32(st, delay);
    st->order = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.b0 << " x " << c.x << " s " << c.s);
        // Writes b0 straight into the state, so the one state serves all cases without passing
        // through set_taps.
        static_cast<float*>(st->taps)[0] = c.b0;
        // No case expects 1, so a kernel that stores nothing fails even where the wanted output is
        // 0.
        int16_t out = 1, out2 = 1;
        float hist = 0;
        k.step(&c.x, &out, st, c.s);
        k.stepHist(&c.x, &out2, &hist, st, c.s);
        EXPECT_EQ(out, c.want);
        EXPECT_EQ(out2, c.want);
        // The history must receive the product before scaling, rounding and saturation. For b0 =
        // 0.5 and x = 5 it holds 2.5 while the int16 output is 2.
        const float y = c.b0 * float(c.x);
        EXPECT_TRUE(sameBits(&hist, &y, 1));
        EXPECT_EQ(static_cast<float*>(st->delay_line)[0], 0.75f);
    }
    vp_iir_free_f32(st);
}

TEST_P(IirInt16, StepsRunTheFloat32Filter)
{
    const Int16Kernels k = int16KernelsOf(cls());
    if (k.step == nullptr)
        GTEST_SKIP() << "class 5 has no int16 steps";
    // Order 3 (four delay values per pass, then the rest) and cascades of 1 and 3 sections, in place.
    const std::vector<int16_t> x = samples16(40, 3);
    // Both states start from the same taps and keep their own delay lines, so a wrong update in
    // one step spoils the comparison of later samples too.
    const std::vector<float> taps = orderTaps(3, 8);
    VpIirState *a = nullptr, *b = nullptr;
    ASSERT_EQ(vp_iir_create_f32(&a, taps.data(), 3, nullptr), VP_OK);
    ASSERT_EQ(vp_iir_create_f32(&b, taps.data(), 3, nullptr), VP_OK);
    for (int i = 0; i < 40; ++i)
    {
        int16_t v = x[i];
        float hist, y;
        const float xf = x[i];
        // Source and destination are the same variable, so the kernel has to read the sample
        // before it stores the output. The scale 3 divides the output by 8.
        k.stepHist(&v, &v, &hist, a, 3);
        vp_iir_filter_f32(&xf, &y, 1, b);
        ASSERT_TRUE(sameBits(&hist, &y, 1)) << i;
        ASSERT_EQ(v, toInt16(y, 3)) << i;
    }
    vp_iir_free_f32(a);
    vp_iir_free_f32(b);
    for (int sections : {1, 3})
    {
        CascadeState c16(VP_CTX_IIR_BIQUAD_F32, sections), c32(VP_CTX_IIR_BIQUAD_F32, sections);
        std::vector<float> t;
        // Each section takes six taps, b0 b1 b2 a0 a1 a2. The shift of 0.01 per section makes the
        // sections differ, so running them with each other's taps would change the result.
        for (int s = 0; s < sections; ++s)
            for (float v : {0.3f, 0.2f, -0.1f, 1.5f, -0.6f, 0.2f})
                t.push_back(v + 0.01f * s);
        ASSERT_EQ(vp_iir_set_taps_f32(t.data(), c16.get()), VP_OK);
        ASSERT_EQ(vp_iir_set_taps_f32(t.data(), c32.get()), VP_OK);
        for (int i = 0; i < 40; ++i)
        {
            int16_t out;
            float y;
            const float xf = x[i];
            k.biquadStep(&x[i], &out, c16.get(), 2);
            vp_iir_filter_f32(&xf, &y, 1, c32.get()); // one sample takes the step path
            ASSERT_EQ(out, toInt16(y, 2)) << i;
        }
        // biquadStep returns no float32 history, and the int16 output hides small errors. The two
        // delay values of each section, compared bit for bit after 40 samples, reveal them.
        EXPECT_TRUE(sameBits(c16.area<float>(&VpIirState::delay_line),
                             c32.area<float>(&VpIirState::delay_line), 2 * sections));
    }
}

TEST_P(IirInt16, BlockKernelsMatchTheFloat32Kernels)
{
    const Int16Kernels k = int16KernelsOf(cls());
    const std::vector<int16_t> x16 = samples16(80, 5);
    // float32 represents each int16 value exactly, so both kernels start from the same numbers and
    // their outputs can be compared by bits.
    const std::vector<float> xf(x16.begin(), x16.end());
    // Four equal lanes per tap, for up to six taps (order 5). The values run from -0.17 to 0.33 in
    // steps of 0.1, so both signs occur.
    alignas(16) float splats[4 * 6];
    for (int j = 0; j < 6; ++j)
        for (int l = 0; l < 4; ++l)
            splats[4 * j + l] = 0.1f * float(j + 1) - 0.27f;
    alignas(16) float w[64], w32[64];
    for (int order = 0; order <= 5; ++order)
        for (int count : {0, 1, 3, 4, 7, 16, 21})
            for (int off : {0, 1, 3})
            {
                SCOPED_TRACE(testing::Message()
                             << "order " << order << " count " << count << " offset " << off);
                // The whole 64-element buffers are compared afterwards, so a write beyond the
                // results must also agree with the float32 kernel. The -1 fill marks what stayed
                // untouched.
                std::fill(w, w + 64, -1.0f);
                std::fill(w32, w32 + 64, -1.0f);
                // The int16 kernel is called with count 0 as well and must then leave its buffer
                // alone: w32 still holds the fill, because the float32 kernel is not called for
                // that count.
                k.num(x16.data() + off, w, count, splats, order);
                if (count > 0)
                    k.num32(xf.data() + off, w32, count, splats, order);
                ASSERT_TRUE(sameBits(w, w32, 64));
                if (order == 2)
                {
                    std::fill(w, w + 64, -1.0f);
                    // The biquad form takes no order and uses the first three taps of the same
                    // splats, so the order-2 float32 result is its reference too.
                    k.biquadNum(x16.data() + off, w, count, splats);
                    ASSERT_TRUE(sameBits(w, w32, 64));
                }
            }
    // Recursive blocks: the float32 history bit for bit, the destination its conversion, indexed alike.
    for (int order = 1; order <= 5; ++order)
    {
        const std::vector<float> taps = orderTaps(order, 30 + order);
        VpIirState* st = nullptr;
        ASSERT_EQ(vp_iir_create_f32(&st, taps.data(), order, nullptr), VP_OK);
        if (cls() == kAvx && order == 2)
        {
            vp_iir_free_f32(st);
            continue; // the class-5 order-2 state keeps the eight-lane table instead
        }
        const float* table = static_cast<const float*>(st->recursion_table);
        for (int count : {0, 1, 4, 6, 13})
        {
            // The history starts with the `order` previous outputs, followed by room for count new
            // ones. The recursion reads the former to produce the latter.
            std::vector<float> h(order + count, 0.0f), h32;
            for (int i = 0; i < order; ++i)
                h[i] = 30000.0f * float(i + 1) / float(order);
            h32 = h;
            for (int i = 0; i < count; ++i)
                w[i] = 9000.0f * float((i * 7) % 5 - 2);
            std::vector<int16_t> dst(order + count, 77);
            // The scale 1 halves the outputs on their way to int16, while the history keeps them
            // unscaled for the next block.
            k.rec(w, h.data(), count, table, order, dst.data(), 1);
            if (count > 0)
                k.rec32(w, h32.data(), count, table, order);
            ASSERT_TRUE(sameBits(h.data(), h32.data(), h.size())) << order << " " << count;
            // The destination shares the history's index, so its first `order` slots belong to
            // earlier outputs and must keep the marker 77.
            for (int i = 0; i < order; ++i)
                ASSERT_EQ(dst[i], 77);
            for (int i = order; i < order + count; ++i)
                ASSERT_EQ(dst[i], toInt16(h32[i], 1)) << order << " " << count << " " << i;
        }
        vp_iir_free_f32(st);
    }
}

// Unlike the general recursive kernel, the biquad form is not held to a complete history: the test
// checks the int16 outputs and the last two float32 outputs, which are what the next block starts
// from.
TEST_P(IirInt16, BiquadRecursiveBlockKeepsWhatTheNextBlockNeeds)
{
    const Int16Kernels k = int16KernelsOf(cls());
    CascadeState c(VP_CTX_IIR_BIQUAD_F32, 1);
    const float taps[] = {0.4f, 0.3f, 0.2f, 1.25f, -0.9f, 0.4f};
    ASSERT_EQ(vp_iir_set_taps_f32(taps, c.get()), VP_OK);
    // A cascade section's table suits the general kernel at order 2 in every class tested here, so
    // there is no exception for class 5 as there was for the order-2 state.
    const float* table = c.area<float>(&VpIirState::recursion_table);
    alignas(16) float w[32];
    for (int i = 0; i < 32; ++i)
        w[i] = 1000.0f * float((i * 5) % 7 - 3);
    for (int count : {0, 1, 3, 4, 5, 8, 11})
    {
        SCOPED_TRACE(count);
        const float nan = std::nanf("");
        // The NaN fill marks history slots that were not written, and the two spare slots at the
        // end show an overrun. With count 0 the two seeds must simply remain in place.
        std::vector<float> h(count + 4, nan), full(count + 2, 0.0f);
        h[0] = full[0] = 2000.0f;
        h[1] = full[1] = -1500.0f;
        std::vector<int16_t> dst(count + 4, 77);
        k.biquadRec(w, h.data(), count, table, dst.data(), 0);
        if (count > 0)
            k.rec32(w, full.data(), count, table, 2);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(dst[2 + i], toInt16(full[2 + i], 0)) << i;
        EXPECT_EQ(dst[0], 77);
        // The outputs occupy slots 2 to count + 1, so the slots on both sides must keep the
        // marker.
        EXPECT_EQ(dst[count + 2], 77);
        // The last two outputs in time order, and nothing written past them.
        EXPECT_TRUE(sameBits(&h[count], &full[count], 2));
        EXPECT_TRUE(std::isnan(h[count + 2]));
    }
}

VP_INSTANTIATE_PER_CLASS(IirInt16);

// ---- Float64 section kernels for other sample types ------------------------------------------------------
class IirSectionTypes : public vptest::PerClass
{
};

TEST_P(IirSectionTypes, NumeratorsConvertExactly)
{
    const SectionKernels k = sectionKernelsOf(cls());
    // Two lanes per tap, since a 16-byte vector holds two float64 values: b0 = 0.7, b1 = -0.3, b2
    // = 0.2.
    alignas(16) double splats[6] = {0.7, 0.7, -0.3, -0.3, 0.2, 0.2};
    std::vector<int16_t> x16 = samples16(40, 1);
    std::vector<int32_t> x32(40);
    std::vector<float> xf(40);
    for (int i = 0; i < 40; ++i)
    {
        x32[i] = int32_t(x16[i]) * 65537 + i;
        xf[i] = 0.1f * float(x16[i]); // not a float64 round number: must enter unrounded
    }
    alignas(16) double w[40], want[40];
    for (int m : {1, 2, 3, 5, 8, 13})
        for (int off : {0, 1})
        {
            SCOPED_TRACE(testing::Message() << m << " offset " << off);
            // An output combines three successive samples, so m outputs need m + 2 inputs.
            // Widening int16, int32 or float32 to float64 is exact, so num64 on this copy must
            // give the same bits as the kernel that converts for itself.
            std::vector<double> d(x16.begin() + off, x16.begin() + off + m + 2);
            k.num16(x16.data() + off, w, m, splats);
            k.num64(d.data(), want, m, splats);
            ASSERT_TRUE(sameBits(w, want, m));
            d.assign(x32.begin() + off, x32.begin() + off + m + 2);
            k.num32(x32.data() + off, w, m, splats);
            k.num64(d.data(), want, m, splats);
            ASSERT_TRUE(sameBits(w, want, m));
            d.assign(xf.begin() + off, xf.begin() + off + m + 2);
            k.numF(xf.data() + off, w, m, splats);
            k.num64(d.data(), want, m, splats);
            ASSERT_TRUE(sameBits(w, want, m));
        }
}

TEST_P(IirSectionTypes, RecursiveOutputsAreTheFloat64RecursionConverted)
{
    const SectionKernels k = sectionKernelsOf(cls());
    CascadeState c(VP_CTX_IIR_BIQUAD_F64, 1);
    // Dividing by a0 = 1.25 gives y[t] = w[t] + 0.8 y[t-1] - 0.24 y[t-2]. The kernels called here
    // receive the table and not the b taps.
    const double taps[] = {1, 0, 0, 1.25, -1.0, 0.3};
    ASSERT_EQ(vp_iir_set_taps_f64(taps, c.get()), VP_OK);
    const double* table = c.area<double>(&VpIirState::recursion_table);
    alignas(16) double w[32];
    // Large enough to pass the int16 range. The first output is -59999.5 + 0.8 * -7000.25 - 0.24 *
    // 12000.5 = -68479.82, which saturates to -32768 even when s = 1 halves it.
    for (int i = 0; i < 32; ++i)
        w[i] = 20000.0 * double((i * 3) % 7 - 3) + 0.5;
    for (int m : {1, 2, 3, 4, 5, 8, 11})
    {
        SCOPED_TRACE(m);
        alignas(16) double full[40] = {12000.5, -7000.25}, y[40];
        // The reference recursion does not depend on s, so one run per m serves both scales. Its
        // first two entries are the previous outputs, oldest first.
        k.rec64(w, full, m, table);
        for (int s : {0, 1})
        {
            // NaN in the slots still to be computed would spread into the outputs if a kernel read
            // one before writing it.
            std::fill(y, y + 40, std::nan(""));
            y[0] = full[0];
            y[1] = full[1];
            std::vector<int16_t> d16(m + 2, 77);
            std::vector<int32_t> d32(m + 2, 77);
            std::vector<float> df(m + 2, 77.0f);
            k.rec16(w, y, m, table, d16.data(), s);
            EXPECT_TRUE(sameBits(&y[m], &full[m], 2));
            // The refill starts at slot 2, because the next kernel needs the two seeds in slots 0
            // and 1 again.
            std::fill(y + 2, y + 40, std::nan(""));
            k.rec32(w, y, m, table, d32.data(), s);
            std::fill(y + 2, y + 40, std::nan(""));
            k.recF(w, y, m, table, df.data());
            EXPECT_TRUE(sameBits(&y[m], &full[m], 2));
            for (int i = 2; i < m + 2; ++i)
            {
                const double v = std::ldexp(full[i], -s);
                // The clamp comes before rounding, and both limits are whole numbers, so the
                // rounded value still fits int16.
                const double c16 = std::nearbyint(std::fmin(std::fmax(v, -32768.0), 32767.0));
                ASSERT_EQ(d16[i], static_cast<int16_t>(c16)) << i;
                // These outputs stay far inside the int32 range, so the expected value needs no
                // clamp.
                ASSERT_EQ(d32[i], static_cast<int32_t>(std::nearbyint(v))) << i;
                // recF takes no scale, so its output is compared with the unscaled recursion for
                // both values of s.
                ASSERT_EQ(df[i], static_cast<float>(full[i])) << i;
            }
            EXPECT_EQ(d16[0], 77);
            EXPECT_EQ(d32[1], 77);
        }
    }
}

TEST_P(IirSectionTypes, IntegerOutputsSaturate)
{
    // No poles: y = w exactly, so the outputs show the conversion alone.
    const SectionKernels k = sectionKernelsOf(cls());
    CascadeState c(VP_CTX_IIR_BIQUAD_F64, 1);
    const double taps[] = {1, 0, 0, 1, 0, 0};
    ASSERT_EQ(vp_iir_set_taps_f64(taps, c.get()), VP_OK);
    const double* table = c.area<double>(&VpIirState::recursion_table);
    // Special values come last: a NaN or an infinity times a zero weight would reach the later outputs.
    const double nan = runtime(std::nan("")), inf = std::numeric_limits<double>::infinity();
    alignas(16) double w[8] = {32767.0, 40000.0, -32768.0, -1e9, 3e9, -3e9, 2.5, nan};
    // NaN goes to the upper limit here, whereas the int16 kernels with float32 arithmetic send it
    // to -32768. The tie 2.5 rounds to 2.
    const int16_t want16[8] = {32767, 32767, -32768, -32768, 32767, -32768, 2, 32767};
    const int32_t want32[8] = {32767, 40000, -32768, -1000000000, 2147483647, -2147483647 - 1, 2, 2147483647};
    alignas(16) double y[10] = {0, 0};
    int16_t d16[10];
    int32_t d32[10];
    k.rec16(w, y, 8, table, d16, 0);
    // The first two entries are the previous outputs the kernel reads, so they are cleared again
    // before the second run.
    y[0] = y[1] = 0;
    k.rec32(w, y, 8, table, d32, 0);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(d16[2 + i], want16[i]) << i;
        EXPECT_EQ(d32[2 + i], want32[i]) << i;
    }
    // With s = 1 every output is halved before it is rounded; infinities saturate.
    const double h[4] = {65535.0, -inf, 5.0, inf};
    const int16_t halved[4] = {32767, -32768, 2, 32767};
    for (int i = 0; i < 4; ++i)
    {
        // Each value gets its own call and a fresh history, because an infinity kept in the
        // history and multiplied by a zero weight would turn the next output into NaN.
        alignas(16) double one[2] = {h[i], 0.0}, hist[4] = {0, 0};
        k.rec16(one, hist, 1, table, d16, 1);
        EXPECT_EQ(d16[2], halved[i]) << i;
    }
}

VP_INSTANTIATE_PER_CLASS(IirSectionTypes);
} // namespace
} // namespace KQ_UNITY_ID
