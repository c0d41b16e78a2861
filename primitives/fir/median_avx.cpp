// Median filter of class 5: 4-lane networks as in classes 2-4 (the windows are too short for 8 lanes to
// pay); its own sort, the class 0-1 allocation.
#include "fir/median_class.inc"

extern "C" void vpk_median_sort_f32_avx(float* values, int32_t count)
{
    vpk::VP_CLASS_NS::median::exchangeSort(values, count);
}
