// A change of RoomSize replaces the late tail's lines: the engine crosses from the old room's network to a
// new one primed from the kept send. A steady 440 Hz tone through the late tail (dry signal and early
// reflections off, offline) shows whatever the switch adds above 3 kHz: stepped and ramped at every block, at
// blocks of 64 and 512, on every output channel. The tone's own floor through the tail is about -112 dB re
// wet on this meter; a switch that puts a corner into the fade or a cut send into the new lines shows at -60
// to -75 dB. The early reflections cross over in their own convolver (RealtimeRebuild tests their clicks).
#include "reverberation_test_support.h"
#include "support/click_meter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelm::audio::test
{
namespace
{

constexpr double kRate = 48000.0;

struct RoomChange
{
    const char* name;
    int channels;
    int block;
    float from;
    float to;
    // Seconds over which RoomSize moves, a new value every block; 0: one step.
    double rampSeconds;
    float reverbTime;
};

void PrintTo(const RoomChange& c, std::ostream* out)
{
    *out << c.name;
}

// Every output channel of a render: the tone rises softly and runs longer than the kept send a new room is
// primed from (so that the priming cuts into it), then RoomSize changes; the render ends half a second after
// the change is complete. Returns the channels and the change's sample.
std::vector<std::vector<float>> render(const RoomChange& c, int& changeAt)
{
    Reverberation reverb;
    reverb.blockSize = c.block;
    reverb.prepare(ChannelConfiguration(c.channels, kRate), ChannelConfiguration(c.channels, kRate));
    reverb.setParameter(Reverberation::BypassDrySignal, 1.0f, false);
    reverb.setParameter(Reverberation::BypassER, 1.0f, false);
    reverb.setParameter(Reverberation::ReverbTime, c.reverbTime, false);
    reverb.setParameter(Reverberation::RoomSize, c.from, true);

    const int changeBlock = static_cast<int>(2.2 * kRate) / c.block;
    const int rampBlocks = std::max(static_cast<int>(c.rampSeconds * kRate) / c.block, 1);
    const int numBlocks = changeBlock + rampBlocks + static_cast<int>(0.5 * kRate) / c.block;
    changeAt = changeBlock * c.block;
    const std::vector<float> tone = testsupport::softSine(numBlocks * c.block, 440.0, kRate, 2400);
    std::vector<std::vector<float>> out(static_cast<std::size_t>(c.channels));
    for (int b = 0; b < numBlocks; ++b)
    {
        if (b >= changeBlock && b < changeBlock + rampBlocks)
        {
            const float t = static_cast<float>(b - changeBlock + 1) / static_cast<float>(rampBlocks);
            reverb.setParameter(Reverberation::RoomSize, c.from + t * (c.to - c.from), true);
        }
        Signal<float> in(c.channels, c.block);
        for (int ch = 0; ch < c.channels; ++ch)
            std::copy_n(tone.begin() + b * c.block, c.block, in[ch]);
        const Signal<float> block = reverb.process(in);
        for (int ch = 0; ch < c.channels; ++ch)
            out[static_cast<std::size_t>(ch)].insert(out[static_cast<std::size_t>(ch)].end(), block[ch],
                                                     block[ch] + c.block);
    }
    return out;
}

class RoomChangeClick : public ::testing::TestWithParam<RoomChange>
{
};

TEST_P(RoomChangeClick, AddsNothingAboveTheTonesFloor)
{
    const RoomChange c = GetParam();
    int changeAt = 0;
    const std::vector<std::vector<float>> out = render(c, changeAt);
    for (std::size_t ch = 0; ch < out.size(); ++ch)
    {
        const double db = testsupport::clickLevel(out[ch], kRate, changeAt - static_cast<int>(0.1 * kRate),
                                                  static_cast<int>(out[ch].size()));
        EXPECT_LT(db, -90.0) << "channel " << ch << ": " << db << " dB";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RoomChangeClick,
    ::testing::Values(RoomChange{"step_at_64", 2, 64, 20.0f, 70.0f, 0.0, 2.0f},
                      RoomChange{"step_at_512", 2, 512, 70.0f, 20.0f, 0.0, 2.0f},
                      RoomChange{"ramp_at_64", 2, 64, 20.0f, 70.0f, 1.0, 2.0f},
                      RoomChange{"ramp_at_512", 2, 512, 70.0f, 20.0f, 1.0, 2.0f},
                      RoomChange{"quad_step_at_64", 4, 64, 0.0f, 100.0f, 0.0, 2.0f},
                      RoomChange{"long_decay_step_at_512", 2, 512, 0.0f, 100.0f, 0.0, 20.0f},
                      RoomChange{"long_decay_ramp_at_64", 2, 64, 100.0f, 0.0f, 1.0, 20.0f}),
    [](const ::testing::TestParamInfo<RoomChange>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelm::audio::test
