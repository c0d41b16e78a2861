/*
 * Fills a value tree and a program list from two preset folders in one pass, so that a preset
 * node's Index is the position of its entry in the list. rebuild empties both and starts one
 * counter at 0, which the other two methods advance by reference, factory files before user files.
 * The lister, list and reset number are held by reference and must outlive the builder.
 */
#include "plugin/preset_tree.h"

namespace kelm::plugin
{

PresetTreeBuilder::PresetTreeBuilder(const kelm::platform::DirectoryLister& directoryLister,
                                     juce::Array<PresetEntry>& programList, int& reset)
    : lister(directoryLister), programs(programList), resetProgram(reset)
{
}

void PresetTreeBuilder::rebuild(juce::ValueTree& tree, const juce::File& factoryFolder,
                                const juce::File& userFolder)
{
    tree.removeAllChildren(nullptr);
    programs.clear();

    juce::ValueTree factoryNode(presetTree::folder);
    factoryNode.setProperty(presetTree::name, "Factory presets", nullptr);
    juce::ValueTree userNode(presetTree::folder);
    userNode.setProperty(presetTree::name, "User presets", nullptr);
    tree.addChild(factoryNode, 0, nullptr);
    tree.addChild(userNode, 1, nullptr);

    int counter = 0;
    addPresetFolder(factoryNode, factoryFolder, counter);
    addPresetFolder(userNode, userFolder, counter);
}

void PresetTreeBuilder::addPresetFolder(juce::ValueTree& folderNode, const juce::File& folder, int& counter)
{
    const auto subFolders = lister.listFolders(folder);
    addPresetFiles(folder, folderNode, counter);
    for (int i = 0; i < subFolders.size(); ++i)
    {
        juce::ValueTree node(presetTree::folder);
        addPresetFiles(subFolders[i], node, counter);
        node.setProperty(presetTree::name, subFolders[i].getFileNameWithoutExtension(), nullptr);
        // The files already sit at 0, 1 and so on; inserting sub-folder i at position i pushes
        // them back. Two files and one sub-folder end up as folder, file, file, though the files
        // have the lower numbers.
        folderNode.addChild(node, i, nullptr);
    }
}

void PresetTreeBuilder::addPresetFiles(const juce::File& folder, juce::ValueTree& folderNode, int& counter)
{
    const auto files = lister.listFiles(folder, "*.xml");
    for (int i = 0; i < files.size(); ++i)
    {
        const auto name = files[i].getFileNameWithoutExtension();
        juce::ValueTree node(presetTree::preset);
        node.setProperty(presetTree::name, name, nullptr);
        node.setProperty(presetTree::index, counter, nullptr);
        folderNode.addChild(node, i, nullptr);
        // With several such files the last one visited wins.
        if (name.equalsIgnoreCase("Reset"))
            resetProgram = counter;
        // Here counter equals the list's size, so set appends; a skipped number would break the
        // match with Index.
        programs.set(counter, PresetEntry(name, files[i].getFullPathName()));
        ++counter;
    }
}

} // namespace kelm::plugin
