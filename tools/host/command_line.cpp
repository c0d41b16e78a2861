/*
 * Turns the argument list into an Options value, or into nothing plus a message in error. The
 * first two arguments are the command and the module; parseCommandLine walks the rest from left to
 * right and hands the two comma-separated values to parseSplit and parseLayout. Limits on a single
 * value are tested as it is read, while rules that tie options together wait until the whole list
 * has been seen. Parsing stops at the first error.
 */
#include "command_line.h"

namespace kelm::host
{

// The defaults quoted here are typed by hand and must be kept equal to the initialisers in
// Options: 48000 Hz, 512 samples and 2 seconds.
const char* const kUsage =
    "usage:\n"
    "  kqhost info MODULE\n"
    "      print what a host sees: identity, category, pins, parameters, programs\n"
    "  kqhost render MODULE --out OUT.wav [--in IN.wav] [options]\n"
    "      render IN.wav (or a unit impulse) to a 32-bit float WAV\n"
    "  kqhost save-state MODULE --out STATE.bin [options]\n"
    "      save the plug-in's state chunk\n"
    "  kqhost editor MODULE [--seconds S] [options]\n"
    "      open the editor in a window (needs an X display with XTEST, e.g. xvfb-run -a), show and close\n"
    "      its menus and about box, resize, idle for S seconds (default 2), close and unload\n"
    "options:\n"
    "  --layout IN,OUT     channel counts, offered through the speaker-arrangement calls\n"
    "  --no-arrangement    (render) announce no speaker arrangement, as some hosts never do: every\n"
    "                      declared pin gets a buffer, each output holds a marker before each call,\n"
    "                      and outputs the plug-in left unwritten are reported\n"
    "  --rate HZ           sample rate (default 48000; an input file's own rate wins)\n"
    "  --block N           block size (default 512); with --split the longest block\n"
    "  --split L1,L2,...   (render) hand the plug-in blocks of these lengths, repeated, as a host that cuts "
    "its\n"
    "                      blocks at automation events does; each at most --block\n"
    "  --split random      (render) blocks of random lengths 1..--block (fixed seed: the same every run)\n"
    "  --seconds S         impulse length, or tail after the input file (default 2)\n"
    "  --state FILE        load this state chunk first\n"
    "  --param I=V         set parameter I (index or name) to V in [0, 1]; repeatable\n"
    "  --save-state FILE   (render) save the state chunk after rendering\n";

namespace
{

// "random", or a comma-separated list of lengths of at least 1.
bool parseSplit(const juce::String& text, Options& options)
{
    // Starting from an empty list makes a later --split replace an earlier one: 64,32 followed by
    // random leaves no lengths and only randomSplit set.
    options.splitLengths.clear();
    options.randomSplit = text == "random";
    if (options.randomSplit)
        return true;
    juce::StringArray items;
    items.addTokens(text, ",", "");
    for (const auto& item : items)
    {
        const auto trimmed = item.trim();
        // Six digits at most keep the value at or below 999999, so getIntValue cannot overflow.
        // The digits test turns away signs and fractions, and the empty test catches the gap in
        // 64,,32, which containsOnly alone would let through.
        if (trimmed.isEmpty() || !trimmed.containsOnly("0123456789") || trimmed.length() > 6 ||
            trimmed.getIntValue() < 1)
            return false;
        options.splitLengths.push_back(trimmed.getIntValue());
    }
    return !options.splitLengths.empty();
}

// Splits at the first comma, so in 2,2,2 the second half is 2,2 and fails the digits test. 0,2 is
// accepted, while 0,0 is refused. The results are written before the range check, so they mean
// nothing when this returns false.
bool parseLayout(const juce::String& text, int& inputs, int& outputs)
{
    const auto in = text.upToFirstOccurrenceOf(",", false, false).trim();
    const auto out = text.fromFirstOccurrenceOf(",", false, false).trim();
    if (!text.contains(",") || !in.containsOnly("0123456789") || !out.containsOnly("0123456789") ||
        in.isEmpty() || out.isEmpty())
        return false;
    inputs = in.getIntValue();
    outputs = out.getIntValue();
    return inputs <= 64 && outputs <= 64 && inputs + outputs > 0;
}

} // namespace

std::optional<Options> parseCommandLine(const juce::StringArray& args, juce::String& error)
{
    if (args.size() < 2)
    {
        error = "missing command or module";
        return std::nullopt;
    }

    Options options;
    if (args[0] == "info")
        options.command = Command::Info;
    else if (args[0] == "render")
        options.command = Command::Render;
    else if (args[0] == "save-state")
        options.command = Command::SaveState;
    else if (args[0] == "editor")
        options.command = Command::Editor;
    else
    {
        error = "unknown command: " + args[0];
        return std::nullopt;
    }
    options.module = args[1];

    for (int i = 2; i < args.size(); ++i)
    {
        const auto& flag = args[i];
        if (flag == "--no-arrangement")
        {
            options.announceLayout = false;
            continue;
        }
        // Every flag past this point takes a value, so an unrecognised flag that comes last is
        // reported as missing its value, not as unknown.
        if (i + 1 >= args.size())
        {
            error = "missing value after " + flag;
            return std::nullopt;
        }
        const auto& value = args[++i];

        // Repeating a flag overwrites its earlier value, except --param, whose settings pile up in
        // the order given and are not checked here.
        if (flag == "--in")
            options.inputWav = value;
        else if (flag == "--out")
            options.outputFile = value;
        else if (flag == "--state")
            options.stateIn = value;
        else if (flag == "--save-state")
            options.stateOut = value;
        else if (flag == "--param")
            options.parameters.add(value);
        else if (flag == "--layout")
        {
            if (!parseLayout(value, options.inputs, options.outputs))
            {
                error = "--layout wants IN,OUT channel counts (0..64): " + value;
                return std::nullopt;
            }
        }
        else if (flag == "--rate")
        {
            options.sampleRate = value.getDoubleValue();
            // Text without a number reads as 0 and falls below the range. Negating the in-range
            // test also refuses NaN, for which both comparisons are false.
            if (!(options.sampleRate >= 8000.0 && options.sampleRate <= 768000.0))
            {
                error = "--rate must be within 8000..768000: " + value;
                return std::nullopt;
            }
        }
        else if (flag == "--block")
        {
            options.blockSize = value.getIntValue();
            if (!value.containsOnly("0123456789") || options.blockSize < 1 || options.blockSize > 65536)
            {
                error = "--block must be within 1..65536: " + value;
                return std::nullopt;
            }
        }
        else if (flag == "--split")
        {
            if (!parseSplit(value, options))
            {
                error = "--split wants block lengths L1,L2,... (each at least 1) or random: " + value;
                return std::nullopt;
            }
        }
        else if (flag == "--seconds")
        {
            options.seconds = value.getDoubleValue();
            if (!(options.seconds >= 0.0 && options.seconds <= 600.0))
            {
                error = "--seconds must be within 0..600: " + value;
                return std::nullopt;
            }
        }
        else
        {
            error = "unknown option: " + flag;
            return std::nullopt;
        }
    }

    // Checked after the loop because --block may follow --split: --split 1024 --block 2048 is
    // valid, though 1024 exceeds the default of 512 still in force when the lengths are read.
    // Random splitting leaves the list empty and passes.
    for (int n : options.splitLengths)
        if (n > options.blockSize)
        {
            error = "--split lengths must be at most the --block size " + juce::String(options.blockSize) +
                    ": " + juce::String(n);
            return std::nullopt;
        }
    // inputs stays at -1 unless --layout was given, so 0 or more means a layout was asked for,
    // which contradicts announcing none.
    if (!options.announceLayout && (options.command != Command::Render || options.inputs >= 0))
    {
        error = "--no-arrangement renders only, without --layout";
        return std::nullopt;
    }
    if ((options.command == Command::Render || options.command == Command::SaveState) &&
        options.outputFile.isEmpty())
    {
        error = "--out is required";
        return std::nullopt;
    }
    return options;
}

} // namespace kelm::host
