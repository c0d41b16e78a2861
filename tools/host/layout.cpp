/*
 * Asks the plug-in about a pair of channel counts and touches the instance's buses only when the
 * reply or the pin counts support that pair. Each early return leaves the later outcome fields
 * false.
 */
#include "layout.h"

namespace kelm::host
{

LayoutOutcome negotiateLayout(juce::AudioPluginInstance& plugin, int inputs, int outputs)
{
    LayoutOutcome outcome;
    auto* effect = effectOf(plugin);
    if (effect == nullptr || inputs < 0 || outputs < 0)
        return outcome;

    outcome.offered = offerSpeakerArrangement(*effect, inputs, outputs);
    outcome.answered = querySpeakerArrangement(*effect, outcome.reported);
    outcome.confirmed = outcome.answered && outcome.reported.inputChannels == inputs &&
                        outcome.reported.outputChannels == outputs;

    const bool fixedPins = effect->numInputs == inputs && effect->numOutputs == outputs;
    // Acceptance alone isn't enough: a plug-in may accept 1 in, 2 out yet report 2 in, 2 out.
    if (!(outcome.offered && outcome.confirmed) && !fixedPins)
        return outcome;

    auto layout = plugin.getBusesLayout();
    if (!layout.inputBuses.isEmpty())
        layout.inputBuses.getReference(0) = juce::AudioChannelSet::canonicalChannelSet(inputs);
    if (!layout.outputBuses.isEmpty())
        layout.outputBuses.getReference(0) = juce::AudioChannelSet::canonicalChannelSet(outputs);
    outcome.applied = plugin.setBusesLayout(layout);
    return outcome;
}

} // namespace kelm::host
