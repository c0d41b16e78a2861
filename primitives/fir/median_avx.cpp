// Median filter of class 5: 4-lane networks as in classes 2-4 (the windows are too short for 8 lanes to
// pay); its own sort, the class 0-1 allocation.
#define VPK_MEDIAN_SORT vpk_median_sort_f32_avx
#define VPK_MEDIAN_ALLOC vpk_median_alloc_f32_sse2
#define VPK_MEDIAN_FREE vp_free_sse2
#define VPK_MEDIAN_COPY vp_copy_bytes_avx
#include "fir/median_def.inc"

extern "C" void vpk_median_sort_f32_avx(float* values, int32_t count)
{
    vpk::VP_CLASS_NS::median::exchangeSort(values, count);
}
