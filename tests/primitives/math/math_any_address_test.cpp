// Float operands at addresses that are not multiples of 4: the float32 clamps, exponential, square, square
// root, complex magnitude, phase (interleaved and split) and magnitude clamp, and the float64 logarithm with
// float32 results give the results they give at aligned addresses (and read and write nothing but their
// elements; the sanitizer build checks that no element is accessed as a misaligned float).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "math/math_copies.h"
#include "primitives/support.h"
#include "vp.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
// An operation on n elements of `in` (bytes) into `out` (bytes), both at any address.
struct Operation
{
    std::string name;
    size_t inBytes, outBytes; // per element
    std::function<void(const unsigned char* in, unsigned char* out, int32_t n)> run;
    bool inPlace = false; // out holds the input on entry
};

class MathAnyAddress : public vptest::PerClass
{
  protected:
    static std::vector<Operation> operations()
    {
        using F = float*;
        using CF = const float*;
        const float level = 0.25f;
        std::vector<Operation> ops = {
            {"clamp below", 4, 4,
             [=](auto* i, auto* o, int32_t n) { vp_clamp_below_f32(CF(i), F(o), n, level); }},
            {"clamp above", 4, 4,
             [=](auto* i, auto* o, int32_t n) { vp_clamp_above_f32(CF(i), F(o), n, level); }},
            {"clamp above in place", 4, 4,
             [=](auto*, auto* o, int32_t n) { vp_clamp_above_inplace_f32(F(o), n, level); }, true},
            {"exp", 4, 4, [](auto* i, auto* o, int32_t n) { vp_exp_f32(CF(i), F(o), n); }},
            {"ln", 4, 4, [](auto* i, auto* o, int32_t n) { vp_ln_f32(CF(i), F(o), n); }},
            {"square", 4, 4, [](auto* i, auto* o, int32_t n) { vp_square_f32(CF(i), F(o), n); }},
            {"sqrt", 4, 4, [](auto* i, auto* o, int32_t n) { vp_sqrt_f32(CF(i), F(o), n); }},
            {"sqrt in place", 4, 4, [](auto*, auto* o, int32_t n) { vp_sqrt_inplace_f32(F(o), n); }, true},
            {"magnitude", 8, 4,
             [](auto* i, auto* o, int32_t n)
             { vp_magnitude_c32(reinterpret_cast<const VpComplexF32*>(i), F(o), n); }},
            {"phase", 8, 4,
             [](auto* i, auto* o, int32_t n)
             { vp_phase_c32(reinterpret_cast<const VpComplexF32*>(i), F(o), n); }},
        };
        return ops;
    }
};

// Class-specific kernels without a public operation of their own (class 5 has only the split phase).
std::vector<Operation> classKernels(int cls)
{
    const auto phaseSplit = vpk_cvt_phase_split_f32_copies[cls];
    // Real parts in the first half of the input, imaginary parts in the second.
    std::vector<Operation> ops = {{"phase split", 8, 4,
                                   [=](auto* i, auto* o, int32_t n)
                                   {
                                       phaseSplit(reinterpret_cast<const float*>(i),
                                                  reinterpret_cast<const float*>(i + 4 * n),
                                                  reinterpret_cast<float*>(o), n);
                                   }}};
    if (cls == 5)
        return ops;
    const auto clamp = vpk_cvt_clamp_magnitude_c32_copies[cls];
    const auto clampInPlace = vpk_cvt_clamp_magnitude_inplace_c32_copies[cls];
    const auto ln = vpk_math_ln_f64_to_f32_copies[cls];
    for (int32_t mode : {0, 1})
    {
        const std::string side = mode == 1 ? " above" : " below";
        ops.push_back({"magnitude clamp" + side, 8, 8,
                       [=](auto* i, auto* o, int32_t n)
                       {
                           const float level = 0.5f;
                           clamp(&level, reinterpret_cast<const VpComplexF32*>(i),
                                 reinterpret_cast<VpComplexF32*>(o), n, mode);
                       }});
        ops.push_back({"magnitude clamp in place" + side, 8, 8,
                       [=](auto*, auto* o, int32_t n)
                       {
                           const float level = 0.5f;
                           clampInPlace(&level, reinterpret_cast<VpComplexF32*>(o), n, mode);
                       },
                       true});
    }
    ops.push_back({"ln float64 to float32", 8, 4, [=](auto* i, auto* o, int32_t n) {
                       ln(reinterpret_cast<const double*>(i), reinterpret_cast<float*>(o), n);
                   }});
    return ops;
}

// Inputs: floats (or doubles) in 0.01 .. 2.5 with signs mixed in where the operation takes them; the phases
// also get zeros, negative values and an infinity, which their per-element path writes.
std::vector<unsigned char> inputBytes(const Operation& op, int32_t n)
{
    std::vector<unsigned char> bytes(op.inBytes * n);
    const bool phase = op.name.rfind("phase", 0) == 0;
    for (int32_t k = 0; k < n * static_cast<int32_t>(op.inBytes / 4); ++k)
    {
        float v = 0.01f + 0.07f * static_cast<float>((k * 37) % 36);
        if (phase)
            v = k % 5 == 1 ? 0.0f : k % 11 == 4 ? -INFINITY : k % 3 == 0 ? -v : v;
        if (op.inBytes == 8 && op.outBytes == 4 && op.name.rfind("ln", 0) == 0)
        {
            if (k % 2 == 0)
            {
                const double d = v;
                std::memcpy(bytes.data() + 4 * k, &d, 8);
            }
            continue;
        }
        std::memcpy(bytes.data() + 4 * k, &v, 4);
    }
    return bytes;
}

// Float results equal to those at aligned addresses within a few ulp (the square root and logarithm take an
// element-wise start path where the destination is not 16-byte aligned).
bool closeFloats(const unsigned char* got, const unsigned char* want, size_t bytes)
{
    for (size_t at = 0; at < bytes; at += 4)
    {
        float g, w;
        std::memcpy(&g, got + at, 4);
        std::memcpy(&w, want + at, 4);
        if (std::memcmp(&g, &w, 4) != 0 && !(std::fabs(g - w) <= 4e-7f * std::fabs(w)))
            return false;
    }
    return true;
}

void expectSameAtEveryAddress(const Operation& op)
{
    for (int32_t n : {1, 2, 3, 5, 8, 13, 37})
    {
        const std::vector<unsigned char> in = inputBytes(op, n);
        const size_t outSize = (op.inPlace ? op.inBytes : op.outBytes) * n;
        // The results at 16-byte aligned addresses.
        std::vector<unsigned char> want;
        {
            vptest::GuardedBuffer<unsigned char> src(in.size(), 0), dst(outSize, 0);
            std::memcpy(src.data(), in.data(), in.size());
            if (op.inPlace)
                std::memcpy(dst.data(), in.data(), in.size());
            op.run(src.data(), dst.data(), n);
            want.assign(dst.data(), dst.data() + outSize);
        }
        for (size_t srcOff : {1, 2, 3, 5})
            for (size_t dstOff : {1, 2, 3, 6})
            {
                vptest::GuardedBuffer<unsigned char> src(in.size(), srcOff), dst(outSize, dstOff);
                std::memcpy(src.data(), in.data(), in.size());
                if (op.inPlace)
                    std::memcpy(dst.data(), in.data(), in.size());
                op.run(src.data(), dst.data(), n);
                ASSERT_TRUE(closeFloats(dst.data(), want.data(), outSize))
                    << op.name << " n " << n << " source +" << srcOff << " destination +" << dstOff;
            }
    }
}

TEST_P(MathAnyAddress, FloatOperationsGiveTheirResultsAtEveryAddress)
{
    for (const Operation& op : operations())
        expectSameAtEveryAddress(op);
    if (cls() != 1 && cls() != 3)
        for (const Operation& op : classKernels(cls()))
            expectSameAtEveryAddress(op);
}

VP_INSTANTIATE_PER_CLASS(MathAnyAddress);
} // namespace
} // namespace KQ_UNITY_ID
