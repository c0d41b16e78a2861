#include "dsp/reverb/one_pole_lanes.h"
#include "dsp/signal/float4.h"

#include <algorithm>
#include <cstring>

namespace kelm::audio
{

namespace
{

// Rows of a 4 x 4 block become its columns.
inline void transpose(Float4& a, Float4& b, Float4& c, Float4& d)
{
    const Float4 t0 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    const Float4 t1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const Float4 t2 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    const Float4 t3 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    b = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    c = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    d = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// The primitive filters long signals in blocks of this many samples.
constexpr int blockLength = 1024;

} // namespace

void OnePoleLanes::setCoefficients(int index, const FilterCoefficients& coefficients)
{
    const auto tap = [](const std::vector<double>& values, std::size_t i)
    { return i < values.size() ? static_cast<float>(values[i]) : 0.0f; };
    setTaps(index, tap(coefficients.b, 0), tap(coefficients.b, 1), tap(coefficients.a, 0),
            tap(coefficients.a, 1));
}

void OnePoleLanes::setTaps(int index, float b0, float b1, float a0, float a1)
{
    // A zero a0 is refused and the old taps stay, as in the filter banks.
    if (a0 == 0.0f)
        return;
    Taps& t = taps[static_cast<std::size_t>(index)];
    const float r = 1.0f / a0;
    t.b0 = b0 * r;
    t.b1 = b1 * r;
    t.a1 = a1 * r;
    // The look-ahead table of a first-order filter, formed as for any order (the absent higher taps are 0).
    const float p1 = (0.0f - r) * a1;
    const float p2 = p1 * p1;
    const float p3 = p2 * p1 + 0.0f * p1;
    const float p4 = (p3 * p1 + 0.0f * p2) + 0.0f * p1;
    const float power[4] = {p1, p2, p3, p4};
    std::copy(power, power + 4, t.power);
}

void OnePoleLanes::process(float* const* channels, int first, int count, int n)
{
    if (n <= 0)
        return;
    for (int group = 0; group + 4 <= count; group += 4)
        processLanes<false>(channels + group, nullptr, channels + group, first + group, n);
}

void OnePoleLanes::process(const float* const* sources, const float* gains, float* const* channels, int first,
                           int count, int n)
{
    if (n <= 0)
        return;
    for (int group = 0; group + 4 <= count; group += 4)
        processLanes<true>(sources + group, gains + group, channels + group, first + group, n);
}

template <bool scaled>
void OnePoleLanes::processLanes(const float* const* sources, const float* gains, float* const* channels,
                                int first, int n)
{
    float* const c0 = channels[0];
    float* const c1 = channels[1];
    float* const c2 = channels[2];
    float* const c3 = channels[3];
    const float* const s0 = sources[0];
    const float* const s1 = sources[1];
    const float* const s2 = sources[2];
    const float* const s3 = sources[3];
    Float4 gain = {1.0f, 1.0f, 1.0f, 1.0f};
    if constexpr (scaled)
        gain = Float4{gains[0], gains[1], gains[2], gains[3]};
    // Every input sample is read before the output at its position is written, so a source may be its
    // channel.
    const auto input = [=](Float4 v)
    {
        if constexpr (scaled)
            return v * gain;
        else
            return v;
    };
    const auto gather = [=](int i) { return input(Float4{s0[i], s1[i], s2[i], s3[i]}); };
    const auto scatter = [=](int i, Float4 v)
    {
        c0[i] = v[0];
        c1[i] = v[1];
        c2[i] = v[2];
        c3[i] = v[3];
    };

    const Taps* f = taps.data() + first;
    const Float4 B0 = {f[0].b0, f[1].b0, f[2].b0, f[3].b0};
    const Float4 B1 = {f[0].b1, f[1].b1, f[2].b1, f[3].b1};
    const Float4 A1 = {f[0].a1, f[1].a1, f[2].a1, f[3].a1};
    Float4 P[4];
    for (int m = 0; m < 4; ++m)
        P[m] = Float4{f[0].power[m], f[1].power[m], f[2].power[m], f[3].power[m]};
    const Float4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const Float4 one = {1.0f, 1.0f, 1.0f, 1.0f};
    Float4 d = load4(memory.data() + first);

    for (int start = 0; start < n; start += blockLength)
    {
        const int count = std::min(blockLength, n - start);
        if (count <= 4)
        {
            // The direct step; the memory's second entry is the trailing zero.
            for (int i = start; i < start + count; ++i)
            {
                const Float4 in = gather(i);
                const Float4 y = B0 * in + d;
                d = (B1 * in - A1 * y) + zero;
                scatter(i, y);
            }
            continue;
        }
        // First output by the step, memory from the input's last sample, then groups of four outputs from the
        // last output and four numerator values w[k] = b1 x[k] + b0 x[k + 1] (k counted from the block
        // start).
        Float4 x = gather(start);
        const Float4 last = gather(start + count - 1);
        Float4 previous = B0 * x + d;
        scatter(start, previous);
        d = zero + B1 * last;
        const int groups = (count - 1) / 4;
        int at = start + 1;
        for (int g = 0; g < groups; ++g, at += 4)
        {
            Float4 x1 = load4(s0 + at), x2 = load4(s1 + at), x3 = load4(s2 + at), x4 = load4(s3 + at);
            transpose(x1, x2, x3, x4);
            x1 = input(x1);
            x2 = input(x2);
            x3 = input(x3);
            x4 = input(x4);
            const Float4 w0 = B1 * x + B0 * x1;
            const Float4 w1 = B1 * x1 + B0 * x2;
            const Float4 w2 = B1 * x2 + B0 * x3;
            const Float4 w3 = B1 * x3 + B0 * x4;
            // Row m weighs w[0], w[1], w[2] by the impulse response (1, p, p^2, ...) delayed by 0, 1, 2; w[3]
            // enters the last output alone.
            Float4 y0 = (previous * P[0] + w0 * one) + ((w1 * zero + w2 * zero) + zero);
            Float4 y1 = (previous * P[1] + w0 * P[0]) + ((w1 * one + w2 * zero) + zero);
            Float4 y2 = (previous * P[2] + w0 * P[1]) + ((w1 * P[0] + w2 * one) + zero);
            Float4 y3 = (previous * P[3] + w0 * P[2]) + ((w1 * P[1] + w2 * P[0]) + w3);
            previous = y3;
            x = x4;
            transpose(y0, y1, y2, y3);
            store4(c0 + at, y0), store4(c1 + at, y1), store4(c2 + at, y2), store4(c3 + at, y3);
        }
        for (; at < start + count; ++at)
        {
            const Float4 next = gather(at);
            previous = P[0] * previous + (B1 * x + B0 * next);
            x = next;
            scatter(at, previous);
        }
        d = d - A1 * previous;
    }
    store4(memory.data() + first, d);
}

} // namespace kelm::audio
