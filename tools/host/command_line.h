// The host's command line.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace kelm::host
{

enum class Command
{
    Info,
    Render,
    SaveState,
    Editor
};

struct Options
{
    Command command = Command::Info;
    juce::String module;
    juce::String inputWav;        // render: input file; empty = impulse
    juce::String outputFile;      // render: WAV; save-state: chunk
    juce::String stateIn;         // state to load before anything else
    juce::String stateOut;        // render: state to save afterwards
    juce::StringArray parameters; // "INDEX=VALUE" / "NAME=VALUE"
    int inputs = -1;              // -1: keep the plug-in's own layout
    int outputs = -1;
    bool announceLayout = true; // render: false drives the declared pins without any speaker arrangement
    double sampleRate = 48000.0;
    int blockSize = 512;           // the longest block, which the plug-in is prepared for
    std::vector<int> splitLengths; // render: block lengths to repeat in place of blockSize
    bool randomSplit = false;      // render: random block lengths 1..blockSize
    double seconds = 2.0;          // impulse length, or the tail added after an input file
};

extern const char* const kUsage;

// Parses argv[1..]. Returns nothing (with `error` set) on a malformed command line.
std::optional<Options> parseCommandLine(const juce::StringArray& args, juce::String& error);

} // namespace kelm::host
