// Linear prediction shared by the repair processors: autoregressive analysis of every channel of a frame
// (autocorrelation method, Levinson-Durbin recursion) and the re-synthesis of gaps by prediction forwards
// from the samples before a gap and backwards from the samples after it, cross-faded with a raised cosine.
//
// Coefficients: a Signal<float> of one channel per analysed channel and m samples (the model size, m >= 2):
// a[0] = 1, a[1] .. a[m - 1]; a sample is predicted as -(a[1] x[i - 1] + ... + a[m - 1] x[i - m + 1]). The
// callers window a frame before analysing it; nothing here applies a window.
#pragma once

#include "dsp/signal/signal.h"

#include <vector>

namespace kelm::audio
{

// A gap to re-synthesise: samples [start, end) of one channel.
struct GapRun
{
    int channel = 0;
    int start = 0;
    int end = 0;
};

// Prediction-error filter of order p >= 1 over n samples into coefficients[0 .. p] (p + 1 doubles; a[0] and
// a[1] are written in every case). False when the recursion's prediction error turns negative (numerically
// indefinite autocorrelation); the coefficients are then incomplete.
bool levinsonDurbin(const float* samples, int n, double* coefficients, int order);

// Coefficients of every channel with model size m (order m - 1). A channel whose analysis fails predicts
// zeros: 1 followed by m - 1 zeros.
Signal<float> computePredictionCoefficients(const Signal<float>& frame, int modelSize);

// Rewrites samples [start, end) of one channel of destination: the forward prediction from the m samples of
// source before start, cross-faded (0 at start, nearly 1 at the end) into the backward prediction from the m
// samples of source from end on. Both histories come from source. A gap whose histories do not lie inside the
// channel, an empty gap or an unknown channel leaves the destination as it is.
void interpolateGap(const Signal<float>& source, const Signal<float>& destination,
                    const Signal<float>& coefficients, int channel, int start, int end);

// A deep copy of source with every run re-synthesised in list order. Every history is read from source, so
// the repair of one run never feeds another's, and the order of the runs does not matter. Run is any record
// with the int fields channel, start and end.
template <typename Run>
Signal<float> repairRuns(const Signal<float>& source, const Signal<float>& coefficients,
                         const std::vector<Run>& runs)
{
    Signal<float> result = source.clone();
    for (const Run& run : runs)
        interpolateGap(source, result, coefficients, run.channel, run.start, run.end);
    return result;
}

} // namespace kelm::audio
