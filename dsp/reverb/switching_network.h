// The late tail's feedback delay network, changed without a click and without stalling the thread that runs
// it.
//
// A new room (other line lengths) needs new lines. Lines that start empty would cut the tail, so a new
// network is primed from the kept send (the last primeLength samples of what went into the network) until
// it rings as the old one does, then process crosses from the old network's output to the new one's over
// the fade. stage() does the building and priming on the calling thread (a worker) and brings the new
// network up to the running stream, as SwitchingConvolver::stage does for responses; queue() builds at once
// and leaves the priming to process, which primes from the kept send at the start of its next block
// (offline: the same bits on every run).
//
// Both the fade and the priming's start follow one rise, in = sin(a), out = cos(a) with the angle
// a = pi/4 (1 - cos(pi x)) over the fade (x from 0 to 1): equal power, and no corner at either end. Gains
// that start or stop with a slope put a corner into every tone the fade carries: a click above 3 kHz some
// 65 to 85 dB below the tail at every take, and continuous automation takes a room every fade. The primed
// send rises the same way over its first fadeLength samples: cut off abruptly, it would ring in the new
// lines as a click of its own, barely decayed at long reverberation times when they take over.
//
// New line filters of the same room (ReverbTime, LowBoost, the cross-over and cut-off) keep the lines: the
// design is handed over (handOverFilters, from any thread) and process crossfades the running filters to it
// over the fade (DelayNetwork::retuneLineFilters), at the start of its next block after any filter fade that
// runs has ended.
//
// Every hand-over carries a tag, the owner's serial of the settings it was built from; roomTag() and
// filterTag() tell what is in force or about to be.
//
// The hand-over itself (slots, kept send, fade) is SwitchingSlots' (dsp/switching/); this class is what it
// switches: delay networks, built from a room, primed by running them on the kept send.
//
// Threads: process on one thread. stage on one other thread at a time; prepare, load, queue, reset and
// reserve never run with process or stage (the owner's locks). process meets the others only in mutexes that
// it only tries: it never waits.
#pragma once

#include "dsp/reverb/delay_network.h"
#include "dsp/switching/switched_part.h"
#include "dsp/switching/switching_slots.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace kelm::audio
{

class SwitchingNetwork : private SwitchedPart
{
  public:
    using Settings = DelayNetwork::Settings;
    using LineFilterDesign = DelayNetwork::LineFilterDesign;

    // Lines and filters for `settings`, a send kept for primeLength samples (and blocks of up to
    // maxBlockLength), fadeLength samples of crossfade. Clears everything.
    void prepare(const Settings& settings, int maxBlockLength, int fadeLength, int primeLength, uint32_t tag);
    // New lines and filters at once (a stream that has not started: nothing to fade from).
    void load(const Settings& settings, uint32_t tag);
    // Builds now; process primes and takes it (see above). Replaces a network that waits.
    void queue(const Settings& settings, uint32_t tag);
    // Builds, primes and brings up to the stream; returns once process took it, the stream stopped for a
    // while with no fade running, or stopStaging was called (the network stays queued then). False when the
    // stop came before the network was ready: nothing was queued.
    bool stage(const Settings& settings, uint32_t tag);
    void stopStaging() { switching.stopStaging(); }
    void resumeStaging() { switching.resumeStaging(); }
    // Forgets a network that waits. Never while a stage runs.
    void dropWaiting() { switching.dropWaiting(); }
    // Forgets a set a stage brought that waits (a queued one stays). Never while a stage runs.
    void dropStaged() { switching.dropStaged(); }
    // A fade runs (process's thread).
    bool isFading() const { return switching.isFading(); }

    // New filters for the running room at once (a stream that has not started).
    void loadFilters(const LineFilterDesign& design, uint32_t tag);
    // Any thread: filters for process to fade to from its next block on. A newer design replaces one that
    // waits.
    void handOverFilters(const LineFilterDesign& design, uint32_t tag);

    // The late reverberation of one send block (the network's channels) into result.
    void process(const Signal<float>& send, Signal<float>& result);
    void reserve(int maxBlockLength);
    // Silences the lines and filters of the running network and the kept send; a network that waits runs
    // from now on.
    void reset();

    // The line filters `settings` give, and the decay time at a frequency they give (any thread: the lines'
    // base delays never change).
    LineFilterDesign design(const Settings& settings) const { return networks[0].designLineFilters(settings); }
    static float decayTime(const LineFilterDesign& design, const Settings& settings, float frequency)
    {
        return DelayNetwork::getDecayTime(design, frequency, settings.sampleRate, settings.roomFactor);
    }

    // The running network (process's thread, or with process stopped).
    DelayNetwork& running() { return networks[static_cast<std::size_t>(switching.runningSlot())]; }
    const DelayNetwork& running() const { return networks[static_cast<std::size_t>(switching.runningSlot())]; }
    // The newest room in force or queued, and the newest filters in force or waiting (any thread); a staged
    // network counts once process has taken it.
    uint32_t roomTag() const { return newestRoom.load(std::memory_order_acquire); }
    uint32_t filterTag() const { return newestFilters.load(std::memory_order_acquire); }
    // A network or a design waits, a stage runs or a fade runs.
    bool isSwitching();
    int getHandOvers() const { return switching.getHandOvers(); }

  private:
    static constexpr int numSlots = SwitchingSlots::numSlots;
    DelayNetwork& slot(int index) { return networks[static_cast<std::size_t>(index)]; }
    void build(int index, const Settings& settings, uint32_t tag);
    // Scales the samples of `chunk` (which starts at stream position `start`) that fall in the fade's length
    // from cutAt (a position of the stream; 0 or less: nothing is cut) by the rise.
    void riseFrom(Signal<float>& chunk, int64_t start, int64_t cutAt) const;
    // process's side.
    void takeFilters();

    // What SwitchingSlots asks of a network.
    void runKept(int index, Signal<float>& chunk, int64_t start, Side side) override;
    bool primeForStage(int index, InputRing& ring, int64_t& position) override;
    bool primeWithoutPast(int index, InputRing& ring, int64_t& position) override;
    void primeAtTake(int index, const InputRing& ring, int64_t end) override;
    void beforeTake(int incoming) override;
    void taken(int incoming, int outgoing) override;
    void takenAtReset(int index) override;

    std::array<DelayNetwork, numSlots> networks;
    int numChannels = 0;
    int maxBlock = 1;
    int primeLength = 0;
    // The longest block the networks have room for (a longer host block raises it).
    std::atomic<int> reservedLength{1};
    std::array<uint32_t, numSlots> slotTag{};
    // Where the kept send a network is primed with is cut (and rises from): the staging thread's, and process's
    // (set only while it primes a queued network).
    int64_t stageCut = 0;
    int64_t keptCut = 0;

    // Both the fade and the priming's start follow the equal-power rise; a stage chases the stream until
    // process takes the network.
    SwitchingSlots switching{*this, {Crossfade::Law::equalPower, SwitchingSlots::Policy::Chase::untilTaken,
                                     SwitchingSlots::Policy::LongBlocks::inPieces}};

    // A design that waits for process (guarded by filterHandOver).
    std::mutex filterHandOver;
    LineFilterDesign waitingDesign;
    uint32_t waitingDesignTag = 0;
    bool designWaiting = false;
    // The design in force and its tag (process's thread): a network built before it took over gets it too.
    LineFilterDesign designInForce;
    uint32_t designInForceTag = 0;
    bool designInForceSet = false;

    Signal<float> fadeOut;     // process's thread: the old network's block
    Signal<float> keptOutput;  // process's thread: what kept send fed to a network gives (discarded)
    Signal<float> stageOutput; // the staging thread's, the same
    std::atomic<uint32_t> newestRoom{0};
    std::atomic<uint32_t> newestFilters{0};
};

} // namespace kelm::audio
