/*
 * Tabulates a half-cosine rise and moves a value along it. FadeCurve holds only the gains, while
 * position and end points live in Glide, so one curve can serve several glides. glideTo sets the
 * end points, next (also called by apply) advances done, and reaching the curve's end turns the
 * glide back into a constant.
 */
#include "dsp/signal/glide.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelm::audio
{

void FadeCurve::setLength(int samples)
{
    rise.assign(static_cast<std::size_t>(std::max(samples, 0)), 0.0f);
    const double step = std::numbers::pi / static_cast<double>(std::max(samples, 1));
    // Four samples give 0, 0.146, 0.5 and 0.854; the final 1 is not stored, and read supplies it
    // past the end.
    for (std::size_t k = 0; k < rise.size(); ++k)
        rise[k] = static_cast<float>(0.5 - 0.5 * std::cos(step * static_cast<double>(k)));
}

void FadeCurve::read(int first, float* out, int n) const
{
    const int inTable = std::clamp(length() - first, 0, n);
    if (inTable > 0)
        std::copy_n(rise.data() + first, inTable, out);
    std::fill(out + inTable, out + n, 1.0f);
}

void Glide::jumpTo(float value)
{
    from = to = value;
    done = 0;
    gliding = false;
}

float Glide::current(const FadeCurve& curve) const
{
    return gliding ? from + (to - from) * curve.at(done) : to;
}

void Glide::glideTo(float target, const FadeCurve& curve)
{
    if (target == to)
        return;
    if (curve.length() == 0)
    {
        jumpTo(target);
        return;
    }
    // Must run before to and done change, as current reads both: a glide from 0 to 1 retargeted
    // halfway restarts from 0.5.
    from = current(curve);
    to = target;
    done = 0;
    gliding = true;
}

void Glide::next(const FadeCurve& curve, float* out, int n)
{
    if (!gliding)
    {
        std::fill(out, out + n, to);
        return;
    }
    // Past the curve's end the value is the target itself, not from + (to - from) rounded.
    const int inTable = std::clamp(curve.length() - done, 0, n);
    // out holds the gains first and is then overwritten in place with the values.
    curve.read(done, out, inTable);
    const float span = to - from;
    for (int j = 0; j < inTable; ++j)
        out[j] = from + span * out[j];
    std::fill(out + inTable, out + n, to);
    done += n;
    if (done >= curve.length())
        jumpTo(to);
}

void Glide::apply(const FadeCurve& curve, Signal<float>& x, Signal<float>& work)
{
    const int n = x.numSamples;
    if (!gliding)
    {
        if (to != 1.0f)
            for (int ch = 0; ch < x.numChannels; ++ch)
                vp_mul_scalar_inplace_f32(to, x[ch], n);
        return;
    }
    work.resize(1, n);
    next(curve, work[0], n);
    for (int ch = 0; ch < x.numChannels; ++ch)
        vp_mul_inplace_f32(work[0], x[ch], n);
}

} // namespace kelm::audio
