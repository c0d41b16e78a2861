// The line filters' crossfade: a step of the loop gain or of the taps inside the loop faded in over 960
// samples instead of at once, ending on exactly what applyLineFilters sets, without a heap call.
#include "dsp/reverb/delay_network.h"
#include "support/click_meter.h"
#include "support/heap_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace kelm::audio
{
namespace
{

using testsupport::clickLevel;
using testsupport::softSine;

constexpr double kRate = 48000.0;
constexpr int kFade = 960;
constexpr int kChangeAt = 48000;
constexpr int kTotal = kChangeAt + kFade + 8192;

DelayNetwork::Settings settings(float reverbTime, float lowBoost, float cutOff)
{
    DelayNetwork::Settings s;
    s.numChannels = 2;
    s.sampleRate = kRate;
    s.roomFactor = 2.2f;
    s.reverbTime = reverbTime;
    s.lowBoost = lowBoost;
    s.crossOverFreq = 250.0f;
    s.cutOffFreq = cutOff;
    return s;
}

// A retune to `design`, taken at the first block that starts at or after sample `at`.
struct Retune
{
    int at;
    DelayNetwork::LineFilterDesign design;
    int fadeLength;
};

struct Render
{
    std::vector<std::vector<float>> out; // per channel
    std::vector<int> taken;              // the sample at which each retune was taken
    long heapCalls = 0;
};

// kTotal samples of a 200 Hz tone (channel 1 a quarter period behind channel 0) sent into the network in
// blocks of blockLength, with the retunes.
Render render(DelayNetwork& network, int blockLength, const std::vector<Retune>& retunes)
{
    const std::vector<float> tone[2] = {softSine(kTotal, 200.0, kRate, 4800),
                                        softSine(kTotal, 200.0, kRate, 4800, -M_PI / 2.0)};
    Render r;
    r.out.assign(2, {});
    for (auto& channel : r.out)
        channel.reserve(kTotal);
    r.taken.reserve(retunes.size());
    Signal<float> send(2, blockLength);
    Signal<float> result(2, blockLength);
    size_t next = 0;
    const testsupport::HeapCallCounter heap;
    for (int start = 0; start < kTotal; start += blockLength)
    {
        const int n = std::min(blockLength, kTotal - start);
        if (next < retunes.size() && start >= retunes[next].at)
        {
            network.retuneLineFilters(retunes[next].design, retunes[next].fadeLength);
            r.taken.push_back(start);
            ++next;
        }
        send.resize(2, n);
        for (int ch = 0; ch < 2; ++ch)
            std::copy(tone[ch].begin() + start, tone[ch].begin() + start + n, send[ch]);
        network.runLateReverb(send, result);
        for (int ch = 0; ch < 2; ++ch)
            r.out[static_cast<size_t>(ch)].insert(r.out[static_cast<size_t>(ch)].end(), result[ch],
                                                  result[ch] + n);
    }
    r.heapCalls = heap.calls().total();
    return r;
}

// The loudest click of either channel from 2048 samples before the retune `from` to the end.
double clickOf(const Render& r, size_t from = 0)
{
    double worst = -1000.0;
    for (const auto& channel : r.out)
        worst = std::max(worst, clickLevel(channel, kRate, r.taken.at(from) - 2048, kTotal));
    return worst;
}

// What the network's lines run with, seen from outside: silenced, then an impulse answered for two passes of
// the longest line.
std::vector<float> impulseResponse(DelayNetwork& network)
{
    network.reset();
    Signal<float> send(2, 16384, 0.0f);
    send[0][0] = 1.0f;
    send[1][3] = 1.0f;
    const Signal<float> out = network.processLateReverb(send);
    std::vector<float> samples(out[0], out[0] + out.numSamples);
    samples.insert(samples.end(), out[1], out[1] + out.numSamples);
    return samples;
}

DelayNetwork prepared(const DelayNetwork::Settings& s, int blockLength)
{
    DelayNetwork network;
    network.updateDelayLines(s);
    network.reserve(blockLength);
    return network;
}

// Each change under a steady tone, at once as applyLineFilters takes it and faded over 960 samples: the fade
// keeps what the change puts above 3 kHz 60 dB below the tone at every block length, takes no heap call, and
// leaves the lines running exactly what applyLineFilters sets.
TEST(DelayNetworkRetune, StepsOfTheLineFiltersFadeWithoutAClick)
{
    struct Step
    {
        const char* name;
        DelayNetwork::Settings before;
        DelayNetwork::Settings after;
        // When set, the network starts here and fades to `before` half a second before the change.
        std::optional<DelayNetwork::Settings> earlier = std::nullopt;
    };
    const Step steps[] = {
        {"ReverbTime 1 s to 3 s", settings(1.0f, 100.0f, 12000.0f), settings(3.0f, 100.0f, 12000.0f)},
        {"CutOffFreq 12 kHz to 2 kHz", settings(2.0f, 100.0f, 12000.0f), settings(2.0f, 100.0f, 2000.0f)},
        {"LowBoost 100 to 200 (shelf on)", settings(2.0f, 100.0f, 12000.0f),
         settings(2.0f, 200.0f, 12000.0f)},
        {"LowBoost 200 to 100 (shelf off)", settings(2.0f, 200.0f, 12000.0f),
         settings(2.0f, 100.0f, 12000.0f)},
        {"LowBoost 50 to 150", settings(2.0f, 50.0f, 12000.0f), settings(2.0f, 150.0f, 12000.0f)},
        // The shelf comes back on: what it held when it stopped must not come back with it.
        {"LowBoost 100 to 200 (shelf on again)", settings(2.0f, 100.0f, 12000.0f),
         settings(2.0f, 200.0f, 12000.0f), settings(2.0f, 200.0f, 12000.0f)},
    };
    const bool counted = testsupport::heapCountingAvailable();
    for (const Step& step : steps)
    {
        for (int blockLength : {64, 512, 1024})
        {
            SCOPED_TRACE(testing::Message() << step.name << ", block " << blockLength);
            DelayNetwork instant = prepared(step.earlier.value_or(step.before), blockLength);
            DelayNetwork faded = prepared(step.earlier.value_or(step.before), blockLength);
            std::vector<Retune> retunes[2];
            if (step.earlier)
                for (auto& list : retunes)
                    list.push_back({kChangeAt / 2, instant.designLineFilters(step.before), kFade});
            const DelayNetwork::LineFilterDesign design = instant.designLineFilters(step.after);
            retunes[0].push_back({kChangeAt, design, 0});
            retunes[1].push_back({kChangeAt, design, kFade});
            const Render a = render(instant, blockLength, retunes[0]);
            const Render b = render(faded, blockLength, retunes[1]);
            const double atOnce = clickOf(a, retunes[0].size() - 1);
            const double overFade = clickOf(b, retunes[1].size() - 1);
            std::printf("%-32s block %4d: above 3 kHz %6.1f dB at once, %6.1f dB over %d samples\n",
                        step.name, blockLength, atOnce, overFade, kFade);
            EXPECT_LT(overFade, -60.0);
            EXPECT_GT(atOnce, overFade + 20.0) << "the measure does not tell a step from a fade";
            if (counted)
            {
                EXPECT_EQ(b.heapCalls, 0);
            }
            ASSERT_FALSE(faded.isRetuning());
            EXPECT_EQ(impulseResponse(faded), impulseResponse(instant));
        }
    }
}

// Changes in quick succession, as automation makes them: each new design is taken at the first block after
// the running fade ended, so the fades follow one another without a jump, and the last one ends on its design
// as applyLineFilters would have set it.
TEST(DelayNetworkRetune, FadesThatFollowOneAnotherDoNotClick)
{
    const DelayNetwork::Settings before = settings(1.0f, 100.0f, 12000.0f);
    for (int blockLength : {64, 256})
    {
        SCOPED_TRACE(blockLength);
        DelayNetwork faded = prepared(before, blockLength);
        DelayNetwork instant = prepared(before, blockLength);
        const DelayNetwork::LineFilterDesign middle = faded.designLineFilters(settings(3.0f, 200.0f, 4000.0f));
        const DelayNetwork::LineFilterDesign last = faded.designLineFilters(settings(1.5f, 100.0f, 8000.0f));
        // The first block at or after the first fade's end.
        const int next = (kChangeAt + kFade + blockLength - 1) / blockLength * blockLength;
        const Render r = render(faded, blockLength, {{kChangeAt, middle, kFade}, {next, last, kFade}});
        ASSERT_EQ(r.taken.at(1), next);
        EXPECT_LT(clickOf(r), -60.0);
        render(instant, blockLength, {{r.taken.at(1), last, 0}});
        ASSERT_FALSE(faded.isRetuning());
        EXPECT_EQ(impulseResponse(faded), impulseResponse(instant));
    }
}

// A retune during a fade lets the incoming filters take over at once and fades from them: the getters
// answer for the newest design, and the network ends on it.
TEST(DelayNetworkRetune, ARetuneDuringAFadeStartsFromTheIncomingFilters)
{
    const DelayNetwork::Settings before = settings(1.0f, 100.0f, 12000.0f);
    DelayNetwork faded = prepared(before, 64);
    DelayNetwork instant = prepared(before, 64);
    const DelayNetwork::LineFilterDesign middle = faded.designLineFilters(settings(3.0f, 200.0f, 4000.0f));
    const DelayNetwork::LineFilterDesign last = faded.designLineFilters(settings(1.5f, 150.0f, 8000.0f));
    const Render r = render(faded, 64, {{kChangeAt, middle, kFade}, {kChangeAt + 448, last, kFade}});
    ASSERT_LT(r.taken.at(1), r.taken.at(0) + kFade);
    for (const auto& channel : r.out)
        for (float x : channel)
            ASSERT_LT(std::fabs(x), 10.0f);
    render(instant, 64, {{r.taken.at(1), last, 0}});
    EXPECT_EQ(faded.getShelfTaps(3), instant.getShelfTaps(3));
    EXPECT_EQ(faded.getLineGain(3), instant.getLineGain(3));
    EXPECT_EQ(impulseResponse(faded), impulseResponse(instant));
}

// The fade lasts exactly its length, cut into any blocks; a fade length of 0 or a network without channels
// takes the design at once. From the retune on
// the getters report the design, as for applyLineFilters.
TEST(DelayNetworkRetune, FadeLastsExactlyItsLengthAndReportsItsDesign)
{
    struct Case
    {
        int fadeLength;
        int numChannels;
    };
    const DelayNetwork::Settings before = settings(1.0f, 100.0f, 12000.0f);
    for (const Case& c : {Case{kFade, 2}, Case{5, 2}, Case{0, 2}, Case{kFade, 0}})
    {
        SCOPED_TRACE(testing::Message() << "fade " << c.fadeLength << ", " << c.numChannels << " channels");
        DelayNetwork::Settings start = before;
        start.numChannels = c.numChannels;
        DelayNetwork faded = prepared(start, 100);
        DelayNetwork applied = prepared(start, 100);
        DelayNetwork::Settings after = settings(4.0f, 150.0f, 3000.0f);
        after.numChannels = c.numChannels;
        const DelayNetwork::LineFilterDesign design = faded.designLineFilters(after);
        faded.retuneLineFilters(design, c.fadeLength);
        applied.applyLineFilters(c.numChannels, design);
        for (int line = 0; line < DelayNetwork::numLines; ++line)
        {
            EXPECT_EQ(faded.getLineGain(line), applied.getLineGain(line));
            EXPECT_EQ(faded.getShelfTaps(line), applied.getShelfTaps(line));
            EXPECT_EQ(faded.getLowPassTaps(line), applied.getLowPassTaps(line));
        }
        EXPECT_EQ(faded.getDecayTime(100.0f, kRate, 2.2f), applied.getDecayTime(100.0f, kRate, 2.2f));

        const bool fades = c.fadeLength > 0 && c.numChannels > 0;
        EXPECT_EQ(faded.isRetuning(), fades);
        Signal<float> send(c.numChannels, 100, 0.1f);
        Signal<float> out;
        int done = 0;
        while (fades && done + 100 < c.fadeLength)
        {
            faded.runLateReverb(send, out);
            done += 100;
        }
        if (fades)
        {
            faded.runLateReverb(Signal<float>(c.numChannels, c.fadeLength - done - 1, 0.1f), out);
            EXPECT_TRUE(faded.isRetuning());
            faded.runLateReverb(Signal<float>(c.numChannels, 1, 0.1f), out);
        }
        EXPECT_FALSE(faded.isRetuning());
    }

    // Lines too short to hold a sample run nothing through the filters: the next block ends the fade.
    DelayNetwork::Settings tiny = before;
    tiny.sampleRate = 10.0;
    tiny.roomFactor = 1.0f;
    DelayNetwork empty = prepared(tiny, 100);
    ASSERT_EQ(empty.getLineLength(0, 0), 0);
    empty.retuneLineFilters(empty.designLineFilters(settings(4.0f, 150.0f, 3000.0f)), kFade);
    EXPECT_TRUE(empty.isRetuning());
    Signal<float> out;
    empty.runLateReverb(Signal<float>(2, 100, 0.1f), out);
    EXPECT_FALSE(empty.isRetuning());
}

} // namespace
} // namespace kelm::audio
