// The FFT spec records of every kernel set, built by one code (fft_records.cpp, scalar, compiled once at
// the baseline) over a RecordLayout: the argument checks of the size queries and initialisations, the
// header, the scale factor, the sine source, the tables after the header and the create protocol (size
// query, allocation, init, release of the init buffer). A class's named record operations are a stamp of
// fft_records_class.inc over its layout. Internal: not part of vp.h.
#pragma once

#include <cstdint>

#include "fft/fft_kernels.h"
#include "fft/fft_tables.h"

namespace vpk::fft
{
// How one kernel set's records are laid out and made; the class's own routines enter as pointers, so the
// one record code never names a routine of a higher class.
struct RecordLayout
{
    TableLayout tables;
    int32_t headerBytes;     // reserved and cleared ahead of the first table (at least the struct)
    int32_t smallComplexMax; // complex orders up to this one run unrolled kernels and carry no tables
    int32_t directMax; // complex orders up to this one run the mixed-radix kernels; above, the large driver
    int32_t mixedTableSlack; // bytes reserved after a mixed-radix twiddle table
    VpStatus (*zeroBytes)(void*, int32_t);
    void* (*alloc)(int32_t);
    void (*release)(void*);
};

namespace
{
// Largest orders a record is made for.
inline constexpr int32_t kMaxRealOrder = 29;
inline constexpr int32_t kMaxComplexOrder = 28;
} // namespace
} // namespace vpk::fft

namespace vpk::records
{
// kind is VP_CTX_FFT_REAL_F32 or VP_CTX_FFT_COMPLEX_C32.
VpStatus sizes(const fft::RecordLayout& layout, int32_t kind, int32_t order, int32_t flag, int32_t* specBytes,
               int32_t* initBytes, int32_t* workBytes);
VpStatus init(const fft::RecordLayout& layout, int32_t kind, VpFftSpec** out, int32_t order, int32_t flag,
              uint32_t hint, void* block, void* initBuffer);
VpStatus create(const fft::RecordLayout& layout, int32_t kind, VpFftSpec** out, int32_t order, int32_t flag,
                uint32_t hint);
} // namespace vpk::records
