// JUCE's VST 2.4 wrapper, compiled here rather than from JUCE's own client source so that the module's
// VST 2.4 layer (declared_pins.h) can reach the effect record of each wrapper: JUCE offers no other way to
// it.
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp>

#include "base_plug_in_processor.h"
#include "declared_pins.h"

namespace
{

// The wrapper is the processor's play head; its record is not yet the host's when this runs.
void completeWrapper(juce::AudioProcessor& processor)
{
    if (auto* wrapper = dynamic_cast<JuceVSTWrapper*>(processor.getPlayHead()))
        kelm::plugin::processEveryDeclaredPin(processor, *wrapper->getAEffect());
}

const bool wrapperCompletionSet = (BasePlugInProcessor::setWrapperCompletion(completeWrapper), true);

} // namespace
