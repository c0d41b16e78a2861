// The product: the reverberation engine behind the 26 host parameters, as "Kelm Quellarin".
#pragma once

#include "base_plug_in_processor.h"

#include "dsp/reverb/reverberation.h"

#include <array>

namespace kelm::plugin
{

// The 26 host parameters, in host order; host index i is engine parameter i. The names and ranges are the
// engine's own rows (ReverbParameters::rows); the units are the host's value texts.
extern const std::array<PlugInParameterRow, kelm::audio::ReverbParameters::NumParameters> kParameterRows;

// The row of an engine parameter (every engine parameter has one).
const PlugInParameterRow& parameterRowFor(int dspIndex);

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
