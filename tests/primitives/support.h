// Test seams for the primitives: class and MXCSR guards, a scripted processor, a recording heap,
// buffers that end at an inaccessible page, and the per-class fixture.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "support/processor_class.h"
#include "core/runtime.h"
#include "simd/bit_patterns.h"
#include "vp.h"

namespace vptest
{
// A scripted processor: CPUID leaves by (leaf, subleaf), XGETBV(0) and the FXSAVE MXCSR mask. Installed
// for its lifetime; the feature and cache caches are reset on entry and exit.
class FakeCpu
{
  public:
    struct Regs
    {
        uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
    };

    FakeCpu() : saved_(vpk_cpu_source.load())
    {
        instance() = this;
        vpk_reset_cpu_feature_cache();
        vpk_reset_max_cache_size();
        vpk_cpu_source.store(&kSource);
    }
    ~FakeCpu()
    {
        vpk_cpu_source.store(saved_);
        vpk_reset_cpu_feature_cache();
        vpk_reset_max_cache_size();
        instance() = nullptr;
    }
    FakeCpu(const FakeCpu&) = delete;
    FakeCpu& operator=(const FakeCpu&) = delete;

    void set(uint32_t leaf, uint32_t subleaf, Regs r) { leaves[{leaf, subleaf}] = r; }
    // Leaf 0 with the given highest leaf and vendor string.
    void setVendor(const char* vendor12, uint32_t maxLeaf)
    {
        Regs r;
        r.eax = maxLeaf;
        std::memcpy(&r.ebx, vendor12, 4);
        std::memcpy(&r.edx, vendor12 + 4, 4);
        std::memcpy(&r.ecx, vendor12 + 8, 4);
        set(0, 0, r);
    }

    std::map<std::pair<uint32_t, uint32_t>, Regs> leaves;
    uint64_t xcr0 = 0;
    uint32_t mxcsrMask = 0xFFFF;
    int hasCpuid = 1;
    int cpuidCalls = 0;

  private:
    static FakeCpu*& instance()
    {
        static FakeCpu* p = nullptr;
        return p;
    }
    static int fakeHasCpuid() { return instance()->hasCpuid; }
    static void fakeCpuid(uint32_t regs[4], int leaf, int subleaf)
    {
        FakeCpu* self = instance();
        ++self->cpuidCalls;
        auto it = self->leaves.find({static_cast<uint32_t>(leaf), static_cast<uint32_t>(subleaf)});
        const Regs r = it == self->leaves.end() ? Regs{} : it->second;
        regs[0] = r.eax;
        regs[1] = r.ebx;
        regs[2] = r.ecx;
        regs[3] = r.edx;
    }
    static uint64_t fakeXgetbv(uint32_t) { return instance()->xcr0; }
    static void fakeFxsave(void* area)
    {
        std::memcpy(static_cast<unsigned char*>(area) + 28, &instance()->mxcsrMask, 4);
    }
    static constexpr VpCpuSource kSource{fakeHasCpuid, fakeCpuid, fakeXgetbv, fakeFxsave};

    const VpCpuSource* saved_;
};

// Replaces the heap hooks for its lifetime; counts calls and can refuse requests.
class HeapRecorder
{
  public:
    HeapRecorder() : saved_(vp_alloc_hooks)
    {
        instance() = this;
        vp_alloc_hooks.malloc = recordMalloc;
        vp_alloc_hooks.free = recordFree;
    }
    ~HeapRecorder()
    {
        vp_alloc_hooks = saved_;
        instance() = nullptr;
    }
    HeapRecorder(const HeapRecorder&) = delete;
    HeapRecorder& operator=(const HeapRecorder&) = delete;

    int mallocCalls = 0, freeCalls = 0;
    size_t lastRequest = 0;
    void* lastBlock = nullptr;
    void* lastFreed = nullptr;
    bool failAll = false;
    int failAfter = -1; // refuse every request after this many successful ones (-1: never)

  private:
    static HeapRecorder*& instance()
    {
        static HeapRecorder* p = nullptr;
        return p;
    }
    static void* recordMalloc(size_t n)
    {
        HeapRecorder* self = instance();
        ++self->mallocCalls;
        self->lastRequest = n;
        if (self->failAll || (self->failAfter >= 0 && self->mallocCalls > self->failAfter))
            return nullptr;
        self->lastBlock = std::malloc(n);
        return self->lastBlock;
    }
    static void recordFree(void* p)
    {
        HeapRecorder* self = instance();
        ++self->freeCalls;
        self->lastFreed = p;
        std::free(p);
    }

    VpAllocHooks saved_;
};

// count elements of T placed so that the array ends exactly at an inaccessible page (or, with
// guardBefore, starts exactly after one), shifted by offsetBytes toward the start so misaligned starts
// can be tested. A read or write outside the array faults.
template <typename T> class GuardedBuffer
{
  public:
    GuardedBuffer(size_t count, size_t offsetBytes = 0, bool guardBefore = false) : count_(count)
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t bytes = count * sizeof(T) + offsetBytes;
        const size_t dataPages = (bytes + page - 1) / page;
        total_ = (dataPages + 2) * page;
        base_ = static_cast<unsigned char*>(
            mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base_, page, PROT_NONE);
        mprotect(base_ + (dataPages + 1) * page, page, PROT_NONE);
        unsigned char* start = guardBefore ? base_ + page + offsetBytes
                                           : base_ + (dataPages + 1) * page - count * sizeof(T) - offsetBytes;
        data_ = reinterpret_cast<T*>(start);
    }
    ~GuardedBuffer() { munmap(base_, total_); }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    T* data() { return data_; }
    const T* data() const { return data_; }
    size_t size() const { return count_; }
    T& operator[](size_t i) { return data_[i]; }

  private:
    size_t count_, total_;
    unsigned char* base_;
    T* data_;
};

// Float storage for kernel calls: the first of `count` floats lies offsetBytes past a 64-byte boundary, and
// slackBytes more lie behind the last one (with none, an access past the end is one the sanitizers see).
// Every float of the block holds `fill`.
class AlignedFloats
{
  public:
    explicit AlignedFloats(size_t count, size_t offsetBytes = 0, size_t slackBytes = 64, float fill = 0.0f)
        : count_(count)
    {
        const size_t bytes = std::max<size_t>((offsetBytes + 4 * count + slackBytes + 63) / 64 * 64, 64);
        raw_ = static_cast<unsigned char*>(std::aligned_alloc(64, bytes));
        if (fill == 0.0f && !std::signbit(fill))
            std::memset(raw_, 0, bytes);
        else
            std::fill_n(reinterpret_cast<float*>(raw_), bytes / 4, fill);
        data_ = reinterpret_cast<float*>(raw_ + offsetBytes);
    }
    ~AlignedFloats() { std::free(raw_); }
    AlignedFloats(const AlignedFloats&) = delete;
    AlignedFloats& operator=(const AlignedFloats&) = delete;

    float* data() const { return data_; }
    VpComplexF32* complex() const { return reinterpret_cast<VpComplexF32*>(data_); }
    float& operator[](size_t i) const { return data_[i]; }
    size_t size() const { return count_; }
    // offsetBytes past the boundary, whatever the constructor's offset: several placements in one block.
    float* at(size_t offsetBytes) const { return reinterpret_cast<float*>(raw_ + offsetBytes); }
    // Copies values to the start.
    void assign(const std::vector<float>& values) const
    {
        std::memcpy(data_, values.data(), values.size() * sizeof(float));
    }

  private:
    size_t count_;
    unsigned char* raw_;
    float* data_;
};

// Per-class fixture: forces the class named by the parameter and skips classes this processor cannot run.
class PerClass : public ::testing::TestWithParam<int>
{
  protected:
    void SetUp() override
    {
        if (!canRun(GetParam()))
            GTEST_SKIP() << "processor cannot run class " << kClassNames[GetParam()];
        guard_ = std::make_unique<CpuClassGuard>(GetParam());
    }
    void TearDown() override { guard_.reset(); }
    int cls() const { return GetParam(); }

  private:
    std::unique_ptr<CpuClassGuard> guard_;
    MxcsrGuard mxcsr_;
};

inline std::string classParamName(const ::testing::TestParamInfo<int>& info)
{
    return kClassNames[info.param];
}

// Whether all n bytes from p hold value. Out of line, in the optimised part of the test program: the guard
// checks around every kernel call scan many bytes.
bool bytesAre(const unsigned char* p, size_t n, unsigned char value);

// Reads a value through a volatile so the compiler cannot fold special values.
template <typename T> T runtime(T x)
{
    volatile T v = x;
    return v;
}

// Uniform float32 values in [lo, hi) from a fixed seed, so every run sees the same data.
std::vector<float> randomFloats(size_t n, uint32_t seed, float lo = -1.0f, float hi = 1.0f);

using vpk::bits::bitsOf;
using vpk::bits::bitsOfD;
using vpk::bits::doubleOf;
using vpk::bits::floatOf;
} // namespace vptest

// Long cases run only under the CTest entry "primitives.slow" (label slow, which CI leaves out).
#define VP_SKIP_UNLESS_SLOW()                                                                                \
    do                                                                                                       \
    {                                                                                                        \
        if (std::getenv("VP_SLOW") == nullptr)                                                               \
            GTEST_SKIP() << "long case: run ctest -L slow";                                                  \
    } while (0)

// Instantiates a PerClass-derived suite once per processor class, named by class.
#define VP_INSTANTIATE_PER_CLASS(Suite)                                                                      \
    INSTANTIATE_TEST_SUITE_P(Classes, Suite, ::testing::Range(0, 6), ::vptest::classParamName)
