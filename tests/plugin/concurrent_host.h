// What a host does to a processor from three threads at once: audio blocks on the calling thread, random
// automation on a second, and the given message-thread work on a third, looped until the blocks are done.
#pragma once

#include "base_plug_in_processor.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

namespace plugin_test
{

// A pace clock on which every reading comes a second after the last: blocks handed over back to back are far
// behind real time on it, so the processor keeps its real-time path (rebuilds on its worker) however fast a
// test host runs. Any thread.
inline BasePlugInProcessor::PaceClock everyBlockPaced()
{
    auto readings = std::make_shared<std::atomic<long>>(0);
    return [readings]
    { return kelm::audio::StreamPace::Clock::time_point(std::chrono::seconds(readings->fetch_add(1) + 1)); };
}

// Runs `blocks` stereo blocks of 256 samples, each an impulse, back to back as a playing host's audio thread
// (the pace clock says so), and answers whether every output sample was finite (it stops at the first block
// that was not).
inline bool processWhileAutomatingAnd(BasePlugInProcessor& p, int blocks, int automationSeed,
                                      const std::function<void()>& messageWork)
{
    p.setPaceClock(everyBlockPaced());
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
    for (int block = 0; block < blocks && finite; ++block)
    {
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
