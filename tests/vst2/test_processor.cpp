/*
 * Scales and optionally inverts audio by a gain parameter that two fixed programs can also set.
 * The host obtains the processor from createPluginFilter, and each block reads the parameters
 * once, so a change takes effect at the next block. The state chunk carries the program index,
 * gain and inversion; its writer and reader must agree field by field on order and size.
 */
#include "test_processor.h"

#include <array>
#include <cstring>

namespace kelm::testing
{
namespace
{

struct Program
{
    const char* name;
    float gain;
};

// Gains that are exact in binary, so program changes give predictable bits.
constexpr std::array<Program, 2> kPrograms{{{"Half", 0.5f}, {"Eighth", 0.125f}}};

// The pairs {inputs, outputs} the processor accepts.
constexpr std::array<std::array<int, 2>, 4> kLayouts{{{1, 2}, {2, 2}, {6, 6}, {8, 8}}};

} // namespace

TestProcessor::TestProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
    // The base class owns both parameters after addParameter; the raw pointers only borrow them.
    // The default 0.5 matches program 0, the initial currentProgram.
    addParameter(gain = new juce::AudioParameterFloat(juce::ParameterID{"gain", 1}, "Gain",
                                                      juce::NormalisableRange<float>(0.0f, 1.0f), 0.5f));
    addParameter(invert = new juce::AudioParameterBool(juce::ParameterID{"invert", 1}, "Invert", false));
}

bool TestProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const int inputs = layouts.getMainInputChannels();
    const int outputs = layouts.getMainOutputChannels();
    // Only channel counts are compared, so any speaker arrangement with a listed pair passes.
    for (const auto& pair : kLayouts)
        if (pair[0] == inputs && pair[1] == outputs)
            return true;
    return false;
}

void TestProcessor::prepareToPlay(double, int) {}

void TestProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int inputs = getTotalNumInputChannels();
    const int outputs = getTotalNumOutputChannels();
    const int samples = buffer.getNumSamples();
    const float sign = invert->get() ? -1.0f : 1.0f;
    const float g = gain->get();
    // Without this exit, c % inputs below would divide by zero.
    if (inputs == 0)
    {
        buffer.clear();
        return;
    }

    // Outputs may share storage with inputs; go from the last channel down so every input channel is read
    // before the output channel of the same index overwrites it.
    for (int c = outputs - 1; c >= 0; --c)
    {
        // With 1 input, 2 outputs and gain 0.5, channel 1 gets input 0 times 1.0 first, then
        // channel 0 is scaled by 0.5 in place.
        const float factor = g * static_cast<float>(c + 1) * sign;
        const float* in = buffer.getReadPointer(c % inputs);
        float* out = buffer.getWritePointer(c);
        for (int n = 0; n < samples; ++n)
            out[n] = in[n] * factor;
    }
}

int TestProcessor::getNumPrograms()
{
    return static_cast<int>(kPrograms.size());
}

void TestProcessor::setCurrentProgram(int index)
{
    if (index < 0 || index >= getNumPrograms())
        return;
    currentProgram = index;
    // The setter takes a normalised value; the 0 to 1 range makes that equal to the gain itself.
    gain->setValueNotifyingHost(kPrograms[static_cast<size_t>(index)].gain);
}

const juce::String TestProcessor::getProgramName(int index)
{
    if (index < 0 || index >= getNumPrograms())
        return {};
    return kPrograms[static_cast<size_t>(index)].name;
}

void TestProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    // False replaces the old content of the block instead of appending to it.
    juce::MemoryOutputStream out(destination, false);
    out.write(kChunkMagic, sizeof(kChunkMagic));
    out.writeInt(kChunkVersion);
    out.writeInt(currentProgram);
    out.writeFloat(gain->get());
    out.writeInt(invert->get() ? 1 : 0);
}

void TestProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    constexpr int expectedSize = 4 + 4 + 4 + 4 + 4;
    // The size test comes first, so memcmp has four bytes to read.
    if (data == nullptr || sizeInBytes != expectedSize ||
        std::memcmp(data, kChunkMagic, sizeof(kChunkMagic)) != 0)
        return;

    juce::MemoryInputStream in(data, static_cast<size_t>(sizeInBytes), false);
    in.skipNextBytes(sizeof(kChunkMagic));
    if (in.readInt() != kChunkVersion)
        return;
    const int program = in.readInt();
    const float g = in.readFloat();
    const bool inverted = in.readInt() != 0;
    // The negated form also rejects NaN. All checks precede the first assignment, so a refused
    // chunk changes nothing.
    if (program < 0 || program >= getNumPrograms() || !(g >= 0.0f && g <= 1.0f))
        return;

    // Set directly, as the saved gain may differ from the program's own.
    currentProgram = program;
    *gain = g;
    *invert = inverted;
}

} // namespace kelm::testing

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new kelm::testing::TestProcessor();
}
