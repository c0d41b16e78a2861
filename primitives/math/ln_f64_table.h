// The table of the float64 logarithm kernels (ln_f64_table.cpp): 65 entries of (r, r, hi, lo), 32-byte
// aligned.
#pragma once

extern "C" const double vp_tab_math_ln_f64[65 * 4];
