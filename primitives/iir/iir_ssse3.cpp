// The IIR family for classes 2 and 3.
#define VPK_IIR_HEAP ssse3
#define VPK_IIR_SIZE32 ssse3
#define VPK_IIR_SIZE64 ssse3
#define VPK_IIR_OWN_SIZE32 1
#define VPK_IIR_OWN_SIZE64 1
#define VPK_IIR_OWN_FREE32 1
#define VPK_IIR_OWN_FREE64 1
#include "iir/iir_class.inc"
