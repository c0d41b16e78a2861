// The gallery's picture of the whole editor window, in both themes, over the real processor. Settings and
// presets go to a temporary folder, so rendering never touches the user's own settings.
#include "editor/quellarin_audio_processor_editor.h"
#include "editor_test_support.h"

#include "dsp/reverb/reverberation.h"
#include "platform/environment.h"
#include "plugin/quellarin_audio_processor.h"
#include "support/scratch_product.h"

bool renderEditorWindow(const juce::File& folder)
{
    bool ok = true;
    {
        const kqtest::ScratchEnvironment scratch("kq_gallery");
        QuellarinAudioProcessor processor(new kelm::audio::Reverberation());
        processor.setRateAndBufferSizeDetails(48000.0, 512);
        processor.prepareToPlay(48000.0, 512);
        QuellarinAudioProcessorEditor editor(processor);
        editor.stopTimer();
        editor.timerCallback(); // the graphs follow the sample rate
        for (const auto& [id, name] : {std::pair{0, "dark"}, std::pair{1, "steel"}})
        {
            editor.setTheme(id);
            ok &= editor_test::writePng(editor_test::snapshot(editor),
                                        folder.getChildFile(juce::String(name) + "_editor.png"));
        }
        editor.setTheme(0);
    }
    return ok;
}
