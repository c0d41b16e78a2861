// A linear-phase FIR applied to whole signals by FFT overlap-save, with (length - 1) / 2 samples of delay
// taken off, so the result lines up with its input. The FIR's spectrum and the transform plan are made once
// and serve every signal filtered after them: the early-reflection build filters every channel of every
// response through the same post-equaliser FIR.
//
// The arithmetic is that of one convolver partition of size B = max(256, the FIR's length rounded up to a
// power of two) fed the signal in whole frames: the unscaled transform of each frame of 2B samples (the
// stream starts behind B zeros), the product with the FIR's spectrum scaled by 1 / 2B, the inverse transform
// and its second half. Frames of zeros, and every frame of an all-zero FIR, give zeros without a transform.
#pragma once

#include "dsp/convolver/aligned_buffer.h"
#include "primitives/vp.h"

namespace kelm::audio
{

class CentredFir
{
  public:
    CentredFir() = default;
    ~CentredFir();
    CentredFir(const CentredFir&) = delete;
    CentredFir& operator=(const CentredFir&) = delete;

    // length >= 1 taps; a plan of the same size is kept.
    void setTaps(const float* taps, int length);

    // count samples of signal filtered into output (count samples; not signal's storage).
    void filter(const float* signal, int count, float* output);

  private:
    // Frame `index` of the stream into frameBuffer; false when it holds only zeros.
    bool loadFrame(const float* signal, int count, int index);

    int firLength = 0;
    int block = 0;
    bool silentTaps = true;
    VpFftSpec* spec = nullptr;
    AlignedBuffer<unsigned char> workBuffer;
    AlignedBuffer<VpComplexF32> tapSpectrum;
    AlignedBuffer<VpComplexF32> product;
    AlignedBuffer<VpComplexF32> frameSpectrum;
    AlignedBuffer<float> frameBuffer;
};

} // namespace kelm::audio
