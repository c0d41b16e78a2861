// Lists the entries directly inside a folder. The real listing is sorted by file name, ignoring case, so that
// whatever numbers the caller gives the entries do not depend on the order the file system keeps.
#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace kelm::platform
{

class DirectoryLister
{
  public:
    virtual ~DirectoryLister() = default;
    // Folders directly inside `folder`; nothing when it does not exist or cannot be read.
    virtual juce::Array<juce::File> listFolders(const juce::File& folder) const = 0;
    // Files directly inside `folder` whose names match `pattern` (wildcards as JUCE reads them).
    virtual juce::Array<juce::File> listFiles(const juce::File& folder,
                                              const juce::String& pattern) const = 0;
};

class SortedDirectoryLister : public DirectoryLister
{
  public:
    juce::Array<juce::File> listFolders(const juce::File& folder) const override;
    juce::Array<juce::File> listFiles(const juce::File& folder, const juce::String& pattern) const override;
};

// Test double: answers from the real file system in an order the test scripts. A folder without a script is
// listed sorted, like the real lister.
class ScriptedDirectoryLister : public DirectoryLister
{
  public:
    juce::Array<juce::File> listFolders(const juce::File& folder) const override;
    juce::Array<juce::File> listFiles(const juce::File& folder, const juce::String& pattern) const override;

    // Entries of `folder` (folders and files alike) in the order to report them, by file name.
    std::map<juce::String, juce::StringArray> order;

  private:
    juce::Array<juce::File> reorder(const juce::File& folder, juce::Array<juce::File> entries) const;
};

} // namespace kelm::platform
