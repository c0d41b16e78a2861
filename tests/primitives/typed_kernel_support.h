// Helpers for the suites of the typed statistics, generator and resampling kernels (those no public
// operation reaches): arrays of any element type placed at any byte offset (read and written through
// memcpy, since offsets need not be multiples of the element size) and a fixture that picks the copy of a
// class group and skips groups the processor cannot run.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "primitives/support.h"

namespace vptest
{
// count elements of T starting offsetBytes past a 64-byte boundary, with guard bytes around them.
template <typename T> class Placed
{
  public:
    static constexpr unsigned char kGuard = 0xA5;

    Placed(size_t count, size_t offsetBytes)
        : count_(count), offset_(offsetBytes + 64), bytes_(count * sizeof(T) + offsetBytes + 192, kGuard)
    {
        const uintptr_t raw = reinterpret_cast<uintptr_t>(bytes_.data());
        shift_ = static_cast<size_t>(((raw + 63) & ~uintptr_t{63}) - raw);
    }
    T* data() { return reinterpret_cast<T*>(start()); }
    size_t size() const { return count_; }
    void set(size_t i, T v) { std::memcpy(start() + sizeof(T) * i, &v, sizeof(T)); }
    T get(size_t i) const
    {
        T v;
        std::memcpy(&v, bytes_.data() + shift_ + offset_ + sizeof(T) * i, sizeof(T));
        return v;
    }
    void fill(const std::vector<T>& v)
    {
        std::memcpy(start(), v.data(), sizeof(T) * std::min(v.size(), count_));
    }
    std::vector<T> values() const
    {
        std::vector<T> v(count_);
        std::memcpy(static_cast<void*>(v.data()), bytes_.data() + shift_ + offset_, sizeof(T) * count_);
        return v;
    }
    // Whether the bytes outside the first n elements still hold the guard pattern.
    bool untouchedOutside(size_t n) const
    {
        const size_t begin = shift_ + offset_, end = std::min(begin + n * sizeof(T), bytes_.size());
        return bytesAre(bytes_.data() + shift_, offset_, kGuard) &&
               bytesAre(bytes_.data() + end, bytes_.size() - end, kGuard);
    }

  private:
    unsigned char* start() { return bytes_.data() + shift_ + offset_; }

    size_t count_, offset_, shift_ = 0;
    std::vector<unsigned char> bytes_;
};

template <typename T> bool sameBytes(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Parameter: the class whose copy runs (0: _sse2, 2: _ssse3, 4: _sse41, 5: _avx).
class ClassCopies : public ::testing::TestWithParam<int>
{
  protected:
    void SetUp() override
    {
        if (!canRun(GetParam()))
            GTEST_SKIP() << "processor cannot run class " << kClassNames[GetParam()];
    }
    template <typename F> F* pick(F* sse2, F* ssse3, F* sse41, F* avx = nullptr) const
    {
        switch (GetParam())
        {
        case 0:
            return sse2;
        case 2:
            return ssse3;
        case 4:
            return sse41;
        default:
            return avx;
        }
    }
    // The copy this class runs, from a generated copy table (`<kernel>_copies`, indexed by class).
    template <typename F> F copyOf(const F (&copies)[6]) const { return copies[GetParam()]; }
    // Restores the MXCSR a case changes.
    MxcsrGuard mxcsr_;
};

inline std::string classCopyName(const ::testing::TestParamInfo<int>& info)
{
    return kClassNames[info.param];
}
} // namespace vptest

#define VP_INSTANTIATE_CLASSES_0_TO_4(Suite)                                                                 \
    INSTANTIATE_TEST_SUITE_P(Copies, Suite, ::testing::Values(0, 2, 4), ::vptest::classCopyName)
#define VP_INSTANTIATE_ALL_COPIES(Suite)                                                                     \
    INSTANTIATE_TEST_SUITE_P(Copies, Suite, ::testing::Values(0, 2, 4, 5), ::vptest::classCopyName)
