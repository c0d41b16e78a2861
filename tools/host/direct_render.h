// Rendering straight through a plug-in's effect record, as a host that never announces a speaker arrangement
// does: no effSetSpeakerArrangement, one buffer for every declared pin, processReplacing per block. JUCE's
// host announces its buses before every prepare, so this path bypasses it.
#pragma once

#include "render.h"
#include "vst2_access.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace kelm::host
{

struct DirectRender
{
    // One channel per declared output. Samples the plug-in did not write are 0.
    juce::AudioBuffer<float> output;
    // Per declared output: the blocks in which the plug-in left at least one sample of it unwritten (every
    // output buffer holds a marker value before each call).
    std::vector<int> unwrittenBlocks;
    int blocks = 0;
    // Wall time of the block loop alone (resuming prepares the plug-in and is not counted).
    double processSeconds = 0.0;
};

// Resumes the plug-in at `sampleRate` with the longest of `lengths` as its block size, runs `input` through
// processReplacing in blocks of the lengths `lengths` gives (the last may be shorter; inputs beyond those of
// `input`, and samples past its end, get silence), and suspends it again. Outputs and inputs are separate
// buffers.
DirectRender renderDirect(Vst2::AEffect& effect, const juce::AudioBuffer<float>& input, int samples,
                          BlockLengths lengths, double sampleRate);

// "every declared output written in every block", or "left unwritten: " and the outputs that were not
// (numbered from 1), each with its count of blocks.
juce::String describeUnwritten(const DirectRender& render);

} // namespace kelm::host
