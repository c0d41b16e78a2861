// Median filter of classes 0 and 1 (SSE2 shifts build the neighbour vectors); its sort and allocation
// routines also serve classes 4 and 5.
#include "fir/median_class.inc"

extern "C"
{
    void vpk_median_sort_f32_sse2(float* values, int32_t count)
    {
        vpk::VP_CLASS_NS::median::exchangeSort(values, count);
    }

    float* vpk_median_alloc_f32_sse2(int32_t count)
    {
        // The allocator's byte count is signed 32-bit: larger requests are refused, not wrapped.
        const int64_t bytes = 4 * static_cast<int64_t>(count);
        if (count <= 0 || bytes > INT32_MAX)
            return nullptr;
        return static_cast<float*>(vp_malloc_sse2(static_cast<int32_t>(bytes)));
    }
}
