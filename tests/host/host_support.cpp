/*
 * Keeps one JUCE runtime alive for the whole test run and gives the tests their plug-in loading,
 * noise signal and buffer measurements. The runtime is registered during static initialisation,
 * starts before the first test and ends after the last, so plug-ins belong inside a running test.
 * The buffer helpers share no state: a result depends on the arguments alone.
 */
#include "host_support.h"

#include <cstring>

namespace kelm::hosttest
{
namespace
{

// One JUCE runtime (message manager on the test's main thread) for the whole test program, as in the host.
class JuceRuntime : public ::testing::Environment
{
  public:
    void SetUp() override { runtime = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { runtime.reset(); }

  private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> runtime;
};

// GoogleTest takes ownership of the environment and deletes it; the variable exists only so that
// its initialiser registers it.
[[maybe_unused]] auto* const kRuntime = ::testing::AddGlobalTestEnvironment(new JuceRuntime);

} // namespace

std::unique_ptr<juce::AudioPluginInstance> load(const char* modulePath, int blockSize)
{
    juce::String error;
    auto plugin = host::loadVst2Plugin(modulePath, kSampleRate, blockSize, error);
    // A non-fatal check, so a failed load still returns null and the caller has to test for it.
    EXPECT_NE(plugin, nullptr) << modulePath << ": " << error;
    return plugin;
}

juce::AudioBuffer<float> noise(int channels, int samples, juce::uint32 seed)
{
    juce::AudioBuffer<float> audio(channels, samples);
    juce::uint32 state = seed;
    for (int c = 0; c < channels; ++c)
        for (int n = 0; n < samples; ++n)
        {
            // Unsigned arithmetic wraps modulo 2^32, and the state runs on from one channel into
            // the next instead of starting again from the seed.
            state = state * 1664525u + 1013904223u;
            audio.setSample(c, n,
                            static_cast<float>(static_cast<juce::int32>(state)) * (1.0f / 2147483648.0f));
        }
    return audio;
}

bool allFinite(const juce::AudioBuffer<float>& audio)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int n = 0; n < audio.getNumSamples(); ++n)
            if (!std::isfinite(audio.getSample(c, n)))
                return false;
    return true;
}

double energy(const juce::AudioBuffer<float>& audio, int fromSample)
{
    double sum = 0.0;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int n = fromSample; n < audio.getNumSamples(); ++n)
            sum += static_cast<double>(audio.getSample(c, n)) * audio.getSample(c, n);
    return sum;
}

bool sameBits(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    // Bytes are compared, not values: 0.0f and -0.0f differ, while NaNs with the same bits match.
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp(a.getReadPointer(c), b.getReadPointer(c),
                        sizeof(float) * static_cast<size_t>(a.getNumSamples())) != 0)
            return false;
    return true;
}

} // namespace kelm::hosttest
