// The product: the reverberation engine behind the 26 host parameters, as "Kelm Quellarin".
#pragma once

#include "base_plug_in_processor.h"

#include "dsp/reverb/reverberation.h"

#include <array>

namespace kelm::plugin
{

struct ParameterRow
{
    const char* name;
    const char* unit;
    float interval;
};

// Host index i is engine parameter i.
extern const std::array<ParameterRow, 26> kParameterRows;

} // namespace kelm::plugin

class QuellarinAudioProcessor : public BasePlugInProcessor
{
  public:
    // Takes ownership of `reverberation`.
    explicit QuellarinAudioProcessor(kelm::audio::Reverberation* reverberation);
    ~QuellarinAudioProcessor() override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
};

// The editor the processor opens; the editor layer defines it.
juce::AudioProcessorEditor* createQuellarinEditor(QuellarinAudioProcessor& processor);
