// Prints one digest line per (processor class, floating-point mode, operation) over a fixed set of calls of
// every public operation: lengths around the vector blocks, every 4-byte source and destination offset,
// special values (NaN payloads, infinities, signed zeros, denormals) and the long runs that take the
// streaming paths. Two runs of the same machine compare bit for bit with `diff`; a refactoring that must not
// change any result is proven by the dump before and after it. Digests cover the status, the destination
// and the bytes around it, so a stray write shows too.
//
// `vp_golden --check DIR` compares against DIR/digests-<estimates>.txt, the digests recorded on a processor
// whose reciprocal and reciprocal-square-root estimates give the same bits as this one's (the estimate
// instructions differ between processor makers, and several operations use them). No file for these
// estimates: the check is skipped (exit 77). Classes this processor cannot run are left out of the comparison.
#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "simd/bit_patterns.h"
#include "vp.h"

namespace
{
// Folds bytes into one 64-bit number by xor and multiply. Equal dumps need the same bytes in the
// same order, so each operation must record its results in a fixed sequence.
struct Digest
{
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n)
    {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    }
    // Statuses, lengths and phases are widened to eight bytes first, so a value hashes the same
    // whatever integer type it came from.
    void value(int64_t v) { bytes(&v, sizeof v); }
};

// Deterministic values: mostly uniform in [-scale, scale), with special values planted at fixed places.
uint32_t nextRandom(uint32_t& s)
{
    // A xorshift step. A state of zero would stay zero for ever, so the caller has to start from
    // another value.
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

using vpk::bits::floatOf;

// Given as bit patterns because the payload and sign of a NaN have no plain float literal. The
// order matters too, since values() walks through the table.
const uint32_t kSpecials[] = {0x7FC00042u, 0xFFFF1DCBu, 0x7F800000u, 0xFF800000u, 0x80000000u, 0x00000000u,
                              0x00000005u, 0x80400000u, 0x7F7FFFFFu, 0x00800000u, 0x3F800000u, 0xBF800000u};

// The result depends on the arguments alone, so every processor class and mode works on the same
// input, and a case can rebuild its data from a seed.
std::vector<float> values(size_t n, uint32_t seed, float lo, float hi, bool specials)
{
    std::vector<float> v(n);
    // Adding 1 keeps seed 0 from giving the generator a state of zero.
    uint32_t s = seed * 2654435761u + 1u;
    for (auto& x : v)
        x = lo + (hi - lo) * static_cast<float>(nextRandom(s) >> 8) * (1.0f / 16777216.0f);
    // Seed 20 starts at index 3 + 7 = 10 with table entry 6, then plants entries 7 and 8 at 39 and
    // 68. A stride of 29 is odd, so the special values move through all the lanes of a vector.
    // Arrays of three or fewer never get one.
    if (specials)
        for (size_t i = 3 + seed % 13, k = seed % 7; i < n; i += 29, ++k)
            v[i] = floatOf(kSpecials[k % (sizeof kSpecials / sizeof kSpecials[0])]);
    return v;
}

// An array of floats at a chosen float offset from a 64-byte boundary, with a known pattern around it.
class Arena
{
  public:
    // 32 floats are 128 bytes, a multiple of 64, so the guard leaves the alignment to the offset
    // alone: offset 1 puts the data 4 bytes past a boundary.
    static constexpr size_t kPad = 32;
    Arena(size_t count, size_t offset) : count_(count), offset_(offset)
    {
        // The offset is added on top of both pads, which leaves a full 32 floats behind the data
        // for every offset.
        total_ = count + offset + 2 * kPad;
        // aligned_alloc wants a size that is a multiple of the alignment. Five floats at offset 1
        // need 70 * 4 = 280 bytes, rounded up to 320.
        raw_ = static_cast<float*>(std::aligned_alloc(64, (total_ * 4 + 63) / 64 * 64));
        // The pattern differs from place to place, so a shifted copy shows as well as an
        // overwrite. It also gives a defined value to the parts of a destination that an operation
        // leaves alone.
        for (size_t i = 0; i < total_; ++i)
            raw_[i] = floatOf(0x5A5A0000u + static_cast<uint32_t>(i & 0xFFFF));
    }
    // The arena owns its memory, which is why copying is deleted below: two copies would free the
    // same block.
    ~Arena() { std::free(raw_); }
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    float* data() { return raw_ + kPad + offset_; }
    // Copies no more than the arena holds. When the vector is shorter, the remaining floats keep
    // the pattern.
    void load(const std::vector<float>& v) { std::memcpy(data(), v.data(), 4 * std::min(v.size(), count_)); }
    // Covers the guards and the data, but not the bytes added by rounding the allocation up, which
    // are never initialised.
    void digest(Digest& d) const { d.bytes(raw_, total_ * 4); }

  private:
    size_t count_, offset_, total_;
    float* raw_;
};

// Runs below, at and just past multiples of common vector widths, so that main loops, their tails
// and the tail-only case are all reached.
const size_t kLengths[] = {1,  2,  3,  4,  5,  6,  7,  8,   9,   12,   15,  16,
                           17, 23, 31, 32, 33, 47, 64, 100, 257, 1029, 4100};
const size_t kLong = 300007; // past every streaming threshold on a class that uses the cache size

using Unary = std::function<VpStatus(const float*, float*, int32_t)>;

// dst = op(src) for every length and every source and destination float offset 0..3.
void unary(Digest& d, const Unary& op, float lo, float hi, bool specials, bool withLong = true)
{
    // The long run is optional because some operations are repeated over many parameters or cost
    // far more per sample.
    std::vector<size_t> lengths(std::begin(kLengths), std::end(kLengths));
    if (withLong)
        lengths.push_back(kLong);
    for (size_t n : lengths)
        for (size_t so = 0; so < 4; ++so)
            for (size_t dof = 0; dof < 4; ++dof)
            {
                // For the long run only six of the sixteen offset pairs remain: the four equal
                // ones, and (0, 1) and (1, 0).
                if (n == kLong && so != dof && so + dof != 1)
                    continue;
                // New arenas for each call, so the destination starts from the pattern and not
                // from the result of the call before.
                Arena s(n, so), t(n, dof);
                // Each length and offset pair gets its own data: n = 4 with offsets 1 and 2 uses
                // seed 64 + 4 + 2 = 70.
                s.load(values(n, static_cast<uint32_t>(n * 16 + so * 4 + dof), lo, hi, specials));
                // The status goes into the digest before the destination. The source is not
                // hashed, so an operation with further outputs must add them itself through a
                // captured digest.
                d.value(op(s.data(), t.data(), static_cast<int32_t>(n)));
                t.digest(d);
            }
}

// Binary in place: srcDst = op(src, srcDst).
void binary(Digest& d, const Unary& op, float lo, float hi, bool specials)
{
    for (size_t n : kLengths)
        for (size_t so = 0; so < 4; ++so)
            for (size_t dof = 0; dof < 4; ++dof)
            {
                Arena s(n, so), t(n, dof);
                s.load(values(n, static_cast<uint32_t>(n * 7 + so), lo, hi, specials));
                // The second operand uses another seed than the first, so the two never hold the
                // same sequence.
                t.load(values(n, static_cast<uint32_t>(n * 11 + dof + 100), lo, hi, specials));
                d.value(op(s.data(), t.data(), static_cast<int32_t>(n)));
                t.digest(d);
            }
    // The long run uses only equal offsets, 0 and 1, with fixed seeds for both operands.
    for (size_t so : {0, 1})
    {
        Arena s(kLong, so), t(kLong, so);
        s.load(values(kLong, 5, lo, hi, specials));
        t.load(values(kLong, 6, lo, hi, specials));
        d.value(op(s.data(), t.data(), static_cast<int32_t>(kLong)));
        t.digest(d);
    }
}

using Op = std::pair<const char*, std::function<void(Digest&)>>;

// Views floats as interleaved real and imaginary parts. Counts passed with such a pointer are in
// complex values, half the number of floats.
VpComplexF32* cx(float* p)
{
    return reinterpret_cast<VpComplexF32*>(p);
}

// Builds the list in the order in which it is printed. The names appear in the digest lines and
// serve as the filter on the command line, so renaming an operation makes recorded digests stop
// matching.
std::vector<Op> operations()
{
    std::vector<Op> ops;
    auto add = [&](const char* name, std::function<void(Digest&)> f)
    { ops.emplace_back(name, std::move(f)); };

    add("fill",
        [](Digest& d)
        {
            unary(
                d, [](const float* s, float* t, int32_t n) { return vp_fill_f32(s[0], t, n); }, -1, 1, true);
        });
    add("fill_c32",
        [](Digest& d)
        {
            unary(
                d,
                [](const float* s, float* t, int32_t n) {
                    // 1 % n keeps the index inside a source of one float. That length also gives n
                    // / 2 = 0, so the status for a count of zero is recorded.
                    return vp_fill_c32({s[0], s[1 % n]}, cx(t), n / 2);
                },
                -1, 1, true);
        });
    add("zero",
        [](Digest& d)
        {
            unary(
                d, [](const float*, float* t, int32_t n) { return vp_zero_f32(t, n); }, -1, 1, false);
        });
    add("zero_bytes",
        [](Digest& d)
        {
            // Starts n & 3 bytes in and covers 4n - 3 bytes, so the end never passes the n floats:
            // for n = 7 it begins at byte 3 and stops at 28.
            unary(
                d,
                [](const float*, float* t, int32_t n)
                { return vp_zero_bytes(reinterpret_cast<char*>(t) + (n & 3), 4 * n - 3); },
                -1, 1, false);
        });
    add("copy", [](Digest& d) { unary(d, vp_copy_f32, -1, 1, true); });
    add("copy_bytes",
        [](Digest& d)
        {
            // Here the source is the one that starts at an odd byte. The last three bytes of the
            // destination range keep the pattern, so a copy rounded up to whole floats would show.
            unary(
                d,
                [](const float* s, float* t, int32_t n)
                { return vp_copy_bytes(reinterpret_cast<const char*>(s) + (n & 3), t, 4 * n - 3); },
                -1, 1, true);
        });
    add("move",
        [](Digest& d)
        {
            // Moves within one buffer, first upwards and then downwards, so both overlap
            // directions are covered. For n = 9, floats 0 to 5 go to 3 to 8 and then back. Below n
            // = 3 the shift is 0 and the data moves onto itself.
            unary(
                d,
                [](const float* s, float* t, int32_t n)
                {
                    std::memcpy(t, s, 4 * n);
                    const int32_t k = n / 3;
                    const VpStatus a = vp_move_f32(t, t + k, n - k);
                    return a != VP_OK ? a : vp_move_f32(t + k, t, n - k);
                },
                -1, 1, true);
        });
    add("reverse", [](Digest& d) { unary(d, vp_reverse_f32, -1, 1, true); });
    add("add", [](Digest& d) { binary(d, vp_add_inplace_f32, -4, 4, true); });
    add("sub", [](Digest& d) { binary(d, vp_sub_inplace_f32, -4, 4, true); });
    add("mul", [](Digest& d) { binary(d, vp_mul_inplace_f32, -4, 4, true); });
    add("div", [](Digest& d) { binary(d, vp_div_inplace_f32, -4, 4, true); });
    add("div_zeros",
        [](Digest& d)
        {
            binary(
                d,
                [](const float* s, float* t, int32_t n)
                {
                    // The source is const, so the zeros are planted in a copy of it.
                    std::vector<float> z(s, s + n);
                    // Zeros of both signs in the divisor: positive at 0 and 5, negative at 10 and
                    // 15.
                    for (int32_t i = 0; i < n; i += 5)
                        z[i] = (i & 2) ? -0.0f : 0.0f;
                    // Zeros in the other operand at 1, 4, 7, 10, again with both signs. Index 10
                    // is zero in both arrays, so zero against zero is covered along with a number
                    // against zero.
                    for (int32_t i = 1; i < n; i += 3)
                        t[i] = (i & 4) ? -0.0f : 0.0f;
                    return vp_div_inplace_f32(z.data(), t, n);
                },
                -4, 4, true);
        });
    add("mul_scalar",
        [](Digest& d)
        {
            for (float v : {0.0f, 1.0f, -2.5f, 0.3f, floatOf(0x7FC00042u)})
                unary(
                    d,
                    [v](const float* s, float* t, int32_t n)
                    {
                        // unary() hands over a destination that holds only the pattern, so an
                        // in-place operation first needs the source copied into it.
                        std::memcpy(t, s, 4 * n);
                        return vp_mul_scalar_inplace_f32(v, t, n);
                    },
                    -4, 4, true);
        });
    add("div_scalar",
        [](Digest& d)
        {
            // 3e-39f lies below the smallest normal float, so it counts as zero once denormals are
            // treated as zero and as a number otherwise.
            for (float v : {0.0f, 1.0f, -2.5f, 0.3f, 3e-39f})
                unary(
                    d,
                    [v](const float* s, float* t, int32_t n)
                    {
                        std::memcpy(t, s, 4 * n);
                        return vp_div_scalar_inplace_f32(v, t, n);
                    },
                    -4, 4, true);
        });
    add("mul_c32",
        [](Digest& d)
        {
            // The destination is also the second factor. For n = 1 the count is raised to one
            // complex value, whose second float then lies in the guard behind the data; the guard
            // holds a known pattern and has room for it.
            binary(
                d,
                [](const float* s, float* t, int32_t n)
                { return vp_mul_c32(cx(const_cast<float*>(s)), cx(t), cx(t), n / 2 > 0 ? n / 2 : 1); },
                -3, 3, true);
        });
    add("mul_c32_apart",
        [](Digest& d)
        {
            unary(
                d,
                [](const float* s, float* t, int32_t n)
                {
                    // Both factors lie apart from the destination here, unlike in mul_c32. The
                    // second is rebuilt from n, so it is the same for all offsets of one length.
                    const int32_t m = n / 2 > 0 ? n / 2 : 1;
                    std::vector<float> b = values(2 * m, static_cast<uint32_t>(n), -3, 3, true);
                    return vp_mul_c32(cx(const_cast<float*>(s)), cx(b.data()), cx(t), m);
                },
                -3, 3, true);
        });
    add("mul_inplace_c32",
        [](Digest& d)
        {
            binary(
                d,
                [](const float* s, float* t, int32_t n)
                { return vp_mul_inplace_c32(cx(const_cast<float*>(s)), cx(t), n / 2 > 0 ? n / 2 : 1); },
                -3, 3, true);
        });
    add("mul_acc_c32",
        [](Digest& d)
        {
            // The accumulator is read before it is written, so this needs binary(), which loads
            // the destination with values first.
            binary(
                d,
                [](const float* s, float* t, int32_t n)
                {
                    const int32_t m = n / 2 > 0 ? n / 2 : 1;
                    std::vector<float> b = values(2 * m, static_cast<uint32_t>(n) + 9, -3, 3, true);
                    return vp_mul_acc_c32(cx(const_cast<float*>(s)), cx(b.data()), cx(t), m);
                },
                -3, 3, true);
        });
    add("sub_inplace_c32",
        [](Digest& d)
        {
            binary(
                d,
                [](const float* s, float* t, int32_t n)
                { return vp_sub_inplace_c32(cx(const_cast<float*>(s)), cx(t), n / 2 > 0 ? n / 2 : 1); },
                -3, 3, true);
        });
    add("norm_l2",
        [](Digest& d)
        {
            // The result is a single float at the start of the destination. Everything after it
            // must still be the pattern.
            unary(
                d, [](const float* s, float* t, int32_t n) { return vp_norm_l2_f32(s, n, t); }, -3, 3, false);
        });
    add("sum",
        [](Digest& d)
        {
            // Both hint values are run, since the hint may select another way of summing and so
            // other rounding.
            for (int32_t hint : {0, 1})
                unary(
                    d, [hint](const float* s, float* t, int32_t n) { return vp_sum_f32(s, n, t, hint); }, -3,
                    3, false);
        });
    add("max",
        [](Digest& d)
        {
            unary(
                d, [](const float* s, float* t, int32_t n) { return vp_max_f32(s, n, t); }, -3, 3, true);
        });
    add("windows",
        [](Digest& d)
        {
            // Seven variants: w = 0 to 2 take no parameter, and the Blackman and Kaiser windows
            // each run with two values. The last one falls to the default branch.
            for (int w = 0; w < 7; ++w)
                unary(
                    d,
                    [w](const float* s, float* t, int32_t n)
                    {
                        std::memcpy(t, s, 4 * n);
                        switch (w)
                        {
                        case 0:
                            return vp_window_hamming_inplace_f32(t, n);
                        case 1:
                            return vp_window_hann_inplace_f32(t, n);
                        case 2:
                            return vp_window_bartlett_inplace_f32(t, n);
                        case 3:
                            return vp_window_blackman_inplace_f32(t, n, 0.16f);
                        case 4:
                            return vp_window_blackman_inplace_f32(t, n, -0.3f);
                        case 5:
                            return vp_window_kaiser_inplace_f32(t, n, 5.0f);
                        default:
                            return vp_window_kaiser_inplace_f32(t, n, 0.7f);
                        }
                    },
                    -1, 1, false, false);
        });
    add("tone",
        [](Digest& d)
        {
            for (int32_t hint : {0, 1})
                for (float f : {0.0f, 0.01f, 0.25f, 0.3333f, 0.49f})
                    unary(
                        d,
                        [&d, hint, f](const float*, float* t, int32_t n)
                        {
                            // The phase is passed by pointer and carried from the first call into
                            // the second, so a tone cut into two blocks is part of the test.
                            float phase = 0.7f;
                            d.value(vp_tone_f32(t, n, 1.5f, f, &phase, hint));
                            d.bytes(&phase, 4);
                            // Overwrites the back half of what the first call made. The samples of
                            // the first call survive only in front of n / 2, so its status and
                            // phase are hashed separately.
                            d.value(vp_tone_f32(t + n / 2, n - n / 2, 0.5f, f, &phase, hint));
                            d.bytes(&phase, 4);
                            // The real statuses are already in the digest through the captured
                            // reference; this constant only satisfies the signature.
                            return VP_OK;
                        },
                        -1, 1, false, false);
        });
    add("random",
        [](Digest& d)
        {
            unary(
                d,
                [](const float*, float* t, int32_t n)
                {
                    // One seed runs through both generators, so the Gaussian values depend on how
                    // far the uniform call advanced it.
                    int32_t seed = 12345;
                    VpStatus a = vp_random_uniform_f32(t, n, -2.0f, 3.0f, &seed);
                    VpStatus b = vp_random_gauss_f32(t + n / 2, n - n / 2, 1.0f, 2.0f, &seed);
                    // unary() records one number per call, so both statuses and the final seed are
                    // folded into it.
                    return a * 100 + b + seed;
                },
                -1, 1, false);
        });
    add("resample",
        [](Digest& d)
        {
            for (int32_t factor : {1, 2, 3, 5})
                for (int32_t phase0 : {0, 1})
                {
                    // The starting phase has to stay below the factor, so factor 1 runs with phase
                    // 0 only.
                    if (phase0 >= factor)
                        continue;
                    unary(
                        d,
                        [&d, factor, phase0](const float* s, float* t, int32_t n)
                        {
                            // The upsampled signal needs n * factor floats. The eight more start
                            // as zeros and are hashed too, so writing past the end shows.
                            std::vector<float> up(static_cast<size_t>(n) * factor + 8);
                            int32_t len = 0, phase = phase0;
                            d.value(vp_upsample_f32(s, n, up.data(), &len, factor, &phase));
                            d.bytes(up.data(), up.size() * 4);
                            int32_t len2 = 0, phase2 = phase0;
                            // Only the downsampled signal goes to the arena. The upsampled one has
                            // its own vector because it is longer than the destination for factors
                            // above 1.
                            d.value(vp_downsample_f32(s, n, t, &len2, factor, &phase2));
                            d.value(len), d.value(phase), d.value(len2), d.value(phase2);
                            return VP_OK;
                        },
                        -1, 1, true, false);
                }
        });
    add("clamp",
        [](Digest& d)
        {
            // A NaN as the level shows which operand the comparison hands back when neither is
            // greater.
            for (float level : {-0.5f, 0.0f, 0.75f, floatOf(0x7FC00042u)})
            {
                unary(
                    d,
                    [level](const float* s, float* t, int32_t n)
                    { return vp_clamp_below_f32(s, t, n, level); },
                    -1, 1, true);
                unary(
                    d,
                    [level](const float* s, float* t, int32_t n)
                    { return vp_clamp_above_f32(s, t, n, level); },
                    -1, 1, true);
                unary(
                    d,
                    [level](const float* s, float* t, int32_t n)
                    {
                        std::memcpy(t, s, 4 * n);
                        return vp_clamp_above_inplace_f32(t, n, level);
                    },
                    -1, 1, true);
            }
        });
    add("convert",
        [](Digest& d)
        {
            unary(
                d,
                [&d](const float* s, float* t, int32_t n)
                {
                    std::vector<double> w(n);
                    d.value(vp_convert_f32_to_f64(s, w.data(), n));
                    d.bytes(w.data(), w.size() * 8);
                    // Before narrowing, every seventh value becomes one that a float cannot hold:
                    // 3e-320 at 0, 7 and 21, and 1e300 at 14 and 28. So overflow and underflow of
                    // the conversion are covered.
                    for (int32_t i = 0; i < n; i += 7)
                        w[i] = (i & 8) ? 1e300 : 3e-320;
                    return vp_convert_f64_to_f32(w.data(), t, n);
                },
                -1e3f, 1e3f, true);
        });
    add("abs", [](Digest& d) { unary(d, vp_abs_f32, -3, 3, true); });
    // The range goes past both ends of float: e^100 overflows, and e^-100 is below the smallest
    // normal number.
    add("exp", [](Digest& d) { unary(d, vp_exp_f32, -100, 100, true); });
    add("exp_inplace",
        [](Digest& d)
        {
            // Source and destination are the same array, which an implementation that reads ahead
            // or redoes its tail has to allow for.
            unary(
                d,
                [](const float* s, float* t, int32_t n)
                {
                    std::memcpy(t, s, 4 * n);
                    return vp_exp_f32(t, t, n);
                },
                -20, 20, true);
        });
    add("ln", [](Digest& d) { unary(d, vp_ln_f32, -1, 1e6f, true); });
    add("ln_inplace",
        [](Digest& d)
        {
            unary(
                d,
                [](const float* s, float* t, int32_t n)
                {
                    std::memcpy(t, s, 4 * n);
                    return vp_ln_f32(t, t, n);
                },
                0, 100, true);
        });
    // 1e20 squared is 1e40, beyond the largest float, so part of the results overflow.
    add("square", [](Digest& d) { unary(d, vp_square_f32, -1e20f, 1e20f, true); });
    add("sqrt", [](Digest& d) { unary(d, vp_sqrt_f32, -1, 1e6f, true); });
    add("sqrt_inplace",
        [](Digest& d)
        {
            unary(
                d,
                [](const float* s, float* t, int32_t n)
                {
                    std::memcpy(t, s, 4 * n);
                    return vp_sqrt_inplace_f32(t, n);
                },
                -1, 1e6f, true);
        });
    add("polar",
        [](Digest& d)
        {
            unary(
                d,
                [](const float* s, float* t, int32_t n)
                {
                    // Splits one source into two inputs, one at its front and one at its end. For
                    // n = 7, m is 3 and they are floats 0 to 2 and 4 to 6; for n = 1 both are the
                    // same float.
                    const int32_t m = n / 2 > 0 ? n / 2 : 1;
                    return vp_polar_to_complex_f32(s, s + (n - m), cx(t), m);
                },
                -7, 7, true);
        });
    add("phase",
        [](Digest& d)
        {
            unary(
                d,
                [](const float* s, float* t, int32_t n)
                { return vp_phase_c32(cx(const_cast<float*>(s)), t, n / 2 > 0 ? n / 2 : 1); },
                -5, 5, true);
        });
    add("magnitude",
        [](Digest& d)
        {
            unary(
                d,
                [](const float* s, float* t, int32_t n)
                { return vp_magnitude_c32(cx(const_cast<float*>(s)), t, n / 2 > 0 ? n / 2 : 1); },
                -5, 5, true);
        });
    add("real_imag",
        [](Digest& d)
        {
            unary(
                d,
                [](const float* s, float* t, int32_t n)
                {
                    // The same split as in polar: real parts from the front of the source,
                    // imaginary parts from its end.
                    const int32_t m = n / 2 > 0 ? n / 2 : 1;
                    return vp_real_imag_to_complex_f32(s, s + (n - m), cx(t), m);
                },
                -5, 5, true);
        });
    add("fft",
        [](Digest& d)
        {
            // Runs each transform out of place, back again and in place, over all small orders, so
            // the special small sizes and the general path both appear.
            for (int real = 0; real < 2; ++real)
                for (int order = 0; order <= 17; ++order)
                    for (int flag :
                         {VP_FFT_SCALE_FORWARD, VP_FFT_SCALE_INVERSE, VP_FFT_SCALE_SQRT, VP_FFT_SCALE_NONE})
                    {
                        // Above order 12 only two of the four scalings run, which keeps the large
                        // transforms affordable.
                        if (order > 12 && flag != VP_FFT_SCALE_NONE && flag != VP_FFT_SCALE_SQRT)
                            continue;
                        VpFftSpec* spec = nullptr;
                        const VpStatus st = real ? vp_fft_real_create_f32(&spec, order, flag, 0)
                                                 : vp_fft_complex_create_c32(&spec, order, flag, 0);
                        // A refused combination still leaves its status in the digest before it is
                        // skipped, so a change in what is accepted shows.
                        d.value(st);
                        if (st != VP_OK)
                            continue;
                        int32_t size = 0;
                        d.value(real ? vp_fft_real_get_buffer_size_f32(spec, &size)
                                     : vp_fft_complex_get_buffer_size_c32(spec, &size));
                        // The 64 spare bytes leave room for the shifted start of the work buffer
                        // below.
                        std::vector<unsigned char> work(static_cast<size_t>(size) + 64);
                        // Counted in floats: order 3 has 8 for the real transform and 16 for the
                        // complex one.
                        const size_t n = (size_t(1) << order) * (real ? 1 : 2);
                        for (size_t off : {0, 1})
                        {
                            // A real transform of n samples has n / 2 + 1 complex bins, which take
                            // n + 2 floats. The source and the spectrum get opposite offsets, so
                            // they never share an alignment.
                            Arena s(n + 2, off), t(n + 2, off ^ 1), u(n + 2, 0);
                            s.load(values(n, static_cast<uint32_t>(order * 4 + flag), -1, 1, false));
                            // The second pass hands over a buffer that starts 3 bytes in, so the
                            // library has to cope with an unaligned one.
                            void* w = work.data() + (off ? 3 : 0);
                            if (real)
                            {
                                d.value(vp_fft_real_forward_f32(s.data(), t.data(), spec, w));
                                d.value(vp_fft_real_inverse_f32(t.data(), u.data(), spec, w));
                                // The in-place run comes last because it destroys the source, and
                                // it passes no work buffer, which covers that path as well.
                                d.value(vp_fft_real_forward_f32(s.data(), s.data(), spec, nullptr));
                            }
                            else
                            {
                                d.value(vp_fft_complex_forward_c32(cx(s.data()), cx(t.data()), spec, w));
                                d.value(vp_fft_complex_inverse_c32(cx(t.data()), cx(u.data()), spec, w));
                                d.value(
                                    vp_fft_complex_forward_c32(cx(s.data()), cx(s.data()), spec, nullptr));
                            }
                            // The source is hashed here too, since it now holds the in-place
                            // result.
                            s.digest(d), t.digest(d), u.digest(d);
                        }
                        d.value(real ? vp_fft_real_free_f32(spec) : vp_fft_complex_free_c32(spec));
                    }
        });
    add("fft_nan",
        [](Digest& d)
        {
            // NaNs with different payloads meet in bins 0 and N/2 (forward) and in the recombination
            // (inverse).
            for (int order = 0; order <= 9; ++order)
            {
                VpFftSpec* spec = nullptr;
                d.value(vp_fft_real_create_f32(&spec, order, VP_FFT_SCALE_NONE, 0));
                const size_t n = size_t(1) << order;
                std::vector<float> x = values(n + 2, static_cast<uint32_t>(order), -1, 1, false), y(n + 2),
                                   z(n + 2);
                x[0] = floatOf(0x7FC01234u);
                // At order 0 there is a single sample, so this replaces the NaN planted just
                // before.
                x[n > 1 ? 1 : 0] = floatOf(0xFFC05678u);
                d.value(vp_fft_real_forward_f32(x.data(), y.data(), spec, nullptr));
                d.bytes(y.data(), y.size() * 4);
                // The same array now serves as a spectrum. Floats 0 and 1 still hold their NaNs as
                // bin 0, and float n is the real part of bin N/2.
                x[n] = floatOf(0xFFC0ABCDu);
                d.value(vp_fft_real_inverse_f32(x.data(), z.data(), spec, nullptr));
                d.bytes(z.data(), z.size() * 4);
                vp_fft_real_free_f32(spec);
            }
        });
    add("fft_nan_recomb",
        [](Digest& d)
        {
            // The recombination's sums and products meet two NaNs of different payloads, so the result
            // shows which operand each takes first: in the inverse from bins planted directly in the
            // spectrum (front and mirror, real and imaginary parts, each lane position of a step), in
            // the forward from what the half-length transform makes of two NaN samples. The orders
            // reach the two-level table form of every class.
            for (int order : {5, 6, 7, 10, 17, 18, 19, 20, 21})
            {
                VpFftSpec* spec = nullptr;
                d.value(vp_fft_real_create_f32(&spec, order, VP_FFT_SCALE_NONE, 0));
                if (spec == nullptr)
                    continue;
                // m is the length of the complex transform inside the real one. Bin k is combined
                // with bin m - k.
                const size_t n = size_t(1) << order, m = n / 2;
                std::vector<float> x = values(n + 2, static_cast<uint32_t>(order) + 900, -1, 1, false),
                                   y(n + 2);
                // Which of front re, front im, mirror re, mirror im of a pair (k, M - k) hold a NaN.
                const unsigned masks[] = {0xF, 0x3, 0xC, 0x5, 0xA, 0x9, 0x6, 0xE};
                // Counts up with each NaN planted, so every payload names the place it came from.
                uint32_t payload = 0x7FC00100u;
                // Two groups of eight neighbouring bins, one at the start and one a quarter of the
                // way in. In short transforms they overlap, and the second group then replaces
                // NaNs of the first.
                for (size_t first : {size_t(1), m / 4 + 1})
                    for (size_t i = 0; i < 8; ++i)
                    {
                        // Positions of the front and mirror bins as floats: with order 7, m is 64
                        // and k = 1 gives 2, 3, 126 and 127.
                        const size_t k = first + i, pos[] = {2 * k, 2 * k + 1, 2 * (m - k), 2 * (m - k) + 1};
                        for (size_t j = 0; j < 4; ++j)
                            if (masks[i] >> j & 1)
                                x[pos[j]] = floatOf(payload++ | (j & 1 ? 0x80000000u : 0u));
                    }
                d.value(vp_fft_real_inverse_f32(x.data(), y.data(), spec, nullptr));
                d.bytes(y.data(), y.size() * 4);
                // Clears the inverse's result, so the next digest shows only what the forward
                // transform writes.
                std::fill(y.begin(), y.end(), 0.0f);
                x = values(n + 2, static_cast<uint32_t>(order) + 950, -1, 1, false);
                // The first two samples: the half-length spectrum then holds one payload in all its real
                // parts and another in all its imaginary parts.
                x[0] = floatOf(0x7FC02222u);
                x[1] = floatOf(0xFFC03333u);
                d.value(vp_fft_real_forward_f32(x.data(), y.data(), spec, nullptr));
                d.bytes(y.data(), y.size() * 4);
                vp_fft_real_free_f32(spec);
            }
        });
    add("fir",
        [](Digest& d)
        {
            for (int32_t taps : {1, 2, 3, 4, 5, 8, 13, 31, 64, 65, 66, 134, 255, 256, 700, 2049})
            {
                const std::vector<float> h =
                    values(static_cast<size_t>(taps), static_cast<uint32_t>(taps), -1, 1, false);
                const std::vector<float> line = values(static_cast<size_t>(taps), 77, -1, 1, false);
                for (size_t so = 0; so < 4; ++so)
                {
                    VpFirState* st = nullptr;
                    // Odd offsets start from a given delay line and even ones from none, so both
                    // ways of creating a state are covered.
                    d.value(vp_fir_create_f32(&st, h.data(), taps, so & 1 ? line.data() : nullptr));
                    if (st == nullptr)
                        continue;
                    // One state serves all the lengths. Each call depends on the samples before
                    // it, so changing this list changes every later digest of the filter.
                    for (size_t n : {1, 3, 17, 100, 1029, 5000})
                    {
                        // The destination sits one float further than the source, wrapping from 3
                        // to 0, so the two never have the same offset.
                        Arena s(n, so), t(n, (so + 1) & 3);
                        s.load(values(n, static_cast<uint32_t>(n + taps), -1, 1, false));
                        d.value(vp_fir_filter_f32(s.data(), t.data(), static_cast<int32_t>(n), st));
                        t.digest(d);
                        // Filters the output again in place with the same state, which has already
                        // advanced by n samples.
                        d.value(vp_fir_filter_f32(t.data(), t.data(), static_cast<int32_t>(n), st));
                        t.digest(d);
                    }
                    // Replaces the history in a state that has been used; the run of 333 samples
                    // after it shows whether anything of the old one remains.
                    d.value(vp_fir_set_delay_line_f32(st, line.data()));
                    Arena s(333, 0), t(333, 0);
                    s.load(values(333, 5, -1, 1, false));
                    d.value(vp_fir_filter_f32(s.data(), t.data(), 333, st));
                    t.digest(d);
                    d.value(vp_fir_free_f32(st));
                }
            }
        });
    add("median",
        [](Digest& d)
        {
            // Even window lengths are included next to the odd ones.
            for (int32_t m : {1, 2, 3, 4, 5, 7, 9, 11, 15, 31})
                unary(
                    d, [m](const float* s, float* t, int32_t n) { return vp_median_filter_f32(s, t, n, m); },
                    -1, 1, false, false);
        });
    add("goertzel",
        [](Digest& d)
        {
            // One complex value is written per call. For n = 1 its imaginary part falls into the
            // guard, which is hashed like the rest.
            for (float f : {0.0f, 0.1f, 0.25f, 0.4999f})
                unary(
                    d, [f](const float* s, float* t, int32_t n) { return vp_goertzel_f32(s, n, cx(t), f); },
                    -1, 1, false);
        });
    add("iir_f32",
        [](Digest& d)
        {
            for (int32_t order : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12})
            {
                // Two groups of order + 1 coefficients. For order 2 that is six values, with the
                // groups starting at 0 and 3. The small range keeps the feedback weak, and the
                // first value of each group is then set by hand.
                std::vector<float> taps = values(2 * static_cast<size_t>(order) + 2,
                                                 static_cast<uint32_t>(order), -0.2f, 0.2f, false);
                taps[0] = 0.9f, taps[order + 1] = 1.0f;
                const std::vector<float> line = values(static_cast<size_t>(order), 3, -1, 1, false);
                for (size_t so = 0; so < 4; ++so)
                {
                    VpIirState* st = nullptr;
                    d.value(vp_iir_create_f32(&st, taps.data(), order, so & 1 ? line.data() : nullptr));
                    if (st == nullptr)
                        continue;
                    for (size_t n : {1, 2, 3, 5, 8, 17, 100, 1029, 3000})
                    {
                        // The destination offset is one below the source's, wrapping from 0 to 3,
                        // so source and destination differ in alignment.
                        Arena s(n, so), t(n, (so + 3) & 3);
                        s.load(values(n, static_cast<uint32_t>(n + order), -1, 1, false));
                        d.value(vp_iir_filter_f32(s.data(), t.data(), static_cast<int32_t>(n), st));
                        t.digest(d);
                        d.value(vp_iir_filter_f32(t.data(), t.data(), static_cast<int32_t>(n), st));
                        t.digest(d);
                    }
                    d.value(vp_iir_set_delay_line_f32(st, line.data()));
                    // The halved value stays in the vector for the next offset, so the fourth
                    // round creates its filter with an eighth of the first coefficient. The rounds
                    // therefore cannot be reordered without changing the digest.
                    taps[1] *= 0.5f;
                    // Changes the coefficients of a live state, after its delay line was set; the
                    // run below depends on both.
                    d.value(vp_iir_set_taps_f32(taps.data(), st));
                    Arena s(333, 0), t(333, 0);
                    s.load(values(333, 5, -1, 1, false));
                    d.value(vp_iir_filter_f32(s.data(), t.data(), 333, st));
                    t.digest(d);
                    d.value(vp_iir_free_f32(st));
                }
            }
        });
    add("iir_f64",
        [](Digest& d)
        {
            for (int32_t order : {1, 2, 3, 4, 5, 7, 12})
            {
                std::vector<double> taps(2 * static_cast<size_t>(order) + 2);
                // Drawn as floats and then widened, so both precisions share the same generator.
                const std::vector<float> tf =
                    values(taps.size(), static_cast<uint32_t>(order) + 50, -0.2f, 0.2f, false);
                for (size_t i = 0; i < taps.size(); ++i)
                    taps[i] = tf[i];
                taps[0] = 0.9, taps[order + 1] = 1.0;
                std::vector<double> line(static_cast<size_t>(order), 0.25);
                VpIirState* st = nullptr;
                d.value(vp_iir_create_f64(&st, taps.data(), order, line.data()));
                if (st == nullptr)
                    continue;
                for (size_t n : {1, 3, 17, 100, 1029, 3000})
                {
                    const std::vector<float> xf = values(n, static_cast<uint32_t>(n), -1, 1, false);
                    // One element more than needed. An odd n starts at element 1 and an even n at
                    // 0, and the unused element must stay zero.
                    std::vector<double> x(xf.begin(), xf.end()), y(n + 1);
                    d.value(vp_iir_filter_f64(x.data(), y.data() + (n & 1), static_cast<int32_t>(n), st));
                    d.bytes(y.data(), y.size() * 8);
                }
                // From here on only the statuses are recorded, as no filtering follows.
                d.value(vp_iir_set_delay_line_f64(st, nullptr));
                d.value(vp_iir_set_taps_f64(taps.data(), st));
                d.value(vp_iir_free_f64(st));
            }
        });
    add("malloc",
        [](Digest& d)
        {
            for (int32_t n : {-1, 0, 1, 33, 4096})
            {
                void* p = vp_malloc(n);
                // The address changes from run to run, so only its remainder modulo 32 is kept,
                // which shows the alignment. A null result is recorded as -1.
                d.value(p == nullptr ? -1 : static_cast<int64_t>(reinterpret_cast<uintptr_t>(p) & 31));
                vp_free(p);
            }
        });
    return ops;
}
// A digest of the processor's estimate tables: every mantissa step of the reciprocal and reciprocal square
// root estimates over two binades (the square root's table depends on the exponent's parity).
std::string estimateFingerprint()
{
    Digest d;
    // Twelve bits shifted by 11 fill the 23-bit mantissa, giving 4096 even steps through 1 to 2
    // for x and 2 to 4 for y.
    for (uint32_t m = 0; m < (1u << 12); ++m)
    {
        const float x = floatOf(0x3F800000u | (m << 11)), y = floatOf(0x40000000u | (m << 11));
        alignas(16) float out[4];
        _mm_store_ps(out, _mm_rcp_ps(_mm_setr_ps(x, y, 0, 0)));
        // Only the first two lanes carry x and y, so eight bytes are hashed and the lanes fed with
        // zero are left out.
        d.bytes(out, 8);
        _mm_store_ps(out, _mm_rsqrt_ps(_mm_setr_ps(x, y, 0, 0)));
        d.bytes(out, 8);
    }
    // Sixteen hex digits and the terminator. The text becomes part of a file name in check().
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(d.h));
    return text;
}

// Runs each operation under every class and mode this processor supports and gives one line for
// each. An empty filter selects all operations, otherwise the name must match exactly.
std::vector<std::string> digestLines(const std::string& only)
{
    std::vector<std::string> lines;
    const auto ops = operations();
    __builtin_cpu_init();
    // The index is the class number stored in vp_cpu_class, so the order must follow the library's
    // numbering. Class 3 needs two features at once.
    const bool runs[6] = {true,
                          bool(__builtin_cpu_supports("sse3")),
                          bool(__builtin_cpu_supports("ssse3")),
                          __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("movbe"),
                          bool(__builtin_cpu_supports("sse4.1")),
                          bool(__builtin_cpu_supports("avx"))};
    // The loop below changes the control register of this thread, so the caller's value is kept
    // and put back at the end.
    const uint32_t saved = _mm_getcsr();
    char line[128];
    for (int cls = 0; cls < 6; ++cls)
    {
        // A class that cannot run still gets a line. check() finds it by its wording and leaves
        // that class out on both sides.
        if (!runs[cls])
        {
            std::snprintf(line, sizeof line, "class %d not runnable here", cls);
            lines.push_back(line);
            continue;
        }
        vp_cpu_class.store(cls);
        // The second mode adds flush-to-zero and denormals-are-zero to the first; both leave
        // floating-point exceptions masked.
        for (uint32_t mode : {0x1F80u, 0x9FC0u})
        {
            for (const auto& [name, run] : ops)
            {
                if (!only.empty() && only != name)
                    continue;
                // Set again for each operation because the exception flags in this register are
                // sticky. Without it, the flags raised by one operation would reach the digest of
                // the next, and a filtered run would differ from a full one.
                _mm_setcsr(mode);
                Digest d;
                run(d);
                // Takes in the flags raised on the way and any control bit an operation failed to
                // restore.
                d.value(_mm_getcsr());
                // classOfLine() reads the class from the seventh character, so the start of this
                // format must stay as it is.
                std::snprintf(line, sizeof line, "class %d mxcsr %04x %-16s %016llx", cls, mode, name,
                              static_cast<unsigned long long>(d.h));
                lines.push_back(line);
            }
        }
    }
    _mm_setcsr(saved);
    return lines;
}

// The class a digest line belongs to (-1 for any other line).
int classOfLine(const std::string& line)
{
    // Searching backwards from position 0 is a test for the prefix. The class is one character:
    // "class 3 mxcsr" gives 3.
    return line.rfind("class ", 0) == 0 && line.size() > 6 ? line[6] - '0' : -1;
}

// Returns 0 when all lines agree, 1 when some differ and 77 when there is nothing to compare with.
int check(const std::string& dir)
{
    const std::string fingerprint = estimateFingerprint();
    const std::string path = dir + "/digests-" + fingerprint + ".txt";
    std::ifstream in(path);
    if (!in)
    {
        std::printf("no digests recorded for estimate tables %s (%s): skipped\n", fingerprint.c_str(),
                    path.c_str());
        return 77;
    }
    const std::vector<std::string> actual = digestLines("");
    std::set<int> notRunnable;
    for (const std::string& line : actual)
        if (line.find("not runnable") != std::string::npos)
            notRunnable.insert(classOfLine(line));
    std::vector<std::string> expected;
    // Skips other text, the recorded placeholders and the classes that cannot run here. A class
    // that runs here but was not recorded is not skipped: its lines count as differences below.
    for (std::string line; std::getline(in, line);)
        if (classOfLine(line) >= 0 && line.find("not runnable") == std::string::npos &&
            notRunnable.count(classOfLine(line)) == 0)
            expected.push_back(line);
    std::vector<std::string> compared;
    for (const std::string& line : actual)
        if (line.find("not runnable") == std::string::npos)
            compared.push_back(line);
    int differences = 0;
    // Whole lines are compared, regardless of order. A changed digest therefore shows twice, once
    // as expected and once as actual, and adds 2 to the count.
    const std::set<std::string> want(expected.begin(), expected.end()), got(compared.begin(), compared.end());
    for (const std::string& line : expected)
        if (got.count(line) == 0)
            std::printf("expected: %s\n", line.c_str()), ++differences;
    for (const std::string& line : compared)
        if (want.count(line) == 0)
            std::printf("actual:   %s\n", line.c_str()), ++differences;
    std::printf("%zu digests compared with %s, %d lines differ\n", compared.size(), path.c_str(), differences);
    // A comparison without any line counts as a failure, not as agreement.
    return differences == 0 && !compared.empty() ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    vp_core_init();
    // The argument is an option or the name of one operation; without one, everything is printed.
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--check" && argc > 2)
        return check(argv[2]);
    // Prints only the part of the file name that check() looks for, so a new recording can be
    // named to match.
    if (first == "--fingerprint")
    {
        std::printf("%s\n", estimateFingerprint().c_str());
        return 0;
    }
    for (const std::string& line : digestLines(first))
        std::printf("%s\n", line.c_str());
    return 0;
}
