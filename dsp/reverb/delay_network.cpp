// The feedback delay network of the late reverberation.
#include "dsp/reverb/delay_network.h"
#include "dsp/signal/float4.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>

namespace kelm::audio
{

namespace
{

// Line i's delay in the smallest room, in seconds: from 1/30 s for line 0 to about 1/13 s for line 15.
float baseDelaySeconds(int line)
{
    return 1.0f / (30.0f - static_cast<float>(line) * 16.75f / 16.0f);
}

// Where channel ch of a line sits between d_i and d_i x d_1 / d_0: 0, 2, 1, 3 for four channels, so the two
// front and the two rear channels lie furthest apart.
int spreadIndex(int channel, int numChannels)
{
    if (numChannels == 2)
        return channel;
    return channel / 2 + (channel % 2) * 2;
}

// The channel whose mixed line feeds line `line` of channel `channel`: four channels exchange front and rear
// on even lines and left and right on odd ones; two channels always exchange.
int sourceChannel(int line, int channel, int numChannels)
{
    if (numChannels >= 4 && line % 2 == 0)
        return (channel + 2) % numChannels;
    if (numChannels == 1)
        return channel;
    return channel ^ 1;
}

// The unnormalised 16-point Walsh-Hadamard transform in natural order, in place over 16 lines: the spans 1,
// 2, 4, 8 in turn, each pair (a, b) -> (a + b, a - b). T is one sample of each line or four (Float4).
template <typename T> inline void hadamardStages(T* v)
{
#pragma GCC unroll 4
    for (int h = 1; h < 16; h *= 2)
#pragma GCC unroll 8
        for (int first = 0; first < 16; first += 2 * h)
#pragma GCC unroll 8
            for (int k = 0; k < h; ++k)
            {
                const T a = v[first + k];
                const T b = v[first + k + h];
                v[first + k] = a + b;
                v[first + k + h] = a - b;
            }
}

// The Hadamard mix of one reverb channel's 16 low-passed lines over n samples, the chunk's output (mixed
// line 15) and the write-back of the mixed lines: line i of channel j receives the mixed line i of channel
// P(j) plus 0.35 of the input of channel P(j), plus 0.65 of the input of channel j. The permutations are
// their own inverses, so channel c's mixed line i goes to line i of channel P(c) (even lines: the channel
// whose input is directEven, odd lines: directOdd). dst[i] points at where line i's new samples go in its
// ring. All four stages of four samples run in registers; every sum is the one the stage-by-stage order
// forms.
void mixAndWriteBack(const float* const* lines, float* const* dst, float* output, const float* crossed,
                     const float* directEven, const float* directOdd, int n)
{
    int t = 0;
    for (; t + 4 <= n; t += 4)
    {
        Float4 v[16];
#pragma GCC unroll 16
        for (int i = 0; i < 16; ++i)
            v[i] = load4(lines[i] + t);
        hadamardStages(v);
        store4(output + t, v[15]);
        const Float4 x = load4(crossed + t) * 0.35f;
        const Float4 even = load4(directEven + t) * 0.65f;
        const Float4 odd = load4(directOdd + t) * 0.65f;
#pragma GCC unroll 16
        for (int i = 0; i < 16; ++i)
            store4(dst[i] + t, (v[i] + x) + (i % 2 == 0 ? even : odd));
    }
    for (; t < n; ++t)
    {
        float v[16];
        for (int i = 0; i < 16; ++i)
            v[i] = lines[i][t];
        hadamardStages(v);
        output[t] = v[15];
        const float x = crossed[t] * 0.35f;
        const float even = directEven[t] * 0.65f;
        const float odd = directOdd[t] * 0.65f;
        for (int i = 0; i < 16; ++i)
            dst[i][t] = (v[i] + x) + (i % 2 == 0 ? even : odd);
    }
}

// dst = gain x src: reading a line and scaling it in one pass, the product formed in float (as the low-pass
// path scales) and widened for the shelf.
void readScaled(const float* __restrict src, float gain, double* __restrict dst, int n)
{
    for (int t = 0; t < n; ++t)
        dst[t] = static_cast<double>(src[t] * gain);
}

// The ratios of high- to low-frequency gain per pass that a line's shelf can realise. Its pole pair sits
// near the prewarped frequency W = tan(pi x crossOver / fs) x ratio^(1/4): a boost moves it towards z = -1,
// a cut towards z = 1, and its distance from the unit circle shrinks like 4 / W^2 (boost) or 4 W^2 (cut).
// Float taps would turn a boost unstable from a distance of about 1e-6 and a cut from about 1e-7; the
// shelves run in double, but the range still keeps W above kCutMargin (a distance of 1e-6) and below
// 1 / kBoostMargin (1.6e-5), and the boost below kMostBoost (240 dB), so that the double taps realise the
// design's gains far inside the loss per pass and the low gain the range leaves stays a normal float. The
// flat shelf is always inside.
struct ShelfRatios
{
    float lowest;
    float highest;
};

ShelfRatios stableShelfRatios(double crossOver, double fs)
{
    constexpr double kCutMargin = 5e-4;
    constexpr double kBoostMargin = 2e-3;
    constexpr double kMostBoost = 1e12;
    const double omega = std::tan(M_PI * crossOver / fs);
    if (!(omega > 0.0))
        return {0.0f, static_cast<float>(kMostBoost)};
    const double lowest = std::pow(kCutMargin / omega, 4.0);
    const double highest = std::pow(1.0 / (kBoostMargin * omega), 4.0);
    return {static_cast<float>(std::min(lowest, 1.0)),
            static_cast<float>(std::clamp(highest, 1.0, kMostBoost))};
}

} // namespace

DelayNetwork::DelayNetwork()
{
    lineSignals.resize(numLines);
    incomingSignals.resize(numLines);
    for (int i = 0; i < numLines; ++i)
        lineBaseDelays[static_cast<size_t>(i)] = baseDelaySeconds(i);
}

void DelayNetwork::updateDelayLines(const Settings& settings)
{
    numChannels = settings.numChannels;
    buildDelayLines(settings, delayLines);
    updateLineFilters(settings);
}

void DelayNetwork::buildDelayLines(const Settings& settings, LineSet& set) const
{
    const int n = settings.numChannels;
    const double fs = settings.sampleRate;
    const float c = settings.roomFactor;
    const float r =
        n > 0 ? std::pow(lineBaseDelays[1] / lineBaseDelays[0], 1.0f / static_cast<float>(n)) : 1.0f;
    for (int i = 0; i < numLines; ++i)
        for (int ch = 0; ch < maxChannels; ++ch)
        {
            FeedbackLine& line = set.lines[static_cast<size_t>(i + numLines * ch)];
            line.position = 0;
            int length = 0;
            if (ch < n)
            {
                float rk = 1.0f;
                for (int k = 0; k < spreadIndex(ch, n); ++k)
                    rk *= r;
                const float seconds = c * lineBaseDelays[static_cast<size_t>(i)];
                length = static_cast<int>(static_cast<double>(seconds) * fs * static_cast<double>(rk));
            }
            line.samples.assign(static_cast<size_t>(std::max(length, 0)), 0.0f);
        }
}

void DelayNetwork::swapDelayLines(LineSet& set)
{
    std::swap(delayLines.lines, set.lines);
}

void DelayNetwork::updateLineFilters(const Settings& settings)
{
    applyLineFilters(settings.numChannels, designLineFilters(settings));
}

DelayNetwork::LineFilterDesign DelayNetwork::designLineFilters(const Settings& settings) const
{
    const double fs = settings.sampleRate;
    const float c = settings.roomFactor;
    const float t = settings.reverbTime;
    const float b = settings.lowBoost / 100.0f;
    LineFilterDesign design;
    design.applyShelf = std::fabs(settings.lowBoost - 100.0f) > 1.0f;
    const float nyquist = static_cast<float>(fs) * 0.5f;
    const float cutOff = settings.cutOffFreq;
    const float crossOver = settings.crossOverFreq;
    const float fc = cutOff > nyquist ? nyquist : cutOff;
    const float fx = crossOver > 0.9f * nyquist ? 0.9f * nyquist : crossOver;
    const double v = std::sin(M_PI * fc / fs);
    const ShelfRatios ratios = stableShelfRatios(fx, fs);

    for (int i = 0; i < numLines; ++i)
    {
        const size_t li = static_cast<size_t>(i);
        const float length = c * lineBaseDelays[li];
        // The Hadamard stage gains sqrt(16) = 4 per pass; the line gain takes it back out.
        const float high = std::pow(1000.0f, -length / t) / 4.0f;
        float low = std::pow(1000.0f, -length / (b * t)) / 4.0f;
        // Short times with a low LowBoost in a large room ask for a low gain that underflows (to zero once
        // flushed) and so for an infinite shelf. The high gain stays as ReverbTime sets it and the low one
        // comes as close to what LowBoost asks as the shelf can follow: a boost is held at 150 dB or more,
        // a cut is limited only for cross-overs within an octave or two of 0 Hz at high sample rates.
        if (!(low >= high / ratios.highest))
            low = high / ratios.highest;
        else if (low > high / ratios.lowest)
            low = high / ratios.lowest;
        design.gains[li] = low;

        // Longer lines get a lower cut-off, so every line loses the same share of its highs per second.
        const double e = std::pow(static_cast<double>(lineBaseDelays[li]) / lineBaseDelays[0], std::sqrt(v));
        const double pole = 1.0 - std::pow(v, e);
        design.lowPass[li] = FilterCoefficients::makeOnePole(pole);
        design.shelves[li] = FilterCoefficients::makeHighShelf(fx, high / low, fs);
    }
    return design;
}

void DelayNetwork::applyLineFilters(int n, const LineFilterDesign& design)
{
    // The set that runs from now on keeps its memory; the other one only takes the shape, so that a later
    // retune loads it without a heap call.
    finishFade();
    loadFilters(liveFilters(), n, design);
    loadFilters(incomingFilters(), n, design);
}

void DelayNetwork::loadFilters(LineFilters& set, int n, const LineFilterDesign& design)
{
    set.shelf = design.applyShelf;
    set.gains = design.gains;
    for (int i = 0; i < numLines; ++i)
    {
        const size_t li = static_cast<size_t>(i);
        const FilterCoefficients& lowPass = design.lowPass[li];
        // A bank designed anew starts from silence; retuned taps keep the memory.
        const bool fresh =
            set.lowPassBanks[li].getNumChannels() != n || set.lowPassBanks[li].getOrder() != lowPass.getOrder();
        set.lowPassBanks[li].setCoefficients(n, lowPass);
        for (int ch = 0; ch < n; ++ch)
        {
            if (fresh)
                set.lowPass.clearMemory(i + numLines * ch);
            set.lowPass.setCoefficients(i + numLines * ch, lowPass);
        }
        set.shelves[li].setCoefficients(n, design.shelves[li]);
    }
}

bool DelayNetwork::filtersFit(const LineFilters& set, const LineFilterDesign& design) const
{
    for (std::size_t li = 0; li < numLines; ++li)
    {
        const IirFilterBank& lowPass = set.lowPassBanks[li];
        const IirFilterBank64& shelf = set.shelves[li];
        if (lowPass.getNumChannels() != numChannels || lowPass.getOrder() != design.lowPass[li].getOrder() ||
            shelf.getNumChannels() != numChannels || shelf.getOrder() != design.shelves[li].getOrder() ||
            design.lowPass[li].b.size() != 2 || design.lowPass[li].a.size() != 2)
            return false;
    }
    return true;
}

void DelayNetwork::retuneLineFilters(const LineFilterDesign& design, int fadeLength)
{
    if (isRetuning())
        finishFade();
    LineFilters& incoming = incomingFilters();
    if (fadeLength <= 0 || numChannels <= 0 || !filtersFit(incoming, design))
    {
        applyLineFilters(numChannels, design);
        return;
    }
    loadFilters(incoming, numChannels, design);
    // The incoming low-passes go on from the running ones' memory (for a small change nearly what they
    // would hold); the shelves' memory is not in a form another design can take over, so they start from
    // silence, with the blend's weight at 0.
    incoming.lowPass.copyMemory(liveFilters().lowPass);
    for (IirFilterBank64& shelf : incoming.shelves)
        shelf.reset();
    filterFade = FilterFade{fadeLength, 0};
}

void DelayNetwork::finishFade()
{
    if (!isRetuning())
        return;
    liveSet = 1 - liveSet;
    filterFade = FilterFade{};
}

void DelayNetwork::reserve(int length)
{
    // The network runs chunks no longer than the block, whatever the room size makes of the lines.
    // Written now, so that the first blocks touch no fresh page.
    for (std::vector<Signal<float>>* signals : {&lineSignals, &incomingSignals})
        for (auto& line : *signals)
        {
            line.resize(maxChannels, length);
            for (int ch = 0; ch < maxChannels; ++ch)
                vp_zero_f32(line[ch], length);
        }
    if (fadeWeights.size() < static_cast<std::size_t>(length))
        fadeWeights.assign(static_cast<std::size_t>(length), 0.0f);
    shelfSignal.resize(maxChannels, length);
    for (int ch = 0; ch < maxChannels; ++ch)
        vp_zero_bytes(shelfSignal[ch], static_cast<int32_t>(length * sizeof(double)));
}

void DelayNetwork::reset()
{
    // Over silence the design's filters come in without a click.
    finishFade();
    for (FeedbackLine& line : delayLines.lines)
        std::fill(line.samples.begin(), line.samples.end(), 0.0f);
    for (LineFilters& set : filterSets)
        for (int i = 0; i < numLines; ++i)
        {
            set.lowPassBanks[static_cast<size_t>(i)].reset();
            for (int ch = 0; ch < maxChannels; ++ch)
                set.lowPass.clearMemory(i + numLines * ch);
            set.shelves[static_cast<size_t>(i)].reset();
        }
}

int DelayNetwork::getLineLength(int line, int channel) const
{
    return delayLines.lines[static_cast<size_t>(line + numLines * channel)].length();
}

FilterCoefficients DelayNetwork::getShelfCoefficients(int line) const
{
    return designedFilters().shelves[static_cast<size_t>(line)].getCoefficients();
}

FilterCoefficients DelayNetwork::getLowPassCoefficients(int line) const
{
    return designedFilters().lowPassBanks[static_cast<size_t>(line)].getCoefficients();
}

std::vector<double> DelayNetwork::getShelfTaps(int line) const
{
    return designedFilters().shelves[static_cast<size_t>(line)].getTaps();
}

std::vector<float> DelayNetwork::getLowPassTaps(int line) const
{
    // The lanes run the same float taps as the bank.
    return designedFilters().lowPassBanks[static_cast<size_t>(line)].getTaps();
}

float DelayNetwork::getDecayTime(float frequency, double sampleRate, float roomFactor) const
{
    const LineFilters& set = designedFilters();
    LineFilterDesign design;
    design.gains[0] = set.gains[0];
    design.shelves[0] = set.shelves[0].getCoefficients();
    design.lowPass[0] = set.lowPassBanks[0].getCoefficients();
    return getDecayTime(design, frequency, sampleRate, roomFactor);
}

float DelayNetwork::getDecayTime(const LineFilterDesign& design, float frequency, double sampleRate,
                                 float roomFactor)
{
    const float l0 = roomFactor * baseDelaySeconds(0);
    // Line 0's loop gain per pass at low frequencies, as the network runs it (the line gain without the
    // Hadamard normalisation).
    const float g = 4.0f * design.gains[0];
    const double w = 2.0 * M_PI * frequency / sampleRate;
    const std::complex<double> point = std::polar(1.0, -w);
    const std::complex<double> h =
        design.shelves[0].getResponse(point) * design.lowPass[0].getResponse(point);
    return -3.0f * l0 / std::log10(static_cast<float>(std::abs(h)) * g);
}

Signal<float> DelayNetwork::processLateReverb(const Signal<float>& send)
{
    Signal<float> result;
    runLateReverb(send, result);
    return result;
}

void DelayNetwork::runLateReverb(const Signal<float>& send, Signal<float>& result)
{
    const int total = send.numSamples;
    const int shortest = delayLines.lines[0].length();
    // Without a line to run (no reverb channels, or a sample rate so low that line 0 is empty) the late
    // reverberation is silence: chunks of the shortest line's length would never advance.
    if (shortest <= 0 || numChannels <= 0)
    {
        // Nothing runs through the filters, so a fade would never advance.
        finishFade();
        result.resize(send.numChannels, total);
        for (int ch = 0; ch < send.numChannels; ++ch)
            vp_fill_f32(0.0f, result[ch], total);
        return;
    }

    // Chunks no longer than the shortest line run straight from the send into the result.
    result.resize(numChannels, total);
    for (int start = 0; start < total; start += shortest)
    {
        runDelayNetwork(send, start, std::min(total - start, shortest), result);
    }
}

Signal<float> DelayNetwork::processDelayNetwork(const Signal<float>& chunk)
{
    Signal<float> output(numChannels, chunk.numSamples);
    runDelayNetwork(chunk, 0, chunk.numSamples, output);
    return output;
}

void DelayNetwork::filterLines(LineFilters& set, std::vector<Signal<float>>& lines, int n, float** outputs)
{
    // Without the shelf the low-pass reads straight from the ring with the gain, except where the ring wraps
    // inside the chunk: those lines are first copied whole into their work buffer. With the shelf, the
    // scaled lines go through it first, in double precision, and return to float for the low-pass.
    const float* sources[numLines * maxChannels];
    float gains[numLines * maxChannels];
    if (set.shelf)
        shelfSignal.resize(numChannels, n);
    for (int i = 0; i < numLines; ++i)
    {
        Signal<float>& line = lines[static_cast<size_t>(i)];
        line.resize(numChannels, n);
        const float gain = set.gains[static_cast<size_t>(i)];
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const int k = i + numLines * ch;
            const FeedbackLine& ring = delayLines.lines[static_cast<size_t>(k)];
            const int first = std::min(n, ring.length() - ring.position);
            outputs[k] = line[ch];
            sources[k] = line[ch];
            gains[k] = gain;
            if (set.shelf)
            {
                readScaled(ring.samples.data() + ring.position, gain, shelfSignal[ch], first);
                readScaled(ring.samples.data(), gain, shelfSignal[ch] + first, n - first);
            }
            else if (first < n)
            {
                vp_copy_f32(ring.samples.data() + ring.position, line[ch], first);
                vp_copy_f32(ring.samples.data(), line[ch] + first, n - first);
            }
            else
                sources[k] = ring.samples.data() + ring.position;
        }
        if (set.shelf)
        {
            set.shelves[static_cast<size_t>(i)].process(shelfSignal, shelfSignal);
            for (int ch = 0; ch < numChannels; ++ch)
                vp_convert_f64_to_f32(shelfSignal[ch], line[ch], n);
        }
    }
    // The low-pass of line i in channel ch is filter i + 16 ch of the lanes (the same values as the bank of
    // line i would give), four lines at a time.
    if (set.shelf)
        set.lowPass.process(outputs, 0, numLines * numChannels, n);
    else
        set.lowPass.process(sources, gains, outputs, 0, numLines * numChannels, n);
}

void DelayNetwork::blendFade(float* const* live, float* const* incoming, int n)
{
    // Equal gain: the two sets filter the same samples with similar filters, so their outputs are nearly
    // the same signal. The last sample of the fade has weight 1 exactly: the incoming set alone.
    const int count = std::min(n, filterFade.length - filterFade.elapsed);
    if (fadeWeights.size() < static_cast<std::size_t>(count))
        fadeWeights.resize(static_cast<std::size_t>(count)); // only a chunk longer than reserved
    const double length = static_cast<double>(filterFade.length);
    float* weights = fadeWeights.data();
    for (int t = 0; t < count; ++t)
        weights[t] = static_cast<float>(static_cast<double>(filterFade.elapsed + t + 1) / length);
    for (int k = 0; k < numLines * numChannels; ++k)
    {
        const float* __restrict from = live[k];
        float* __restrict to = incoming[k];
        for (int t = 0; t < count; ++t)
            to[t] = to[t] * weights[t] + from[t] * (1.0f - weights[t]);
    }
    filterFade.elapsed += count;
}

void DelayNetwork::runDelayNetwork(const Signal<float>& send, int start, int n, Signal<float>& output)
{

    float* lowPassOutputs[numLines * maxChannels];
    filterLines(liveFilters(), lineSignals, n, lowPassOutputs);
    if (isRetuning())
    {
        float* incomingOutputs[numLines * maxChannels];
        filterLines(incomingFilters(), incomingSignals, n, incomingOutputs);
        blendFade(lowPassOutputs, incomingOutputs, n);
        std::copy(incomingOutputs, incomingOutputs + numLines * numChannels, lowPassOutputs);
        if (filterFade.elapsed == filterFade.length)
            finishFade();
    }

    // The mix writes straight into the rings, in place of what was read. A ring wraps at most once in a
    // chunk; between the wrap points of all rings every destination is contiguous.
    int cuts[numLines * maxChannels + 2];
    int numCuts = 0;
    cuts[numCuts++] = 0;
    cuts[numCuts++] = n;
    for (int k = 0; k < numLines * numChannels; ++k)
    {
        const FeedbackLine& ring = delayLines.lines[static_cast<size_t>(k)];
        const int wrap = ring.length() - ring.position;
        if (wrap < n)
            cuts[numCuts++] = wrap;
    }
    std::sort(cuts, cuts + numCuts);
    numCuts = static_cast<int>(std::unique(cuts, cuts + numCuts) - cuts);
    for (int s = 0; s + 1 < numCuts; ++s)
    {
        const int from = cuts[s];
        const int length = cuts[s + 1] - from;
        for (int c = 0; c < numChannels; ++c)
        {
            const float* lines[numLines];
            float* dst[numLines];
            for (int i = 0; i < numLines; ++i)
            {
                lines[i] = lowPassOutputs[i + numLines * c] + from;
                FeedbackLine& ring =
                    delayLines.lines[static_cast<size_t>(i + numLines * sourceChannel(i, c, numChannels))];
                int at = ring.position + from;
                if (at >= ring.length())
                    at -= ring.length();
                dst[i] = ring.samples.data() + at;
            }
            mixAndWriteBack(lines, dst, output[c] + start + from, send[c] + start + from,
                            send[sourceChannel(0, c, numChannels)] + start + from,
                            send[sourceChannel(1, c, numChannels)] + start + from, length);
        }
    }
    for (int k = 0; k < numLines * numChannels; ++k)
    {
        FeedbackLine& ring = delayLines.lines[static_cast<size_t>(k)];
        ring.position = (ring.position + n) % ring.length();
    }
}

} // namespace kelm::audio
