// Planted for the vector-layer check: processor control may stay raw (line 3), arithmetic may not (line 4).
#include <xmmintrin.h>
inline unsigned plantedControl() { return _mm_prefetch(nullptr, _MM_HINT_T0), _mm_getcsr(); }
inline __m128 plantedSum(__m128 a, __m128 b) { return _mm_add_ps(a, b); }
