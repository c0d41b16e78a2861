// The product's folders under one temporary root, for the programs that open the real processor and editor
// without touching this machine's settings or presets.
#pragma once

#include "platform/system_paths.h"

#include <memory>

namespace editor_test
{
// module/Quellarin.so, common, user and settings below root.
inline std::shared_ptr<kelm::platform::FixedSystemPaths> temporaryPaths(const juce::File& root)
{
    auto paths = std::make_shared<kelm::platform::FixedSystemPaths>();
    paths->moduleFile = root.getChildFile("module/Quellarin.so");
    paths->commonApplicationData = root.getChildFile("common");
    paths->userApplicationData = root.getChildFile("user");
    paths->settingsParent = root.getChildFile("settings");
    return paths;
}
} // namespace editor_test
