// A small processor whose output a test can predict to the bit, built as a VST 2.4 module by JUCE's
// VST2 wrapper over the project's interface headers. It is a test fixture, not part of the product.
//
// Output channel c is input channel (c mod inputs) times gain * (c + 1), negated when "Invert" is on:
// a different factor per channel, so a swapped or dropped channel shows in the bits.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kelm::testing
{

class TestProcessor : public juce::AudioProcessor
{
  public:
    // The state chunk starts with these four bytes.
    static constexpr char kChunkMagic[4] = {'K', 'Q', 'T', 'P'};
    static constexpr int kChunkVersion = 1;

    TestProcessor();

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    const juce::String getName() const override { return JucePlugin_Name; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    int getNumPrograms() override;
    int getCurrentProgram() override { return currentProgram; }
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

  private:
    juce::AudioParameterFloat* gain;
    juce::AudioParameterBool* invert;
    int currentProgram = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TestProcessor)
};

} // namespace kelm::testing
