// Until the product's own editor exists, the plug-in opens the framework's generic editor over its host
// parameters.
#include "quellarin_audio_processor.h"

juce::AudioProcessorEditor* createQuellarinEditor(QuellarinAudioProcessor& processor)
{
    return new juce::GenericAudioProcessorEditor(processor);
}
