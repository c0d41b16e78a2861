// Scalar models of the order-N IIR filters for the tests: the loaders' table, the block drivers and the
// block kernels with their sums grouped exactly as the family fixes them (float32 bit for bit; float64
// follows the same groupings), and a long double transposed-direct-form reference.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace iirmodel
{
// A stable filter of order n: a monic denominator with n real poles drawn from (-poleRadius, poleRadius),
// then n + 1 numerator taps drawn from [-1, 1), all from one generator seeded with seed.
struct RandomFilter
{
    // Each holds n + 1 values, and a[0] is 1.
    std::vector<double> b, a;
};

inline RandomFilter randomFilter(int n, uint32_t seed, double poleRadius)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> pole(-poleRadius, poleRadius), zero(-1.0, 1.0);
    RandomFilter f{std::vector<double>(n + 1), {1.0}};
    // Each pass multiplies the denominator by (1 - p z^-1). Poles 0.5 and -0.5 turn 1 into 1, -0.5
    // and then into 1, 0, -0.25. The filter is stable as long as poleRadius is at most 1.
    for (int k = 0; k < n; ++k)
    {
        const double p = pole(rng);
        std::vector<double> next(f.a.size() + 1, 0.0);
        for (size_t i = 0; i < f.a.size(); ++i)
        {
            next[i] += f.a[i];
            next[i + 1] -= p * f.a[i];
        }
        f.a = next;
    }
    // The numerator is drawn after the poles from the same generator, so swapping the two loops
    // would change the filter that a seed yields.
    for (double& v : f.b)
        v = zero(rng);
    return f;
}

// The caller's taps (b0..bN, a0..aN) of such a filter with a0 = 1.25, so that normalisation matters.
template <typename T> std::vector<T> stableTaps(int n, uint32_t seed, double poleRadius)
{
    const RandomFilter f = randomFilter(n, seed, poleRadius);
    std::vector<T> taps;
    for (double v : f.b)
        taps.push_back(static_cast<T>(v));
    // Only the denominator is scaled, so after normalisation the numerator is f.b / 1.25. The
    // result has 2n + 2 values with a0 at index n + 1.
    for (double v : f.a)
        taps.push_back(static_cast<T>(v * 1.25));
    return taps;
}

// Samples drawn from [-scale, scale), converted to T.
template <typename T> std::vector<T> signal(size_t n, uint32_t seed, double scale = 1.0)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<T> x(n);
    // An integer T truncates toward zero here. A longer signal with the same seed starts with the
    // same samples.
    for (T& v : x)
        v = static_cast<T>(u(rng) * scale);
    return x;
}

// The first 20 entries of the order-2 look-ahead table, written out from alpha1 and alpha2 (the negated,
// normalised a1 and a2).
inline std::array<double, 20> order2Expansion(double a1, double a2)
{
    // Read in rows of four, one column per output y[k] to y[k+3]: weights of y[k-1], y[k-2], w[k],
    // w[k+1] and w[k+2]. With alpha1 = 0.5 and alpha2 = 0.25 the first row is 0.5, 0.5, 0.375,
    // 0.3125.
    return {a1,
            a1 * a1 + a2,
            a1 * a1 * a1 + 2 * a1 * a2,
            a1 * a1 * a1 * a1 + 3 * a1 * a1 * a2 + a2 * a2,
            a2,
            a1 * a2,
            a1 * a1 * a2 + a2 * a2,
            a1 * a1 * a1 * a2 + 2 * a1 * a2 * a2,
            1,
            a1,
            a1 * a1 + a2,
            a1 * a1 * a1 + 2 * a1 * a2,
            0,
            1,
            a1,
            a1 * a1 + a2,
            0,
            0,
            1,
            a1};
}

// The 4N+12-value look-ahead table from the caller's taps (b0..bN, a0..aN).
template <typename T> std::vector<T> recursionTable(const std::vector<T>& in, int n)
{
    // The reciprocal is rounded once and then multiplied in. Dividing each tap by a0 instead could
    // change the last bit.
    const T r = T(1) / in[n + 1];
    std::vector<T> R(4 * n + 12);
    for (int i = 0; i < n; ++i)
    {
        // Column 0 becomes alpha_(i+1), the negated normalised tap. R[0] is set in the first pass
        // before column 1 uses it as alpha1.
        R[4 * i] = (T(0) - r) * in[n + 2 + i];
        R[4 * i + 1] = R[0] * R[4 * i];
    }
    const T a1 = R[0], a2 = n >= 2 ? R[4] : T(0), a3 = n >= 3 ? R[8] : T(0);
    // The direct term alpha_(i+2) exists only while i + 2 is at most n, hence the shorter loop.
    // Columns 2 and 3 follow the same pattern, and each needs the columns to its left finished
    // first.
    for (int i = 0; i <= n - 2; ++i)
        R[4 * i + 1] = R[4 * i + 1] + R[4 * i + 4];
    for (int i = 0; i < n; ++i)
        R[4 * i + 2] = R[4 * i + 1] * a1 + a2 * R[4 * i];
    for (int i = 0; i <= n - 3; ++i)
        R[4 * i + 2] = R[4 * i + 2] + R[4 * i + 8];
    for (int i = 0; i < n; ++i)
        R[4 * i + 3] = (R[4 * i + 2] * a1 + a2 * R[4 * i + 1]) + a3 * R[4 * i];
    for (int i = 0; i <= n - 4; ++i)
        R[4 * i + 3] = R[4 * i + 3] + R[4 * i + 12];
    // Weights of w[k], w[k+1] and w[k+2] in the four outputs. Each row is the one above shifted
    // right by one, as a later input reaches one output fewer.
    const T tail[12] = {1, R[0], R[1], R[2], 0, 1, R[0], R[1], 0, 0, 1, R[0]};
    for (int i = 0; i < 12; ++i)
        R[4 * n + i] = tail[i];
    return R;
}

// The class-5 order-2 table (15 rows of 8) from the normalised taps b0, b1, b2, a1, a2.
inline std::vector<float> order2Table(const float* t)
{
    const float b0 = t[0], b1 = t[1], b2 = t[2], a1 = t[3], a2 = t[4];
    std::vector<float> v(120, 0.0f);
    auto T = [&v](int r, int c) -> float& { return v[8 * r + c]; };
    // Columns are the eight outputs and rows 0 to 9 the inputs x[i] to x[i+9]. Output c starts
    // with its own three numerator taps, b2 on the oldest input.
    for (int c = 0; c < 8; ++c)
    {
        T(c, c) = b2;
        T(c + 1, c) = b1;
        T(c + 2, c) = b0;
    }
    // Rows 10 and 11 weigh the outputs y[i-2] and y[i-1]. The second output sees y[i-1] through
    // -a2, hence the entry in column 1.
    T(10, 0) = -a2;
    T(11, 0) = -a1;
    T(11, 1) = -a2;
    for (int r = 0; r < 12; ++r)
        T(r, 1) = T(r, 1) + (-a1) * T(r, 0);
    // Output c + 2 takes in the two outputs before it by adding their columns times -a1 and -a2.
    // Columns must be finished from left to right, because each one reads the two to its left.
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 12; ++r)
            T(r, c + 2) = T(r, c + 2) + ((-a1) * T(r, c + 1) - a2 * T(r, c));
    return v;
}

// Between calls the state is a transposed direct form delay line. Inside a block, a few steps
// consume it, the remaining outputs come from inputs and earlier outputs alone, and the line is
// then rebuilt from the last samples.
template <typename T> class Filter
{
  public:
    // order2Path: the class-5 float32 eight-output path for order 2.
    Filter(const std::vector<T>& in, int n, const T* delay, bool order2Path)
        : n_(n), taps_(2 * n + 1), d_(n + 1, T(0)), order2_(order2Path && n == 2)
    {
        const T r = T(1) / in[n + 1];
        // The normalised taps are b0..bN followed by a1..aN, so a_i sits at index n + i and a0 is
        // dropped.
        taps_[0] = in[0] * r;
        for (int i = 1; i <= n; ++i)
        {
            taps_[i] = in[i] * r;
            taps_[n + i] = in[n + 1 + i] * r;
        }
        table_ = recursionTable(in, n);
        // order2Table takes float pointers, so the call must not be compiled for double.
        if constexpr (sizeof(T) == 4)
            if (order2_)
                table8_ = order2Table(taps_.data());
        // A null delay starts from zero. The extra entry d_[n] stays zero, so step can read d_[k +
        // 1] for the last k.
        for (int i = 0; delay != nullptr && i < n; ++i)
            d_[i] = delay[i];
    }

    void filter(const T* x, T* y, int len)
    {
        std::vector<T> in(x, x + len); // the model always works out of place
        // The split affects the bits, because each block begins with single steps and restarts the
        // grouping. A length of 2500 runs as 1024, 1024 and 452.
        for (int done = 0; done < len; done += 1024)
        {
            const int count = len - done < 1024 ? len - done : 1024;
            block(in.data() + done, y + done, count);
        }
    }

    // Holds n + 1 values, the last one being the constant zero.
    const std::vector<T>& delay() const { return d_; }

  private:
    T step(T x)
    {
        const T y = taps_[0] * x + d_[0];
        // Ascending k uses d_[k + 1] from the previous sample before it is overwritten.
        for (int k = 0; k < n_; ++k)
            d_[k] = (taps_[k + 1] * x - taps_[n_ + k + 1] * y) + d_[k + 1];
        return y;
    }

    // Overwrites the delay line with the part owed to the last inputs, so it must run after the
    // opening steps have used the old values and before outputTail subtracts. For order 2, d0 = b2
    // x[count-2] + b1 x[count-1] and d1 = b2 x[count-1].
    void inputTail(const T* x, int count)
    {
        for (int i = 0; i < n_; ++i)
        {
            T acc = 0;
            for (int c = n_ - i; c >= 1; --c)
                acc = acc + taps_[i + c] * x[count - c];
            d_[i] = acc;
        }
    }

    // Subtracts the feedback part term by term, oldest output first. It needs the final outputs of
    // the block and the sums left by inputTail.
    void outputTail(const T* y, int count)
    {
        for (int i = 0; i < n_; ++i)
            for (int c = n_ - i; c >= 1; --c)
                d_[i] = d_[i] - taps_[n_ + i + c] * y[count - c];
    }

    void block(const T* x, T* y, int count)
    {
        if (order2_)
        {
            if (count <= 2)
                for (int i = 0; i < count; ++i)
                    y[i] = step(x[i]);
            else
            {
                // These two steps supply the y[i-2] and y[i-1] that order2Block reads through the
                // pointer y + 2.
                y[0] = step(x[0]);
                y[1] = step(x[1]);
                inputTail(x, count);
                order2Block(x, y + 2, count - 2);
                outputTail(y, count);
            }
            return;
        }
        // Short blocks stay with single steps, which keep the delay line current themselves, so
        // neither tail function is needed.
        if (count <= 4 * n_)
        {
            for (int i = 0; i < count; ++i)
                y[i] = step(x[i]);
            return;
        }
        // w[k] belongs to output n + k, as the first n outputs come from the delay line. For order
        // 3 and count 20 that is three steps, four groups of four and one single output.
        const int m = count - n_;
        std::vector<T> w(m);
        numerator(x, w.data(), m);
        for (int i = 0; i < n_; ++i)
            y[i] = step(x[i]);
        inputTail(x, count);
        recursive(w.data(), y, m);
        outputTail(y, count);
    }

    T b(int j) const { return taps_[j]; }

    // Computes w[k] from x[k] to x[k + n], with b0 on the newest input. The groupings differ by
    // order, and above order 3 also between full groups of four outputs and the rest.
    void numerator(const T* x, T* w, int m) const
    {
        const int n = n_;
        for (int k = 0; k < m; ++k)
        {
            if (n == 1)
                w[k] = b(1) * x[k] + b(0) * x[k + 1];
            else if (n == 2)
                w[k] = (b(2) * x[k] + b(1) * x[k + 1]) + b(0) * x[k + 2];
            else if (n == 3)
                w[k] = (b(3) * x[k] + b(2) * x[k + 1]) + (b(0) * x[k + 3] + b(1) * x[k + 2]);
            else if (k < (m & ~3))
            {
                T acc = 0;
                int j = n;
                // Takes four taps at a time from b_n downwards. Order 6 has seven taps: one run
                // covers b6 to b3, and the default case below adds b0 and then the sum of the b2
                // and b1 terms.
                for (int run = 0; run < (n + 1) / 4; ++run, j -= 4)
                {
                    const int i = k + n - j;
                    acc = acc +
                          ((b(j) * x[i] + b(j - 1) * x[i + 1]) + (b(j - 3) * x[i + 3] + b(j - 2) * x[i + 2]));
                }
                const int e = k + n;
                switch ((n + 1) % 4)
                {
                case 0:
                    w[k] = acc;
                    break;
                case 1:
                    w[k] = acc + b(0) * x[e];
                    break;
                case 2:
                    w[k] = acc + (b(1) * x[e - 1] + b(0) * x[e]);
                    break;
                default:
                    w[k] = (acc + b(0) * x[e]) + (b(2) * x[e - 2] + b(1) * x[e - 1]);
                    break;
                }
            }
            else
            {
                // The last m % 4 outputs use one running sum from the oldest input on, which can
                // round differently from the grouped form above.
                T acc = 0;
                for (int j = n; j >= 0; --j)
                    acc = acc + b(j) * x[k + n - j];
                w[k] = acc;
            }
        }
    }

    // One lane m of a group of four outputs starting at y[t], from w[k..k+3].
    T groupLane(const T* w, const T* y, int t, int k, int m) const
    {
        const int n = n_;
        const T* R = table_.data();
        // Product of the output j places before the group with its weight in lane m.
        auto Y = [&](int j) { return y[t - j] * R[4 * (j - 1) + m]; };
        const T W0 = w[k] * R[4 * n + m], W1 = w[k + 1] * R[4 * n + 4 + m], W2 = w[k + 2] * R[4 * n + 8 + m];
        // w[k+3] reaches only the last lane, with weight one. The other lanes still add a zero in
        // its place.
        const T W3 = m == 3 ? w[k + 3] : T(0);
        switch (n)
        {
        case 1:
            return (Y(1) + W0) + ((W1 + W2) + W3);
        case 2:
            return (Y(2) + Y(1)) + ((W0 + W1) + (W2 + W3));
        case 3:
            return ((Y(3) + Y(2)) + W3) + ((Y(1) + W0) + (W1 + W2));
        case 4:
            return ((Y(4) + Y(3)) + (Y(2) + Y(1))) + ((W0 + W1) + (W2 + W3));
        default:
            break;
        }
        T acc = 0;
        int j = n;
        // Runs of four past outputs, oldest first, leave j between 1 and 4 for n of at least 1.
        // Order 5 does one run and ends at j = 1, order 8 one run and j = 4.
        for (int run = 0; run < (n - 1) / 4; ++run, j -= 4)
            acc = acc + ((Y(j) + Y(j - 1)) + (Y(j - 2) + Y(j - 3)));
        switch (j)
        {
        case 1:
            return acc + (((Y(1) + W0) + W3) + (W1 + W2));
        case 2:
            return acc + ((Y(2) + Y(1)) + ((W0 + W1) + (W2 + W3)));
        case 3:
            return (acc + W3) + ((W1 + W2) + ((Y(3) + Y(2)) + (Y(1) + W0)));
        default:
            return acc + (((Y(4) + Y(3)) + (Y(2) + Y(1))) + ((W0 + W1) + (W2 + W3)));
        }
    }

    // Expects y[0] to y[n - 1] to be filled already and writes m outputs behind them, each group
    // building on the ones before.
    void recursive(const T* w, T* y, int m) const
    {
        const int n = n_;
        const int groups = m / 4;
        for (int g = 0; g < groups; ++g)
        {
            const int t = n + 4 * g;
            T lanes[4];
            for (int l = 0; l < 4; ++l)
                lanes[l] = groupLane(w, y, t, 4 * g, l);
            for (int l = 0; l < 4; ++l)
                y[t + l] = lanes[l];
        }
        // Column 0 of the table is alpha, which is all a single output needs.
        auto al = [this](int j) { return table_[4 * (j - 1)]; };
        for (int k = 4 * groups; k < m; ++k)
        {
            const int t = n + k;
            const T wk = w[k];
            switch (n)
            {
            case 1:
                y[t] = al(1) * y[t - 1] + wk;
                break;
            case 2:
                y[t] = al(1) * y[t - 1] + (wk + al(2) * y[t - 2]);
                break;
            case 3:
                y[t] = (al(1) * y[t - 1] + al(2) * y[t - 2]) + (wk + al(3) * y[t - 3]);
                break;
            case 4:
                y[t] = (al(1) * y[t - 1] + al(2) * y[t - 2]) + ((al(3) * y[t - 3] + al(4) * y[t - 4]) + wk);
                break;
            default:
            {
                T acc = 0;
                for (int j = n; j >= 1; --j)
                    acc = acc + al(j) * y[t - j];
                y[t] = acc + wk;
            }
            }
        }
    }

    // y[i] belongs to x[i + 2], so two earlier outputs must precede y, and x must hold count + 2
    // samples.
    void order2Block(const T* x, T* y, int count) const
    {
        const T b0 = taps_[0], b1 = taps_[1], b2 = taps_[2], a1 = taps_[3], a2 = taps_[4];
        int i = 0;
        for (; i + 8 <= count; i += 8)
        {
            T out[8];
            for (int c = 0; c < 8; ++c)
            {
                auto X = [&](int r) { return x[i + r] * T(table8_[8 * r + c]); };
                const T p2 = y[i - 2] * T(table8_[80 + c]), p1 = y[i - 1] * T(table8_[88 + c]);
                out[c] = (((X(0) + X(1)) + (X(2) + X(3))) + ((X(4) + X(5)) + (X(6) + X(7)))) +
                         ((p2 + p1) + (X(8) + X(9)));
            }
            for (int c = 0; c < 8; ++c)
                y[i + c] = out[c];
        }
        // Up to seven outputs remain. They subtract the a1 and a2 products one after the other, so
        // their rounding differs from the eight-output form.
        for (; i < count; ++i)
            y[i] = (((b2 * x[i] + b1 * x[i + 1]) + b0 * x[i + 2]) - a1 * y[i - 1]) - a2 * y[i - 2];
    }

    int n_;
    // Sizes are 2n + 1 taps, n + 1 delay entries and 4n + 12 look-ahead weights.
    std::vector<T> taps_, d_, table_;
    // Stays empty unless order2_ is set and T is four bytes wide.
    std::vector<float> table8_;
    bool order2_;
};

// Transposed direct form II in long double from the caller's taps (b0..bN, a0..aN).
template <typename T>
std::vector<long double> reference(const std::vector<T>& in, int n, const std::vector<T>& x)
{
    std::vector<long double> b(n + 1), a(n + 1), d(n + 1, 0.0L), y(x.size());
    for (int i = 0; i <= n; ++i)
    {
        // Divides by a0 directly in long double, without the rounded reciprocal that Filter uses.
        b[i] = static_cast<long double>(in[i]) / in[n + 1];
        a[i] = static_cast<long double>(in[n + 1 + i]) / in[n + 1];
    }
    for (size_t t = 0; t < x.size(); ++t)
    {
        // The output is formed before the delay line moves on. The extra last entry of d stays
        // zero and ends the chain.
        const long double v = x[t], out = b[0] * v + d[0];
        for (int k = 0; k < n; ++k)
            d[k] = b[k + 1] * v - a[k + 1] * out + d[k + 1];
        y[t] = out;
    }
    return y;
}
} // namespace iirmodel
