// The late tail's switching network: a queued room is primed from the kept send where process takes it (the
// same bits as a network built there and run over that send), a staged room is brought up to the stream by
// another thread and taken at a block boundary, and handed-over line filters take over at the next block
// unless the running room is newer.
#include "dsp/reverb/switching_network.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace kelm::audio::test
{
namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kFade = 960;
constexpr int kPrime = 94 * kBlock;

DelayNetwork::Settings room(float roomFactor, float reverbTime = 2.0f)
{
    DelayNetwork::Settings s;
    s.numChannels = 2;
    s.sampleRate = kRate;
    s.roomFactor = roomFactor;
    s.reverbTime = reverbTime;
    s.lowBoost = 100.0f;
    s.crossOverFreq = 250.0f;
    s.cutOffFreq = 12000.0f;
    return s;
}

// Blocks of noise, the same for every run.
struct Send
{
    std::vector<Signal<float>> blocks;
    explicit Send(int count)
    {
        int seed = 4;
        for (int b = 0; b < count; ++b)
        {
            Signal<float> block(2, kBlock);
            for (int ch = 0; ch < 2; ++ch)
                vp_random_gauss_f32(block[ch], kBlock, 0.0f, 0.1f, &seed);
            blocks.push_back(block);
        }
    }
};

TEST(SwitchingNetwork, AQueuedRoomIsPrimedFromTheKeptSendWhereItIsTaken)
{
    const Send send(300);
    constexpr int queuedAt = 200;
    SwitchingNetwork network;
    network.prepare(room(2.2f), kBlock, kFade, kPrime, 1);
    // What the queued network must be: the new room built at the block where it is taken, run over the kept
    // send's last kPrime samples (the blocks as they came: kPrime is a whole number of blocks here).
    DelayNetwork reference;
    reference.updateDelayLines(room(3.5f));
    reference.reserve(kBlock);
    reference.reset();
    Signal<float> ignored;
    for (int b = queuedAt - kPrime / kBlock; b < queuedAt; ++b)
        reference.runLateReverb(send.blocks[static_cast<std::size_t>(b)], ignored);

    Signal<float> out;
    Signal<float> expected;
    for (int b = 0; b < static_cast<int>(send.blocks.size()); ++b)
    {
        if (b == queuedAt)
        {
            network.queue(room(3.5f), 2);
            EXPECT_EQ(network.roomTag(), 2u);
        }
        network.process(send.blocks[static_cast<std::size_t>(b)], out);
        if (b < queuedAt)
            continue;
        reference.runLateReverb(send.blocks[static_cast<std::size_t>(b)], expected);
        // After the fade only the new room sounds, bit for bit the reference.
        if ((b - queuedAt) * kBlock < kFade)
            continue;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < kBlock; ++i)
                ASSERT_EQ(out[ch][i], expected[ch][i]) << "block " << b << " channel " << ch << " sample " << i;
    }
    EXPECT_EQ(network.getHandOvers(), 1);
    EXPECT_EQ(network.running().getLineLength(0, 0), reference.getLineLength(0, 0));
}

TEST(SwitchingNetwork, AStagedRoomIsBroughtUpToTheStreamAndTaken)
{
    const Send send(40);
    SwitchingNetwork network;
    network.prepare(room(2.2f), kBlock, kFade, kPrime, 1);
    Signal<float> out;
    for (int b = 0; b < 100; ++b)
        network.process(send.blocks[static_cast<std::size_t>(b % 40)], out);

    std::thread stage([&] { network.stage(room(1.4f), 5); });
    // The stream goes on at about real time's pace while the other thread primes and catches up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int b = 0;
    while (network.getHandOvers() == 0 && std::chrono::steady_clock::now() < deadline)
    {
        network.process(send.blocks[static_cast<std::size_t>(b++ % 40)], out);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stage.join();
    ASSERT_EQ(network.getHandOvers(), 1);
    EXPECT_EQ(network.roomTag(), 5u);
    DelayNetwork expected;
    expected.updateDelayLines(room(1.4f));
    EXPECT_EQ(network.running().getLineLength(3, 1), expected.getLineLength(3, 1));
    for (int k = 0; k < 10; ++k)
        network.process(send.blocks[static_cast<std::size_t>(k)], out);
    EXPECT_FALSE(network.isSwitching());
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < kBlock; ++i)
            ASSERT_TRUE(std::isfinite(out[ch][i]));
}

TEST(SwitchingNetwork, HandedOverFiltersTakeOverUnlessTheRoomIsNewer)
{
    const Send send(4);
    SwitchingNetwork network;
    network.prepare(room(2.2f), kBlock, kFade, kPrime, 1);
    Signal<float> out;
    network.process(send.blocks[0], out);

    const DelayNetwork::LineFilterDesign longer = network.design(room(2.2f, 6.0f));
    network.handOverFilters(longer, 3);
    EXPECT_EQ(network.filterTag(), 3u);
    network.process(send.blocks[1], out);
    EXPECT_EQ(network.running().getLineGain(0), longer.gains[0]);

    // A room built after the design (tag 4) has filters as new: a late design of tag 2 changes nothing.
    network.queue(room(3.0f, 2.0f), 4);
    network.process(send.blocks[2], out);
    const float roomGain = network.running().getLineGain(0);
    network.handOverFilters(network.design(room(3.0f, 9.0f)), 2);
    network.process(send.blocks[3], out);
    EXPECT_EQ(network.running().getLineGain(0), roomGain);
}

} // namespace
} // namespace kelm::audio::test
