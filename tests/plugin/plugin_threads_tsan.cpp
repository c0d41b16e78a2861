// The plug-in layer under ThreadSanitizer: the threads a host brings at once. Audio blocks on one thread,
// automation on a second, and on a third what the message thread does (an editor registering and
// unregistering as a listener, reading texts, the engine's deferred update). No race report, no non-finite
// sample, and no listener called after it unregistered.
#include "base_plug_in_processor.h"
#include "concurrent_host.h"
#include "quellarin_audio_processor.h"

#include "platform/environment.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{

struct FlagListener : BasePlugInProcessor::Listener
{
    void processorStateChanged(int) override
    {
        if (!registered.load())
            ++strayCalls;
        ++calls;
    }
    std::atomic<bool> registered{false};
    std::atomic<int> strayCalls{0};
    std::atomic<int> calls{0};
};

TEST(PluginThreads, AudioAutomationAndMessageThreadAtOnce)
{
    const juce::ScopedJuceInitialiser_GUI runtime;
    const auto root = juce::File::createTempFile("plugin_tsan");
    auto paths = std::make_shared<kelm::platform::FixedSystemPaths>();
    paths->moduleFile = root.getChildFile("lib/Quellarin.so");
    paths->commonApplicationData = root.getChildFile("opt");
    paths->userApplicationData = root.getChildFile("config");
    paths->settingsParent = root.getChildFile("config");
    paths->moduleFile.getParentDirectory().createDirectory();
    auto environment = kelm::platform::systemEnvironment();
    environment.paths = paths;

    std::unique_ptr<juce::AudioProcessor> created;
    {
        const kelm::platform::ScopedEnvironment scoped(environment);
        created.reset(createPluginFilter());
    }
    auto& p = dynamic_cast<QuellarinAudioProcessor&>(*created);
    p.prepareToPlay(48000.0, 256);

    FlagListener listener;
    juce::Random random(12); // the message thread's own
    const bool finite = plugin_test::processWhileAutomatingAnd(p, 300, 11,
                                                               [&]
                                                               {
                                                                   listener.registered = true;
                                                                   p.addListener(&listener);
                                                                   const auto text =
                                                                       p.getParameterText(random.nextInt(26));
                                                                   p.removeListener(&listener);
                                                                   listener.registered = false;
                                                                   p.getDspProcessor()->update();
                                                                   ASSERT_TRUE(text.isNotEmpty());
                                                               });
    created.reset();
    root.deleteRecursively();

    EXPECT_TRUE(finite);
    EXPECT_EQ(listener.strayCalls, 0);
}

} // namespace
