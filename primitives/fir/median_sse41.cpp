// Median filter of class 4: the class 2-3 networks; sort and allocation are those of classes 0 and 1.
#define VPK_MEDIAN_SORT vpk_median_sort_f32_sse2
#define VPK_MEDIAN_ALLOC vpk_median_alloc_f32_sse2
#define VPK_MEDIAN_FREE vp_free_sse2
#define VPK_MEDIAN_COPY vp_copy_bytes_sse41
#include "fir/median_def.inc"
