// A 32-byte aligned array from the primitives' allocator, owned by one object and never copied. The
// convolver keeps all of its working memory in these so that processing allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "primitives/vp.h"

namespace kelm::audio
{

template <typename T> class AlignedBuffer
{
  public:
    AlignedBuffer() = default;
    explicit AlignedBuffer(std::size_t count) { allocate(count); }
    ~AlignedBuffer() { vp_free(ptr); }

    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    AlignedBuffer(AlignedBuffer&& other) noexcept
        : ptr(std::exchange(other.ptr, nullptr)), count(std::exchange(other.count, 0))
    {
    }
    AlignedBuffer& operator=(AlignedBuffer&& other) noexcept
    {
        std::swap(ptr, other.ptr);
        std::swap(count, other.count);
        return *this;
    }

    // Replaces the contents with count zero elements (none for 0). Writing them touches every page now, on
    // the thread that allocates (a prepare, a rebuild), not later on the thread that first uses them.
    void allocate(std::size_t newCount)
    {
        vp_free(ptr);
        ptr = nullptr;
        count = 0;
        if (newCount == 0)
            return;
        if (newCount > static_cast<std::size_t>(INT32_MAX) / sizeof(T))
            throw std::bad_alloc();
        ptr = static_cast<T*>(vp_malloc(static_cast<int32_t>(newCount * sizeof(T))));
        if (ptr == nullptr)
            throw std::bad_alloc();
        count = newCount;
        vp_zero_bytes(ptr, static_cast<int32_t>(newCount * sizeof(T)));
    }

    // Makes room for at least newCount elements; the contents are lost when it has to grow.
    void reserve(std::size_t newCount)
    {
        if (newCount > count)
            allocate(newCount);
    }

    T* data() { return ptr; }
    const T* data() const { return ptr; }
    std::size_t size() const { return count; }
    T& operator[](std::size_t i) { return ptr[i]; }
    const T& operator[](std::size_t i) const { return ptr[i]; }

  private:
    T* ptr = nullptr;
    std::size_t count = 0;
};

} // namespace kelm::audio
