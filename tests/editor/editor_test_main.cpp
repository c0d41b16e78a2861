// The editor tests run without a display: JUCE's message manager exists (components insist on it), but no
// window is opened and every picture comes from the software renderer.
//
// Nothing a test does may reach the user's home or the working folder: every processor built here (the
// fixtures' own, and any other) takes a scratch environment, and the framework's desktop set-up is kept
// from leaving a settings cache in the home folder.
#include "editor_test_support.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#if KQ_EDITOR_TESTS_WITH_PLUGIN
#include "support/scratch_product.h"
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    editor_test::keepDesktopSettingsInMemory();
    juce::ScopedJuceInitialiser_GUI juce;
#if KQ_EDITOR_TESTS_WITH_PLUGIN
    const kqtest::ScratchEnvironment scratch("kq_editor_tests");
    return RUN_ALL_TESTS();
#else
    return RUN_ALL_TESTS();
#endif
}
