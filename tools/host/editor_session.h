// `kqhost editor`: opens the plug-in's editor in a real window through the host side of the VST 2.4 editor
// calls (open, get-rect, idle, close), works it with synthetic pointer and key input on the X display, and
// reports what happened: the open time, the menus and the about box shown and closed, the size after a drag
// of the resize corner, the idle cost, the close and the unload.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <ostream>

namespace kelm::host
{

struct EditorSessionOptions
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    double idleSeconds = 2.0; // how long the open editor is left alone to measure its idle cost
};

// Takes the plug-in and unloads it at the end. Returns 0 when every step succeeded, 1 otherwise (with
// `error` set). Needs an X display (run under xvfb-run).
int runEditorSession(std::unique_ptr<juce::AudioPluginInstance> plugin, const EditorSessionOptions& options,
                     std::ostream& out, juce::String& error);

} // namespace kelm::host
