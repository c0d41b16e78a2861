// The quarter-wave sine table and the builders that lay out a record's twiddle and permutation tables, for
// every class (scalar code, compiled at the baseline; each class's builders over its own layout are in
// fft_tables_class.inc). Every twiddle is copied from a sine table (sign changes by subtraction from +0), so
// the tables of all orders agree bit for bit wherever they describe the same angle.
#include <algorithm>
#include <cmath>

#include "fft/fft_common.h"
#include "fft/fft_kernels.h"
#include "fft/fft_tables.h"

// Derives an FFT record's constant tables from one quarter period of sines and reports the bytes
// they take. A sine table is fixed, computed or thinned first; twiddle then turns its entries into
// complex roots, which the stage, recombination and column-pass builders store in the order their
// layout asks for. For large orders largeSizes gives the room, and largeInit fills it front to
// back: permutation table, innermost twiddles, then outer levels. Builders return the address
// where the next table starts, so the size formulas and the builders must change together. The
// extern "C" functions bind these builders to each class's layout and stage plan.
extern "C"
{
    // sin(2*pi*k/1024), k = 0..256, each the float32 nearest to the exact value.
    const float vp_tab_fft_quarter_sine[257] = {
        0x0p+0f,        0x1.921f1p-8f,  0x1.921d2p-7f,  0x1.2d936cp-6f, 0x1.92156p-6f,  0x1.f69374p-6f,
        0x1.2d8658p-5f, 0x1.5fc00ep-5f, 0x1.91f66p-5f,  0x1.c428d2p-5f, 0x1.f656e8p-5f, 0x1.144014p-4f,
        0x1.2d520ap-4f, 0x1.466118p-4f, 0x1.5f6dp-4f,   0x1.787586p-4f, 0x1.917a6cp-4f, 0x1.aa7b72p-4f,
        0x1.c3785cp-4f, 0x1.dc70ecp-4f, 0x1.f564e6p-4f, 0x1.072a04p-3f, 0x1.139f0cp-3f, 0x1.20116ep-3f,
        0x1.2c8106p-3f, 0x1.38edbcp-3f, 0x1.45576cp-3f, 0x1.51bdf8p-3f, 0x1.5e2144p-3f, 0x1.6a813p-3f,
        0x1.76dd9ep-3f, 0x1.83366ep-3f, 0x1.8f8b84p-3f, 0x1.9bdccp-3f,  0x1.a82a02p-3f, 0x1.b4732ep-3f,
        0x1.c0b826p-3f, 0x1.ccf8ccp-3f, 0x1.d934fep-3f, 0x1.e56ca2p-3f, 0x1.f19f98p-3f, 0x1.fdcdc2p-3f,
        0x1.04fb8p-2f,  0x1.0b0d9cp-2f, 0x1.111d26p-2f, 0x1.172a0ep-2f, 0x1.1d3444p-2f, 0x1.233bbap-2f,
        0x1.294062p-2f, 0x1.2f422ep-2f, 0x1.35410cp-2f, 0x1.3b3cfp-2f,  0x1.4135cap-2f, 0x1.472b8ap-2f,
        0x1.4d1e24p-2f, 0x1.530d88p-2f, 0x1.58f9a8p-2f, 0x1.5ee274p-2f, 0x1.64c7dep-2f, 0x1.6aa9d8p-2f,
        0x1.708854p-2f, 0x1.76634p-2f,  0x1.7c3a94p-2f, 0x1.820e3cp-2f, 0x1.87de2ap-2f, 0x1.8daa52p-2f,
        0x1.9372a6p-2f, 0x1.993716p-2f, 0x1.9ef794p-2f, 0x1.a4b412p-2f, 0x1.aa6c82p-2f, 0x1.b020d6p-2f,
        0x1.b5d1p-2f,   0x1.bb7cf2p-2f, 0x1.c1249ep-2f, 0x1.c6c7f4p-2f, 0x1.cc66eap-2f, 0x1.d2016ep-2f,
        0x1.d79776p-2f, 0x1.dd28f2p-2f, 0x1.e2b5d4p-2f, 0x1.e83e0ep-2f, 0x1.edc196p-2f, 0x1.f3405ap-2f,
        0x1.f8ba4ep-2f, 0x1.fe2f64p-2f, 0x1.01cfc8p-1f, 0x1.048562p-1f, 0x1.07387ap-1f, 0x1.09e908p-1f,
        0x1.0c9704p-1f, 0x1.0f426cp-1f, 0x1.11eb36p-1f, 0x1.14915ap-1f, 0x1.1734d6p-1f, 0x1.19d5ap-1f,
        0x1.1c73b4p-1f, 0x1.1f0f08p-1f, 0x1.21a79ap-1f, 0x1.243d6p-1f,  0x1.26d054p-1f, 0x1.296072p-1f,
        0x1.2bedb2p-1f, 0x1.2e780ep-1f, 0x1.30ff8p-1f,  0x1.3384p-1f,   0x1.36058cp-1f, 0x1.388418p-1f,
        0x1.3affa2p-1f, 0x1.3d7824p-1f, 0x1.3fed96p-1f, 0x1.425ff2p-1f, 0x1.44cf32p-1f, 0x1.473b52p-1f,
        0x1.49a44ap-1f, 0x1.4c0a14p-1f, 0x1.4e6cacp-1f, 0x1.50cc0ap-1f, 0x1.53282ap-1f, 0x1.558104p-1f,
        0x1.57d694p-1f, 0x1.5a28d2p-1f, 0x1.5c77bcp-1f, 0x1.5ec34ap-1f, 0x1.610b76p-1f, 0x1.63503ap-1f,
        0x1.659192p-1f, 0x1.67cf78p-1f, 0x1.6a09e6p-1f, 0x1.6c40d8p-1f, 0x1.6e7446p-1f, 0x1.70a42cp-1f,
        0x1.72d084p-1f, 0x1.74f948p-1f, 0x1.771e76p-1f, 0x1.794006p-1f, 0x1.7b5df2p-1f, 0x1.7d7836p-1f,
        0x1.7f8ecep-1f, 0x1.81a1b4p-1f, 0x1.83b0ep-1f,  0x1.85bc52p-1f, 0x1.87c4p-1f,   0x1.89c7eap-1f,
        0x1.8bc806p-1f, 0x1.8dc454p-1f, 0x1.8fbccap-1f, 0x1.91b166p-1f, 0x1.93a224p-1f, 0x1.958efep-1f,
        0x1.9777fp-1f,  0x1.995cf2p-1f, 0x1.9b3e04p-1f, 0x1.9d1b2p-1f,  0x1.9ef43ep-1f, 0x1.a0c95ep-1f,
        0x1.a29a7ap-1f, 0x1.a4678cp-1f, 0x1.a63092p-1f, 0x1.a7f586p-1f, 0x1.a9b662p-1f, 0x1.ab7326p-1f,
        0x1.ad2bcap-1f, 0x1.aee04cp-1f, 0x1.b090a6p-1f, 0x1.b23cd4p-1f, 0x1.b3e4d4p-1f, 0x1.b588ap-1f,
        0x1.b72834p-1f, 0x1.b8c38ep-1f, 0x1.ba5aa6p-1f, 0x1.bbed7cp-1f, 0x1.bd7c0ap-1f, 0x1.bf064ep-1f,
        0x1.c08c42p-1f, 0x1.c20de4p-1f, 0x1.c38b3p-1f,  0x1.c5042p-1f,  0x1.c678b4p-1f, 0x1.c7e8e6p-1f,
        0x1.c954b2p-1f, 0x1.cabc16p-1f, 0x1.cc1f1p-1f,  0x1.cd7d98p-1f, 0x1.ced7bp-1f,  0x1.d02d5p-1f,
        0x1.d17e78p-1f, 0x1.d2cb22p-1f, 0x1.d4134ep-1f, 0x1.d556f6p-1f, 0x1.d69618p-1f, 0x1.d7d0bp-1f,
        0x1.d906bcp-1f, 0x1.da383ap-1f, 0x1.db6526p-1f, 0x1.dc8d7cp-1f, 0x1.ddb13cp-1f, 0x1.ded06p-1f,
        0x1.dfeae6p-1f, 0x1.e100ccp-1f, 0x1.e2121p-1f,  0x1.e31eaep-1f, 0x1.e426a4p-1f, 0x1.e529fp-1f,
        0x1.e6288ep-1f, 0x1.e7227ep-1f, 0x1.e817bap-1f, 0x1.e90844p-1f, 0x1.e9f416p-1f, 0x1.eadb2ep-1f,
        0x1.ebbd8cp-1f, 0x1.ec9b2ep-1f, 0x1.ed740ep-1f, 0x1.ee482ep-1f, 0x1.ef178ap-1f, 0x1.efe22p-1f,
        0x1.f0a7fp-1f,  0x1.f168f6p-1f, 0x1.f2253p-1f,  0x1.f2dc9cp-1f, 0x1.f38f3ap-1f, 0x1.f43d08p-1f,
        0x1.f4e604p-1f, 0x1.f58a2cp-1f, 0x1.f6297cp-1f, 0x1.f6c3f8p-1f, 0x1.f7599ap-1f, 0x1.f7ea62p-1f,
        0x1.f8765p-1f,  0x1.f8fd6p-1f,  0x1.f97f92p-1f, 0x1.f9fce6p-1f, 0x1.fa7558p-1f, 0x1.fae8e8p-1f,
        0x1.fb5798p-1f, 0x1.fbc162p-1f, 0x1.fc2648p-1f, 0x1.fc8646p-1f, 0x1.fce16p-1f,  0x1.fd3792p-1f,
        0x1.fd88dap-1f, 0x1.fdd53ap-1f, 0x1.fe1cbp-1f,  0x1.fe5f3ap-1f, 0x1.fe9cdap-1f, 0x1.fed58ep-1f,
        0x1.ff0956p-1f, 0x1.ff383p-1f,  0x1.ff621ep-1f, 0x1.ff871ep-1f, 0x1.ffa72ep-1f, 0x1.ffc252p-1f,
        0x1.ffd886p-1f, 0x1.ffe9ccp-1f, 0x1.fff622p-1f, 0x1.fffd88p-1f, 0x1p+0f,
    };

    // Split and block order of the large-order driver by complex order (entries below 17 are unused).
    const int32_t vp_tab_fft_large_split[31] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                0, 4, 4, 4, 4, 6, 8, 8, 8, 8, 8, 8, 8, 8, 8};
    // In the used entries the block order exceeds the split, and the difference is the log2 of the
    // columns handled together: order 17 has 9 - 4 = 5, so 32 columns, and order 22 has 15 - 8 =
    // 7, so 128.
    const int32_t vp_tab_fft_large_block_order[31] = {0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
                                                      0,  0,  0,  0,  0,  0,  9,  10, 10, 10, 13,
                                                      15, 15, 15, 15, 15, 15, 15, 15, 15};
}

namespace vpk::tables
{
namespace
{
// Moves by bytes whatever T is, since the reserved sizes are byte counts and may exceed what was
// written.
template <typename T> T* advanceBytes(T* p, int64_t bytes)
{
    return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(p) + bytes);
}

// One stage's twiddles: per group of `lanes` positions, per exponent 1 .. r-1, the real parts of w^e, then
// the imaginary parts, with w = exp(-2 pi i x / 2^logLen).
float* stageTwiddles(float* out, int64_t positions, int32_t lanes, int32_t r, int32_t logLen,
                     const float* sine, int32_t sineOrder)
{
    // The positions must be a multiple of the lanes, as a group is written whole. A stage takes
    // positions * (r - 1) complex values: 4 positions at radix 4 give 12 values, or 24 floats.
    for (int64_t g = 0; g < positions; g += lanes)
        for (int32_t e = 1; e < r; ++e)
        {
            // g is 64-bit, so the product with e is formed in 64 bits before twiddle reduces it to
            // one period.
            for (int32_t l = 0; l < lanes; ++l)
                twiddle(sine, sineOrder, logLen, e * (g + l), out + l, out + lanes + l);
            out += 2 * lanes;
        }
    // The next stage starts right here, without alignment, so consecutive stages form one gapless
    // run.
    return out;
}

// Fills radix with the stage radices in running order and returns how many there are. The kernels
// must run the same plan as the table they are given, since the plan fixes both the order and the
// size of the stage blocks.
int stagePlan(fft::StagePlan plan, int32_t n, int32_t* radix)
{
    switch (plan)
    {
    case fft::StagePlan::Baseline:
        return fftStagePlan(n, radix);
    case fft::StagePlan::FourLane:
        return class4StagePlan(n, radix);
    case fft::StagePlan::EightLane:
        break;
    }
    return class5StagePlan(n, radix);
}
} // namespace

// Writes 2^order / 4 + 1 values, so dst needs room for the closing entry as well as the alignment
// that follows. For order 3 these are sin(0), sin(pi/4) and cos(0) = 1.
float* sineTable(int32_t order, float* dst)
{
    const int64_t n = int64_t{1} << order;
    const double d = 6.283185307179586 / static_cast<double>(n);
    // Arguments stay within [0, pi/4]: the upper half of the quarter comes from the cosine.
    for (int64_t k = 0; k <= n / 8; ++k)
        dst[k] = static_cast<float>(std::sin(static_cast<double>(k) * d));
    // The last entry is cos(0), which is exactly 1; twiddle reads it for angles on the axes.
    for (int64_t k = n / 8 + 1; k <= n / 4; ++k)
        dst[k] = static_cast<float>(std::cos(static_cast<double>(n / 4 - k) * d));
    return vpk::nextBoundary(dst + n / 4 + 1);
}

// Gives exp(-2 pi i idx / 2^logLen) by folding the angle into the quarter period that the table
// holds. The table's order must be at least logLen, and logLen at least 2. With a table of order
// 10 and logLen 3, idx 3 has e = 128 and q = 2 and takes the second branch: both parts are 0 -
// sine[128], about -0.7071.
void twiddle(const float* sine, int32_t sineOrder, int32_t logLen, int64_t idx, float* re, float* im)
{
    // Table entries per step of the requested angle; a sine order below logLen would make the
    // shift count negative.
    const int64_t e = int64_t{1} << (sineOrder - logLen);
    const int64_t q = (int64_t{1} << logLen) / 4;
    // The period is a power of two, so the mask reduces idx to it: with logLen 3, idx 11 becomes
    // 3.
    idx &= (int64_t{1} << logLen) - 1;
    // The shared bounds belong to the earlier quadrant. Each branch then indexes between 0 and e *
    // q, the closing entry, and never past the table. Subtracting from +0 keeps a zero part at +0,
    // where a negation would give -0.
    if (idx <= q)
    {
        *re = sine[e * (q - idx)];
        *im = 0.0f - sine[e * idx];
    }
    else if (idx <= 2 * q)
    {
        *re = 0.0f - sine[e * (idx - q)];
        *im = 0.0f - sine[e * (2 * q - idx)];
    }
    else if (idx <= 3 * q)
    {
        *re = 0.0f - sine[e * (3 * q - idx)];
        *im = sine[e * (idx - 2 * q)];
    }
    else
    {
        *re = sine[e * (idx - 3 * q)];
        *im = sine[e * (4 * q - idx)];
    }
}

// Slots in the bin order 2, 1, 4, 3, ...; the coarse part of the two-level form is always pairs.
float* realTwiddles(const fft::TableLayout& layout, int32_t m, const float* sine, int32_t sineOrder,
                    float* dst, bool forward)
{
    // m is the order of the real transform, and the sine table's order must be at least m. The
    // table holds exp(-2 pi i k / n) for bins k up to n/4, in one of three forms chosen below.
    const int64_t n = int64_t{1} << m;
    const int64_t step = int64_t{1} << (sineOrder - m);
    const int64_t quarter = (int64_t{1} << sineOrder) / 4;
    // Cosine read backwards from the end of the quarter period, valid for k from 0 to n/4 only.
    auto cosAt = [&](int64_t k) { return sine[quarter - step * k]; };
    auto sinAt = [&](int64_t k) { return sine[step * k]; };
    auto store = [&](int64_t slot, float re, float im)
    {
        // The blocked form puts four real parts before their four imaginary parts, so slot 5 goes
        // to floats 9 and 13; the other form would put it in floats 10 and 11.
        if (layout.blockedRecombination)
        {
            dst[8 * (slot / 4) + slot % 4] = re;
            dst[8 * (slot / 4) + 4 + slot % 4] = im;
        }
        else
        {
            dst[2 * slot] = re;
            dst[2 * slot + 1] = im;
        }
    };
    // Swaps the bins of each pair of slots: slots 0, 1, 2, 3 hold bins 2, 1, 4, 3. Over an even
    // number of slots this covers bins 1 to that number once each, and bin 0 is not stored.
    const auto binOf = [](int64_t slot) { return (slot & 1) == 0 ? slot + 2 : slot; };
    if (n <= 8 && layout.naturalTinyRecombination)
    {
        // The tiny form starts at bin 0 and runs in natural order, ignoring both the blocked
        // layout and the direction. For n = 8 it holds (1, 0) and about (0.7071, -0.7071).
        for (int64_t k = 0; k < n / 4; ++k)
        {
            dst[2 * k] = cosAt(k);
            dst[2 * k + 1] = 0.0f - sinAt(k);
        }
        // Four floats are reserved for n = 4 too, although only one pair is written then.
        return vpk::nextBoundary(dst + 4);
    }
    // Large orders keep bins 1 to 1024 and the multiples of 1024 instead of all n/4 values. The
    // root of any bin up to n/4 is the product of one entry from each part: bin 3000 is 2 * 1024 +
    // 952. Neither part carries the forward scaling of the single-level form.
    if (m >= layout.twoLevelRealOrder)
    {
        for (int64_t i = 0; i < 1024; ++i)
            store(i, cosAt(binOf(i)), 0.0f - sinAt(binOf(i)));
        // The 1024 fine slots take 2048 floats in either slot layout, so the coarse part starts at
        // the same place for both.
        float* coarse = dst + 2048;
        for (int64_t j = 0; j < n / 4096; ++j)
        {
            coarse[2 * j] = cosAt(1024 * j);
            coarse[2 * j + 1] = 0.0f - sinAt(1024 * j);
        }
        return vpk::nextBoundary(coarse + 2 * (n / 4096));
    }
    // Forward entries already contain the halving of the recombination: they hold cos/2 and (1 -
    // sin)/2, while inverse entries are the plain root. For n = 16, bin 2 in slot 0 gives about
    // 0.3536 and 0.1464 forward. A table built for one direction cannot serve the other.
    for (int64_t i = 0; i < n / 4; ++i)
    {
        const int64_t k = binOf(i);
        // The second part is worked out in double and rounded to float once at the end.
        if (forward)
            store(i, 0.5f * cosAt(k), static_cast<float>(0.5 - 0.5 * static_cast<double>(sinAt(k))));
        else
            store(i, cosAt(k), 0.0f - sinAt(k));
    }
    return vpk::nextBoundary(dst + 2 * (n / 4));
}

// Order n >= 4: N - 4 complex values used, 8N bytes reserved; below, nothing is written.
float* mixedTwiddles(fft::StagePlan plan, int32_t n, const float* sine, int32_t sineOrder, float* dst)
{
    // Stages start from sub-transforms of length 4, so an order needs at least one stage beyond a
    // short unrolled size before it has a table.
    if (n <= 3)
        return dst;
    int32_t radix[16];
    const int stages = stagePlan(plan, n, radix);
    float* out = dst;
    // Log2 of the length already transformed. The first four points need no stored twiddles, so
    // the count starts at 2, and a stage of radix r takes it up by log2(r).
    int32_t done = 2;
    for (int st = 0; st < stages; ++st)
    {
        const int32_t r = radix[st];
        // The first stage has only 4 positions, too few for a group of eight, so even the
        // eight-lane plan stores it in fours. From then on there are at least 8 positions.
        const int32_t lanes = plan == fft::StagePlan::EightLane && done > 2 ? 8 : 4;
        out = stageTwiddles(out, int64_t{1} << done, lanes, r, done + log2Of(r), sine, sineOrder);
        done += log2Of(r);
    }
    // The return address comes from the reserved size and not from out, which stops earlier. Order
    // 4 writes 12 values, or 96 bytes, of the 128 reserved. largeSizesStep counts the same 8 * 2^n
    // bytes for a leaf.
    return vpk::nextBoundary(advanceBytes(dst, 8 * (int64_t{1} << n)));
}

// Table and work bytes of one split level of order n and the levels below it.
void largeSizesStep(const fft::TableLayout& layout, int32_t n, int32_t* tables, int32_t* work)
{
    // Recurses to the leaf first, which sets both results, then adds each level on the way out.
    // Table bytes add up, but the work buffer is reused between levels, so only its largest need
    // counts. With order 17 split by 4 and a leaf of order 13, the tables take 65568 + 524288
    // bytes, and the leaf's work need is 65536.
    const int32_t sub = n - layout.split(n);
    if (sub <= layout.leafMax)
    {
        *tables = 8 * (int32_t{1} << sub) + 32;
        *work = 8 * (int32_t{1} << sub);
    }
    else
        largeSizesStep(layout, sub, tables, work);
    *tables += 4 * (int32_t{1} << n);
    *work = std::max(*work, 8 * (int32_t{1} << layout.blockOrder(n)));
}

// Adds the permutation tables to the twiddle sizes. The choice at tileFrom must match the one in
// largeInit, or the record is sized for a different table than the one written.
void largeSizes(const fft::TableLayout& layout, int32_t n, int32_t* tables, int32_t* init, int32_t* work)
{
    // This call assigns tables and work, so it has to come before the additions below.
    largeSizesStep(layout, n, tables, work);
    if (n < layout.tileFrom)
        *tables += vpk::align32((int32_t{1} << n) + 4);
    else
    {
        // Room for 2^(n - 2t) tile offsets followed by the swap table of order 2t with its closing
        // zero, as vpk_fft_bitrev_tile_tables_sse2 lays them out.
        const int32_t t = layout.tileOrder;
        *tables += 4 * (int32_t{1} << (n - 2 * t)) + vpk::align32(4 * ((int32_t{1} << (2 * t - 2)) + 1));
        *work = std::max(*work, layout.minTiledWork);
    }
    *init = 0;
}

// Tables of split level n at recursion depth `depth`: the inner levels (or the leaf mixed-radix table)
// first, then this level's column-pass twiddles, per column block, per pass, per run of lanes. Returns the
// first address after this level's reserved room.
void* largeTwiddles(const fft::TableLayout& layout, VpFftSpec* spec, int32_t n, const float* sine,
                    int32_t sineOrder, int32_t depth, void* area)
{
    // The level splits 2^n into 2^s columns' worth of passes over sub-transforms of 2^sub values.
    // The sine table's order must be at least n, because the last pass uses roots of the full
    // length.
    const int32_t s = layout.split(n);
    const int32_t sub = n - s;
    void* next;
    if (sub <= layout.leafMax)
    {
        // Only the leaf sets the mixed-radix pointer, and it assigns the work size outright. The
        // recursion reaches the leaf before any outer level takes its maximum, so nothing larger
        // is overwritten.
        auto* tw = static_cast<float*>(area);
        spec->twiddles = tw;
        next = mixedTwiddles(layout.stages, sub, sine, sineOrder, tw);
        spec->work_buffer_size = 8 * (int32_t{1} << sub);
    }
    else
        next = largeTwiddles(layout, spec, sub, sine, sineOrder, depth + 1, area);
    // The outermost level has depth 0 but lies last in memory, after the tables of the levels
    // inside it.
    float* const start = static_cast<float*>(next);
    float* out = start;
    spec->depth_twiddles[depth] = start;
    const int32_t lanes = layout.largeLanes;
    const int64_t rows = int64_t{1} << sub; // values per sub-transform
    const int32_t columns = int32_t{1} << (layout.blockOrder(n) - s);
    int32_t radix[4];
    const int passes = passPlan(s, radix);
    // Twiddles are stored block by block, so one block of columns finds the values of all its
    // passes together. The columns must divide the rows and be a multiple of the lanes.
    for (int64_t block = 0; block < rows; block += columns)
    {
        int64_t earlier = 1; // 2^(stages already merged)
        for (int p = 0; p < passes; ++p)
        {
            // Each pass multiplies the merged length by r, and the last one reaches 2^n. With s =
            // 4, n = 17 and radices 4 and 4, logLen is 15 and then 17.
            const int32_t r = radix[p];
            const bool last = p == passes - 1;
            const int32_t logLen = log2Of(int64_t{r} * rows * earlier);
            // Half the rows suffice in the last pass: with radix 4 the other half differs by rows
            // * earlier / 2 positions, an eighth of a turn, which is a constant factor.
            const int64_t subRows = last ? earlier / 2 : earlier;
            const int32_t slots = last ? 3 : r; // the last radix-4 pass stores w and w^2
            for (int64_t row = 0; row < subRows; ++row)
                for (int32_t c = 0; c < columns; c += lanes)
                    for (int32_t e = 1; e < slots; ++e)
                    {
                        // The position within the merged transform is the column plus rows * row.
                        // It is 64-bit because block is, so large orders do not overflow here.
                        for (int32_t l = 0; l < lanes; ++l)
                            twiddle(sine, sineOrder, logLen, e * (block + c + l + rows * row), out + l,
                                    out + lanes + l);
                        out += 2 * lanes;
                    }
            earlier *= r;
        }
    }
    // Runs after the inner levels have set the field, so it can only raise their requirement.
    spec->work_buffer_size = std::max(spec->work_buffer_size, 8 * (int32_t{1} << layout.blockOrder(n)));
    // The level writes 4 * 2^n - 8 * rows bytes when its last radix is 4, so it fits the reserved
    // room. For n = 17 and s = 4 that is 458752 of 524288 bytes. Returning by the reserved size
    // keeps the layout in step with largeSizesStep.
    return advanceBytes(start, 4 * (int64_t{1} << n));
}

// Fills the area sized by largeSizes and returns the first address after it. The permutation table
// sits at the very start of the area, and the twiddles follow on the next boundary.
void* largeInit(const fft::TableLayout& layout, VpFftSpec* spec, int32_t n, const float* sine,
                int32_t sineOrder, void* area)
{
    auto* bitrev = static_cast<int32_t*>(area);
    void* next = n < layout.tileFrom
                     ? static_cast<void*>(vpk_fft_bitrev_index_table_sse2(n, bitrev))
                     : static_cast<void*>(vpk_fft_bitrev_tile_tables_sse2(n, layout.tileOrder, bitrev));
    next = largeTwiddles(layout, spec, n, sine, sineOrder, 0, vpk::nextBoundary(static_cast<char*>(next)));
    // Must follow largeTwiddles, whose leaf assigns the work size and would discard an earlier
    // minimum.
    if (n >= layout.tileFrom)
        spec->work_buffer_size = std::max(spec->work_buffer_size, layout.minTiledWork);
    return next;
}
} // namespace vpk::tables

namespace
{
using vpk::fft::TableLayout;
namespace tables = vpk::tables;

// The sine tables of classes 2-3 thin out the fixed order-10 table up to order 10.
float* thinnedSineTable(int32_t order, float* dst)
{
    if (order > 10)
        return tables::sineTable(order, dst);
    // Order 8 copies entries 0, 4, 8 and so on, 64 in all, then closes with the 1. Copying keeps
    // these values bit for bit equal to the fixed table.
    const int32_t count = (int32_t{1} << order) / 4;
    const int32_t step = int32_t{1} << (10 - order);
    for (int32_t j = 0; j < count; ++j)
        dst[j] = vp_tab_fft_quarter_sine[j * step];
    dst[count] = 1.0f;
    return vpk::nextBoundary(dst + count + 1);
}
} // namespace

extern "C"
{
    // Computes the table at each order, while the ssse3 and movbe variants copy from the fixed
    // table up to order 10.
    float* vpk_fft_sine_table_sse2(int32_t order, float* dst)
    {
        return tables::sineTable(order, dst);
    }
    float* vpk_fft_sine_table_sse41(int32_t order, float* dst)
    {
        return tables::sineTable(order, dst);
    }
    float* vpk_fft_sine_table_avx(int32_t order, float* dst)
    {
        return tables::sineTable(order, dst);
    }
    float* vpk_fft_sine_table_ssse3(int32_t order, float* dst)
    {
        return thinnedSineTable(order, dst);
    }
    float* vpk_fft_sine_table_movbe(int32_t order, float* dst)
    {
        return thinnedSineTable(order, dst);
    }

    // Takes a 32-bit index, so a caller must form its product without overflow; the reduction to
    // one period happens only inside.
    void vpk_fft_twiddle_value_sse2(const float* sine, int32_t sineOrder, int32_t logLen, int32_t idx,
                                    float* re, float* im)
    {
        tables::twiddle(sine, sineOrder, logLen, idx, re, im);
    }

    float* vpk_fft_mixed_radix_twiddles_sse2(int32_t n, const float* sine, int32_t sineOrder, float* dst)
    {
        return tables::mixedTwiddles(vpk::fft::StagePlan::Baseline, n, sine, sineOrder, dst);
    }
    // Classes 2, 3 and 4 share one stage plan, so one table.
    float* vpk_fft_mixed_radix_twiddles_ssse3(int32_t n, const float* sine, int32_t sineOrder, float* dst)
    {
        return tables::mixedTwiddles(vpk::fft::StagePlan::FourLane, n, sine, sineOrder, dst);
    }
    float* vpk_fft_mixed_radix_twiddles_movbe(int32_t n, const float* sine, int32_t sineOrder, float* dst)
    {
        return tables::mixedTwiddles(vpk::fft::StagePlan::FourLane, n, sine, sineOrder, dst);
    }
    // From the second stage on, this table groups values by eight, so kernels that read groups of
    // four cannot use it.
    float* vpk_fft_mixed_radix_twiddles_avx(int32_t n, const float* sine, int32_t sineOrder, float* dst)
    {
        return tables::mixedTwiddles(vpk::fft::StagePlan::EightLane, n, sine, sineOrder, dst);
    }

    // The step sizes of one level: classes 2-3 also take the recursion depth, which the sizes do not need.
    void vpk_fft_large_sizes_step_sse2(int32_t m, int32_t* tablesBytes, int32_t* initBytes,
                                       int32_t* workBytes)
    {
        // Sizes the twiddles and work buffer only; the permutation tables are added by largeSizes,
        // not here.
        tables::largeSizesStep(vpk::fft::kBaselineTables, m, tablesBytes, workBytes);
        *initBytes = 0;
    }
    void vpk_fft_large_sizes_step_sse41(int32_t m, int32_t* tablesBytes, int32_t* initBytes,
                                        int32_t* workBytes)
    {
        tables::largeSizesStep(vpk::fft::kClass4Tables, m, tablesBytes, workBytes);
        *initBytes = 0;
    }
    void vpk_fft_large_sizes_step_avx(int32_t m, int32_t* tablesBytes, int32_t* initBytes, int32_t* workBytes)
    {
        tables::largeSizesStep(vpk::fft::kClass5Tables, m, tablesBytes, workBytes);
        *initBytes = 0;
    }
    void vpk_fft_large_sizes_step_ssse3(int32_t m, int32_t, int32_t* tablesBytes, int32_t* initBytes,
                                        int32_t* workBytes)
    {
        tables::largeSizesStep(vpk::fft::kClass2Tables, m, tablesBytes, workBytes);
        *initBytes = 0;
    }
    void vpk_fft_large_sizes_step_movbe(int32_t m, int32_t, int32_t* tablesBytes, int32_t* initBytes,
                                        int32_t* workBytes)
    {
        tables::largeSizesStep(vpk::fft::kClass3Tables, m, tablesBytes, workBytes);
        *initBytes = 0;
    }

    // Class 3's names of the shared index, tile and swap table builders.
    int32_t* vpk_fft_bitrev_index_table_movbe(int32_t n, int32_t* dst)
    {
        return vpk_fft_bitrev_index_table_sse2(n, dst);
    }
    int32_t* vpk_fft_bitrev_tile_tables_movbe(int32_t n, int32_t tileOrder, int32_t* dst)
    {
        return vpk_fft_bitrev_tile_tables_sse2(n, tileOrder, dst);
    }
    int32_t* vpk_fft_bitrev_swap_table_movbe(int32_t order, int32_t* dst)
    {
        return vpk_fft_bitrev_swap_table_sse2(order, dst);
    }

    // Entry i is the n-bit reversal of 2i, for i below 2^(n-2): for n = 5, i = 3 reverses to 6 in
    // three bits and is stored as 12. Orders below 2 write nothing and return dst unchanged.
    int32_t* vpk_fft_bitrev_index_table_sse2(int32_t n, int32_t* dst)
    {
        if (n < 2)
            return dst;
        const int32_t p = int32_t{1} << (n - 2);
        dst[0] = 0;
        for (int32_t i = 1; i < p; ++i)
            dst[i] = static_cast<int32_t>(2 * vpk::reverseBits(i, n - 2));
        // The closing zero brings the table to 2^n + 4 bytes, the amount largeSizes reserves
        // before alignment.
        dst[p] = 0;
        return vpk::nextBoundary(dst + p + 1);
    }

    // Lists the swaps of a bit reversal so that each pair appears once, then the entries that map
    // to themselves. Order 5 gives 4, 16, 12, 24, 0, 28, 20, 8, 0: two pairs, a zero, three fixed
    // entries and a zero.
    int32_t* vpk_fft_bitrev_swap_table_sse2(int32_t order, int32_t* dst)
    {
        if (order < 2)
            return dst;
        const int32_t p = int32_t{1} << (order - 2);
        int32_t front = 0;
        int32_t back = p - 1;
        for (int32_t k = 1; k < p; ++k)
        {
            const int32_t r = static_cast<int32_t>(vpk::reverseBits(k, order - 2));
            // A pair is recorded at its smaller member and skipped at the larger one, since
            // listing it twice would undo the swap.
            if (k < r)
            {
                dst[front++] = 4 * k;
                dst[front++] = 4 * r;
            }
            else if (k == r)
                dst[back--] = 4 * k;
        }
        // Index 0 maps to itself but is not listed, which leaves exactly one free slot between the
        // two runs for this zero. Real entries are at least 4, so a zero can end either run.
        dst[front] = 0;
        dst[p] = 0;
        return vpk::nextBoundary(dst + p + 1);
    }

    // Needs n of at least 2 * tileOrder. The offsets are the reversed middle bits moved above the
    // low tileOrder bits: with n = 14 and tileOrder 5, entry 1 is 8 << 5 = 256.
    int32_t* vpk_fft_bitrev_tile_tables_sse2(int32_t n, int32_t tileOrder, int32_t* dst)
    {
        const int32_t bits = n - 2 * tileOrder;
        const int32_t c = int32_t{1} << bits;
        dst[0] = 0;
        for (int32_t i = 1; i < c; ++i)
            dst[i] = static_cast<int32_t>(vpk::reverseBits(i, bits)) << tileOrder;
        // The swap table starts straight after the c offsets with no alignment between them, so a
        // reader finds it at dst + c.
        return vpk_fft_bitrev_swap_table_sse2(2 * tileOrder, dst + c);
    }
}
