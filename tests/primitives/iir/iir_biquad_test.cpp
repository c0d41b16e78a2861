// Cascade kinds of the IIR filters: second-order sections in transposed direct form II (float32, float64)
// and in direct form I (float32). Loading, filtering through the public operations against a scalar model
// with the kernels' groupings (bit for bit) and a long double reference, and the section kernels.
#include <cmath>
#include <cstring>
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

// Index that cls() is compared with: the model rounds in a different order for this class, and the
// sums must follow it or the bit comparisons fail.
constexpr int kAvx = 5;

// Six taps per section (b0, b1, b2, a0, a1, a2): stable sections (poles inside radius 0.9) with a0 != 1.
template <typename T> std::vector<T> sectionTaps(int sections, uint32_t seed)
{
    // The generator is seeded by the caller, so one seed gives the same sections on each run, and
    // the float and double versions draw the same values before the cast.
    std::mt19937 rng(seed);
    // The radius stays below 1, which keeps both poles inside the unit circle; the angle stays off
    // 0 and pi, so the poles are a complex pair.
    std::uniform_real_distribution<double> radius(0.2, 0.9), angle(0.1, 3.0), zero(-1.0, 1.0), a0(0.5, 2.0);
    std::vector<T> taps;
    for (int s = 0; s < sections; ++s)
    {
        const double r = radius(rng), th = angle(rng), g = a0(rng);
        // b0 lies between 0.5 and 1, so it cannot be the zero that the transposed loaders refuse.
        // The denominator 1, -2r cos(th), r*r has poles at radius r.
        const double v[6] = {
            0.5 + 0.5 * std::fabs(zero(rng)), zero(rng), zero(rng), 1.0, -2 * r * std::cos(th), r * r};
        // Only a0, a1 and a2 are scaled by g. A loader that skipped the division by a0 would
        // therefore change the poles and not just the gain.
        for (int i = 0; i < 6; ++i)
            taps.push_back(static_cast<T>(i < 3 ? v[i] : v[i] * g));
    }
    return taps;
}

using iirmodel::signal;

// Compares representations, not values: +0 and -0 differ here, and two NaNs with the same bits are
// equal. n counts elements, not bytes.
template <typename T> bool sameBits(const T* a, const T* b, size_t n)
{
    return std::memcmp(a, b, n * sizeof(T)) == 0;
}

// These overloads pick the operation by element type, so that the templated tests can be written
// once for float and double.
VpStatus setTaps(const float* t, VpIirState* s)
{
    return vp_iir_set_taps_f32(t, s);
}
VpStatus setTaps(const double* t, VpIirState* s)
{
    return vp_iir_set_taps_f64(t, s);
}
VpStatus filter(const float* x, float* y, int32_t n, VpIirState* s)
{
    return vp_iir_filter_f32(x, y, n, s);
}
VpStatus filter(const double* x, double* y, int32_t n, VpIirState* s)
{
    return vp_iir_filter_f64(x, y, n, s);
}
template <typename T> int32_t kindOf()
{
    return sizeof(T) == 4 ? VP_CTX_IIR_BIQUAD_F32 : VP_CTX_IIR_BIQUAD_F64;
}

// The transposed cascade with the groupings of the kernels of class `cls`, bit for bit.
template <typename T> class CascadeModel
{
  public:
    // Takes the caller's raw taps, six per section, and normalises them itself, so the model never
    // reads what the loader stored.
    CascadeModel(const std::vector<T>& in, int cls) : s_(static_cast<int>(in.size() / 6)), cls_(cls)
    {
        for (int s = 0; s < s_; ++s)
        {
            const T* c = &in[6 * s];
            // The taps are multiplied by a rounded reciprocal instead of being divided by a0. The
            // two can differ in the last bit, which the bitwise checks would catch.
            const T r = T(1) / c[3];
            Section q;
            q.b0 = c[0] * r;
            q.b1 = c[1] * r;
            q.b2 = c[2] * r;
            q.a1 = c[4] * r;
            q.a2 = c[5] * r;
            // p1 and p2 are the negated feedback taps, so the recursion can be written as a sum:
            // y[n] = w[n] + p1*y[n-1] + p2*y[n-2].
            q.p1 = (T(0) - r) * c[4];
            q.p2 = (T(0) - r) * c[5];
            q.table = table(q.p1, q.p2, sizeof(T) == 4 && cls == kAvx);
            sec_.push_back(q);
        }
    }

    // Unrolls the recursion over four outputs. A1 to A3 carry y[n-1] forward and B1 to B3 carry
    // y[n-2]. With p1 = 0.5 and p2 = -0.25: A1 = 0, A2 = -0.125, A3 = -0.0625, B1 = -0.125, B2 =
    // 0, B3 = 0.03125.
    static std::vector<T> table(T p1, T p2, bool classFiveA2)
    {
        const T A1 = p1 * p1 + p2;
        // Both forms equal p1*A1 + p1*p2 on paper, but they round at different points, so the
        // choice decides the last bits of A2 and of A3, which is built from it.
        const T A2 = classFiveA2 ? p1 * A1 + p2 * p1 : (A1 + p2) * p1;
        const T A3 = A1 * p2 + p1 * A2;
        const T B1 = p1 * p2;
        const T B2 = p2 * p2 + p1 * B1;
        const T B3 = p2 * B1 + B2 * p1;
        // Five rows of four lanes: the factors of y[k+1], y[k], w[k], w[k+1] and w[k+2] for the
        // outputs k+2 to k+5. The zeros keep a later w out of an earlier output.
        return {p1, A1, A2, A3, p2, B1, B2, B3, 1, p1, A1, A2, 0, 1, p1, A1, 0, 0, 1, p1};
    }

    void filter(const T* x, T* y, int len)
    {
        // The input is copied first so that x and y may be the same array.
        std::vector<T> in(x, x + len);
        // Works in blocks of at most 1024 samples, and the choice between the two paths is made
        // anew for each block. A call of 1025 runs 1024 section by section and the last sample
        // through step().
        for (int done = 0; done < len; done += 1024)
            block(in.data() + done, y + done, std::min(1024, len - done));
    }

    // Returns d0, d1 section by section, the order in which the state's delay line is compared
    // with it.
    std::vector<T> delay() const
    {
        std::vector<T> d;
        for (const Section& q : sec_)
        {
            d.push_back(q.d0);
            d.push_back(q.d1);
        }
        return d;
    }

    const std::vector<T>& sectionTable(int s) const { return sec_[s].table; }

  private:
    struct Section
    {
        // The delays start at zero, like the memory of a fresh CascadeState, so model and state
        // begin together.
        T b0, b1, b2, a1, a2, p1, p2, d0 = 0, d1 = 0;
        std::vector<T> table;
    };

    // Runs one sample through all sections. In each one d0 is updated before d1, because the new
    // d0 needs the old d1.
    T step(T x)
    {
        for (Section& q : sec_)
        {
            const T y = q.b0 * x + q.d0;
            // The order of the additions is the point here. Float64 outside class 5 adds d1 to the
            // feedback product first, while the other cases add d1 to b1*x first.
            if (cls_ == kAvx)
                q.d0 = (q.b1 * x + q.d1) - q.a1 * y;
            else if (sizeof(T) == 4)
                q.d0 = (q.b1 * x + q.d1) + q.p1 * y;
            else
                q.d0 = q.b1 * x + (q.p1 * y + q.d1);
            q.d1 = sizeof(T) == 4 || cls_ == kAvx ? q.b2 * x - q.a2 * y : q.b2 * x + q.p2 * y;
            // The output of one section is the input of the next.
            x = y;
        }
        return x;
    }

    void block(const T* x, T* y, int n)
    {
        // Short blocks go sample by sample. With one section, 4 samples take this path and 5 do
        // not. For one or more sections the path below therefore has n of at least 5, enough for
        // its two separate starting outputs.
        if (n <= 4 * s_)
        {
            for (int i = 0; i < n; ++i)
                y[i] = step(x[i]);
            return;
        }
        // Each section reads src and writes y, so src has to be a separate copy that is refreshed
        // between sections.
        std::vector<T> src(x, x + n);
        for (Section& q : sec_)
        {
            // The first two outputs depend on the saved delays and are computed apart, which
            // leaves n - 2 for the recursion. w[k] is the numerator part of output k + 2.
            const int m = n - 2;
            std::vector<T> w(m);
            for (int k = 0; k < m; ++k)
                w[k] = (q.b2 * src[k] + q.b1 * src[k + 1]) + q.b0 * src[k + 2];
            // These two outputs consume the old d0 and d1, so they must come before the delays are
            // overwritten below.
            y[0] = q.b0 * src[0] + q.d0;
            y[1] = ((q.b1 * src[0] + q.b0 * src[1]) + q.d1) - q.a1 * y[0];
            // Only the input half of the new delays is stored here; the half that depends on the
            // last two outputs is added once the recursion has produced them.
            q.d0 = q.b2 * src[n - 2] + q.b1 * src[n - 1];
            q.d1 = q.b2 * src[n - 1];
            const T* R = q.table.data();
            int k = 0;
            // Each group computes four outputs from the two before it, y[k] and y[k+1]. For n = 7,
            // m is 5: one group, then one sample in the remainder loop.
            for (; k + 4 <= m; k += 4)
            {
                T out[4];
                for (int l = 0; l < 4; ++l)
                {
                    const T Y1 = y[k + 1] * R[l], Y2 = y[k] * R[4 + l];
                    const T W0 = w[k] * R[8 + l], W1 = w[k + 1] * R[12 + l], W2 = w[k + 2] * R[16 + l];
                    // w[k+3] reaches only the last of the four outputs, with factor 1, so it has
                    // no row in the table.
                    const T W3 = l == 3 ? w[k + 3] : T(0);
                    // The parentheses fix the rounding order: history terms first, then the
                    // numerator terms in pairs, then the two sums.
                    out[l] = (Y2 + Y1) + ((W0 + W1) + (W2 + W3));
                }
                for (int l = 0; l < 4; ++l)
                    y[k + 2 + l] = out[l];
            }
            // Handles the last m mod 4 outputs with the plain recursion. A full block of 1024 has
            // m = 1022, so 255 groups leave two samples here.
            for (; k < m; ++k)
                y[k + 2] = (w[k] + q.p2 * y[k]) + q.p1 * y[k + 1];
            // Completes d0 = b2*x[n-2] + b1*x[n-1] + p2*y[n-2] + p1*y[n-1], the value that
            // stepping through the block would leave, apart from rounding.
            q.d0 = (q.p2 * y[n - 2] + q.p1 * y[n - 1]) + q.d0;
            q.d1 = q.p2 * y[n - 1] + q.d1;
            // Hands this section's output to the next one. After the last section y already holds
            // the result.
            src.assign(y, y + n);
        }
    }

    int s_, cls_;
    std::vector<Section> sec_;
};

// Long double reference of the same cascade from the caller's taps.
template <typename T> std::vector<long double> reference(const std::vector<T>& in, const std::vector<T>& x)
{
    // y starts as the input and each section filters it in place, so no array is needed between
    // sections.
    std::vector<long double> y(x.begin(), x.end());
    for (size_t s = 0; s < in.size() / 6; ++s)
    {
        const T* c = &in[6 * s];
        // Divides in long double, so the rounding of the reciprocal in the element type does not
        // enter the reference.
        const long double b0 = c[0] / (long double)c[3], b1 = c[1] / (long double)c[3],
                          b2 = c[2] / (long double)c[3], a1 = c[4] / (long double)c[3],
                          a2 = c[5] / (long double)c[3];
        // Delays start at zero, so the reference fits only a state that has been fed the whole
        // signal from the start.
        long double d0 = 0, d1 = 0;
        for (long double& v : y)
        {
            // The old input is kept in u because v is overwritten with the output while both
            // delays still need it.
            const long double u = v, o = b0 * u + d0;
            d0 = b1 * u + d1 - a1 * o;
            d1 = b2 * u - a2 * o;
            v = o;
        }
    }
    return y;
}

class IirCascade : public vptest::PerClass
{
};

// ---- Loading ----------------------------------------------------------------------------------------------
TEST_P(IirCascade, LoadersFillTapsSplatsRecordsAndTables)
{
    // a0 = 2 halves every tap; p1 = 0.5, p2 = -0.25 keep the tables exact in both element types.
    const float in32[] = {2, 4, 6, 2, -1, 0.5f};
    // The same taps in double. Every value is a power of two or a small integer, so normalising is
    // exact and literal expectations can be compared bitwise.
    const double in64[] = {2, 4, 6, 2, -1, 0.5};
    CascadeState f(VP_CTX_IIR_BIQUAD_F32, 1), d(VP_CTX_IIR_BIQUAD_F64, 1);
    ASSERT_EQ(vp_iir_set_taps_f32(in32, f.get()), VP_OK);
    ASSERT_EQ(vp_iir_set_taps_f64(in64, d.get()), VP_OK);
    // The stored order is b0, b1, b2, a1, a2, with a0 divided out and dropped: 4 / 2 = 2 for b1
    // and -1 / 2 = -0.5 for a1.
    const float taps[] = {1, 2, 3, -0.5f, 0.25f};
    EXPECT_TRUE(sameBits(f.area<float>(&VpIirState::taps), taps, 5));
    // The float record holds eight values per section with zero padding. The feedback taps appear
    // negated here, 0.5 and -0.25, unlike in the taps area.
    const float rec32[] = {1, 2, 3, 0, 0.5f, -0.25f, 0, 0};
    EXPECT_TRUE(sameBits(f.area<float>(&VpIirState::section_coeffs), rec32, 8));
    const double rec64[] = {1, 1, 2, 3, 0.5, -0.25};
    EXPECT_TRUE(sameBits(d.area<double>(&VpIirState::section_coeffs), rec64, 6));
    // Each numerator tap is repeated across a vector, four times for float and twice for double,
    // in the order b0, b1, b2.
    for (int j = 0; j < 3; ++j)
    {
        for (int l = 0; l < 4; ++l)
            EXPECT_EQ(f.area<float>(&VpIirState::numerator_splats)[4 * j + l], taps[j]);
        for (int l = 0; l < 2; ++l)
            EXPECT_EQ(d.area<double>(&VpIirState::numerator_splats)[2 * j + l], double(taps[j]));
    }
    // The order-2 expansion with alpha1 = 0.5, alpha2 = -0.25.
    const double a1 = 0.5, a2 = -0.25;
    // The expected table comes from a separate order-2 expansion, not from CascadeModel. EXPECT_EQ
    // compares values, so a zero of either sign passes.
    const std::array<double, 20> table = iirmodel::order2Expansion(a1, a2);
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ(f.area<float>(&VpIirState::recursion_table)[i], float(table[i])) << i;
        EXPECT_EQ(d.area<double>(&VpIirState::recursion_table)[i], table[i]) << i;
    }
    // General taps: the tables follow the class's grouping (class 5 float32 forms A2 differently).
    const std::vector<float> g32 = sectionTaps<float>(3, 4);
    const std::vector<double> g64 = sectionTaps<double>(3, 4);
    CascadeState f3(VP_CTX_IIR_BIQUAD_F32, 3), d3(VP_CTX_IIR_BIQUAD_F64, 3);
    ASSERT_EQ(vp_iir_set_taps_f32(g32.data(), f3.get()), VP_OK);
    ASSERT_EQ(vp_iir_set_taps_f64(g64.data(), d3.get()), VP_OK);
    const CascadeModel<float> m32(g32, cls());
    const CascadeModel<double> m64(g64, cls());
    // Tables lie back to back, 20 values per section.
    for (int s = 0; s < 3; ++s)
    {
        EXPECT_TRUE(
            sameBits(f3.area<float>(&VpIirState::recursion_table) + 20 * s, m32.sectionTable(s).data(), 20))
            << s;
        EXPECT_TRUE(
            sameBits(d3.area<double>(&VpIirState::recursion_table) + 20 * s, m64.sectionTable(s).data(), 20))
            << s;
    }
}

TEST_P(IirCascade, ZeroTapsAreRefusedSectionBySection)
{
    // Transposed kinds refuse a0 = 0 and b0 = 0; a failing section leaves the earlier ones replaced and
    // the splats, tables and records untouched.
    std::vector<float> good = sectionTaps<float>(3, 9);
    CascadeState f(VP_CTX_IIR_BIQUAD_F32, 3);
    ASSERT_EQ(vp_iir_set_taps_f32(good.data(), f.get()), VP_OK);
    // Covers taps, delay line, splats, tables and records in one run. For three float sections
    // that is 64 + 32 + 144 + 240 + 96 = 576 bytes, or 144 floats.
    std::vector<float> before(f.loadedBytes() / 4);
    std::memcpy(before.data(), f.get()->taps, f.loadedBytes());
    // Field 3 is a0 and field 0 is b0.
    for (int field : {3, 0})
    {
        std::vector<float> bad = sectionTaps<float>(3, 10);
        // Offset 6 places the zero in the second section, so the first one is valid and gets
        // stored. Using -0 for a0 checks that the sign does not let it through.
        bad[6 + field] = field == 3 ? -0.0f : 0.0f;
        // Puts the good state back, so that the second round does not start from the first section
        // replaced by the previous one.
        std::memcpy(f.get()->taps, before.data(), f.loadedBytes());
        EXPECT_EQ(vp_iir_set_taps_f32(bad.data(), f.get()), VP_ERR_DIV_BY_ZERO);
        const float r = 1.0f / bad[3];
        const float* taps = f.area<float>(&VpIirState::taps);
        EXPECT_EQ(taps[0], bad[0] * r);
        EXPECT_EQ(taps[4], bad[5] * r);
        // Everything after the first section's five taps must still equal the snapshot, including
        // the taps of the failing section and the one after it.
        EXPECT_TRUE(sameBits(taps + 5, before.data() + 5, before.size() - 5));
    }
    const double zeroB0[] = {0, 1, 1, 1, 0.5, 0.25};
    CascadeState d(VP_CTX_IIR_BIQUAD_F64, 1);
    EXPECT_EQ(vp_iir_set_taps_f64(zeroB0, d.get()), VP_ERR_DIV_BY_ZERO);
    // A NaN passes the tests.
    const double nanA0[] = {1, 1, 1, vptest::runtime(std::nan("")), 0.5, 0.25};
    // A NaN compares unequal to zero, so the load succeeds and the NaN spreads through the
    // reciprocal into the stored taps.
    EXPECT_EQ(vp_iir_set_taps_f64(nanA0, d.get()), VP_OK);
    EXPECT_TRUE(std::isnan(d.area<double>(&VpIirState::taps)[0]));

    // Direct form I: a0 = 1 keeps the taps bit for bit, a0 = 2 halves them, b0 = 0 is valid, a0 = 0 is not.
    CascadeState a(VP_CTX_IIR_BIQUAD_ALT_F32, 3);
    // Three sections with a0 = 1, 2 and 0. The second has b0 = 0, and the third makes the call
    // fail after the first two are stored.
    const float in[] = {0.1f, 0.2f, 0.3f, 1, 0.7f, 0.11f, 0, 2, 4, 2, 6, 8, 1, 1, 1, 0, 1, 1};
    EXPECT_EQ(vp_iir_set_taps_f32(in, a.get()), VP_ERR_DIV_BY_ZERO);
    const float want[] = {0.1f, 0.2f, 0.3f, 0.7f, 0.11f, 0, 1, 2, 3, 4};
    EXPECT_TRUE(sameBits(a.area<float>(&VpIirState::taps), want, 10));
    // The third section's first tap still holds the zero that CascadeState cleared its memory to.
    EXPECT_EQ(a.area<float>(&VpIirState::taps)[10], 0.0f);
}

TEST_P(IirCascade, OperationsAcceptTheCascadeKinds)
{
    CascadeState f(VP_CTX_IIR_BIQUAD_F32, 2), a(VP_CTX_IIR_BIQUAD_ALT_F32, 2), d(VP_CTX_IIR_BIQUAD_F64, 2);
    const float v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const double v64[4] = {1, 2, 3, 4};
    // Set delay line copies `order` values: two per section, four in direct form I.
    EXPECT_EQ(vp_iir_set_delay_line_f32(f.get(), v), VP_OK);
    EXPECT_TRUE(sameBits(f.area<float>(&VpIirState::delay_line), v, 4));
    EXPECT_EQ(vp_iir_set_delay_line_f32(a.get(), v), VP_OK);
    EXPECT_TRUE(sameBits(a.area<float>(&VpIirState::delay_line), v, 8));
    EXPECT_EQ(vp_iir_set_delay_line_f64(d.get(), v64), VP_OK);
    EXPECT_TRUE(sameBits(d.area<double>(&VpIirState::delay_line), v64, 4));
    // Kinds of the other element type are refused; free leaves a block it does not own alone.
    const double t64[12] = {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0};
    const float t32[12] = {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0};
    float y[4];
    double y64[4];
    EXPECT_EQ(vp_iir_set_taps_f64(t64, f.get()), VP_ERR_CONTEXT);
    EXPECT_EQ(vp_iir_set_taps_f32(t32, d.get()), VP_ERR_CONTEXT);
    EXPECT_EQ(vp_iir_filter_f64(v64, y64, 4, a.get()), VP_ERR_CONTEXT);
    EXPECT_EQ(vp_iir_filter_f32(v, y, 4, d.get()), VP_ERR_CONTEXT);
    // Records heap calls from here on. The states are marked as not owning their memory, so the
    // three free calls must succeed without releasing anything.
    vptest::HeapRecorder heap;
    EXPECT_EQ(vp_iir_free_f32(f.get()), VP_OK);
    EXPECT_EQ(vp_iir_free_f32(a.get()), VP_OK);
    EXPECT_EQ(vp_iir_free_f64(d.get()), VP_OK);
    EXPECT_EQ(heap.freeCalls, 0);
}

// ---- Filtering --------------------------------------------------------------------------------------------
template <typename T> void matchesTheModel(int cls)
{
    // Lengths around 4S (per-sample up to 4S, section by section beyond), group remainders, several
    // blocks, in calls of mixed lengths.
    for (int sections : {1, 2, 3})
    {
        const std::vector<T> taps = sectionTaps<T>(sections, 20 + sections);
        // 4S is the longest call that runs per sample and 4S + 1 the shortest that runs by
        // section. 1025 and 2049 leave a single sample after the full blocks, and the short calls
        // in between check that the delays carry over.
        const std::vector<int> calls = {
            1, 4 * sections, 4 * sections + 1, 4 * sections + 2, 7, 30, 1025, 2049, 3};
        int total = 0;
        for (int c : calls)
            total += c;
        const std::vector<T> x = signal<T>(total, 5 + sections);
        for (bool inPlace : {false, true})
        {
            SCOPED_TRACE(testing::Message() << sections << " sections, in place " << inPlace);
            // State and model are new for each pass, so both start with zero delays.
            CascadeState st(kindOf<T>(), sections);
            ASSERT_EQ(setTaps(taps.data(), st.get()), VP_OK);
            CascadeModel<T> model(taps, cls);
            std::vector<T> y(total), want(total);
            if (inPlace)
                y = x;
            int at = 0;
            for (int c : calls)
            {
                ASSERT_EQ(filter(inPlace ? y.data() + at : x.data() + at, y.data() + at, c, st.get()), VP_OK);
                // The model reads the untouched x even in the in-place pass, where y has already
                // been overwritten up to this point.
                model.filter(x.data() + at, want.data() + at, c);
                at += c;
            }
            ASSERT_TRUE(sameBits(y.data(), want.data(), total));
            // Equal outputs do not prove equal delays after the last sample, so those are compared
            // too.
            EXPECT_TRUE(sameBits(st.area<T>(&VpIirState::delay_line), model.delay().data(), 2 * sections));
            // And the model is the filter it claims to be.
            const std::vector<long double> ref = reference(taps, x);
            // Scaled by 1 + |ref|, so the limit is absolute near zero and relative for large
            // outputs.
            const double tol = sizeof(T) == 4 ? 2e-5 : 1e-12;
            for (int i = 0; i < total; ++i)
                ASSERT_NEAR(double(y[i]), double(ref[i]), tol * (1 + std::fabs(double(ref[i])))) << i;
        }
    }
}

TEST_P(IirCascade, Float32FilterMatchesTheModel)
{
    matchesTheModel<float>(cls());
}

TEST_P(IirCascade, Float64FilterMatchesTheModel)
{
    matchesTheModel<double>(cls());
}

// Source and destination at byte addresses that are not multiples of the sample size give the bits of
// aligned arrays, through the per-sample steps and the section-by-section blocks alike.
template <typename T> void filtersAtByteOffsets()
{
    // For two sections the limit is 8 samples: the calls of 3 and 8 run per sample, and the call
    // of 41 runs by section, with 39 recursive outputs making nine groups and three left over.
    const int sections = 2, total = 3 + 8 + 41;
    const std::vector<T> taps = sectionTaps<T>(sections, 31);
    const std::vector<T> x = signal<T>(total, 9);
    // Each run uses a new state and returns the output as raw bytes, so that runs at different
    // offsets can be compared exactly.
    const auto run = [&](size_t srcOff, size_t dstOff)
    {
        CascadeState st(kindOf<T>(), sections);
        EXPECT_EQ(setTaps(taps.data(), st.get()), VP_OK);
        vptest::GuardedBuffer<unsigned char> src(sizeof(T) * total, srcOff), dst(sizeof(T) * total, dstOff);
        std::memcpy(src.data(), x.data(), sizeof(T) * total);
        int at = 0;
        for (int c : {3, 8, 41})
        {
            EXPECT_EQ(filter(reinterpret_cast<const T*>(src.data()) + at,
                             reinterpret_cast<T*>(dst.data()) + at, c, st.get()),
                      VP_OK);
            at += c;
        }
        return std::vector<unsigned char>(dst.data(), dst.data() + sizeof(T) * total);
    };
    const std::vector<unsigned char> want = run(0, 0);
    // Destination offset 0 is included to pair an unaligned source with an aligned destination.
    for (size_t srcOff : {1, 2, 3, 5})
        for (size_t dstOff : {1, 3, 6, 0})
            EXPECT_EQ(run(srcOff, dstOff), want) << "source +" << srcOff << " destination +" << dstOff;
}

TEST_P(IirCascade, FiltersAtByteOffsets)
{
    filtersAtByteOffsets<float>();
    filtersAtByteOffsets<double>();
}

TEST_P(IirCascade, OneSectionAgreesWithAnOrderTwoState)
{
    const std::vector<double> taps = sectionTaps<double>(1, 31);
    const std::vector<double> x = signal<double>(600, 2);
    CascadeState st(VP_CTX_IIR_BIQUAD_F64, 1);
    ASSERT_EQ(vp_iir_set_taps_f64(taps.data(), st.get()), VP_OK);
    VpIirState* o = nullptr;
    // The order-2 creator gets the same six values in the same order: three numerator taps, then
    // a0, a1, a2.
    const std::vector<double> orderN = {taps[0], taps[1], taps[2], taps[3], taps[4], taps[5]};
    ASSERT_EQ(vp_iir_create_f64(&o, orderN.data(), 2, nullptr), VP_OK);
    std::vector<double> a(600), b(600);
    // Call lengths grow by one each time. Lengths 1 to 34 cover 595 samples, and the next call is
    // cut to the remaining 5.
    for (int at = 0, len = 1; at < 600; at += len, len = len == 4 ? 5 : len + 1)
    {
        const int n = std::min(len, 600 - at);
        vp_iir_filter_f64(x.data() + at, a.data() + at, n, st.get());
        vp_iir_filter_f64(x.data() + at, b.data() + at, n, o);
    }
    // The two states are held to a tolerance and not to equal bits.
    for (int i = 0; i < 600; ++i)
        ASSERT_NEAR(a[i], b[i], 1e-12) << i;
    // This state was created by the library, so it is released through the library, unlike the
    // CascadeState.
    vp_iir_free_f64(o);
}

// ---- Direct form I ----------------------------------------------------------------------------------------
TEST_P(IirCascade, DirectFormIFilter)
{
    const bool avx = cls() == kAvx;
    // st holds x[n-2], x[n-1], y[n-2], y[n-1], and c holds b0, b1, b2, a1, a2. Class 5 starts the
    // sum with b0*x while the others add it last, which changes the rounding.
    auto section = [avx](const float* c, float* st, float x)
    {
        const float y = avx ? (((c[0] * x + c[1] * st[1]) + c[2] * st[0]) - c[3] * st[3]) - c[4] * st[2]
                            : (((c[1] * st[1] + c[2] * st[0]) - c[3] * st[3]) - c[4] * st[2]) + c[0] * x;
        // The older entry of each pair is overwritten first; the reverse order would lose the
        // previous sample.
        st[0] = st[1];
        st[1] = x;
        st[2] = st[3];
        st[3] = y;
        return y;
    };
    const std::vector<float> taps = sectionTaps<float>(3, 41);
    const std::vector<float> x = signal<float>(700, 3);
    for (bool inPlace : {false, true})
    {
        CascadeState st(VP_CTX_IIR_BIQUAD_ALT_F32, 3);
        ASSERT_EQ(vp_iir_set_taps_f32(taps.data(), st.get()), VP_OK);
        // All twelve delays are nonzero and differ from one another, so a swapped entry or section
        // would show in the first outputs.
        const float d0[12] = {0.1f, -0.2f, 0.3f, -0.4f, 0.5f, 0.6f, -0.7f, 0.8f, 0.9f, -1.0f, 0.25f, 0.5f};
        ASSERT_EQ(vp_iir_set_delay_line_f32(st.get(), d0), VP_OK);
        // Uses the taps as the loader stored them, so this comparison tests the filter alone and
        // not the normalising.
        std::vector<float> c(st.area<float>(&VpIirState::taps), st.area<float>(&VpIirState::taps) + 15);
        std::vector<float> ms(d0, d0 + 12), want(700), y = inPlace ? x : std::vector<float>(700);
        for (int i = 0; i < 700; ++i)
        {
            float v = x[i];
            for (int s = 0; s < 3; ++s)
                v = section(&c[5 * s], &ms[4 * s], v);
            want[i] = v;
        }
        // A call of one sample followed by 699 makes the second call depend on the state the first
        // one wrote back.
        ASSERT_EQ(vp_iir_filter_f32(inPlace ? y.data() : x.data(), y.data(), 1, st.get()), VP_OK);
        ASSERT_EQ(vp_iir_filter_f32(inPlace ? y.data() + 1 : x.data() + 1, y.data() + 1, 699, st.get()),
                  VP_OK);
        EXPECT_TRUE(sameBits(y.data(), want.data(), 700)) << "in place " << inPlace;
        EXPECT_TRUE(sameBits(st.area<float>(&VpIirState::delay_line), ms.data(), 12));
    }
}

TEST_P(IirCascade, DirectFormISectionEdges)
{
    // Calls the kernel of the class under test directly, without a state object or a loader.
    const auto run = vpk_iir_biquad_df1_section_f32_copies[cls()];
    // b0 = 1 and nothing else: a copy, and the state keeps the last two inputs and outputs.
    const float identity[5] = {1, 0, 0, 0, 0};
    const float x[5] = {1, -2, 3, -4, 5};
    // The old state of nines is multiplied by zero taps, so it must not affect the output, and
    // five samples are enough to replace it.
    float y[5] = {}, st[4] = {9, 9, 9, 9};
    run(x, y, 5, identity, st);
    EXPECT_TRUE(sameBits(y, x, 5));
    // The last two inputs, then the last two outputs, older first.
    const float after[4] = {-4, 5, -4, 5};
    EXPECT_TRUE(sameBits(st, after, 4));
    // n = 1 shifts the state by one sample; n = 0 and below leave it as it was.
    const float c[5] = {0.5f, 0.25f, 0.125f, -0.5f, 0.25f};
    float s1[4] = {1, 2, 3, 4};
    float out = 0;
    const float in = 8;
    run(&in, &out, 1, c, s1);
    // Comes to 4 + 0.5 + 0.125 + 2 - 0.75 = 5.875. Each step is exact in float, so both groupings
    // give this value.
    const float expect = cls() == kAvx ? (((0.5f * 8 + 0.25f * 2) + 0.125f * 1) - (-0.5f) * 4) - 0.25f * 3
                                       : (((0.25f * 2 + 0.125f * 1) - (-0.5f) * 4) - 0.25f * 3) + 0.5f * 8;
    EXPECT_EQ(out, expect);
    // The newer input 2 and newer output 4 move to the older places, and the new input 8 and the
    // output take theirs.
    const float shifted[4] = {2, 8, 4, expect};
    EXPECT_TRUE(sameBits(s1, shifted, 4));
    for (int n : {0, -3})
    {
        run(&in, &out, n, c, s1);
        EXPECT_TRUE(sameBits(s1, shifted, 4));
    }
}

// ---- Section kernels --------------------------------------------------------------------------------------
TEST_P(IirCascade, SectionKernelsAreTheOrderTwoKernels)
{
    // A section's numerator and recursive blocks give the order-2 kernels' bits, at every count remainder
    // and source alignment.
    struct Kernels
    {
        // The pointer types are taken from the SSE2 functions; the entries of the per-class arrays
        // have to convert to them.
        decltype(&vpk_iir_biquad_numerator_block_f32_sse2) num32;
        decltype(&vpk_iir_biquad_recursive_block_f32_sse2) rec32;
        decltype(&vpk_iir_biquad_numerator_block_f64_sse2) num64;
        decltype(&vpk_iir_biquad_recursive_block_f64_sse2) rec64;
        // The members starting with o are the general kernels, which take the order as an extra
        // last argument.
        decltype(&vpk_iir_numerator_block_f32_sse2) onum32;
        decltype(&vpk_iir_recursive_block_f32_sse2) orec32;
        decltype(&vpk_iir_numerator_block_f64_sse2) onum64;
        decltype(&vpk_iir_recursive_block_f64_sse2) orec64;
    };
    const int c = cls();
    const Kernels k = {
        vpk_iir_biquad_numerator_block_f32_copies[c], vpk_iir_biquad_recursive_block_f32_copies[c],
        vpk_iir_biquad_numerator_block_f64_copies[c], vpk_iir_biquad_recursive_block_f64_copies[c],
        vpk_iir_numerator_block_f32_copies[c],        vpk_iir_recursive_block_f32_copies[c],
        vpk_iir_numerator_block_f64_copies[c],        vpk_iir_recursive_block_f64_copies[c]};
    // One section each, loaded through the public operation, so both kernels read the same splats
    // and tables.
    CascadeState f(VP_CTX_IIR_BIQUAD_F32, 1), d(VP_CTX_IIR_BIQUAD_F64, 1);
    ASSERT_EQ(vp_iir_set_taps_f32(sectionTaps<float>(1, 7).data(), f.get()), VP_OK);
    ASSERT_EQ(vp_iir_set_taps_f64(sectionTaps<double>(1, 7).data(), d.get()), VP_OK);
    // 80 samples are ample: the largest case touches 17 + 2 samples from offset 3.
    const std::vector<float> x32 = signal<float>(80, 1);
    const std::vector<double> x64 = signal<double>(80, 1);
    alignas(16) float w32[64], v32[64];
    alignas(16) double w64[64], v64[64];
    for (int m : {1, 2, 3, 4, 5, 8, 11, 17})
        for (int off : {0, 1, 2, 3})
        {
            SCOPED_TRACE(testing::Message() << "count " << m << " offset " << off);
            const float* sp32 = f.area<float>(&VpIirState::numerator_splats);
            const double* sp64 = d.area<double>(&VpIirState::numerator_splats);
            // m outputs need m + 2 inputs, since each one combines three consecutive samples.
            k.num32(x32.data() + off, w32, m, sp32);
            k.onum32(x32.data() + off, v32, m, sp32, 2);
            EXPECT_TRUE(sameBits(w32, v32, m));
            k.num64(x64.data() + off, w64, m, sp64);
            k.onum64(x64.data() + off, v64, m, sp64, 2);
            EXPECT_TRUE(sameBits(w64, v64, m));
            // The first two values act as the past outputs that the recursion starts from; the
            // other m are overwritten. Both copies start out equal.
            std::vector<float> y32(x32.begin() + off, x32.begin() + off + m + 2), z32 = y32;
            k.rec32(w32, y32.data(), m, f.area<float>(&VpIirState::recursion_table));
            k.orec32(w32, z32.data(), m, f.area<float>(&VpIirState::recursion_table), 2);
            // Comparing m + 2 values also covers the two starting outputs, which the kernels must
            // leave alike.
            EXPECT_TRUE(sameBits(y32.data(), z32.data(), m + 2));
            std::vector<double> y64(x64.begin() + off, x64.begin() + off + m + 2), z64 = y64;
            k.rec64(w64, y64.data(), m, d.area<double>(&VpIirState::recursion_table));
            k.orec64(w64, z64.data(), m, d.area<double>(&VpIirState::recursion_table), 2);
            EXPECT_TRUE(sameBits(y64.data(), z64.data(), m + 2));
        }
}

VP_INSTANTIATE_PER_CLASS(IirCascade);
} // namespace
} // namespace KQ_UNITY_ID
