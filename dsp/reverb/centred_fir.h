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

#include <vector>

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

    // count samples of signal filtered into output (count samples; not signal's storage), each output sample
    // then multiplied by gain as vp_mul_scalar_inplace_f32 multiplies (a gain of 1 leaves them as they are).
    void filter(const float* signal, int count, float* output, float gain = 1.0f);

    // The transformed frames of one signal, for filtering it again by other taps of the same length without
    // transforming it again (the early reflections keep their unfiltered responses' frames while only the
    // post equaliser moves). Storage is kept and only grows.
    class Frames
    {
      public:
        // Whether these frames are those of a signal of count samples for taps of this filter's length.
        bool fit(const CentredFir& fir, int count) const;

      private:
        friend class CentredFir;
        int block = 0;
        int firLength = 0;
        int count = 0;
        int firstFrame = 0;
        std::vector<char> loaded;
        AlignedBuffer<VpComplexF32> spectra;
    };
    // The frames of count samples of signal, for taps of this filter's length (setTaps first).
    void transform(const float* signal, int count, Frames& frames);
    // filter with the frames of the signal instead of the signal: the same output.
    void filter(const Frames& frames, float* output, float gain = 1.0f);

  private:
    // The 2 x block samples of frame `index` of the stream: in place in the signal when the frame lies inside
    // it, else in frameBuffer with the zeros around the signal; null when the frame holds only zeros.
    // [first, last] holds every nonzero sample of the signal (first > last: none).
    const float* loadFrame(const float* signal, int count, int index, int first, int last);
    // The output stretch of frame `index` from its spectrum, into output (the filtered signal's start), times
    // gain while it is in the cache.
    void writeFrame(const VpComplexF32* spectrum, int index, int count, float* output, float gain);
    void zeroFrame(int index, int count, float* output, float gain) const;
    int firstFrameOf() const { return ((firLength - 1) / 2) / block; }
    int lastFrameOf(int count) const { return ((firLength - 1) / 2 + count - 1) / block; }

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
