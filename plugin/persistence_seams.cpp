// The persistence layer's entry points as the processor uses them before that layer exists: no settings
// file, no translations, no presets (an empty program list) and no state chunk. The persistence layer
// replaces this file.
#include "base_plug_in_processor.h"

void BasePlugInProcessor::createPropertiesFile() {}

void BasePlugInProcessor::loadTranslations() {}

void BasePlugInProcessor::initialisePresets()
{
    currentProgram = resetProgram;
}

void BasePlugInProcessor::setCurrentProgram(int index)
{
    if (juce::isPositiveAndBelow(index, programList.size()))
        currentProgram = index;
}

void BasePlugInProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    destination.reset();
}

void BasePlugInProcessor::setStateInformation(const void*, int) {}
