// kqsignal: writes a short test signal for listening to a reverb: a noise click, a tone burst and a rising
// sweep, each followed by silence so the tails can be heard. The same signal on every channel; always the
// same samples.
#include "wav_io.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <vector>

namespace
{

constexpr double kPi = 3.14159265358979323846;

juce::AudioBuffer<float> makeTestSignal(int channels, double sampleRate, double seconds)
{
    const int length = static_cast<int>(std::lround(seconds * sampleRate));
    juce::AudioBuffer<float> audio(channels, length);
    audio.clear();
    auto at = [&](double t) { return static_cast<int>(std::lround(t * sampleRate)); };
    std::vector<float> mono(static_cast<size_t>(length), 0.0f);
    auto put = [&](int n, double v)
    {
        if (n >= 0 && n < length)
            mono[static_cast<size_t>(n)] += static_cast<float>(v);
    };

    // A click: 5 ms of seeded noise with an exponential decay.
    juce::Random random(1234);
    for (int n = 0; n < at(0.005); ++n)
        put(n, 0.8 * (2.0 * random.nextDouble() - 1.0) * std::exp(-n / (0.001 * sampleRate)));

    // A 440 Hz tone burst of 100 ms under a Hann window, at 0.4 s.
    const int toneStart = at(0.4), toneLength = at(0.1);
    for (int n = 0; n < toneLength; ++n)
    {
        const double window = 0.5 - 0.5 * std::cos(2.0 * kPi * n / toneLength);
        put(toneStart + n, 0.5 * window * std::sin(2.0 * kPi * 440.0 * n / sampleRate));
    }

    // A logarithmic sweep from 100 Hz to 8 kHz over 300 ms, at 0.9 s, with 5 ms fades.
    const int sweepStart = at(0.9), sweepLength = at(0.3), fade = at(0.005);
    const double f0 = 100.0, f1 = 8000.0, duration = sweepLength / sampleRate, k = std::log(f1 / f0);
    for (int n = 0; n < sweepLength; ++n)
    {
        const double t = n / sampleRate;
        const double phase = 2.0 * kPi * f0 * duration / k * (std::exp(t / duration * k) - 1.0);
        const double envelope = std::min({1.0, n / double(fade), (sweepLength - n) / double(fade)});
        put(sweepStart + n, 0.4 * envelope * std::sin(phase));
    }

    for (int c = 0; c < channels; ++c)
        audio.copyFrom(c, 0, mono.data(), length);
    return audio;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2 || argc > 4)
    {
        std::cerr << "usage: kqsignal OUT.wav [CHANNELS (default 2)] [SECONDS (default 2)]\n";
        return 2;
    }
    const int channels = argc > 2 ? std::atoi(argv[2]) : 2;
    const double seconds = argc > 3 ? std::atof(argv[3]) : 2.0;
    if (channels < 1 || channels > 64 || !(seconds >= 1.5 && seconds <= 600.0))
    {
        std::cerr << "kqsignal: 1 to 64 channels and 1.5 to 600 seconds\n";
        return 2;
    }

    constexpr double kRate = 48000.0;
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[1]));
    juce::String error;
    if (!kelm::host::writeWav(file, makeTestSignal(channels, kRate, seconds), kRate, error))
    {
        std::cerr << "kqsignal: " << error << "\n";
        return 1;
    }
    std::cout << "test signal: click at 0 s, 440 Hz burst at 0.4 s, 100 Hz - 8 kHz sweep at 0.9 s; "
              << channels << " channels, " << seconds << " s at 48 kHz -> " << argv[1] << "\n";
    return 0;
}
