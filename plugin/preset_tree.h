// The preset tree and the program list, built from the factory and the user preset folder.
//
// Tree: Root -> PresetFolder "Factory presets", PresetFolder "User presets"; under a folder node first one
// PresetFolder per sub-folder (its Name cut at the last dot), then one Preset node {Name, Index} per file.
// Programs are numbered in one running sequence: a folder's own files first, then its sub-folders' files;
// folders below a sub-folder are not visited. A file named "Reset" (any case) marks the reset program.
#pragma once

#include "plugin/preset_entry.h"
#include "platform/directory_listing.h"

#include <juce_data_structures/juce_data_structures.h>

namespace kelm::plugin
{

namespace presetTree
{
const juce::Identifier root{"Root"};
const juce::Identifier folder{"PresetFolder"};
const juce::Identifier preset{"Preset"};
const juce::Identifier name{"Name"};
const juce::Identifier index{"Index"};
} // namespace presetTree

class PresetTreeBuilder
{
  public:
    PresetTreeBuilder(const kelm::platform::DirectoryLister& lister, juce::Array<PresetEntry>& programs,
                      int& resetProgram);

    // Empties `tree` (a Root node) and the program list, then adds both folders.
    void rebuild(juce::ValueTree& tree, const juce::File& factoryFolder, const juce::File& userFolder);

    // The folder's files, then one node per sub-folder with that sub-folder's files.
    void addPresetFolder(juce::ValueTree& folderNode, const juce::File& folder, int& counter);
    // The folder's "*.xml" files as Preset nodes and program entries.
    void addPresetFiles(const juce::File& folder, juce::ValueTree& folderNode, int& counter);

  private:
    const kelm::platform::DirectoryLister& lister;
    juce::Array<PresetEntry>& programs;
    int& resetProgram;
};

} // namespace kelm::plugin
