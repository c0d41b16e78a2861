// Opens the help file at a topic. The argument is the help file's path, "::/" and the topic page, as the
// processor forms it.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>
#include <vector>

namespace kelm::platform
{

class HelpLauncher
{
  public:
    virtual ~HelpLauncher() = default;
    // Starts the viewer and returns at once; failures are not reported.
    virtual void openHelp(const juce::String& helpArgument) = 0;
};

// Hands the help file (the part before "::/") to the desktop's default handler, as one argument of a child
// process started without a shell, so no character of the path is interpreted.
class DesktopHelpLauncher : public HelpLauncher
{
  public:
    ~DesktopHelpLauncher() override;
    void openHelp(const juce::String& helpArgument) override;

    // The program that opens a document with the desktop's default handler.
    static constexpr const char* kOpener = "xdg-open";

  private:
    std::mutex lock;
    // Viewers started and not yet seen to finish; polling them reaps the finished ones.
    std::vector<std::unique_ptr<juce::ChildProcess>> running;
};

// Test double: records every argument.
class RecordingHelpLauncher : public HelpLauncher
{
  public:
    void openHelp(const juce::String& helpArgument) override { requests.add(helpArgument); }

    juce::StringArray requests;
};

} // namespace kelm::platform
