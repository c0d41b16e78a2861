// Median filter of classes 2 and 3 (SSSE3 byte alignment builds the neighbour vectors).
#include "fir/median_class.inc"

extern "C"
{
    void vpk_median_sort_f32_ssse3(float* values, int32_t count)
    {
        vpk::VP_CLASS_NS::median::exchangeSort(values, count);
    }

    float* vpk_median_alloc_f32_ssse3(int32_t count)
    {
        // The allocator's byte count is signed 32-bit: larger requests are refused, not wrapped.
        const int64_t bytes = 4 * static_cast<int64_t>(count);
        if (count <= 0 || bytes > INT32_MAX)
            return nullptr;
        return static_cast<float*>(vp_malloc_ssse3(static_cast<int32_t>(bytes)));
    }
}
