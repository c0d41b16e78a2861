// The system services the plug-in's persistence uses: paths and language, the help viewer, folder listings
// and the millisecond clock. A processor takes the current environment when it is constructed; tests install
// doubles around the construction with ScopedEnvironment.
#pragma once

#include "platform/directory_listing.h"
#include "platform/help_launcher.h"
#include "platform/system_paths.h"

#include <functional>
#include <memory>

namespace kelm::platform
{

struct Environment
{
    std::shared_ptr<const SystemPaths> paths;
    std::shared_ptr<HelpLauncher> helpLauncher;
    std::shared_ptr<const DirectoryLister> directoryLister;
    // The framework's millisecond counter (wraps after 49 days).
    std::function<juce::uint32()> millisecondCounter;
};

// The environment new processors take: the real one unless a ScopedEnvironment is alive.
Environment currentEnvironment();

// The real services of this system.
Environment systemEnvironment();

class ScopedEnvironment
{
  public:
    explicit ScopedEnvironment(Environment replacement);
    ~ScopedEnvironment();

    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    Environment previous;
};

} // namespace kelm::platform
