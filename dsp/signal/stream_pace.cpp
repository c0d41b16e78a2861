#include "dsp/signal/stream_pace.h"

#include <algorithm>
#include <cmath>

namespace kelm::audio
{

namespace
{

double seconds(StreamPace::Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

} // namespace

void StreamPace::restart(double sampleRate, int announcedBlock)
{
    rate = sampleRate > 0.0 ? sampleRate : 0.0;
    blockSeconds = rate > 0.0 ? std::max(announcedBlock, 0) / rate : 0.0;
    lead = 0.0;
    lastDuration = 0.0;
    lastOverrun = 0.0;
    started = false;
    open = false;
    ahead = false;
}

bool StreamPace::begin(int n, Clock::time_point now)
{
    if (rate <= 0.0 || n <= 0)
        return ahead;
    const double duration = n / rate;
    if (started)
    {
        const double elapsed = std::max(seconds(now - lastStart) - lastOverrun, 0.0);
        lead = lead * std::exp(-elapsed / leakSeconds) + lastDuration - elapsed;
        // A gap beyond the largest debt is a pause, after which the host owes nothing.
        lead = elapsed - lastDuration > maxDebtSeconds ? 0.0 : std::max(lead, -maxDebtSeconds);
    }
    const double threshold = marginSeconds + 2.0 * std::max(blockSeconds, duration);
    // Beyond twice the threshold the lead tells nothing more; bounding it keeps the way back short.
    lead = std::min(lead, 2.0 * threshold);
    started = true;
    lastStart = now;
    lastDuration = duration;
    lastOverrun = 0.0;
    open = true;
    if (!ahead && lead > threshold)
        ahead = true;
    else if (ahead && lead < 0.5 * threshold)
        ahead = false;
    return ahead;
}

void StreamPace::end(Clock::time_point now, bool ownWork)
{
    if (open)
    {
        lastOverrun = std::max(seconds(now - lastStart) - (ownWork ? 0.0 : lastDuration), 0.0);
        if (ownWork)
            lastDuration = 0.0;
    }
    open = false;
}

} // namespace kelm::audio
