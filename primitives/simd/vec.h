// The small vector layer the kernels are written against, one file per register type; kernels include
// this file only. Each processor class compiles it in its own namespace (vpk::<class tag>), so an inline copy
// built with one instruction set can never be linked into another class's code. Only plain operations: no
// fused multiply-add, estimates are named operations so that scalar models in the tests can reproduce them.
#pragma once

#ifndef VP_CLASS_NS
#error "VP_CLASS_NS must name the processor class this file is compiled for"
#endif

#include "simd/vec_base.h" // bit patterns, addresses, elements at any address, scalar operand order
#include "simd/v4f.h"      // 4 x float32
#include "simd/v4i.h"      // 4 x int32 (and int16, uint8), casts to and from V4f
#include "simd/v2d.h"      // 2 x float64, conversions to and from V4f and V4i
#include "simd/v8f.h"      // 8 x float32 and 8 x int32 (class 5), clearUpper
#include "simd/v4d.h"      // 4 x float64 (class 5)
