// The FFT tests' long-double references (see fft_reference.h).
#include "primitives/fft/fft_reference.h"

namespace vptest
{
// X[k] = sum x[j]·e^(sign·2πi·jk/N), sign -1 forward, +1 inverse; no normalisation.
std::vector<CLD> referenceDft(const std::vector<CLD>& x, int sign)
{
    const size_t n = x.size();
    const long double twoPi = 6.283185307179586476925286766559L;
    std::vector<CLD> out(n);
    if (n <= 64)
    {
        for (size_t k = 0; k < n; ++k)
        {
            CLD acc = 0;
            for (size_t j = 0; j < n; ++j)
            {
                const long double a =
                    twoPi * static_cast<long double>((j * k) % n) / static_cast<long double>(n);
                acc += x[j] * CLD(std::cos(a), sign * std::sin(a));
            }
            out[k] = acc;
        }
        return out;
    }
    int bits = 0;
    while ((size_t{1} << bits) < n)
        ++bits;
    for (size_t i = 0; i < n; ++i)
    {
        size_t r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1u) << (bits - 1 - b);
        out[r] = x[i];
    }
    std::vector<CLD> w(n / 2);
    for (size_t k = 0; k < n / 2; ++k)
    {
        const long double a = twoPi * static_cast<long double>(k) / static_cast<long double>(n);
        w[k] = CLD(std::cos(a), sign * std::sin(a));
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const size_t step = n / len;
        for (size_t base = 0; base < n; base += len)
            for (size_t j = 0; j < len / 2; ++j)
            {
                // Written out: std::complex multiplication goes through a slow library call.
                const CLD b = out[base + j + len / 2], ww = w[j * step];
                const CLD t(b.real() * ww.real() - b.imag() * ww.imag(),
                            b.real() * ww.imag() + b.imag() * ww.real());
                out[base + j + len / 2] = out[base + j] - t;
                out[base + j] += t;
            }
    }
    return out;
}

// Bins 0..N/2 of the forward transform of N real samples, through the half-length complex transform of
// the samples read as pairs (half the work of the full-length one).
std::vector<CLD> referenceRealForward(const std::vector<float>& x)
{
    const size_t n = x.size();
    if (n < 2)
        return {CLD(x[0], 0)};
    const size_t h = n / 2;
    std::vector<CLD> z(h);
    for (size_t j = 0; j < h; ++j)
        z[j] = CLD(x[2 * j], x[2 * j + 1]);
    const auto zz = referenceDft(z, -1);
    const long double twoPi = 6.283185307179586476925286766559L;
    std::vector<CLD> out(h + 1);
    for (size_t k = 0; k <= h; ++k)
    {
        const CLD a = zz[k % h], b = std::conj(zz[(h - k % h) % h]);
        const CLD e = (a + b) / 2.0L, o = CLD(0, -1) * (a - b) / 2.0L;
        const long double angle = -twoPi * static_cast<long double>(k) / static_cast<long double>(n);
        out[k] = e + CLD(std::cos(angle), std::sin(angle)) * o;
    }
    return out;
}

// N real samples (as (x, 0)) of the inverse transform of the half spectrum held as N + 2 floats; the
// imaginary parts of bins 0 and N/2 are ignored.
std::vector<CLD> referenceRealInverse(const std::vector<float>& half)
{
    const size_t n = half.size() - 2;
    if (n < 2)
        return {CLD(half[0], 0)};
    const size_t h = n / 2;
    auto bin = [&](size_t k)
    { return (k == 0 || k == h) ? CLD(half[2 * k], 0) : CLD(half[2 * k], half[2 * k + 1]); };
    const long double twoPi = 6.283185307179586476925286766559L;
    std::vector<CLD> zz(h);
    for (size_t k = 0; k < h; ++k)
    {
        const CLD a = bin(k), b = std::conj(bin(h - k));
        const long double angle = twoPi * static_cast<long double>(k) / static_cast<long double>(n);
        zz[k] = (a + b) + CLD(0, 1) * ((a - b) * CLD(std::cos(angle), std::sin(angle)));
    }
    const auto z = referenceDft(zz, +1);
    std::vector<CLD> out(n);
    for (size_t j = 0; j < h; ++j)
    {
        out[2 * j] = z[j].real();
        out[2 * j + 1] = z[j].imag();
    }
    return out;
}

// sqrt(sum |got - want|^2 / sum |want|^2) over interleaved float pairs.
double relativeRms(const float* got, const std::vector<CLD>& want, long double f)
{
    long double num = 0, den = 0;
    for (size_t k = 0; k < want.size(); ++k)
    {
        const long double wr = want[k].real() * f, wi = want[k].imag() * f;
        const long double dr = got[2 * k] - wr, di = got[2 * k + 1] - wi;
        num += dr * dr + di * di;
        den += wr * wr + wi * wi;
    }
    return den == 0 ? static_cast<double>(std::sqrt(num)) : static_cast<double>(std::sqrt(num / den));
}
} // namespace vptest
