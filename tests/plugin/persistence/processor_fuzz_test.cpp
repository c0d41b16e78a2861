// Damaged chunks and preset files through the product processor: afterwards every parameter is finite and
// in its range, and the processor still renders finite audio.
#include "mutation.h"
#include "product_fixture.h"

#include "dsp/reverb/reverberation_parameters.h"

#include <cmath>
#include <random>

namespace
{

using Params = kelm::audio::ReverbParameters;

// Checks the engine's value against the table's range, but the value from the processor's own
// getParameter only for being finite.
bool parametersSound(BasePlugInProcessor& processor)
{
    for (int i = 0; i < Params::NumParameters; ++i)
    {
        const auto v = processor.getDspProcessor()->getParameter(i);
        const auto& spec = Params::rows[static_cast<size_t>(i)];
        // The finite test is needed beside the range tests, since every ordered comparison with
        // NaN is false and NaN would pass as in range.
        if (!std::isfinite(v) || v < spec.minimum || v > spec.maximum)
            return false;
        if (!std::isfinite(processor.getParameter(i)))
            return false;
    }
    return true;
}

// Feeds four blocks of stereo noise. The buffer is refilled each time because processBlock works
// in place, and the generator is passed by reference so that the noise differs between blocks.
bool rendersFinite(BasePlugInProcessor& processor, std::mt19937& random)
{
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample(c, i, std::uniform_real_distribution<float>(-1.0f, 1.0f)(random));
        processor.processBlock(buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (!std::isfinite(buffer.getSample(c, i)))
                    return false;
    }
    return true;
}

} // namespace

using ProcessorFuzz = ProductFixture;

// One processor takes all the damaged input without a reset, so a failure may depend on earlier
// rounds. Fixed seeds make the sequence repeatable.
TEST_F(ProcessorFuzz, DamagedChunksAndPresets)
{
    auto processor = makeProcessor();
    processor->setPlayConfigDetails(2, 2, 48000.0, 256);
    processor->prepareToPlay(48000.0, 256);
    std::mt19937 random(99);

    juce::MemoryBlock chunk;
    processor->setCurrentPresetName("Default hall");
    processor->getStateInformation(chunk);
    Mutator mutator(2024);
    for (int i = 0; i < 300; ++i)
    {
        const auto data = mutator.mutate(chunk);
        processor->setStateInformation(data.getData(), static_cast<int>(data.getSize()));
        ASSERT_TRUE(parametersSound(*processor)) << "chunk " << i;
        // Rendering is done only every 30th round, 10 times in 300, while the parameters are
        // checked after each one.
        if (i % 30 == 0)
        {
            ASSERT_TRUE(rendersFinite(*processor, random)) << "chunk " << i;
        }
    }

    // The preset to be damaged holds whatever values the last chunk left behind.
    const auto file = root.getChildFile("fuzzed.xml");
    ASSERT_TRUE(processor->savePresetFile(file));
    juce::MemoryBlock preset;
    file.loadFileAsData(preset);
    for (int i = 0; i < 200; ++i)
    {
        const auto data = mutateXml(mutator, preset);
        file.replaceWithData(data.getData(), data.getSize());
        // The result is ignored on purpose: refusing a damaged file is as valid as loading it, and
        // only the state afterwards counts.
        processor->loadPresetFile(file);
        ASSERT_TRUE(parametersSound(*processor)) << "preset " << i;
        if (i % 20 == 0)
        {
            ASSERT_TRUE(rendersFinite(*processor, random)) << "preset " << i;
        }
    }
    processor->releaseResources();
}
