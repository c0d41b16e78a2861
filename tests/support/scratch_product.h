// The product's folders and system services for a test: every folder under one scratch root that is deleted
// afterwards, and a help launcher that only records, so no test reads or writes this machine's settings,
// presets or help.
#pragma once

#include "platform/environment.h"
#include "platform/system_paths.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace kqtest
{
// module/Quellarin.so, common (shared data), user (user data) and settings below root.
inline std::shared_ptr<kelm::platform::FixedSystemPaths> scratchProductPaths(const juce::File& root)
{
    auto paths = std::make_shared<kelm::platform::FixedSystemPaths>();
    paths->moduleFile = root.getChildFile("module/Quellarin.so");
    paths->commonApplicationData = root.getChildFile("common");
    paths->userApplicationData = root.getChildFile("user");
    paths->settingsParent = root.getChildFile("settings");
    return paths;
}

// A fresh folder in the temporary directory, deleted with its content at the end.
class ScratchFolder
{
  public:
    explicit ScratchFolder(const char* prefix)
        : root(juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getNonexistentChildFile(prefix, "", false))
    {
        root.createDirectory();
    }
    ~ScratchFolder() { root.deleteRecursively(); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const juce::File root;
};

// The environment every processor made during its lifetime takes: scratch folders, a recording help
// launcher and, if given, a clock of the test's.
class ScratchEnvironment
{
  public:
    explicit ScratchEnvironment(const char* prefix, std::function<juce::uint32()> clock = {})
        : folder(prefix), paths(scratchProductPaths(folder.root)), scoped(makeEnvironment(std::move(clock)))
    {
    }

    const juce::File& root() const { return folder.root; }

  private:
    kelm::platform::Environment makeEnvironment(std::function<juce::uint32()> clock)
    {
        auto environment = kelm::platform::systemEnvironment();
        environment.paths = paths;
        environment.helpLauncher = helpLauncher;
        if (clock)
            environment.millisecondCounter = std::move(clock);
        return environment;
    }

    ScratchFolder folder;

  public:
    const std::shared_ptr<kelm::platform::FixedSystemPaths> paths;
    const std::shared_ptr<kelm::platform::RecordingHelpLauncher> helpLauncher =
        std::make_shared<kelm::platform::RecordingHelpLauncher>();

  private:
    const kelm::platform::ScopedEnvironment scoped;
};
} // namespace kqtest
