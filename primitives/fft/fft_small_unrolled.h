// Unrolled small-order FFT kernels of classes 2 to 5 (complex and real, both directions), written once:
// every size is a composition of fixed-size steps that the compiler flattens into straight-line code. One
// arithmetic sequence for both classes keeps their results identical bit for bit; only where a scaled
// complex kernel applies its factor differs by class. Float32 throughout, every operation rounded on its
// own (no fused multiply-add). The butterflies are the shared codelets with this set's roundings: the
// quarter turn as its own step, the eighth turns combined first and scaled by the nearest sqrt(1/2).
#pragma once

#include "fft/fft_small_complex.h"
#include "fft/fft_small_real.h"
