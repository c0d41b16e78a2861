// The pins of the module's VST 2.4 effect record, as a host uses them.
//
// JUCE's wrapper declares the most channels the processor takes (8 inputs, 8 outputs), but processes and
// writes only the channels of the processor's current layout: stereo until the host announces a speaker
// arrangement, which many hosts never do. So a host that never announces one would lose channels 3 to 8
// (outputs left silent, or holding stale samples in a host that reuses its buffers), and after a negotiated
// layout smaller than the pins the outputs beyond it would never be written.
//
// This layer closes both gaps without changing what the host sees: the declared pin counts stay as they are
// (they never change, so no host has to follow a change of them), the processor starts with the layout of
// those counts, channels without speaker names (so the engine routes them by its default speaker layouts),
// and every processing call leaves silence on the declared outputs the current layout does not process.
// Once the processor has accepted an arrangement, a host may hand over only the buffers of that arrangement
// (some pass no more pointers than that): from then on only those pins are read or written.
//
// It also keeps the wrapper within what it was prepared for, whatever the host sends: a call longer than the
// block the wrapper was prepared for reaches it in pieces no longer than that block (the channels the wrapper
// substitutes for shared or null output pins hold no more, and the processor's storage is sized for it), and
// a call while suspended, when the wrapper has released its channels, gets silence on the pins it may write.
// A host call that changes what the wrapper processes with (suspend, resume, rate, block length, arrangement)
// waits for a processing call under way to end, and a processing call that comes meanwhile gets silence: some
// hosts make such calls on another thread while they process.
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
