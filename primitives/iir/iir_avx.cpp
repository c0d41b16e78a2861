// The IIR family for class 5 (it shares the allocator, the float64 size kernel and float64 free with classes
// 0-1).
#define VPK_IIR_HEAP sse2
#define VPK_IIR_SIZE32 avx
#define VPK_IIR_SIZE64 sse2
#define VPK_IIR_OWN_SIZE32 1
#define VPK_IIR_OWN_SIZE64 0
#define VPK_IIR_OWN_FREE32 1
#define VPK_IIR_OWN_FREE64 0
#include "iir/iir_class.inc"
