// Helpers for the data-movement and arithmetic suites: a guarded arena whose arrays can start right after
// or end right before an inaccessible page, sentinel checks for bytes around an array, and the per-class
// kernels of the data family in class order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "primitives/support.h"

namespace vptest
{
// Two pages (or more) with an inaccessible page on each side. `head(off)` starts off bytes after the
// leading guard; `tail(n, off)` is n bytes ending off bytes before the trailing guard.
class GuardedArena
{
  public:
    explicit GuardedArena(size_t pages = 2)
        : buf_(pages * static_cast<size_t>(sysconf(_SC_PAGESIZE))), size_(buf_.size())
    {
    }
    unsigned char* head(size_t off) { return buf_.data() + off; }
    unsigned char* tail(size_t n, size_t off) { return buf_.data() + size_ - n - off; }
    unsigned char* data() { return buf_.data(); }
    size_t size() const { return size_; }
    void fill(unsigned char v) { std::memset(buf_.data(), v, size_); }

  private:
    GuardedBuffer<unsigned char> buf_;
    size_t size_;
};

constexpr unsigned char kSentinel = 0xA5;

// Every byte of [begin, end) other than [p, p + n) still holds the sentinel.
inline bool untouchedAround(const unsigned char* begin, const unsigned char* end, const unsigned char* p,
                            size_t n)
{
    const unsigned char* before = std::clamp(p, begin, end);
    const unsigned char* after = std::clamp(p + n, before, end);
    return bytesAre(begin, static_cast<size_t>(before - begin), kSentinel) &&
           bytesAre(after, static_cast<size_t>(end - after), kSentinel);
}

// Writes count elements of `pattern` (elementBytes each) at p through `op` and checks bytes in and around.
template <typename Op>
::testing::AssertionResult fillsExactly(GuardedArena& arena, unsigned char* p, size_t count,
                                        const void* pattern, size_t elementBytes, Op op)
{
    const size_t n = count * elementBytes;
    unsigned char* lo = std::max(arena.data(), p - 40);
    unsigned char* hi = std::min(arena.data() + arena.size(), p + n + 40);
    std::memset(lo, kSentinel, static_cast<size_t>(hi - lo));
    if (VpStatus s = op(p, static_cast<int32_t>(count)); s != VP_OK)
        return ::testing::AssertionFailure() << "status " << s;
    for (size_t i = 0; i < count; ++i)
        if (std::memcmp(p + i * elementBytes, pattern, elementBytes) != 0)
            return ::testing::AssertionFailure() << "element " << i << " of " << count;
    if (!untouchedAround(lo, hi, p, n))
        return ::testing::AssertionFailure() << "wrote outside " << count << " elements";
    return ::testing::AssertionSuccess();
}

inline std::vector<unsigned char> randomBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<unsigned char> v(n);
    for (auto& b : v)
        b = static_cast<unsigned char>(rng());
    return v;
}

// Bit-exact comparison of n floats (memcpy'd from possibly misaligned storage).
inline ::testing::AssertionResult sameBits(const void* got, const void* want, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        uint32_t a, b;
        std::memcpy(&a, static_cast<const unsigned char*>(got) + 4 * i, 4);
        std::memcpy(&b, static_cast<const unsigned char*>(want) + 4 * i, 4);
        if (a != b)
            return ::testing::AssertionFailure()
                   << "element " << i << " of " << n << ": got 0x" << std::hex << a << ", want 0x" << b;
    }
    return ::testing::AssertionSuccess();
}
} // namespace vptest
