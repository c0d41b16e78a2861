// Which parts a change makes stale, and the serials of changes and builds.
#include "dsp/reverb/rebuild_schedule.h"

namespace kelm::audio
{

RebuildSchedule::Parts RebuildSchedule::partsChangedBy(int index)
{
    Parts parts{};
    switch (index)
    {
    case ReverbParameters::ReverbTime:
        // The reverberation time enters both the line filters and the early-reflection settings,
        // so both go stale.
        parts[filterPart] = true;
        parts[earlyPart] = true;
        break;
    case ReverbParameters::LowBoost:
    case ReverbParameters::CrossOverFreq:
    case ReverbParameters::CutOffFreq:
        parts[filterPart] = true;
        break;
    case ReverbParameters::RoomSize:
        // filterPart is not marked: a rebuilt room brings its own line filters, and
        // Reverberation::rebuild skips the separate filter update when the room is due.
        parts[roomPart] = true;
        parts[earlyPart] = true;
        break;
    case ReverbParameters::ERLevel:
    case ReverbParameters::ERType:
        parts[earlyPart] = true;
        break;
    case ReverbParameters::PostHPCutOff:
    case ReverbParameters::PostHPSlope:
    case ReverbParameters::PostLSCutOff:
    case ReverbParameters::PostLSGain:
    case ReverbParameters::PostLSSlope:
    case ReverbParameters::PostHSCutOff:
    case ReverbParameters::PostHSGain:
    case ReverbParameters::PostHSSlope:
    case ReverbParameters::PostLPCutOff:
    case ReverbParameters::PostLPSlope:
        // The early reflections' responses are filtered by the post equaliser too.
        parts[earlyPart] = true;
        parts[postPart] = true;
        break;
    default: // levels, stereo spread and the switches are read block by block
        break;
    }
    return parts;
}

uint32_t RebuildSchedule::recordChange(int index)
{
    // fetch_add returns the value before the addition, so the first change gets 1. A change that
    // marks no part still draws a serial.
    const uint32_t serial = changeSerial.fetch_add(1, std::memory_order_acq_rel) + 1;
    mark(partsChangedBy(index), serial);
    return serial;
}

void RebuildSchedule::mark(const Parts& parts, uint32_t serial)
{
    for (int p = 0; p < numParts; ++p)
    {
        if (!parts[p])
            continue;
        std::atomic<uint32_t>& newest = wanted[p];
        uint32_t seen = newest.load(std::memory_order_relaxed);
        // A failed exchange reloads seen. If it was 5, serial is 7 and another thread has just
        // written 8, the loop ends and 8 stays.
        while (seen < serial && !newest.compare_exchange_weak(seen, serial, std::memory_order_release))
        {
        }
    }
}

uint32_t RebuildSchedule::settle()
{
    const uint32_t serial = changeSerial.load(std::memory_order_acquire);
    for (int p = 0; p < numParts; ++p)
    {
        wanted[p].exchange(serial, std::memory_order_acq_rel);
        // With all three equal, isStale is false and inForce returns at least this serial.
        built[p].store(serial);
        voidTag[p].store(serial);
    }
    return serial;
}

RebuildSchedule::Due RebuildSchedule::takeDue(const Parts& allowed)
{
    Due due;
    for (int p = 0; p < numParts; ++p)
    {
        const uint32_t newest = wanted[p].load(std::memory_order_acquire);
        // Tested for inequality, so the 0 stored by leaveUnbuilt makes a marked part due again.
        due.parts[p] = allowed[p] && newest != built[p].load(std::memory_order_relaxed);
        // Counted as built before the build has run, so a caller that gives up must call
        // leaveUnbuilt.
        if (due.parts[p])
            built[p].store(newest, std::memory_order_relaxed);
    }
    due.tag = changeSerial.load(std::memory_order_acquire);
    return due;
}

} // namespace kelm::audio
