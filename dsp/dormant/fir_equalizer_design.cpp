// The FIR equaliser's filter design: band magnitudes on a frequency grid, gathered per channel group, turned
// into minimum-phase, low-latency or linear-phase FIR filters by frequency sampling.
#include "dsp/dormant/fir_equalizer.h"

#include "dsp/filters/magnitude_responses.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelm::audio
{
namespace
{

// Magnitudes below this (-48 dB) count as the floor when the filter length is measured.
constexpr float lengthSearchFloor = 0.0039810717f; // 10^-2.4
// Keeps the logarithm finite where a response reaches zero. It is applied after division by N, so
// at N = 32768 it corresponds to a magnitude of about 3.3e-6, or -110 dB.
constexpr float cepstrumFloor = 1e-10f;
constexpr double pi = std::numbers::pi;

int nextPowerOfTwo(int value)
{
    int p = 1;
    while (p < value && p < (1 << 30))
        p *= 2;
    return p;
}

// The values are the numbers stored in bandType, which is switched on as a plain int, so they must
// not be renumbered.
enum BandType
{
    lowShelf = 0,
    bell = 1,
    highShelf = 2,
    highPass = 3,
    bandStop = 4,
    bandPass = 5,
    lowPass = 6,
};

// While a band is soloed it plays the part of the spectrum it acts on.
int soloedType(int type)
{
    // Filters that remove something are replaced by their counterpart, so a high-pass at 100 Hz is
    // heard as a low-pass at 100 Hz. None of the substitutes takes a gain, so the band's gain has
    // no effect while soloed.
    switch (type)
    {
    case lowShelf:
        return lowPass;
    case bell:
        return bandPass;
    case highShelf:
        return highPass;
    case highPass:
        return lowPass;
    case bandStop:
        return bandPass;
    case bandPass:
        return bandPass;
    case lowPass:
        return highPass;
    default:
        return type;
    }
}

Signal<float> bandResponse(const std::vector<float>& grid, int type, float frequency, float gain, float width,
                           float slope, float resonance)
{
    // Each order contributes 6 dB per octave: a slope of 12 gives order 2, and the smallest listed
    // slope of 3 gives 0.5.
    const float order = slope / 6.0f;
    switch (type)
    {
    case lowShelf:
        return lowShelfMagnitude(grid, gain, frequency, order, resonance);
    case bell:
        return bellMagnitude(grid, gain, frequency, width, order);
    case highShelf:
        return highShelfMagnitude(grid, gain, frequency, order, resonance);
    case highPass:
        return highPassMagnitude(grid, frequency, order, resonance);
    case bandStop:
        return bandStopMagnitude(grid, frequency, width, order);
    case bandPass:
        return bandPassMagnitude(grid, frequency, width, order);
    case lowPass:
        return lowPassMagnitude(grid, frequency, order, resonance);
    default:
        // A flat response of 1 leaves the product it is multiplied into unchanged.
        return Signal<float>(1, static_cast<int>(grid.size()), 1.0f);
    }
}

// Largest |a - b| over the samples of two one-channel signals.
float largestDifference(const Signal<float>& a, const Signal<float>& b)
{
    // Once a NaN has been turned into infinity no later sample replaces it, so the length search
    // sees the trial as failed.
    float largest = 0.0f;
    for (int k = 0; k < a.numSamples; ++k)
    {
        const float d = std::abs(a[0][k] - b[0][k]);
        if (!(d <= largest)) // a NaN difference counts as too large
            largest = std::isnan(d) ? INFINITY : d;
    }
    return largest;
}

// Halves the trial length until the response strays by 0.1 dB or more, then returns twice the last
// trial, the last length that passed. With maxLength 11520 the trials are 8192, 4096 and so on; if
// 8192 already fails, the result is 11520. The search ends at 128, so even a flat response gets
// 256.
int shortestLength(RealFft& fft, const Signal<float>& h, const Signal<float>& magnitude,
                   const FirEqualizer::Settings& settings)
{
    int b = nextPowerOfTwo(settings.maxLength);
    // Both sides are raised to the same floor, so errors deep in a stop band do not lengthen the
    // filter and no logarithm of zero is taken.
    const Signal<float> target = clipBelow(magnitude, lengthSearchFloor).toDecibels();
    float error = 0.0f;
    do
    {
        b /= 2;
        const Signal<float> response = fft.forward(h * designWindow(settings, b)).magnitude();
        error = largestDifference(clipBelow(response, lengthSearchFloor).toDecibels(), target);
    } while (error < 0.1f && b > 128);
    return std::min(settings.maxLength, 2 * b);
}

// Expects one linear magnitude for each bin from 0 to N / 2. It picks a phase, transforms to an
// N-sample buffer, windows that, refines it in the low-latency mode and returns only the part
// under the window. The transform object is passed in so that the filters of one design share it.
Signal<float> firFromMagnitudeWith(RealFft& fft, const FirEqualizer::Settings& settings,
                                   const Signal<float>& magnitude)
{
    const int n = settings.fftSize;
    const int bins = n / 2 + 1;
    const float inverseN = 1.0f / static_cast<float>(n);
    Signal<float> phase(1, bins, 0.0f);

    if (settings.phaseMode == 0)
    {
        // Minimum phase: the Hilbert transform of the log magnitude, through the real cepstrum.
        const Signal<float> logMagnitude = log(clipBelow(magnitude * inverseN, cepstrumFloor));
        // Mirrors the log magnitude about N / 2, bin 1 also landing at N - 1, because the
        // transform needs the full symmetric spectrum of a real filter.
        Signal<float> even(1, n);
        for (int k = 0; k <= n / 2; ++k)
            even[0][k] = logMagnitude[0][k];
        for (int k = 1; k < n / 2; ++k)
            even[0][n - k] = logMagnitude[0][k];
        Signal<complex32> spectrum = fft.forward(even);
        complex32* bin = spectrum[0];
        // Multiplies each bin by j and by 1 / N, turning (re, im) into (-im, re). Both parts are
        // copied first, as the bin is overwritten in place.
        for (int k = 0; k < bins; ++k)
        {
            const float re = bin[k].re;
            const float im = bin[k].im;
            bin[k].re = -im * inverseN;
            bin[k].im = re * inverseN;
        }
        // Bin 0 holds the average log level, which says nothing about phase. Clearing it also
        // removes the constant that the division by N added to the logarithm.
        bin[0].re = 0.0f;
        bin[0].im = 0.0f;
        const Signal<float> y = fft.inverse(spectrum);
        for (int k = 0; k < bins; ++k)
            phase[0][k] = y[0][k];
    }
    else
    {
        // A filter centred on sample N / 2.
        for (int k = 1; k < bins; k += 2)
            phase[0][k] = static_cast<float>(pi);
    }

    // The inverse transform leaves a factor of N, which is divided out here. In the centred modes
    // the phase of pi flips the sign of each odd bin, which equals a shift by N / 2 samples.
    Signal<float> h = fft.inverse(polarToComplex(magnitude, phase)) * inverseN;

    int start = 0;
    int length = 0;
    int passes = 0;
    if (settings.phaseMode == 0)
        length = shortestLength(fft, h, magnitude, settings);
    else if (settings.phaseMode == 2)
    {
        // At 48000 Hz this is (32768 - 11520) / 2 = 10624, which puts the centre at sample 5760 of
        // the returned filter, the latency reported for this mode.
        start = (n - settings.maxLength) / 2;
        length = settings.maxLength;
    }
    else
    {
        // Starting v samples before the centre places the peak v samples into the filter: 10 ms at
        // 48000 Hz gives v = 480 and start 15904. As v is at most half of maxLength, the slice
        // stays inside the buffer.
        const int v = settings.phaseMode == 1 ? settings.lowLatencyDelay() : 0;
        start = n / 2 - v;
        // At least 2 * v, so that the window's two flanks of v / 2 each fit around the peak
        // however short a filter the search would allow.
        length = std::max(shortestLength(fft, h, magnitude, settings), 2 * v);
        passes = 16;
    }

    const Signal<float> window = designWindow(settings, length);
    h *= window;
    // Joins the window with the 1 / N of the inverse transform, so each pass needs a single
    // multiplication.
    const Signal<float> scaledWindow = window * inverseN;
    // Impose the target magnitude again and confine the filter to its window, a few times over.
    for (int pass = 0; pass < passes; ++pass)
    {
        // Only the phase survives from the last round. The target magnitude is put back, and the
        // window then disturbs it a little again, which is why the step is repeated.
        const Signal<float> currentPhase = fft.forward(h).phase();
        h = fft.inverse(polarToComplex(magnitude, currentPhase));
        h *= scaledWindow;
    }
    return h.getSamples(start, length);
}

// Two one-channel filters as one two-channel response, the shorter zero-padded at its end.
Signal<float> pairResponse(const Signal<float>& first, const Signal<float>& second, float gain)
{
    // Padding at the end keeps both filters starting at sample 0, so their delays stay equal.
    const int length = std::max(first.numSamples, second.numSamples);
    Signal<float> pair(2, length, 0.0f);
    std::copy_n(first[0], first.numSamples, pair[0]);
    std::copy_n(second[0], second.numSamples, pair[1]);
    if (gain != 1.0f)
        pair *= gain;
    return pair;
}

// One response makes a stage that filters channel by channel; the linear-phase design passes two,
// one for each output of the matrix.
std::unique_ptr<Convolver> makeStage(const std::vector<Signal<float>>& responses, int blockSize)
{
    auto stage = std::make_unique<Convolver>();
    stage->setImpulseResponses(responses, blockSize);
    return stage;
}

} // namespace

int FirEqualizer::Settings::lowLatencyDelay() const
{
    // At 48000 Hz, 10 ms gives 480 samples, and anything above 120 ms is held at 5760. The negated
    // test below also sends a NaN to 0.
    const double v = std::round(static_cast<double>(delayMs) * sampleRate / 1000.0);
    if (!(v > 0.0))
        return 0;
    return static_cast<int>(std::min(v, static_cast<double>(maxLength / 2)));
}

// These values must agree with where firFromMagnitudeWith cuts its slice; moving the start there
// without changing this would misreport the delay.
int FirEqualizer::Settings::latencySamples() const
{
    if (phaseMode == 1)
        return lowLatencyDelay();
    if (phaseMode == 2)
        return maxLength / 2;
    return 0;
}

Signal<float> designWindow(const FirEqualizer::Settings& settings, int length)
{
    const int n = settings.fftSize;
    Signal<float> w(1, n, 0.0f);
    float* out = w[0];
    if (settings.phaseMode == 0)
    {
        // Falls from 1 at sample 0 towards 0 at the given length. A minimum-phase filter has its
        // energy at the start, so the onset must not be faded.
        for (int i = 0; i < std::min(length, n); ++i)
            out[i] = static_cast<float>(0.5 * std::cos(pi * i / length) + 0.5);
        return w;
    }

    const int v = settings.phaseMode == 1 ? settings.lowLatencyDelay() : 0;
    // In the linear mode at 48000 Hz the flanks are 5760 samples each and meet in the middle of
    // 11520. In the low-latency mode at 10 ms they are 240 each, so a length of 2048 keeps 1568
    // samples at full weight.
    const int flank = (settings.phaseMode == 2 ? settings.maxLength : v) / 2;
    const int centre = settings.phaseMode == 2 ? settings.maxLength / 2 : v;
    const int d = n / 2 - centre;
    auto put = [&](int i, float value)
    {
        if (i >= 0 && i < n)
            out[i] = value;
    };
    for (int k = 0; k < flank; ++k)
    {
        // Counting from k + 1 over flank + 1 keeps the end points 0 and 1 out of the flank, so no
        // sample of the window is wasted on a zero.
        const float value = static_cast<float>(0.5 - 0.5 * std::cos((k + 1) * pi / (flank + 1)));
        put(d + k, value);
        put(d + length - 1 - k, value);
    }
    // Has to follow the flanks. A trial length shorter than them writes outside the window: length
    // 128 with flanks of 240 reaches from d - 112 to d + 239. This loop and the last one clear
    // what lies outside.
    for (int i = 0; i < std::min(d, n); ++i)
        out[i] = 0.0f;
    for (int i = std::max(d + flank, 0); i < std::min(d + length - flank, n); ++i)
        out[i] = 1.0f;
    for (int i = std::max(d + length, 0); i < n; ++i)
        out[i] = 0.0f;
    return w;
}

int shortestFirLength(const Signal<float>& impulseResponse, const Signal<float>& magnitude,
                      const FirEqualizer::Settings& settings)
{
    RealFft fft;
    return shortestLength(fft, impulseResponse, magnitude, settings);
}

Signal<float> firFromMagnitude(const FirEqualizer::Settings& settings, const Signal<float>& magnitude)
{
    RealFft fft;
    return firFromMagnitudeWith(fft, settings, magnitude);
}

void FirEqualizer::DesignThread::prepareGrid(double sampleRate, int fftSize)
{
    const int bins = fftSize / 2 + 1;
    grid.assign(static_cast<size_t>(bins), 0.0f);
    // Bin k stands for k x sampleRate / N, so 48000 Hz and 32768 points give steps of about 1.46
    // Hz up to 24000 Hz.
    for (int k = 0; k < bins; ++k)
        grid[static_cast<size_t>(k)] = static_cast<float>(k * sampleRate / fftSize);
    const Signal<float> lowPass = lowPassMagnitude(grid, 50.0f, 1.0f, 0.0f);
    // Dividing by the sum makes the weights add up to 1, so the weighted sum in design is a mean.
    weighting = lowPass / lowPass.sum()[0];
}

// Multiplies the band responses into five channel groups, derives the gain, and then turns the
// groups into the fewest stages that can carry them. An empty result means that the record did not
// fit the grid.
FirEqualizer::DesignResult FirEqualizer::DesignThread::design(const Settings& settings) const
{
    DesignResult result;
    const int bins = static_cast<int>(grid.size());
    // A record made for another grid (a pass requested before the last prepare) designs nothing.
    if (settings.fftSize < 2 || settings.fftSize / 2 + 1 != bins || weighting.numSamples != bins)
        return result;

    Signal<float> common(1, bins, 1.0f);
    Signal<float> mid(1, bins, 1.0f);
    Signal<float> side(1, bins, 1.0f);
    Signal<float> left(1, bins, 1.0f);
    Signal<float> right(1, bins, 1.0f);
    bool midSideUsed = false;
    bool leftRightUsed = false;

    // The shortest vector sets the number of bands, so a record whose vectors are unfilled is
    // designed without bands instead of being read past its end.
    const int available = static_cast<int>(
        std::min({settings.bandType.size(), settings.bandFrequency.size(), settings.bandGain.size(),
                  settings.bandWidth.size(), settings.bandSlope.size(), settings.bandResonance.size(),
                  settings.bandChannel.size()}));
    const bool soloing = settings.soloBand >= 0 && settings.soloBand < available;
    // A solo narrows the loop to one band. excludedBand is not consulted then, so a band that is
    // both soloed and excluded is heard.
    const int first = soloing ? settings.soloBand : 0;
    const int last = soloing ? settings.soloBand + 1 : available;
    for (int i = first; i < last; ++i)
    {
        const auto band = static_cast<size_t>(i);
        const int type = soloing ? soloedType(settings.bandType[band]) : settings.bandType[band];
        const Signal<float> r =
            bandResponse(grid, type, settings.bandFrequency[band], settings.bandGain[band],
                         settings.bandWidth[band], settings.bandSlope[band], settings.bandResonance[band]);
        const int code = settings.bandChannel[band];
        if (soloing)
        {
            // A band acting on one half of a pair also silences the other half, so soloing a mid
            // band leaves no side signal.
            switch (code)
            {
            case 0:
                common *= r;
                break;
            case 1:
                mid *= r, side *= 0.0f;
                break;
            case 2:
                side *= r, mid *= 0.0f;
                break;
            case 3:
                left *= r, right *= 0.0f;
                break;
            case 4:
                right *= r, left *= 0.0f;
                break;
            default:
                break;
            }
        }
        else if (i != settings.excludedBand)
        {
            // The order must match the channel codes 0 to 4, as the code is the index. Other codes
            // leave the groups alone.
            Signal<float>* targets[] = {&common, &mid, &side, &left, &right};
            if (code >= 0 && code <= 4)
                *targets[code] *= r;
        }
        // An excluded band keeps its stage, so that leaving it out does not change the latency.
        midSideUsed = midSideUsed || code == 1 || code == 2;
        // Depends on the channel code alone, not on type or gain, so moving a band through 0 dB
        // does not add or remove a stage.
        leftRightUsed = leftRightUsed || code == 3 || code == 4;
    }

    float gain = std::pow(10.0f, settings.gainDb / 20.0f);
    if (settings.autoGain)
    {
        // Weighted mean of the overall response, the weights falling above 50 Hz.
        const Signal<float> reference = (common * mid * (left + right) + side) * (1.0f / 3.0f);
        // With all groups flat the reference is (1 x 1 x 2 + 1) / 3 = 1 and the gain is unchanged;
        // a response averaging 2 halves it.
        gain /= (reference * weighting).sum()[0];
    }

    RealFft fft;
    auto fir = [&](const Signal<float>& magnitude) { return firFromMagnitudeWith(fft, settings, magnitude); };
    const int blockSize = settings.blockSize;
    if (settings.numChannels == 1)
    {
        // One channel has no side, left or right part, so bands assigned to those are not heard
        // here.
        result.directStage = makeStage({fir(mid * common) * gain}, blockSize);
    }
    else if (settings.phaseMode == 2)
    {
        // The matrix of the minimum-phase chain (left/right stage, then mid/side): a channel reaches itself
        // through (mid + side) / 2 and the other channel through (mid - side) / 2, both times common and
        // the left or right response of the channel it came from. The signed difference keeps its sign in
        // this mode (no phase refinement), so a side boost cancels across channels as in the chain.
        const Signal<float> s = common * (mid + side);
        const float half = gain * 0.5f;
        Signal<float> difference = mid.clone();
        difference -= side;
        difference *= common;
        // With side 2, mid 1 and the rest flat, a channel reaches itself with 1.5 and the other
        // with -0.5. Equal inputs then come out at 1 and opposite ones at 2, as mid and side
        // demand.
        const Signal<float> a = fir(left * s) * half;
        const Signal<float> c = fir(right * s) * half;
        const Signal<float> leftToRight = fir(left * difference) * half;
        const Signal<float> rightToLeft = fir(right * difference) * half;
        // Each response serves one output and its two channels are the inputs: the left output
        // takes left through a and right through rightToLeft.
        result.directStage =
            makeStage({pairResponse(a, rightToLeft, 1.0f), pairResponse(leftToRight, c, 1.0f)}, blockSize);
    }
    else if (!midSideUsed)
    {
        // Without a mid/side band the common response folds into left and right, which keeps the
        // chain at one stage and one delay.
        left *= common;
        right *= common;
        result.directStage = makeStage({pairResponse(fir(left), fir(right), gain)}, blockSize);
    }
    else
    {
        // Common bands go into the mid/side stage along with the output gain. The left/right stage
        // therefore gets a gain of 1 and is built only when a band needs it.
        mid *= common;
        side *= common;
        result.midSideStage = makeStage({pairResponse(fir(mid), fir(side), gain)}, blockSize);
        if (leftRightUsed)
            result.directStage = makeStage({pairResponse(fir(left), fir(right), 1.0f)}, blockSize);
    }
    result.matrixMode = settings.phaseMode == 2;
    return result;
}

} // namespace kelm::audio
