// Prints one digest line per case of the engine's rebuilds and renders: noise blocks, post-equaliser
// magnitudes and FIRs, the decorrelator's phases and filters, early-reflection sets built through one builder
// in a seeded sequence of setting changes (so its caches are exercised), and whole renders of the processor
// under seeded parameter automation, for several layouts, sample rates and every reflection model.
// `rebuild_digests > before.txt`, change, `rebuild_digests > after.txt`, `diff`: a change that must only make
// the rebuilds cheaper is proven this way.
#include "dsp/filters/decorrelator.h"
#include "dsp/reverb/early_reflections.h"
#include "dsp/reverb/post_equalizer.h"
#include "dsp/reverb/reverberation.h"
#include "dsp/signal/noise_generator.h"
#include "primitives/vp.h"

#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace kelm::audio
{
namespace
{

// Hashes bytes in order by xor and multiply, modulo 2^64. The result depends on order as well as
// content, so values must always be added in the same sequence.
struct Digest
{
    // Any fixed start would do, but changing it changes every printed line, and dumps taken
    // earlier no longer compare.
    uint64_t h = 1469598103934665603ull;
    // Works on the stored bytes, not on float comparison, so 0.0 and -0.0 count as different.
    void add(const void* data, std::size_t bytes)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < bytes; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    }
    void add(int value) { add(&value, sizeof value); }
    // The dimensions go in before the samples, so 2 channels of 3 samples and 3 of 2 differ even
    // when the samples agree. A signal without channels still adds its two sizes.
    void add(const Signal<float>& s)
    {
        add(s.numChannels);
        add(s.numSamples);
        for (int ch = 0; ch < s.numChannels; ++ch)
            add(s[ch], sizeof(float) * static_cast<std::size_t>(s.numSamples));
    }
};

void print(const std::string& name, const Digest& d)
{
    std::printf("%-60s %016" PRIx64 "\n", name.c_str(), d.h);
}

// A linear congruential generator whose whole state is one word. Every draw moves it, so adding,
// removing or reordering a draw changes all later cases that share the same object.
struct Random
{
    uint32_t state;
    uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped and 24 remain.
        return state >> 8;
    }
    // A 24-bit draw converts to float exactly. For the range -12 to 12, a draw of 8388608 is half
    // of 2^24 and gives 0.
    float uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(next()) / 16777216.0f; }
    // Gives 0 to n - 1; n must be positive, since it is the divisor.
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

// Each pair is input channels, then output channels.
const int layouts[][2] = {{1, 2}, {2, 2}, {6, 6}, {8, 8}, {2, 6}, {6, 2}, {1, 1}};
const double rates[] = {44100.0, 48000.0, 96000.0};

std::string caseName(const char* what, int in, int out, double fs)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s %d>%d %.0f", what, in, out, fs);
    return text;
}

// Draws two blocks from one generator, n and then n + 1 samples, so whatever state it carries
// between calls is part of the digest.
void noiseCases()
{
    for (int channels : {0, 1, 2, 5, 8})
        for (float correlation : {0.0f, 0.5f, 1.0f})
            for (int n : {1, 2, 3, 7, 64, 1001, 4096})
            {
                NoiseGenerator noise(channels, 1.0f, correlation);
                // The seed leaves out the correlation: n = 64 with 2 channels gives 450 for all
                // three correlations.
                noise.setSeed(n * 7 + channels);
                Digest d;
                d.add(noise.generate(n));
                d.add(noise.generate(n + 1));
                // The seed left behind catches a change in how the state advances even when the
                // samples agree.
                d.add(noise.getSeed());
                char name[64];
                std::snprintf(name, sizeof name, "noise ch%d c%.1f n%d", channels, correlation, n);
                print(name, d);
            }
    // The generator itself, at many lengths and seeds.
    Digest d;
    std::vector<float> values(5000);
    for (int len = 1; len < 300; ++len)
    {
        // The largest product, 299 * 1234567 = 369135533, still fits in 32 bits.
        int32_t seed = len * 1234567;
        vp_random_gauss_f32(values.data(), len, 0.25f, 1.5f, &seed);
        d.add(values.data(), sizeof(float) * static_cast<std::size_t>(len));
        d.add(seed);
    }
    // This seed is not reset between rounds, so each round continues where the last one stopped.
    int32_t seed = 0;
    for (int round = 0; round < 20; ++round)
    {
        // Each round fills one value fewer, but all 5000 are hashed. The tail then holds values of
        // earlier rounds, and a write past the requested length changes the digest.
        vp_random_gauss_f32(values.data(), 5000 - round, 0.0f, 1.0f, &seed);
        d.add(values.data(), sizeof(float) * 5000);
        d.add(seed);
    }
    print("vp_random_gauss_f32", d);
}

// Picks a full set of settings, in a fixed order of draws. The conditional fields take one draw or
// two, so the number of draws differs from call to call.
PostEqualizerSettings randomPostEq(Random& random)
{
    PostEqualizerSettings s;
    s.hpCutOff = random.uniform(1.0f, 5000.0f);
    s.hpSlope = random.uniform(3.0f, 24.0f);
    s.lsCutOff = random.uniform(20.0f, 20000.0f);
    // One time in three the gain is exactly 0, a value that a uniform draw would hardly ever hit.
    s.lsGain = random.below(3) == 0 ? 0.0f : random.uniform(-12.0f, 12.0f);
    s.lsSlope = random.below(2) == 0 ? 12.0f : random.uniform(3.0f, 24.0f);
    s.hsCutOff = random.uniform(20.0f, 20000.0f);
    s.hsGain = random.below(3) == 0 ? 0.0f : random.uniform(-12.0f, 12.0f);
    s.hsSlope = random.below(2) == 0 ? 6.0f : random.uniform(3.0f, 24.0f);
    s.lpCutOff = random.uniform(200.0f, 25000.0f);
    s.lpSlope = random.below(2) == 0 ? 24.0f : random.uniform(3.0f, 24.0f);
    return s;
}

// Changes one setting at random, as a host's automation does.
void changeOne(Random& random, EarlyReflectionSettings& s)
{
    // The draw gives 0 to 6; the default branch is 6, which replaces the whole post-equaliser
    // group at once.
    switch (random.below(7))
    {
    case 0:
        s.reverbTime = random.uniform(0.1f, 32.0f);
        break;
    case 1:
        s.roomSize = random.below(4) == 0 ? 100.0f : random.uniform(0.0f, 100.0f);
        break;
    case 2:
        s.erLevel = random.uniform(-48.0f, 18.0f);
        break;
    case 3:
        s.erType = random.below(11);
        break;
    case 4:
        s.postEq.lsGain = random.below(2) == 0 ? 0.0f : random.uniform(-12.0f, 12.0f);
        break;
    case 5:
        s.postEq.hpCutOff = random.uniform(1.0f, 5000.0f);
        break;
    default:
        s.postEq = randomPostEq(random);
        break;
    }
}

// Hashes the directly computed magnitude and the one from a long-lived cache side by side. The
// random stream runs on across the sample rates, so each rate sees other settings.
void postEqualizerCases()
{
    Random random{11};
    for (double fs : rates)
    {
        PostEqualizerMagnitude cached;
        PostEqualizerSettings settings;
        for (int step = 0; step < 24; ++step)
        {
            Digest d;
            // The bin count changes with every call, also from the last call of one step to the
            // first of the next, so the cache never gets the same request twice in a row.
            for (int bins : {2, 3, 1025, 2049, 8193, 16385})
            {
                d.add(postEqualizerMagnitude(settings, fs, bins));
                d.add(cached.get(settings, fs, bins));
            }
            d.add(makePostEqualizerFir(settings, fs, earlyReflectionFirLength(fs), 3));
            // The step stands in the place of the input channels: step 5 prints as "posteq 5>0
            // 48000".
            print(caseName("posteq", step, 0, fs), d);
            // The change comes after the print, so step 0 shows the default settings. Steps 1, 4,
            // 7 and so on start from a full random set, and the two steps after each alter only
            // the high-shelf gain.
            if (step % 3 == 0)
                settings = randomPostEq(random);
            else
                settings.hsGain = random.below(2) == 0 ? 0.0f : random.uniform(-12.0f, 12.0f);
        }
    }
}

void decorrelatorCases()
{
    Random random{5};
    for (double fs : rates)
        for (int channels : {1, 2, 6, 8})
        {
            Decorrelator decorrelator;
            // This has to come before the calls below: the magnitude is made with the bin count
            // that the prepared object reports, so the two lengths agree.
            decorrelator.prepare(ChannelConfiguration(channels, fs), 0.1f, 0.6f);
            Digest d;
            d.add(decorrelator.getPhases());
            d.add(decorrelator.makeFilters(
                postEqualizerMagnitude(randomPostEq(random), fs, decorrelator.getNumBins())));
            print(caseName("decorrelator", channels, channels, fs), d);
        }
}

void earlyReflectionCases()
{
    for (const auto& layout : layouts)
        for (double fs : rates)
        {
            const ChannelConfiguration input(layout[0], fs);
            const ChannelConfiguration output(layout[1], fs);
            // Each case seeds its own stream, 2>2 at 48000 with 48202, so its lines do not depend
            // on the cases run before it.
            Random random{static_cast<uint32_t>(layout[0] * 100 + layout[1] + static_cast<int>(fs))};
            EarlyReflectionBuilder builder;
            EarlyReflectionSettings settings;
            // Every model at two room sizes, then automation through the same builder.
            for (int step = 0; step < 22 + 40; ++step)
            {
                // Steps 0 to 21 visit models 0 to 10, each at room size 0 and then 100: step 9 is
                // model 4 at 100. Later steps alter the settings left by the one before, starting
                // from model 10 at 100.
                if (step < 22)
                {
                    settings.erType = step / 2;
                    settings.roomSize = step % 2 == 0 ? 0.0f : 100.0f;
                }
                else
                {
                    changeOne(random, settings);
                }
                Digest d;
                const auto set = builder.build(settings, input, output);
                // Hashing the presence keeps a failed build apart from a set that is empty.
                d.add(set.has_value() ? 1 : 0);
                if (set)
                    for (const Signal<float>& response : *set)
                        d.add(response);
                // The unfiltered build goes through the same builder between two normal ones, so
                // any effect on what the builder keeps shows in later steps.
                if (step % 7 == 0)
                {
                    const auto unfiltered = builder.buildUnfiltered(settings, input, output);
                    if (unfiltered)
                        for (const Signal<float>& response : *unfiltered)
                            d.add(response);
                }
                char what[48];
                std::snprintf(what, sizeof what, "early %02d", step);
                print(caseName(what, layout[0], layout[1], fs), d);
            }
        }
}

// Takes one draw for the seed, which then runs on through the channels so that they differ.
Signal<float> noiseBlock(Random& random, int channels, int n)
{
    Signal<float> block(channels, n);
    int32_t seed = static_cast<int32_t>(random.next());
    for (int ch = 0; ch < channels; ++ch)
        vp_random_gauss_f32(block[ch], n, 0.0f, 0.1f, &seed);
    return block;
}

void renderCases()
{
    for (const auto& layout : layouts)
        for (double fs : rates)
        {
            Random random{static_cast<uint32_t>(layout[0] * 31 + layout[1] * 7 + static_cast<int>(fs / 100))};
            Reverberation reverb;
            // Set ahead of prepare, as in the other render test.
            reverb.blockSize = 256;
            reverb.prepare(ChannelConfiguration(layout[0], fs), ChannelConfiguration(layout[1], fs));
            Digest d;
            for (int block = 0; block < 120; ++block)
            {
                if (block % 6 == 0)
                {
                    // One to three parameters, each with or without an immediate update.
                    for (int k = random.below(3); k >= 0; --k)
                    {
                        const int index = random.below(Reverberation::NumParameters);
                        float minimum = 0.0f;
                        float maximum = 0.0f;
                        // Asking for the range keeps each drawn value within the limits of its
                        // parameter.
                        reverb.getParameterRange(index, minimum, maximum);
                        reverb.setParameter(index, random.uniform(minimum, maximum), random.below(3) != 0);
                    }
                    if (random.below(4) == 0)
                        reverb.update();
                }
                // Block 60 is also a multiple of 6, so this prepare follows fresh parameter
                // changes and comes before the block is processed.
                if (block == 60)
                {
                    // A prepare at the same configuration, as hosts do at every transport start.
                    reverb.prepare(ChannelConfiguration(layout[0], fs), ChannelConfiguration(layout[1], fs));
                }
                // Blocks 12, 25, 38 and so on are shorter than the prepared block size.
                const int n = block % 13 == 12 ? 100 : 256;
                d.add(reverb.process(noiseBlock(random, layout[0], n)));
            }
            print(caseName("render", layout[0], layout[1], fs), d);
        }
}

// Automation that leaves the early reflections' inputs as they are (a model index that rounds to the model
// in use, a value equal to the current one) between changes that do not, at a block length whose convolver
// runs a direct head (32) and one that does not (256).
void sameInputCases()
{
    for (int blockSize : {32, 256})
        for (const auto& layout : {std::array<int, 2>{2, 2}, std::array<int, 2>{6, 6}})
        {
            Random random{static_cast<uint32_t>(blockSize + layout[0])};
            Reverberation reverb;
            reverb.blockSize = blockSize;
            reverb.prepare(ChannelConfiguration(layout[0], 48000.0),
                           ChannelConfiguration(layout[1], 48000.0));
            Digest d;
            for (int block = 0; block < 400; ++block)
            {
                if (block % 10 == 3)
                {
                    const float model = reverb.getParameter(Reverberation::ERType);
                    // An offset of at most 0.45 cannot move a whole index to its neighbour: from 4
                    // the value stays between 3.55 and 4.45.
                    reverb.setParameter(Reverberation::ERType, model + random.uniform(-0.45f, 0.45f), true);
                    reverb.setParameter(Reverberation::ERLevel, reverb.getParameter(Reverberation::ERLevel),
                                        true);
                }
                // The model changes at blocks 7, 57, 107 and the shelf gain at 27, 77, 127, so
                // several unchanged updates fall between two real ones.
                if (block % 50 == 7)
                    reverb.setParameter(Reverberation::ERType, static_cast<float>(random.below(11)), true);
                if (block % 50 == 27)
                    reverb.setParameter(Reverberation::PostHSGain, random.uniform(-12.0f, 12.0f), true);
                d.add(reverb.process(noiseBlock(random, layout[0], blockSize)));
            }
            char what[48];
            // The block size is part of the name because the layout and rate alone would give two
            // lines the same name.
            std::snprintf(what, sizeof what, "same inputs block %d", blockSize);
            print(caseName(what, layout[0], layout[1], 48000.0), d);
        }
}

} // namespace
} // namespace kelm::audio

int main()
{
    using namespace kelm::audio;
    vp_core_init();
    // As the plug-in runs: flush-to-zero and denormals-are-zero.
    int32_t saved = 0;
    // Must precede the cases, because the mode decides whether tiny results stay denormal or
    // become zero.
    vp_core_set_flush_to_zero(1, &saved);
    vp_core_set_denormals_are_zero(1);
    noiseCases();
    postEqualizerCases();
    decorrelatorCases();
    earlyReflectionCases();
    renderCases();
    sameInputCases();
    return 0;
}
