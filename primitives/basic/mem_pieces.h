// Loads and stores of small pieces (1 to 16 bytes) at any alignment, and the 16-byte load that follows the
// source's alignment, for the data-movement kernels. Every piece is read into a register before anything of
// it is written, which the overlap-safe move relies on.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <cstdint>
#include <cstring>

#include "simd/vec.h"

namespace vpk::VP_CLASS_NS
{
using Byte = unsigned char;

inline uint64_t load8(const Byte* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline uint32_t load4(const Byte* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline uint16_t load2(const Byte* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void store8(Byte* p, uint64_t v)
{
    std::memcpy(p, &v, 8);
}
inline void store4(Byte* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}
inline void store2(Byte* p, uint16_t v)
{
    std::memcpy(p, &v, 2);
}

inline void copy1(const Byte* s, Byte* d)
{
    *d = *s;
}
inline void copy2(const Byte* s, Byte* d)
{
    store2(d, load2(s));
}
inline void copy4(const Byte* s, Byte* d)
{
    store4(d, load4(s));
}
inline void copy8(const Byte* s, Byte* d)
{
    store8(d, load8(s));
}

inline V4i loadu16(const Byte* p)
{
    return V4i::loadu(p);
}
inline V4i loada16(const Byte* p)
{
    return V4i::load(p);
}
inline void storeu16(Byte* p, V4i v)
{
    v.storeu(p);
}
inline void storea16(Byte* p, V4i v)
{
    v.store(p);
}
inline void stream16(Byte* p, V4i v)
{
    v.stream(p);
}

// Two 8-byte halves joined: the unaligned load of processors whose 16-byte unaligned loads are slow.
inline V4i loadHalves16(const Byte* p)
{
    return interleaveLo64(V4i::loadLow64(p), V4i::loadLow64(p + 8));
}
// Four 4-byte words joined.
inline V4i loadWords16(const Byte* p)
{
    const V4i a = V4i::lane0Only(static_cast<int32_t>(load4(p)));
    const V4i b = V4i::lane0Only(static_cast<int32_t>(load4(p + 4)));
    const V4i c = V4i::lane0Only(static_cast<int32_t>(load4(p + 8)));
    const V4i d = V4i::lane0Only(static_cast<int32_t>(load4(p + 12)));
    return interleaveLo64(interleaveLo(a, b), interleaveLo(c, d));
}
// 16 bytes loaded the way the source's alignment allows: aligned, as two halves (8 past a 16-byte boundary,
// or not a multiple of 4), or as four words (4 past a multiple of 8).
inline V4i loadBySourceAlignment(const Byte* p)
{
    const auto a = reinterpret_cast<uintptr_t>(p);
    if ((a & 15) == 0)
        return loada16(p);
    if ((a & 7) == 4)
        return loadWords16(p);
    return loadHalves16(p);
}

// Reads one byte so the line it lies in is fetched before streaming stores overtake it.
inline void touch(const Byte* p)
{
    const volatile Byte* v = p;
    (void)*v;
}
} // namespace vpk::VP_CLASS_NS
