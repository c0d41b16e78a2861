#include "plugin/preset_tree.h"

#include <gtest/gtest.h>

using namespace kelm::plugin;

namespace
{

struct Folders
{
    Folders()
    {
        factory.createDirectory();
        user.createDirectory();
    }
    ~Folders() { root.deleteRecursively(); }

    static void touch(const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText("<Preset/>");
    }

    juce::File root = juce::File::createTempFile("presets");
    juce::File factory = root.getChildFile("Factory");
    juce::File user = root.getChildFile("User");
};

struct Built
{
    juce::ValueTree tree{presetTree::root};
    juce::Array<PresetEntry> programs;
    int resetProgram = 0;

    void build(const kelm::platform::DirectoryLister& lister, const juce::File& factory,
               const juce::File& user)
    {
        PresetTreeBuilder(lister, programs, resetProgram).rebuild(tree, factory, user);
    }

    juce::StringArray names() const
    {
        juce::StringArray result;
        for (const auto& p : programs)
            result.add(p.name);
        return result;
    }
};

// The tree as text: folders as Name(children), presets as Name#Index.
juce::String describe(const juce::ValueTree& node)
{
    if (node.hasType(presetTree::preset))
        return node[presetTree::name].toString() + "#" + node[presetTree::index].toString();
    juce::StringArray children;
    for (const auto& child : node)
        children.add(describe(child));
    const auto name =
        node.hasType(presetTree::root) ? juce::String("Root") : node[presetTree::name].toString();
    return name + "(" + children.joinIntoString(", ") + ")";
}

} // namespace

TEST(PresetTree, ProgramsAndTreeOfTheExample)
{
    // The folder's own files take the lower numbers, the sub-folder nodes come first in the tree; the user
    // programs follow on; a folder two levels down contributes nothing; only *.xml files count; sub-folder
    // names lose the part from their last dot.
    Folders folders;
    Folders::touch(folders.factory.getChildFile("B.xml"));
    Folders::touch(folders.factory.getChildFile("a.xml"));
    Folders::touch(folders.factory.getChildFile("notes.txt"));
    Folders::touch(folders.factory.getChildFile("X/C.xml"));
    Folders::touch(folders.factory.getChildFile("X/Deeper/Z.xml"));
    Folders::touch(folders.factory.getChildFile("Rooms.Large/R.xml"));
    Folders::touch(folders.user.getChildFile("Mine.xml"));

    Built built;
    built.build(kelm::platform::SortedDirectoryLister(), folders.factory, folders.user);
    EXPECT_EQ(built.names().joinIntoString(" "), "a B R C Mine");
    EXPECT_EQ(built.programs[2].path, folders.factory.getChildFile("Rooms.Large/R.xml").getFullPathName());
    EXPECT_EQ(describe(built.tree),
              "Root(Factory presets(Rooms(R#2), X(C#3), a#0, B#1), User presets(Mine#4))");
    EXPECT_EQ(built.resetProgram, 0);

    // A rebuild starts over and follows the folders' current content.
    folders.factory.getChildFile("B.xml").deleteFile();
    built.build(kelm::platform::SortedDirectoryLister(), folders.factory, folders.user);
    EXPECT_EQ(built.names().joinIntoString(" "), "a R C Mine");
}

TEST(PresetTree, ResetProgramFollowsTheListingOrder)
{
    Folders folders;
    Folders::touch(folders.factory.getChildFile("reset.xml"));
    Folders::touch(folders.factory.getChildFile("Hall.xml"));

    // Listed in the order reset, Hall: program 0 is the reset program.
    kelm::platform::ScriptedDirectoryLister scripted;
    scripted.order[folders.factory.getFullPathName()] = juce::StringArray{"reset.xml", "Hall.xml"};
    Built asListed;
    asListed.build(scripted, folders.factory, folders.user);
    EXPECT_EQ(asListed.names().joinIntoString(" "), "reset Hall");
    EXPECT_EQ(asListed.resetProgram, 0);

    // The real listing sorts by name ignoring case, whatever the file system keeps.
    Built sorted;
    sorted.build(kelm::platform::SortedDirectoryLister(), folders.factory, folders.user);
    EXPECT_EQ(sorted.names().joinIntoString(" "), "Hall reset");
    EXPECT_EQ(sorted.resetProgram, 1);
}

TEST(PresetTree, MissingFoldersContributeNothing)
{
    Folders folders;
    Folders::touch(folders.user.getChildFile("U.xml"));
    Built built;
    built.build(kelm::platform::SortedDirectoryLister(), folders.root.getChildFile("Resources/Presets"),
                folders.user);
    EXPECT_EQ(built.names().joinIntoString(" "), "U");
    EXPECT_EQ(describe(built.tree), "Root(Factory presets(), User presets(U#0))");
}
