// Helpers shared by the elementary-function kernels: per-class names, bit-pattern constants and the
// control-register accessors. Compiled once per processor class, inside that class's namespace.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstdint>
#include <cstring>

#include "core/class_name.h"
#include "simd/vec.h"

// Processor class group of this translation unit, from the instruction set it is compiled for.
#if defined(__AVX__)
#define VPM_GROUP 5
#elif defined(__SSE4_1__)
#define VPM_GROUP 4
#elif defined(__SSSE3__)
#define VPM_GROUP 2
#else
#define VPM_GROUP 0
#endif

namespace vpk::VP_CLASS_NS
{
// Internal linkage: no copy of these helpers can be shared with another class's objects.
namespace
{
} // namespace
} // namespace vpk::VP_CLASS_NS
