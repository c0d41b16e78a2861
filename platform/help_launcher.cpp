#include "platform/help_launcher.h"

#include <algorithm>

namespace kelm::platform
{

DesktopHelpLauncher::~DesktopHelpLauncher() = default;

void DesktopHelpLauncher::openHelp(const juce::String& helpArgument)
{
    const auto topicStart = helpArgument.lastIndexOf("::/");
    const auto helpFile = topicStart >= 0 ? helpArgument.substring(0, topicStart) : helpArgument;

    std::lock_guard<std::mutex> guard(lock);
    running.erase(std::remove_if(running.begin(), running.end(),
                                 [](const std::unique_ptr<juce::ChildProcess>& p)
                                 { return !p->isRunning(); }),
                  running.end());

    auto process = std::make_unique<juce::ChildProcess>();
    // No output streams wanted: the child's output goes nowhere and nobody has to read it.
    if (process->start(juce::StringArray{kOpener, helpFile}, 0))
        running.push_back(std::move(process));
}

} // namespace kelm::platform
