// The pins of the module's VST 2.4 effect record, as a host uses them.
//
// JUCE's wrapper declares the most channels the processor takes (8 inputs, 8 outputs), and a host hands that
// many buffers to every processing call, but the wrapper processes and writes only the channels of the
// processor's current layout: stereo until the host announces a speaker arrangement, which many hosts never
// do. So a host that never announces one would lose channels 3 to 8 (outputs left silent, or holding stale
// samples in a host that reuses its buffers), and after a negotiated layout smaller than the pins the outputs
// beyond it would never be written.
//
// This layer closes both gaps without changing what the host sees: the declared pin counts stay as they are
// (they never change, so no host has to follow a change of them), the processor starts with the layout of
// those counts, channels without speaker names (so the engine routes them by its default speaker layouts),
// and every processing call leaves silence on the declared outputs the current layout does not process.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Vst2
{
struct AEffect;
}

namespace kelm::plugin
{

// Takes over `effect`, the record JUCE's wrapper made for `processor`, before the host sees it: the record's
// callbacks and its instance field become this layer's, which forward every call to the wrapper; the
// processor's buses become the declared pin counts. The layer's per-instance state goes with the record's
// effClose.
void processEveryDeclaredPin(juce::AudioProcessor& processor, Vst2::AEffect& effect);

} // namespace kelm::plugin
