// The public entry points under a forced class: results that differ by class show which class's code ran,
// and the argument checks of the (source, destination, length) operations answer the same in every class.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/dispatch_tables.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::canRun;
using vptest::CpuClassGuard;

// Division and a complex FFT, the two results of one class, as bit patterns.
struct ClassResult
{
    std::vector<uint32_t> quotients;
    std::vector<uint32_t> spectrum;
    bool operator==(const ClassResult&) const = default;
};

template <typename T> std::vector<uint32_t> bitsOf(const std::vector<T>& v)
{
    std::vector<uint32_t> b(v.size() * sizeof(T) / 4);
    std::memcpy(b.data(), v.data(), b.size() * 4);
    return b;
}

using DivFn = decltype(vp_div_inplace_f32);
using FftFn = decltype(vp_fft_complex_forward_c32);

// The class's result, through the given division and forward transform (the spec and its work buffer are
// made by the current class).
ClassResult resultOf(DivFn* div, FftFn* forward)
{
    // Zero over zero: classes 0, 1 and 4 answer the default quiet NaN, classes 2, 3 and 5 another pattern.
    std::vector<float> divisors = vptest::randomFloats(64, 11, 0.5f, 3.0f);
    std::vector<float> quotients = vptest::randomFloats(64, 12, -1e3f, 1e3f);
    divisors[5] = 0.0f, quotients[5] = 0.0f;
    EXPECT_EQ(div(divisors.data(), quotients.data(), 64), VP_WARN_DIV_BY_ZERO);

    // A transform large enough for the class 4 and 5 drivers of their own: the last bits differ from the
    // class 0-3 code and from each other.
    constexpr int kOrder = 12;

    const std::vector<float> input = vptest::randomFloats(2 << kOrder, 13);
    std::vector<VpComplexF32> spectrum(1 << kOrder);
    VpFftSpec* spec = nullptr;
    int32_t size = 0;
    EXPECT_EQ(vp_fft_complex_create_c32(&spec, kOrder, VP_FFT_SCALE_NONE, 0), VP_OK);
    EXPECT_EQ(vp_fft_complex_get_buffer_size_c32(spec, &size), VP_OK);
    std::vector<unsigned char> work(static_cast<size_t>(size) + 64);
    EXPECT_EQ(
        forward(reinterpret_cast<const VpComplexF32*>(input.data()), spectrum.data(), spec, work.data()),
        VP_OK);
    vp_fft_complex_free_c32(spec);
    return {bitsOf(quotients), bitsOf(spectrum)};
}

TEST(DispatchEntryPoints, EachForcedClassGivesThatClassesResult)
{
    // Each class's own variants, named here rather than read from the generated tables.
    const std::array<DivFn*, 6> div = {vp_div_inplace_f32_sse2,  vp_div_inplace_f32_sse2,
                                       vp_div_inplace_f32_ssse3, vp_div_inplace_f32_ssse3,
                                       vp_div_inplace_f32_sse41, vp_div_inplace_f32_avx};
    const std::array<FftFn*, 6> fft = {vp_fft_complex_forward_c32_sse2,  vp_fft_complex_forward_c32_sse2,
                                       vp_fft_complex_forward_c32_ssse3, vp_fft_complex_forward_c32_movbe,
                                       vp_fft_complex_forward_c32_sse41, vp_fft_complex_forward_c32_avx};
    std::array<ClassResult, 6> own;
    for (int c = 0; c < 6; ++c)
    {
        if (!canRun(c))
            continue;
        CpuClassGuard guard(c);
        own[c] = resultOf(div[c], fft[c]);
        EXPECT_TRUE(resultOf(vp_div_inplace_f32, vp_fft_complex_forward_c32) == own[c])
            << "entry points under class " << vptest::kClassNames[c];
    }
    // The results tell the class groups 0-1, 2-3, 4 and 5 apart, so a wrong table entry would show. (When
    // kernels of two groups come to agree bit for bit, pick inputs on which they still differ.)
    const int groups[] = {0, 2, 4, 5};
    for (int a : groups)
        for (int b : groups)
            if (a < b && canRun(a) && canRun(b))
            {
                EXPECT_FALSE(own[a] == own[b]) << "classes " << a << " and " << b << " give the same bits";
            }
}

// The argument checks of the operations over (source, destination, length): every class refuses a null
// array (before the length, but for the complex subtract) and a length of zero or less, and writes
// nothing when it refuses.
struct ArgumentCase
{
    const char* name;
    bool nullSource, nullDestination;
    int32_t len;
    VpStatus expected;
};

constexpr ArgumentCase kArgumentCases[] = {
    {"null source", true, false, 4, VP_ERR_NULL_PTR},
    {"null destination", false, true, 4, VP_ERR_NULL_PTR},
    {"both null, length 0", true, true, 0, VP_ERR_NULL_PTR},
    {"length 0", false, false, 0, VP_ERR_SIZE},
    {"length -1", false, false, -1, VP_ERR_SIZE},
    {"most negative length", false, false, INT32_MIN, VP_ERR_SIZE},
    {"length 4", false, false, 4, VP_OK},
};

struct SourceDestinationOp
{
    const char* name;
    VpStatus (*call)(const void* src, void* dst, int32_t len);
    // The complex subtract refuses the length before it looks at the arrays (it hands 2 len floats to
    // the float32 subtract, which checks them).
    bool lengthFirst = false;
};

// An operation over typed arrays called with untyped ones.
template <auto Fn> struct Untyped;
template <typename S, typename D, VpStatus (*Fn)(const S*, D*, int32_t)> struct Untyped<Fn>
{
    static VpStatus call(const void* src, void* dst, int32_t len)
    {
        return Fn(static_cast<const S*>(src), static_cast<D*>(dst), len);
    }
};

const SourceDestinationOp kSourceDestinationOps[] = {
    {"copy_f32", Untyped<vp_copy_f32>::call},
    {"copy_bytes", Untyped<vp_copy_bytes>::call},
    {"move_f32", Untyped<vp_move_f32>::call},
    {"reverse_f32", Untyped<vp_reverse_f32>::call},
    {"add_inplace_f32", Untyped<vp_add_inplace_f32>::call},
    {"sub_inplace_f32", Untyped<vp_sub_inplace_f32>::call},
    {"mul_inplace_f32", Untyped<vp_mul_inplace_f32>::call},
    {"div_inplace_f32", Untyped<vp_div_inplace_f32>::call},
    {"mul_inplace_c32", Untyped<vp_mul_inplace_c32>::call},
    {"sub_inplace_c32", Untyped<vp_sub_inplace_c32>::call, true},
    {"convert_f32_to_f64", Untyped<vp_convert_f32_to_f64>::call},
    {"convert_f64_to_f32", Untyped<vp_convert_f64_to_f32>::call},
    {"abs_f32", Untyped<vp_abs_f32>::call},
    {"exp_f32", Untyped<vp_exp_f32>::call},
    {"ln_f32", Untyped<vp_ln_f32>::call},
    {"square_f32", Untyped<vp_square_f32>::call},
    {"sqrt_f32", Untyped<vp_sqrt_f32>::call},
    {"phase_c32", Untyped<vp_phase_c32>::call},
    {"magnitude_c32", Untyped<vp_magnitude_c32>::call},
};

class SourceDestinationChecks : public vptest::PerClass
{
};

TEST_P(SourceDestinationChecks, EveryOperationAnswersEachCase)
{
    // Eight-byte elements at most, four of them: 1.5f everywhere keeps ln, sqrt and division clean.
    std::array<float, 8> source;
    source.fill(1.5f);
    std::vector<std::string> wrong;
    for (const SourceDestinationOp& op : kSourceDestinationOps)
        for (const ArgumentCase& c : kArgumentCases)
        {
            std::array<float, 8> destination;
            destination.fill(-7.0f);
            const std::array<float, 8> before = destination;
            const VpStatus status = op.call(c.nullSource ? nullptr : source.data(),
                                            c.nullDestination ? nullptr : destination.data(), c.len);
            const VpStatus expected = op.lengthFirst && c.len <= 0 ? VP_ERR_SIZE : c.expected;
            if (status != expected)
                wrong.push_back(std::string(op.name) + " / " + c.name + ": " + std::to_string(status));
            else if (status != VP_OK && destination != before)
                wrong.push_back(std::string(op.name) + " / " + c.name + ": wrote to the destination");
        }
    EXPECT_EQ(wrong, std::vector<std::string>{});
}
VP_INSTANTIATE_PER_CLASS(SourceDestinationChecks);
} // namespace
} // namespace KQ_UNITY_ID
