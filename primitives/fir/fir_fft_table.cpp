// The unrolled small-order FFT kernels the FIR's packed transforms use, one group per FFT copy: classes
// 0-1, classes 2-3 (class 3's copy), class 4, class 5. The groups are those of the FFT's own table.
#include "fir/fir_state.h"

extern "C" const VpFirFftKernelGroup vp_tab_fir_fft_kernels[4] = {
    {&vp_tab_fft_kernels.realForward[0], &vp_tab_fft_kernels.realInverse[0]},
    {&vp_tab_fft_kernels.realForward[2], &vp_tab_fft_kernels.realInverse[2]},
    {&vp_tab_fft_kernels.realForward[3], &vp_tab_fft_kernels.realInverse[3]},
    {&vp_tab_fft_kernels.realForward[4], &vp_tab_fft_kernels.realInverse[4]},
};
