// Every parameter changed under a steady 440 Hz tone, as a host automates it: stepped between its range ends
// and its middle, and ramped with a new value before every block. Whatever the block length, no change puts
// more above 3 kHz than 60 dB below the signal (or, where the setting itself sounds above 3 kHz, no more than
// 3 dB above what the same settings give without a change), on every output channel.
#include "reverberation_test_support.h"
#include "support/click_meter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <vector>

namespace kelm::audio::test
{
namespace
{

constexpr double kRate = 48000.0;
constexpr int kChannels = 2;

// The value a parameter has at a block: `first` until the change, then `second` (or a ramp between them).
using Automation = std::function<float(int block)>;

// The tone through a fresh engine prepared for {2,2} at blockLength, rendered offline (every change heard at
// the next block); `index` follows the automation, set before each block. Wet only, except for the dry path's
// own parameters. One vector per output channel.
std::vector<std::vector<float>> render(int blockLength, int index, const Automation& value, int totalSamples)
{
    Reverberation reverb;
    reverb.blockSize = blockLength;
    reverb.prepare(ChannelConfiguration(kChannels, kRate), ChannelConfiguration(kChannels, kRate));
    const bool dryRow = index == Reverberation::DryLevel || index == Reverberation::BypassDrySignal;
    reverb.setParameter(Reverberation::BypassDrySignal, dryRow ? 0.0f : 1.0f, false);
    reverb.setParameter(index, value(0), true);
    const std::vector<float> tone = testsupport::softSine(totalSamples, 440.0, kRate, 2400);
    std::vector<std::vector<float>> out(kChannels);
    Signal<float> block(kChannels, blockLength);
    for (int b = 0, at = 0; at < totalSamples; ++b, at += blockLength)
    {
        const int n = std::min(blockLength, totalSamples - at);
        reverb.setParameter(index, value(b), false);
        block.resize(kChannels, n);
        for (int ch = 0; ch < kChannels; ++ch)
            std::copy_n(tone.begin() + at, n, block[ch]);
        const Signal<float> y = reverb.process(block);
        for (int ch = 0; ch < kChannels; ++ch)
            out[static_cast<std::size_t>(ch)].insert(out[static_cast<std::size_t>(ch)].end(), y[ch], y[ch] + n);
    }
    return out;
}

// The loudest click level of any channel from `from` on.
double clickDb(const std::vector<std::vector<float>>& out, int from)
{
    double worst = -300.0;
    for (const std::vector<float>& channel : out)
        worst = std::max(worst, testsupport::clickLevel(channel, kRate, from, static_cast<int>(channel.size())));
    return worst;
}

struct Outcome
{
    double changed;
    double floor;
};

// One step from `a` to `b` after `before` samples, against the same settings held throughout.
Outcome step(int blockLength, int index, float a, float b)
{
    const int before = static_cast<int>(0.8 * kRate);
    const int total = before + static_cast<int>(0.4 * kRate);
    const int changeBlock = before / blockLength;
    const int from = changeBlock * blockLength - static_cast<int>(0.1 * kRate);
    const double changed = clickDb(render(blockLength, index, [&](int block) { return block < changeBlock ? a : b; },
                                          total),
                                   from);
    const double floor = std::max(clickDb(render(blockLength, index, [&](int) { return a; }, total), from),
                                  clickDb(render(blockLength, index, [&](int) { return b; }, total), from));
    return {changed, floor};
}

// A ramp from `a` to `b` over `seconds`, a new value before every block, after `before` samples.
Outcome ramp(int blockLength, int index, float a, float b, double seconds)
{
    const int before = static_cast<int>(0.5 * kRate);
    const int length = static_cast<int>(seconds * kRate);
    const int total = before + length + static_cast<int>(0.2 * kRate);
    const int first = before / blockLength;
    const int blocks = std::max(length / blockLength, 1);
    const Automation value = [&](int block)
    {
        const float t = std::clamp(static_cast<float>(block - first) / static_cast<float>(blocks), 0.0f, 1.0f);
        return a + (b - a) * t;
    };
    const int from = first * blockLength - static_cast<int>(0.1 * kRate);
    const double changed = clickDb(render(blockLength, index, value, total), from);
    const double floor = std::max(clickDb(render(blockLength, index, [&](int) { return a; }, total), from),
                                  clickDb(render(blockLength, index, [&](int) { return b; }, total), from));
    return {changed, floor};
}

bool quietEnough(const Outcome& o)
{
    return o.changed <= -60.0 || o.changed <= o.floor + 3.0;
}

class EveryParameterGlides : public ::testing::TestWithParam<int>
{
};

// The sanitizer build renders one block length: the others would take minutes there.
#ifdef __SANITIZE_ADDRESS__
constexpr std::array kBlockLengths{64};
#else
constexpr std::array kBlockLengths{32, 64, 512};
#endif

TEST_P(EveryParameterGlides, StepsAndRampsAtEveryBlockLength)
{
    const int index = GetParam();
    const ParameterRow& row = Reverberation::rows[static_cast<std::size_t>(index)];
    const float mid = 0.5f * (row.minimum + row.maximum);
    for (const int blockLength : kBlockLengths)
    {
        const std::pair<float, float> steps[] = {{row.minimum, row.maximum}, {row.maximum, mid}, {mid, row.minimum}};
        for (const auto& [a, b] : steps)
        {
            const Outcome o = step(blockLength, index, a, b);
            std::printf("%s %g -> %g, block %d: %.1f dB (floor %.1f)\n", row.name, a, b, blockLength, o.changed,
                        o.floor);
            EXPECT_TRUE(quietEnough(o)) << row.name << " " << a << " -> " << b << " at block " << blockLength << ": "
                                        << o.changed << " dB, floor " << o.floor << " dB";
        }
        const Outcome o = ramp(blockLength, index, row.minimum, row.maximum, 0.5);
        std::printf("%s ramp, block %d: %.1f dB (floor %.1f)\n", row.name, blockLength, o.changed, o.floor);
        EXPECT_TRUE(quietEnough(o)) << row.name << " ramped at block " << blockLength << ": " << o.changed
                                    << " dB, floor " << o.floor << " dB";
    }
}

// A pre-delay step that is no whole number of the tone's periods crosses over in 20 ms whatever the blocks are:
// a short block's crossfade would be a jump between two read positions out of phase.
TEST(PreDelayGlide, CrossesOverInTwentyMillisecondsAtEveryBlockLength)
{
    for (const int blockLength : {16, 32, 64, 512, 4096})
    {
        const Outcome o = step(blockLength, Reverberation::PreDelay, 20.0f, 30.0f);
        std::printf("PreDelay 20 -> 30 ms, block %d: %.1f dB (floor %.1f)\n", blockLength, o.changed, o.floor);
        EXPECT_LT(o.changed, -60.0) << "block " << blockLength;
    }
}

INSTANTIATE_TEST_SUITE_P(Parameters, EveryParameterGlides, ::testing::Range(0, int{Reverberation::NumParameters}),
                         [](const auto& info) { return std::string(Reverberation::rows[static_cast<std::size_t>(info.param)].name); });

} // namespace
} // namespace kelm::audio::test
