// The vector layer's probe, one copy per processor class (simd_probe.cpp).
#pragma once

// Floats a probe writes: for each half of the eight input lanes, 190 four-lane results and 8 scalars.
constexpr int kSimdProbeFloats = 2 * (190 * 4 + 8);

extern "C"
{
    void vptest_simd_probe_sse2(const float* a, const float* b, float* out);
    void vptest_simd_probe_ssse3(const float* a, const float* b, float* out);
    void vptest_simd_probe_movbe(const float* a, const float* b, float* out);
    void vptest_simd_probe_sse41(const float* a, const float* b, float* out);
    void vptest_simd_probe_avx(const float* a, const float* b, float* out);
}
