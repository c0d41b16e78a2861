// The common interface of the DSP processors.
//
// Calling order followed by the plug-in layer: construct; write blockSize; prepare(input, output); reset();
// getLatency(); then one process() per host block on the audio thread, with as many channels as the input
// configuration has, returning as many as the output configuration has. Parameter access may come at any time
// and from any thread: getParameterRange and getParameter read, setParameter writes (clamping to the range; a
// value equal to the current one changes nothing; expensive rebuilds are only marked, and update() performs
// them; updateNow asks setParameter to call update() itself). An index outside the parameter list throws
// std::out_of_range("Parameter index").
#pragma once

#include "dsp/signal/channel_configuration.h"
#include "dsp/signal/signal.h"

namespace kelm::audio
{

struct LatencyInfo
{
    int outputDelay = 0; // samples by which the caller delays the output in a FIFO of its own
    int latency = 0;     // samples of latency the output already contains
    bool flag = false;   // unused
};

class BaseAudioProcessor
{
  public:
    BaseAudioProcessor() = default;
    virtual ~BaseAudioProcessor() = default;

    // Stores both configurations; accepts any pair.
    virtual bool prepare(const ChannelConfiguration& input, const ChannelConfiguration& output);
    // 0, 0, false.
    virtual void getLatency(LatencyInfo& info);
    // The base has no parameters: these three throw std::out_of_range("Parameter index") for every index.
    virtual void getParameterRange(int index, float& minimum, float& maximum);
    virtual float getParameter(int index);
    virtual void setParameter(int index, float value, bool updateNow);
    virtual void update() {}
    // True while a host processes in real time and may change parameters on its audio thread: update() then
    // hands what it rebuilt to process, which takes it at a block boundary without waiting, and expensive
    // set-up that setParameter would do at once is left to update() too. False (the default, and for
    // offline renders): every change is in force from the next block, whoever built it, so renders are
    // deterministic.
    virtual void setRealtime(bool) {}
    // Makes a running update() return soon, and later ones until setRealtime(true) (before a worker that runs
    // them is joined).
    virtual void stopUpdating() {}
    // Lets go of storage kept only to make a run of changes cheap (the rebuild worker, once changes stop).
    virtual void releaseSpareStorage() {}
    // Whether the last process call built changes on the calling thread (offline work, no real-time
    // deadline): a caller that tells hosts apart by their pace leaves that time out.
    virtual bool builtInLastBlock() const { return false; }
    virtual void reset() {}
    virtual Signal<float> process(const Signal<float>& input) = 0;

    ChannelConfiguration inputConfiguration;
    ChannelConfiguration outputConfiguration;
    // The host's block length; -1 until the plug-in layer writes it before each prepare.
    int blockSize = -1;
};

} // namespace kelm::audio
