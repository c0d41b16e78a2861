// The FIR equaliser's design thread: designs run here, away from the audio path, and are handed over under a
// lock that is held only for pointer moves.
#include "dsp/dormant/fir_equalizer.h"

#include <utility>

namespace kelm::audio
{

FirEqualizer::DesignThread::DesignThread() : juce::Thread("FilterUpdateThread") {}

FirEqualizer::DesignThread::~DesignThread()
{
    // The owner normally stops the thread first; this keeps a thread from outliving its object in any case.
    stop();
}

void FirEqualizer::DesignThread::stop()
{
    signalThreadShouldExit();
    notify();
    waitForThreadToExit(-1);
}

void FirEqualizer::DesignThread::requestDesign(const Settings& settings)
{
    const juce::ScopedLock lock(settingsLock);
    pendingSettings = settings;
    // The thread's event resets itself when the thread wakes: requests before then make one pass.
    notify();
}

bool FirEqualizer::DesignThread::isDesignReady() const
{
    const juce::ScopedLock lock(resultLock);
    return designReady;
}

FirEqualizer::DesignResult FirEqualizer::DesignThread::takeDesign()
{
    DesignResult result;
    const juce::ScopedLock lock(resultLock);
    result.midSideStage = std::move(pendingMidSideStage);
    result.directStage = std::move(pendingDirectStage);
    result.matrixMode = pendingMatrixMode;
    designReady = false;
    return result;
}

void FirEqualizer::DesignThread::discardPendingDesign()
{
    std::unique_ptr<Convolver> midSide;
    std::unique_ptr<Convolver> direct;
    const juce::ScopedLock design(designLock);
    {
        const juce::ScopedLock lock(resultLock);
        designReady = false;
        midSide = std::move(pendingMidSideStage);
        direct = std::move(pendingDirectStage);
    }
    // A request not yet designed was made for the old layout; the thread may already be awake for it.
    const juce::ScopedLock lock(settingsLock);
    pendingSettings = Settings{};
}

void FirEqualizer::DesignThread::run()
{
    if (threadShouldExit())
        return;
    for (;;)
    {
        wait(-1);
        ++wakeCount;
        {
            const juce::ScopedLock design(designLock);
            if (threadShouldExit())
                return;
            Settings copy;
            {
                const juce::ScopedLock lock(settingsLock);
                copy = pendingSettings;
            }
            // Nothing to design before the owner's first prepare, nor for a record made for an older grid
            // (prepare designs the current settings itself).
            if (copy.fftSize != 0 && copy.fftSize / 2 + 1 == static_cast<int>(grid.size()))
            {
                DesignResult result = this->design(copy);
                std::unique_ptr<Convolver> oldMidSide;
                std::unique_ptr<Convolver> oldDirect;
                {
                    const juce::ScopedLock lock(resultLock);
                    oldMidSide = std::exchange(pendingMidSideStage, std::move(result.midSideStage));
                    oldDirect = std::exchange(pendingDirectStage, std::move(result.directStage));
                    pendingMatrixMode = result.matrixMode;
                    designReady = true;
                }
                ++completedPasses;
            }
        }
        if (threadShouldExit())
            return;
    }
}

} // namespace kelm::audio
