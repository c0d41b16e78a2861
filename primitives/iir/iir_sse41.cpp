// The IIR family for class 4 (it shares the allocator, the size kernels and free with classes 0-1).
#define VPK_IIR_HEAP sse2
#define VPK_IIR_SIZE32 sse2
#define VPK_IIR_SIZE64 sse2
#define VPK_IIR_OWN_SIZE32 0
#define VPK_IIR_OWN_SIZE64 0
#define VPK_IIR_OWN_FREE32 0
#define VPK_IIR_OWN_FREE64 0
#include "iir/iir_class.inc"
