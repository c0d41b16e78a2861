/*
 * Both listers get their entries from one helper that filters and sorts a folder's direct
 * children. The sorted lister returns that list as it is; the scripted one passes it through
 * reorder, which looks the folder up in the order map.
 */
#include "platform/directory_listing.h"

namespace kelm::platform
{
namespace
{

struct ByNameIgnoringCase
{
    static int compareElements(const juce::File& a, const juce::File& b)
    {
        const auto byName = a.getFileName().compareIgnoreCase(b.getFileName());
        // Names that differ only in case still get a fixed order.
        return byName != 0 ? byName : a.getFileName().compare(b.getFileName());
    }
};

juce::Array<juce::File> sortedChildren(const juce::File& folder, int kind, const juce::String& pattern)
{
    if (!folder.isDirectory())
        return {};
    // The false keeps the search out of subfolders.
    auto entries = folder.findChildFiles(kind, false, pattern);
    // A named object, because JUCE's sort takes its comparator by non-const reference.
    ByNameIgnoringCase order;
    entries.sort(order);
    return entries;
}

} // namespace

juce::Array<juce::File> SortedDirectoryLister::listFolders(const juce::File& folder) const
{
    return sortedChildren(folder, juce::File::findDirectories, "*");
}

juce::Array<juce::File> SortedDirectoryLister::listFiles(const juce::File& folder,
                                                         const juce::String& pattern) const
{
    return sortedChildren(folder, juce::File::findFiles, pattern);
}

juce::Array<juce::File> ScriptedDirectoryLister::listFolders(const juce::File& folder) const
{
    return reorder(folder, sortedChildren(folder, juce::File::findDirectories, "*"));
}

juce::Array<juce::File> ScriptedDirectoryLister::listFiles(const juce::File& folder,
                                                           const juce::String& pattern) const
{
    return reorder(folder, sortedChildren(folder, juce::File::findFiles, pattern));
}

juce::Array<juce::File> ScriptedDirectoryLister::reorder(const juce::File& folder,
                                                         juce::Array<juce::File> entries) const
{
    // The key must equal the full path string exactly.
    const auto script = order.find(folder.getFullPathName());
    if (script == order.end())
        return entries;
    juce::Array<juce::File> result;
    // The script also filters: entries it leaves out are dropped and names without an entry are
    // skipped. Entries a, b, c with script c, x, a give c, a. Names match case-sensitively.
    for (const auto& name : script->second)
        for (const auto& entry : entries)
            if (entry.getFileName() == name)
                result.add(entry);
    return result;
}

} // namespace kelm::platform
