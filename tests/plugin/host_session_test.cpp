// Long host sessions through the raw VST 2.4 calls, as a host drives one instance: suspend, a new sample
// rate, block size and speaker arrangement, parameters, resume and audio, over and over. Every format the
// engine's state was built for must give way to the next one without a crash (the sanitizer build checks
// every access) and with finite output.
#include "host_support.h"

#include "vst2_access.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace kelm::hosttest
{
namespace
{

using host::dispatch;

constexpr int kNumParameters = 26;
constexpr int kMaxChannels = 8;
constexpr std::array<int, 6> kRates{8000, 22050, 44100, 48000, 96000, 192000};
constexpr std::array<int, 5> kBlocks{1, 7, 64, 333, 2048};
constexpr std::array<std::array<int, 2>, 8> kLayouts{
    {{1, 1}, {1, 2}, {2, 2}, {2, 6}, {6, 6}, {8, 8}, {1, 8}, {3, 5}}};

struct Cycle
{
    int rate = 0;
    int block = 0;
    int inputs = 0;
    int outputs = 0;
    std::array<float, kNumParameters> parameters{};
};

// One parameter value of a cycle: a range end or a value between them, as the generator draws it.
float drawParameter(std::mt19937& r)
{
    switch (r() % 3)
    {
    case 0:
        return 0.0f;
    case 1:
        return 1.0f;
    default:
        return std::uniform_real_distribution<float>(0.0f, 1.0f)(r);
    }
}

Cycle drawCycle(std::mt19937& r)
{
    Cycle c;
    c.rate = kRates[r() % kRates.size()];
    c.block = kBlocks[r() % kBlocks.size()];
    const auto& layout = kLayouts[r() % kLayouts.size()];
    c.inputs = layout[0];
    c.outputs = layout[1];
    for (float& value : c.parameters)
        value = drawParameter(r);
    return c;
}

// The host's side: one effect driven by opcode, with 8 input and 8 output buffers of the largest block.
class HostSessionTest : public LoadedModuleTest
{
  protected:
    HostSessionTest() : LoadedModuleTest(QUELLARIN_MODULE_PATH) {}

    void suspend() { dispatch(*effect, Vst2::effMainsChanged, 0, 0); }
    void resume() { dispatch(*effect, Vst2::effMainsChanged, 0, 1); }

    // Suspends, sets the format and every parameter, and resumes.
    void configure(const Cycle& c)
    {
        suspend();
        dispatch(*effect, Vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(c.rate));
        dispatch(*effect, Vst2::effSetBlockSize, 0, c.block);
        host::offerSpeakerArrangement(*effect, c.inputs, c.outputs);
        for (int i = 0; i < kNumParameters; ++i)
            effect->setParameter(effect, i, c.parameters[static_cast<size_t>(i)]);
        resume();
    }

    // One block of processReplacing: noise or silence in, and whether every output sample came out finite.
    bool process(int block, bool noise)
    {
        input.resize(static_cast<size_t>(kMaxChannels * block));
        output.resize(static_cast<size_t>(kMaxChannels * block));
        std::array<float*, kMaxChannels> in{};
        std::array<float*, kMaxChannels> out{};
        std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
        for (int ch = 0; ch < kMaxChannels; ++ch)
        {
            in[static_cast<size_t>(ch)] = input.data() + ch * block;
            out[static_cast<size_t>(ch)] = output.data() + ch * block;
            for (int n = 0; n < block; ++n)
                in[static_cast<size_t>(ch)][n] = noise ? sample(noiseSource) : 0.0f;
        }
        effect->processReplacing(effect, in.data(), out.data(), block);
        for (const float v : output)
            if (!std::isfinite(v))
                return false;
        return true;
    }

    std::mt19937 noiseSource{1};
    std::vector<float> input;
    std::vector<float> output;
};

// Suspend and resume cycles of the audit that crashed the host in the modulation stage (cycle 27: 22050 Hz,
// blocks of 333, mono in and out). Each cycle renders half a second: noise in the first two blocks, then
// silence.
TEST_F(HostSessionTest, SeededSuspendResumeCyclesRunToTheEnd)
{
    for (int t = 0; t < 28; ++t)
    {
        std::mt19937 r(static_cast<std::mt19937::result_type>(t * 7919 + 1));
        const Cycle c = drawCycle(r);
        SCOPED_TRACE(testing::Message() << "cycle " << t << ": " << c.rate << " Hz, block " << c.block
                                        << ", {" << c.inputs << "," << c.outputs << "}");
        configure(c);
        const int blocks = std::min(20000, std::max(4, static_cast<int>(c.rate * 0.5 / c.block)));
        bool finite = true;
        for (int b = 0; b < blocks; ++b)
            finite = process(c.block, b < 2) && finite;
        EXPECT_TRUE(finite);
    }
}

// A longer session from one seeded generator: the formats above, and what hosts do around them: changes
// while suspended before each new format (the modulation among them, whose stage resizes its history then),
// automation between blocks, blocks shorter than announced, and now and then a pause without a format
// change. The cost is in the engine's set-up at each resume (seconds in the sanitizer build), so the
// stretches are short and the resumes few.
TEST_F(HostSessionTest, LongSeededSessionWithAutomation)
{
    constexpr int kModulationRate = 9;
    constexpr int kModulationDepth = 10;
    std::mt19937 r(20291);
    const auto setSome = [&](int count)
    {
        for (int k = 0; k < count; ++k)
            effect->setParameter(effect, static_cast<int>(r() % kNumParameters), drawParameter(r));
    };
    const auto changeWhileSuspended = [&]
    {
        effect->setParameter(effect, kModulationDepth, drawParameter(r));
        effect->setParameter(effect, kModulationRate, drawParameter(r));
        setSome(static_cast<int>(r() % 3));
        effect->setParameter(effect, kModulationDepth, drawParameter(r));
    };
    for (int t = 0; t < 8; ++t)
    {
        const Cycle c = drawCycle(r);
        SCOPED_TRACE(testing::Message() << "cycle " << t << ": " << c.rate << " Hz, block " << c.block
                                        << ", {" << c.inputs << "," << c.outputs << "}");
        configure(c);
        const int blocks = std::min(100, std::max(8, static_cast<int>(c.rate * 0.05 / c.block)));
        const int pauseAt = t % 3 == 1 ? static_cast<int>(r() % static_cast<unsigned>(blocks)) : -1;
        bool finite = true;
        for (int b = 0; b < blocks; ++b)
        {
            if (b == pauseAt)
            {
                suspend();
                changeWhileSuspended();
                resume();
            }
            else if (r() % 32 == 0)
                setSome(1 + static_cast<int>(r() % 3)); // automation
            const int length =
                r() % 4 == 0 ? 1 + static_cast<int>(r() % static_cast<unsigned>(c.block)) : c.block;
            finite = process(length, b < 2 || r() % 8 == 0) && finite;
        }
        EXPECT_TRUE(finite);
        suspend();
        changeWhileSuspended();
    }
}

// The process's peak resident memory in kilobytes (VmHWM), 0 where the system does not tell.
long peakResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// Sample rates no engine takes (none, far beyond 768 kHz, not a number, negative, infinite), first on an
// instance never prepared and then after a usable rate: the resume after each allocates no gigabytes and
// crashes nothing, and the output stays finite: silence before any usable rate, the sound of the last one
// after it.
TEST_F(HostSessionTest, RefusedSampleRatesThenResume)
{
    constexpr int kBlock = 512;
    const long peakBefore = peakResidentKilobytes();
    const auto resumeAt = [&](float rate)
    {
        suspend();
        dispatch(*effect, Vst2::effSetSampleRate, 0, 0, nullptr, rate);
        dispatch(*effect, Vst2::effSetBlockSize, 0, kBlock);
        resume();
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    bool prepared = false;
    for (const float rate : {0.0f, 1e9f, nan, 48000.0f, 1e9f, nan, -48000.0f, infinity, 768001.0f, 0.0f})
    {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        resumeAt(rate);
        prepared = prepared || rate == 48000.0f;
        bool finite = true;
        float peak = 0.0f;
        for (int b = 0; b < 8; ++b)
        {
            finite = process(kBlock, true) && finite;
            for (const float v : output)
                peak = std::max(peak, std::abs(v));
        }
        EXPECT_TRUE(finite);
        // Never prepared, the engine has no rate to run at: silence. Otherwise it runs on at the rate it
        // took.
        if (prepared)
        {
            EXPECT_GT(peak, 0.0f);
        }
        else
        {
            EXPECT_EQ(peak, 0.0f);
        }
    }
    EXPECT_LT(peakResidentKilobytes() - peakBefore, 512L * 1024L);

    resumeAt(48000.0f);
    EXPECT_TRUE(process(kBlock, true));
    EXPECT_GT(*std::max_element(output.begin(), output.end()), 0.0f);
}

} // namespace
} // namespace kelm::hosttest
