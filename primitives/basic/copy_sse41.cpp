// Byte copy of class 4 (the kernel lives in copy_sse41_kernel.h, shared with the class-2 FFT copy).
#include "basic/copy_sse41_kernel.h"

extern "C" void* vpk_vec_copy_bytes_sse41(const void* src, void* dst, uint64_t bytes)
{
    using namespace vpk::VP_CLASS_NS;
    sse41copy::copy(static_cast<const Byte*>(src), static_cast<Byte*>(dst), bytes);
    return dst;
}

namespace vpk::VP_CLASS_NS::copy
{
constexpr auto kByteKernel = vpk_vec_copy_bytes_sse41;
} // namespace vpk::VP_CLASS_NS::copy

#include "basic/copy_class.inc"
