// What a host does to a processor from three threads at once: audio blocks on the calling thread, random
// automation on a second, and the given message-thread work on a third, looped until the blocks are done.
#pragma once

#include "base_plug_in_processor.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace plugin_test
{

// Runs `blocks` stereo blocks of 256 samples, each an impulse, and answers whether every output sample was
// finite (it stops at the first block that was not).
inline bool processWhileAutomatingAnd(BasePlugInProcessor& p, int blocks, int automationSeed,
                                      const std::function<void()>& messageWork)
{
    std::atomic<bool> stop{false};
    std::thread automation(
        [&]
        {
            juce::Random random(automationSeed);
            while (!stop)
                p.setParameter(random.nextInt(26), random.nextFloat());
        });
    std::thread message(
        [&]
        {
            while (!stop)
                messageWork();
        });

    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    bool finite = true;
    // At a playing host's pace (blocks of 256 at 48 kHz): a host that runs faster gets offline processing,
    // which rebuilds on this thread, and under the sanitizers that alone would take minutes.
    const auto start = std::chrono::steady_clock::now();
    for (int block = 0; block < blocks && finite; ++block)
    {
        std::this_thread::sleep_until(start + std::chrono::duration<double>(block * 256 / 48000.0));
        buffer.clear();
        buffer.setSample(0, 0, 1.0f);
        p.processBlock(buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 256; ++n)
                finite = finite && std::isfinite(buffer.getSample(c, n));
    }
    stop = true;
    automation.join();
    message.join();
    return finite;
}

} // namespace plugin_test
