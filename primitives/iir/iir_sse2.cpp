// The IIR family for classes 0 and 1.
#define VPK_IIR_HEAP sse2
#define VPK_IIR_SIZE32 sse2
#define VPK_IIR_SIZE64 sse2
#define VPK_IIR_OWN_SIZE32 1
#define VPK_IIR_OWN_SIZE64 1
#define VPK_IIR_OWN_FREE32 1
#define VPK_IIR_OWN_FREE64 1
#include "iir/iir_class.inc"
