// The IIR state record shared by the float32 and float64 filters. One 32-byte aligned block holds this
// header and, 96 bytes after its start, every area the filter needs (taps, delay line, splats, table,
// work buffer), so filtering never allocates. The pointer fields point into that block and are typed
// by the kind: float for the float32 kinds, double for the float64 kinds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vp.h"

struct VpIirState
{
    int32_t kind;           // VpContextKind of the state
    void* taps;             // b0..bN then a1..aN, divided by a0
    void* delay_line;       // d0..d(N-1) and a trailing 0 that no operation writes
    int32_t order;          // N (cascade kinds: the number of delay values)
    void* numerator_splats; // each numerator tap repeated over one vector (4 float or 2 double lanes)
    void* recursion_table; // look-ahead weights of the recursive part (class 5 float32 order 2: 8-lane table)
    int32_t section_count; // second-order sections of a cascade kind; 0 in order-N states
    void* section_coeffs;  // per-section records of the cascade kinds; unused by order-N states
    void* work;            // one block (1024 elements) of numerator values or staged outputs
    void* work2;           // second block buffer of the cascade kinds; null in order-N states
    int32_t owns_memory;   // 1 when create allocated the block: free releases it only then
};

namespace vpk
{
// Enumerators rather than variables: they never become symbols that class objects could share.
enum : int32_t
{
    // The longest block the filters process at once; the work buffer holds this many elements.
    kIirBlockLen = 1024,
    // Bytes from the record's start to its first area.
    kIirHeaderRoom = 96,
    // The class-5 float32 order-2 table: 15 rows of 8 lanes, of which the kernel reads 12.
    kIirOrder2TableLen = 120,
};
} // namespace vpk

static_assert(sizeof(VpIirState) <= vpk::kIirHeaderRoom, "the header must fit in front of the first area");
static_assert(offsetof(VpIirState, kind) == 0, "the kind is the record's first field");
