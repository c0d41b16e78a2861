/*
 * Saves and restores plug-in state by one of two routes: the plug-in's own chunk or JUCE's state
 * block. Both directions choose with the same flag test, so bytes return by the route they came
 * from.
 */
#include "state.h"

#include "vst2_access.h"

#include <limits>

namespace kelm::host
{

bool usesStateChunks(juce::AudioPluginInstance& plugin)
{
    const auto* effect = effectOf(plugin);
    return effect != nullptr && (effect->flags & Vst2::effFlagsProgramChunks) != 0;
}

bool saveState(juce::AudioPluginInstance& plugin, juce::MemoryBlock& state)
{
    state.reset();
    if (usesStateChunks(plugin))
        return juce::VSTPluginFormat::getChunkData(&plugin, state, false) && state.getSize() > 0;
    plugin.getStateInformation(state);
    return state.getSize() > 0;
}

bool loadState(juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
{
    // Both JUCE calls below take the size as an int.
    if (state.getSize() == 0 || state.getSize() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return false;
    if (usesStateChunks(plugin))
        return juce::VSTPluginFormat::setChunkData(&plugin, state.getData(),
                                                   static_cast<int>(state.getSize()), false);
    // This call returns nothing, so true only means the data was handed over.
    plugin.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    return true;
}

} // namespace kelm::host
