// Median window kernels for float64, int16 and uint8 samples: every class copy against a sort of each
// replicated-edge window, at every length around the vector steps and every start address, with guard
// pages on either side and the bytes next to the array watched; the signed and unsigned orders; counts
// that must leave the array unread.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fir/median_copies.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using vptest::GuardedBuffer;

template <typename T> using Kernel = void (*)(T*, int32_t);

// The window kernels of every class, windows 3, 5, 7, 9.
template <typename T> struct Windows;
template <> struct Windows<double>
{
    static constexpr const Kernel<double>* copies[4] = {
        vpk_median_window3_f64_copies, vpk_median_window5_f64_copies, vpk_median_window7_f64_copies,
        vpk_median_window9_f64_copies};
};
template <> struct Windows<int16_t>
{
    static constexpr const Kernel<int16_t>* copies[4] = {
        vpk_median_window3_s16_copies, vpk_median_window5_s16_copies, vpk_median_window7_s16_copies,
        vpk_median_window9_s16_copies};
};
template <> struct Windows<uint8_t>
{
    static constexpr const Kernel<uint8_t>* copies[4] = {
        vpk_median_window3_u8_copies, vpk_median_window5_u8_copies, vpk_median_window7_u8_copies,
        vpk_median_window9_u8_copies};
};

template <typename T> Kernel<T> kernel(int cls, int window)
{
    return Windows<T>::copies[(window - 3) / 2][cls];
}

// The definition: y[i] is the (k+1)-th smallest of x[i-k..i+k], the end samples replicated.
template <typename T> std::vector<T> modelMedian(const std::vector<T>& x, int b)
{
    const int n = static_cast<int>(x.size()), k = (b - 1) / 2;
    std::vector<T> y = x, w(static_cast<size_t>(2 * k + 1));
    for (int i = 1; i < n - 1; ++i)
    {
        for (int d = -k; d <= k; ++d)
            w[static_cast<size_t>(d + k)] = x[std::clamp(i + d, 0, n - 1)];
        std::sort(w.begin(), w.end());
        y[i] = w[k];
    }
    return y;
}

// Three kinds of signal: few distinct values (ties and runs), the whole range of the type (its sign and
// top bits included), and plateaus falling or rising.
template <typename T> std::vector<T> signal(int n, int kind, uint32_t seed)
{
    std::vector<T> x(n);
    uint32_t s = seed * 2654435761u + 1u;
    for (int i = 0; i < n; ++i)
    {
        s = s * 1664525u + 1013904223u;
        if (kind == 0)
            x[i] = static_cast<T>((s >> 16) % 5 + 1);
        else if (kind == 1)
        {
            if constexpr (std::is_same_v<T, double>)
                x[i] = static_cast<double>(static_cast<int32_t>(s)) * 4.656612873077393e-10 + 1e-13 * i;
            else
                x[i] = static_cast<T>(s >> (32 - 8 * sizeof(T)));
        }
        else
            x[i] = static_cast<T>((seed & 1) ? i / 3 : (n - i) / 2);
    }
    return x;
}

template <typename T> bool sameBits(const T* a, const std::vector<T>& b)
{
    return std::memcmp(a, b.data(), b.size() * sizeof(T)) == 0;
}

template <typename T> std::string show(const T* x, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += std::to_string(static_cast<double>(x[i])) + " ";
    return s;
}

class MedianTyped : public vptest::PerClass
{
};
// One kernel copy per class group: 0-1, 2-3, 4, 5.
INSTANTIATE_TEST_SUITE_P(Groups, MedianTyped, ::testing::Values(0, 2, 4, 5), ::vptest::classParamName);

template <typename T> struct Example
{
    int window;
    std::vector<T> x, want;
};

template <typename T> void runExamples(int cls, const std::vector<Example<T>>& cases)
{
    for (const Example<T>& c : cases)
    {
        std::vector<T> y = c.x;
        kernel<T>(cls, c.window)(y.data(), static_cast<int32_t>(y.size()));
        EXPECT_EQ(y, c.want) << "window " << c.window << " on "
                             << show(c.x.data(), static_cast<int>(c.x.size()));
    }
}

template <typename T> std::vector<Example<T>> commonExamples()
{
    std::vector<T> falling, ramp;
    for (int v = 20; v >= 1; --v)
        falling.push_back(static_cast<T>(v));
    return {
        {9, {3, 1, 2}, {3, 2, 2}},
        {7, {4, 9, 1, 6}, {4, 4, 6, 6}},
        {5, {5, 1, 4, 2, 3}, {5, 4, 3, 3, 3}},
        {9, falling, falling},
        {3, {1, 2}, {1, 2}},
    };
}

TEST_P(MedianTyped, WorkedExamples)
{
    runExamples<double>(cls(), commonExamples<double>());
    runExamples<double>(cls(), {{3, {-0.5, 1e300, -1e300, 0.25, 7}, {-0.5, -0.5, 0.25, 0.25, 7}}});

    runExamples<int16_t>(cls(), commonExamples<int16_t>());
    runExamples<int16_t>(cls(), {
                                    // Signed order: -32768 is the smallest sample, 32767 the largest.
                                    {3, {-1, 32767, -32768, 0, 5}, {-1, -1, 0, 0, 5}},
                                    {5, {-5, -1, -4, -2, -3}, {-5, -4, -3, -3, -3}},
                                    {9, {0, 0, 0, 0, 100, 0, 0, 0, 0, 0}, std::vector<int16_t>(10, 0)},
                                });

    runExamples<uint8_t>(cls(), commonExamples<uint8_t>());
    runExamples<uint8_t>(cls(), {
                                    // Unsigned order: 255 is the largest sample.
                                    {3, {255, 0, 128, 127, 1}, {255, 128, 127, 127, 1}},
                                    {9,
                                     {200, 10, 250, 0, 128, 129, 127, 255, 1, 2, 3, 90},
                                     {200, 200, 129, 129, 128, 127, 127, 90, 90, 90, 90, 90}},
                                    {5, {0, 0, 9, 9, 0, 0, 9, 9, 9, 0}, {0, 0, 0, 0, 9, 9, 9, 9, 9, 0}},
                                });
}

// Counts up to 2 (negative ones too) leave the array unread: a null pointer is harmless.
TEST_P(MedianTyped, ShortCountsLeaveTheArrayAlone)
{
    for (int window : {3, 5, 7, 9})
        for (int32_t n : {-7, -1, 0, 1, 2})
        {
            kernel<double>(cls(), window)(nullptr, n);
            kernel<int16_t>(cls(), window)(nullptr, n);
            kernel<uint8_t>(cls(), window)(nullptr, n);
        }
}

// Every length up to 80 and a few longer ones, at every start address a sample can have (odd ones for
// int16 too): against the model, next to an inaccessible page, and inside padding that must stay as it
// was.
template <typename T> void checkAllLayouts(int cls)
{
    std::vector<int> lengths;
    for (int n = 1; n <= 80; ++n)
        lengths.push_back(n);
    for (int n : {127, 128, 129, 1000, 1027})
        lengths.push_back(n);
    const size_t step = std::is_same_v<T, double> ? 8 : 1;
    for (int window : {3, 5, 7, 9})
    {
        const Kernel<T> filter = kernel<T>(cls, window);
        for (int n : lengths)
            for (size_t off = 0; off < 16; off += step)
            {
                const std::vector<T> x =
                    signal<T>(n, (n + window + static_cast<int>(off)) % 3, n * 131 + window);
                const std::vector<T> want = modelMedian(x, window);
                // The guard page sits before or after the array on alternate lengths.
                GuardedBuffer<T> buf(n, off, ((n + off / step) & 1) != 0);
                std::copy(x.begin(), x.end(), buf.data());
                filter(buf.data(), n);
                ASSERT_TRUE(sameBits(buf.data(), want))
                    << "window " << window << " n " << n << " offset " << off << "\n got  "
                    << show(buf.data(), n) << "\n want " << show(want.data(), n);
                std::vector<unsigned char> padded(n * sizeof(T) + 64, 0xA5);
                T* const at = reinterpret_cast<T*>(
                    padded.data() + ((32 - (reinterpret_cast<uintptr_t>(padded.data()) & 15)) & 15) + off);
                std::memcpy(static_cast<void*>(at), x.data(), n * sizeof(T));
                filter(at, n);
                ASSERT_TRUE(sameBits(at, want))
                    << "padded, window " << window << " n " << n << " offset " << off;
                const auto* first = reinterpret_cast<unsigned char*>(at);
                const auto* last = first + n * sizeof(T);
                ASSERT_TRUE(vptest::bytesAre(padded.data(), static_cast<size_t>(first - padded.data()), 0xA5))
                    << "byte before the array written, n " << n;
                ASSERT_TRUE(
                    vptest::bytesAre(last, static_cast<size_t>(padded.data() + padded.size() - last), 0xA5))
                    << "byte after the array written, n " << n;
            }
    }
}

TEST_P(MedianTyped, Float64MatchesSortedWindows)
{
    checkAllLayouts<double>(cls());
}

TEST_P(MedianTyped, Int16MatchesSortedWindows)
{
    checkAllLayouts<int16_t>(cls());
}

TEST_P(MedianTyped, Uint8MatchesSortedWindows)
{
    checkAllLayouts<uint8_t>(cls());
}
} // namespace
} // namespace KQ_UNITY_ID
