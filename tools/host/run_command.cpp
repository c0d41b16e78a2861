/*
 * Carries out one command in a fixed order: read the input WAV if there is one, load the plug-in,
 * settle its channel layout, restore its state, apply the parameters, then do the command itself.
 * The order matters because the WAV's sample rate replaces the one in the options before loading,
 * and explicit parameters land on top of restored state. Each step that fails stops the run with a
 * non-zero status, and the error text travels up through one shared string that is printed at the
 * outermost level.
 */
#include "run_command.h"

#include "direct_render.h"
#include "editor_session.h"
#include "layout.h"
#include "parameters.h"
#include "plugin_loader.h"
#include "render.h"
#include "report.h"
#include "state.h"
#include "wav_io.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace kelm::host
{
namespace
{

// Relative paths resolve against the working directory; JUCE's getChildFile returns an absolute
// path unchanged.
juce::File fileAt(const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

bool writeState(juce::AudioPluginInstance& plugin, const juce::String& path, std::ostream& out,
                juce::String& error)
{
    juce::MemoryBlock state;
    if (!saveState(plugin, state))
    {
        error = "the plug-in returned no state";
        return false;
    }
    if (!fileAt(path).replaceWithData(state.getData(), state.getSize()))
    {
        error = "cannot write " + path;
        return false;
    }
    out << "state: " << state.getSize() << " bytes ("
        << (usesStateChunks(plugin) ? "plug-in chunk" : "host parameter bank") << ") -> " << path << "\n";
    return true;
}

// A random split wins over a list of lengths, and the list wins over the constant block size.
// describeSplit follows the same precedence, so a new mode has to be added to both.
BlockLengths blockLengthsOf(const Options& options)
{
    if (options.randomSplit)
        return BlockLengths::random(options.blockSize);
    if (!options.splitLengths.empty())
        return BlockLengths::cycle(options.splitLengths);
    return BlockLengths::constant(options.blockSize);
}

// The text starts with a space because it follows the block size directly: lengths 64 and 300 give
// " (split 64,300)", and constant blocks give an empty string.
juce::String describeSplit(const Options& options)
{
    if (options.randomSplit)
        return " (split random 1.." + juce::String(options.blockSize) + ")";
    juce::StringArray lengths;
    for (int n : options.splitLengths)
        lengths.add(juce::String(n));
    return lengths.isEmpty() ? juce::String() : " (split " + lengths.joinIntoString(",") + ")";
}

void printLayout(const LayoutOutcome& outcome, int inputs, int outputs, std::ostream& out)
{
    out << "layout: offered " << inputs << "," << outputs << " accepted " << (outcome.offered ? "yes" : "no");
    if (outcome.answered)
        out << ", reported " << outcome.reported.inputChannels << "," << outcome.reported.outputChannels
            << " (types " << outcome.reported.inputType << "," << outcome.reported.outputType << ")";
    else
        out << ", reported none";
    out << ", applied " << (outcome.applied ? "yes" : "no");
    // The layout can end up applied although the plug-in did not both accept and confirm the
    // offer; the note tells that case apart from a negotiated one.
    if (outcome.applied && !(outcome.offered && outcome.confirmed))
        out << " (the plug-in's fixed pins)";
    out << "\n";
}

int render(juce::AudioPluginInstance& plugin, const Options& options, juce::AudioBuffer<float> input,
           bool haveInputFile, double sampleRate, std::ostream& out, juce::String& error)
{
    // The seconds option is the tail after an input file, or the whole length without one. At
    // 48000 Hz, 2 s is 96000 samples, and a file of 48000 samples makes the total 144000. The sum
    // stays 64-bit until it is known to fit the int that audio buffers count in.
    const long long extra = std::llround(options.seconds * sampleRate);
    const long long total = haveInputFile ? input.getNumSamples() + extra : extra;
    if (total > std::numeric_limits<int>::max())
    {
        error = "the render is too long";
        return 1;
    }
    const int samples = static_cast<int>(total);
    auto* effect = effectOf(plugin);
    // Only the direct path works on the raw effect record, so a missing one is an error there
    // alone. This check must precede the impulse, which reads numInputs from the record.
    if (!options.announceLayout && effect == nullptr)
    {
        error = "not a VST 2.4 plug-in";
        return 1;
    }
    // A plug-in without inputs still gets a one-channel impulse buffer.
    if (!haveInputFile)
        input = makeImpulse(
            std::max(1, options.announceLayout ? plugin.getTotalNumInputChannels() : effect->numInputs),
            samples);

    juce::AudioBuffer<float> output;
    std::chrono::duration<double> busy{};
    // A render is an offline export: the host says so (its process level), and plug-ins that rebuild
    // asynchronously in real time then rebuild at once, so every render of the same input is the same.
    plugin.setNonRealtime(true);
    if (options.announceLayout)
    {
        // Preparation and release stay outside the timed span, so the cpu figure covers the block
        // loop and not the set-up.
        plugin.prepareToPlay(sampleRate, options.blockSize);
        const auto started = std::chrono::steady_clock::now();
        output = renderThrough(plugin, input, samples, blockLengthsOf(options));
        busy = std::chrono::steady_clock::now() - started;
        plugin.releaseResources();
    }
    else
    {
        auto direct = renderDirect(*effect, input, samples, blockLengthsOf(options), sampleRate);
        busy = std::chrono::duration<double>(direct.processSeconds);
        out << "outputs: " << describeUnwritten(direct) << "\n";
        output = std::move(direct.output);
    }

    // The audio is written before it is scanned, so a render with non-finite samples still leaves
    // its file behind; the summary flags it, and the status does not change.
    if (!writeWav(fileAt(options.outputFile), output, sampleRate, error))
        return 1;

    float peak = 0.0f;
    bool finite = true;
    for (int c = 0; c < output.getNumChannels(); ++c)
        for (int n = 0; n < output.getNumSamples(); ++n)
        {
            const float v = output.getSample(c, n);
            finite = finite && std::isfinite(v);
            // The argument order matters: std::max keeps its first argument when the comparison
            // with a NaN is false, so the peak stays a number. An infinity does become the peak.
            peak = std::max(peak, std::abs(v));
        }
    out << "rendered: " << samples << " samples, " << output.getNumChannels() << " channels, block "
        << options.blockSize << describeSplit(options) << ", rate " << sampleRate << ", peak " << peak
        << (finite ? "" : ", NOT FINITE") << " -> " << options.outputFile << "\n";
    // Wall time of the block loop (one thread) against the duration of the audio: the share of one core
    // the plug-in needs in real time.
    const double audioSeconds = samples / sampleRate;
    // For example, 50 ms of work for 2000 ms of audio prints 2.50 %. An empty render prints 0.00
    // instead of dividing by zero.
    out << "cpu: " << juce::String(busy.count() * 1000.0, 1) << " ms for "
        << juce::String(audioSeconds * 1000.0, 1) << " ms of audio ("
        << juce::String(audioSeconds > 0.0 ? 100.0 * busy.count() / audioSeconds : 0.0, 2)
        << " % of real time on one core)\n";

    // The state is taken after rendering, so it includes whatever processing changed in it. If
    // this fails, the WAV is already on disk.
    if (options.stateOut.isNotEmpty() && !writeState(plugin, options.stateOut, out, error))
        return 1;
    return 0;
}

int run(const Options& options, std::ostream& out, juce::String& error)
{
    double sampleRate = options.sampleRate;
    juce::AudioBuffer<float> input;
    const bool haveInputFile = options.command == Command::Render && options.inputWav.isNotEmpty();
    if (haveInputFile && !readWav(fileAt(options.inputWav), input, sampleRate, error))
        return 1;

    auto plugin = loadVst2Plugin(options.module, sampleRate, options.blockSize, error);
    if (plugin == nullptr)
        return 1;

    // A negative input count means no layout was requested, and the plug-in keeps the one it
    // loaded with.
    if (options.inputs >= 0)
    {
        const auto outcome = negotiateLayout(*plugin, options.inputs, options.outputs);
        printLayout(outcome, options.inputs, options.outputs, out);
        // The test is on the applied layout, not on the plug-in's answer, so one with matching
        // fixed pins passes even if it refused the offer.
        if (!outcome.applied)
        {
            error = "the plug-in does not take that layout";
            return 1;
        }
    }

    if (options.stateIn.isNotEmpty())
    {
        juce::MemoryBlock state;
        if (!fileAt(options.stateIn).loadFileAsData(state) || !loadState(*plugin, state))
        {
            error = "cannot load state from " + options.stateIn;
            return 1;
        }
    }

    // Assignments are applied in the order given, and the first failure ends the run before any
    // output is produced.
    for (const auto& assignment : options.parameters)
        if (!applyParameter(*plugin, assignment, error))
            return 1;

    switch (options.command)
    {
    case Command::Info:
        out << describePlugin(*plugin);
        return 0;
    case Command::Render:
        // Without an input file the moved buffer is empty, and render fills it with an impulse.
        return render(*plugin, options, std::move(input), haveInputFile, sampleRate, out, error);
    case Command::SaveState:
        return writeState(*plugin, options.outputFile, out, error) ? 0 : 1;
    case Command::Editor:
    {
        // The session takes over ownership of the plug-in, so nothing here may use it afterwards.
        EditorSessionOptions session;
        session.sampleRate = sampleRate;
        session.blockSize = options.blockSize;
        session.idleSeconds = options.seconds;
        return runEditorSession(std::move(plugin), session, out, error);
    }
    }
    // A command value without a case ends here with no error text, which runCommand reports as
    // "failed".
    return 1;
}

} // namespace

int runCommand(const Options& options, std::ostream& out, std::ostream& err)
{
    juce::String error;
    const int status = run(options, out, error);
    if (status != 0)
        err << "kqhost: " << (error.isEmpty() ? juce::String("failed") : error) << "\n";
    return status;
}

} // namespace kelm::host
