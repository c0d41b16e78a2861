// kqhost: a headless VST 2.4 host for inspecting, rendering through and saving the state of a plug-in.
#include "command_line.h"
#include "run_command.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main(int argc, char* argv[])
{
    // The host's message thread is this one; plug-ins that post messages find a message manager.
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    juce::String error;
    const auto options = kelm::host::parseCommandLine(args, error);
    if (!options)
    {
        std::cerr << "kqhost: " << error << "\n" << kelm::host::kUsage;
        return 2;
    }
    return kelm::host::runCommand(*options, std::cout, std::cerr);
}
