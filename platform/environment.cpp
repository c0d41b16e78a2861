/*
 * Holds one process-wide replacement environment behind a mutex. Each scope saves what it found
 * and puts it back when it ends, so nested scopes must end in reverse order.
 */
#include "platform/environment.h"

#include <mutex>
#include <optional>

namespace kelm::platform
{
namespace
{

std::mutex environmentLock;
std::optional<Environment> installed;

} // namespace

Environment systemEnvironment()
{
    // Built once, on first use; the returned copies share the same service objects.
    static const Environment system{
        std::make_shared<LinuxSystemPaths>(), std::make_shared<DesktopHelpLauncher>(),
        std::make_shared<SortedDirectoryLister>(), [] { return juce::Time::getMillisecondCounter(); }};
    return system;
}

Environment currentEnvironment()
{
    std::lock_guard<std::mutex> guard(environmentLock);
    return installed ? *installed : systemEnvironment();
}

ScopedEnvironment::ScopedEnvironment(Environment replacement)
{
    std::lock_guard<std::mutex> guard(environmentLock);
    previous = installed ? *installed : Environment{};
    installed = std::move(replacement);
}

ScopedEnvironment::~ScopedEnvironment()
{
    std::lock_guard<std::mutex> guard(environmentLock);
    // Null paths mark that nothing was installed before this scope.
    if (previous.paths)
        installed = previous;
    else
        installed.reset();
}

} // namespace kelm::platform
