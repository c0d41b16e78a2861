// Single-bin DFT of this file's processor class.
#include "fir/goertzel_class.inc"
