/*
 * Scans a block first and copies it only when some sample has to be silenced; a block without
 * storage comes back as it is from either function.
 */
#include "dsp/dormant/usable_input.h"

#include "dsp/signal/usable_samples.h"

namespace kelm::audio
{

Signal<float> usableInput(const Signal<float>& block)
{
    if (!block.hasStorage() || allUsable(block))
        return block;
    return usableCopy(block);
}

Signal<float> usableCopy(const Signal<float>& block)
{
    if (!block.hasStorage() || block.numSamples <= 0)
        return block;
    Signal<float> copy; // fresh storage of the block's shape
    silenceUnusableSamples(block, copy);
    return copy;
}

} // namespace kelm::audio
