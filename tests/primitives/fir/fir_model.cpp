// The FIR tests' scalar models and reference (see fir_model.h), optimised under the sanitizers too.
#include "primitives/fir/fir_model.h"

namespace firtest
{
// Starts from +0, oldest sample first, one rounding per step.
float sequential(const std::vector<float>& taps, const float* src)
{
    const int t = static_cast<int>(taps.size());
    float sum = 0.0f;
    for (int k = 0; k < t; ++k)
        sum = sum + taps[t - 1 - k] * src[k];
    return sum;
}

// Groups of four from the oldest tap: y = G0, y = y + G1, ...; G = (p0 + p1) + (p2 + p3), a last group of
// 3, 2 or 1 taps (p0 + p1) + p2, p0 + p1, p0.
float grouped(const std::vector<float>& taps, const float* src)
{
    const int t = static_cast<int>(taps.size());
    const auto p = [&](int k) { return taps[t - 1 - k] * src[k]; };
    float y = 0.0f;
    int k = 0;
    for (; k + 4 <= t; k += 4)
    {
        const float g = (p(k) + p(k + 1)) + (p(k + 2) + p(k + 3));
        y = k == 0 ? g : y + g;
    }
    if (k < t)
    {
        float g = p(k);
        if (t - k >= 2)
            g = g + p(k + 1);
        if (t - k == 3)
            g = g + p(k + 2);
        y = k == 0 ? g : y + g;
    }
    return y;
}

// Rows of four shifted copies: lanes collect every fourth product quad by quad, a chunk of up to 17
// quads gives (l0 + l2) + (l1 + l3), chunks add as chunk + earlier sum.
float shiftedVector(const std::vector<float>& taps, const float* src, int j)
{
    const int t = static_cast<int>(taps.size());
    const int c4 = 4 * ((t + 6) / 4);
    const auto row = [&](int pos) { return pos >= j && pos <= j + t - 1 ? taps[t - 1 - (pos - j)] : 0.0f; };
    const int quads = c4 / 4;
    float total = 0.0f;
    for (int q0 = 0; q0 < quads; q0 += 17)
    {
        const int q1 = q0 + 17 < quads ? q0 + 17 : quads;
        float lane[4];
        for (int l = 0; l < 4; ++l)
            lane[l] = row(4 * q0 + l) * src[4 * q0 + l];
        for (int q = q0 + 1; q < q1; ++q)
            for (int l = 0; l < 4; ++l)
                lane[l] = lane[l] + row(4 * q + l) * src[4 * q + l];
        const float chunk = (lane[0] + lane[2]) + (lane[1] + lane[3]);
        total = q0 == 0 ? chunk : chunk + total;
    }
    return total;
}

// What the kernel the filter uses in class `cls` computes for `count` outputs whose window starts at
// window[0], when it writes to address dstAddr and reads from address srcAddr.
void kernelModel(int cls, const std::vector<float>& taps, const float* window, int count, uintptr_t dstAddr,
                 uintptr_t srcAddr, float* out)
{
    const int t = static_cast<int>(taps.size());
    if (cls == kAvx && t >= 32)
    {
        for (int i = 0; i < count; ++i)
            out[i] = sequential(taps, window + i);
        return;
    }
    if (cls >= 2 && cls <= 4 && t >= 32)
    {
        int head = 0;
        while (head < count && ((srcAddr + 4u * head) & 15u) != 0)
            ++head;
        const int rest = count - head;
        const int vectorOutputs = rest < 8 ? 0 : 4 * (rest / 4 - 1);
        for (int i = 0; i < count; ++i)
        {
            const int r = i - head;
            out[i] = (r >= 0 && r < vectorOutputs) ? shiftedVector(taps, window + i - (r % 4), r % 4)
                                                   : sequential(taps, window + i);
        }
        return;
    }
    const unsigned lanes = cls == kAvx ? 8 : 4;
    int head = 0;
    while (head < count && ((dstAddr + 4u * head) & (4u * lanes - 1)) != 0)
        ++head;
    for (int i = 0; i < count; ++i)
        out[i] = i < head ? sequential(taps, window + i) : grouped(taps, window + i);
}

// y[i] = sum h[k] x[i-k] in double over history (T-1 samples, oldest first) followed by the signal.
std::vector<double> convolve(const std::vector<float>& taps, const std::vector<float>& history,
                             const std::vector<float>& x)
{
    std::vector<float> all(history);
    all.insert(all.end(), x.begin(), x.end());
    const size_t t = taps.size(), h = history.size();
    std::vector<double> y(x.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        double s = 0.0;
        for (size_t k = 0; k < t; ++k)
            if (h + i >= k)
                s += static_cast<double>(taps[k]) * all[h + i - k];
        y[i] = s;
    }
    return y;
}

// Bound on the float error of a T-term sum of products, relative to the sum of their magnitudes.
double absSum(const std::vector<float>& taps, double peak)
{
    double s = 0.0;
    for (float v : taps)
        s += std::fabs(v);
    return s * peak;
}
} // namespace firtest
