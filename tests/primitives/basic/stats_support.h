// Helpers for the statistics, generator and resampling suites: float arrays placed at any byte offset
// (the kernels define results for addresses that are not a multiple of 4, so the tests reach them only
// through memcpy), deterministic test data, and bitwise comparison.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "primitives/support.h"

namespace vptest
{
// count floats starting offsetBytes past a 64-byte boundary.
class PlacedFloats
{
  public:
    PlacedFloats(size_t count, size_t offsetBytes) : count_(count), bytes_(count * 4 + offsetBytes + 128)
    {
        const uintptr_t base = (reinterpret_cast<uintptr_t>(bytes_.data()) + 63) & ~uintptr_t{63};
        data_ = reinterpret_cast<float*>(base + offsetBytes);
    }
    float* data() { return data_; }
    size_t size() const { return count_; }
    void set(size_t i, float v) { std::memcpy(reinterpret_cast<unsigned char*>(data_) + 4 * i, &v, 4); }
    float get(size_t i) const
    {
        float v;
        std::memcpy(&v, reinterpret_cast<const unsigned char*>(data_) + 4 * i, 4);
        return v;
    }
    void fill(const std::vector<float>& v) { std::memcpy(data_, v.data(), 4 * std::min(v.size(), count_)); }
    std::vector<float> values() const
    {
        std::vector<float> v(count_);
        std::memcpy(v.data(), data_, 4 * count_);
        return v;
    }

  private:
    size_t count_;
    std::vector<unsigned char> bytes_;
    float* data_;
};

// Values of both signs over several binades, so that a different order of additions changes the bits.
inline std::vector<float> mixedValues(size_t n, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> mant(-1.0f, 1.0f);
    std::uniform_int_distribution<int> expo(-6, 6);
    std::vector<float> v(n);
    for (auto& x : v)
        x = std::ldexp(mant(gen), expo(gen));
    return v;
}

inline bool sameBits(float a, float b)
{
    return bitsOf(a) == bitsOf(b);
}

// Index of the first element whose bits differ, or -1.
inline long firstBitDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (!sameBits(a[i], b[i]))
            return static_cast<long>(i);
    return -1;
}
} // namespace vptest
