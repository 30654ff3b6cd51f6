// Renders the editor as the user guide shows it: a fresh standalone processor in a private
// home folder (so the factory content and nothing of the user's), its editor at the default
// size, each page and overlay in turn, written as PNG files. Nothing runs through the audio
// chain, so meters and tuner rest and every run gives the same pictures.
//
//     veska_editor_pictures <folder>
//
// Needs an X display (xvfb-run gives one); see tools/README.md.

#include "editor/CabComponent.h"
#include "editor/QoPluginAudioProcessorEditor.h"
#include "editor/StageModeComponent.h"
#include "editor/TopBarComponent.h"
#include "processor/ParameterIds.h"
#include "processor/QoPluginAudioProcessor.h"
#include "tests/support/ComponentChildren.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScopedPrivateHome.h"
#include "tests/support/ScopedStandaloneMode.h"

#include <cstdio>
#include <functional>

namespace
{
/** The pictures' size: the editor's default size, so they show it as it first opens. */
constexpr int pictureWidth = 910, pictureHeight = 700;

template <typename T>
T* childOfType (juce::Component& parent)
{
    const auto found = test::childrenOfType<T> (parent);
    return found.empty() ? nullptr : found.front();
}

void setParameter (QoPluginAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** Lets timers and asynchronous updates (page changes, list rebuilds) arrive. */
void settle()
{
    test::pumpMessages (300);
}

bool writePng (juce::Component& editor, const juce::File& file)
{
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    const bool written = stream.openedOk() && png.writeImageToStream (image, stream);
    std::printf ("%s %s\n", written ? "wrote" : "FAILED", file.getFullPathName().toRawUTF8());
    return written;
}

int renderPictures (const juce::File& folder)
{
    QoPluginAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editorHolder (processor.createEditorIfNeeded());
    auto& editor = dynamic_cast<QoPluginAudioProcessorEditor&> (*editorHolder);
    editor.setSize (pictureWidth, pictureHeight);
    if (editor.getWidth() != pictureWidth || editor.getHeight() != pictureHeight)
    {
        std::fprintf (stderr, "the screen is too small for a %d x %d editor\n", pictureWidth, pictureHeight);
        return 1;
    }

    auto* topBar = childOfType<TopBarComponent> (editor);
    auto* stageMode = childOfType<StageModeComponent> (editor);
    auto* cab = childOfType<CabComponent> (editor);
    if (topBar == nullptr || stageMode == nullptr || cab == nullptr)
        return 1;

    // A factory sound with something on every page: compressor, chorus, delay and reverb.
    // Chosen in the preset box, as a user chooses it, so the box names it.
    for (juce::PopupMenu::MenuItemIterator item (*topBar->presetBox.getRootMenu(), true); item.next();)
        if (item.getItem().text == "Eighties_Vibez")
            topBar->presetBox.setSelectedId (item.getItem().itemID, juce::sendNotificationSync);
    test::pumpMessages (1500); // the box drops a "*" on its one-second timer

    bool ok = true;
    const auto picture = [&] (const char* name, const std::function<void()>& show, const std::function<void()>& hide,
                              bool settleFirst = true)
    {
        show();
        if (settleFirst)
            settle();
        ok = writePng (editor, folder.getChildFile (name)) && ok;
        hide();
        settle();
    };
    const auto nothing = [] {};
    const auto page = [&] (int index) { return [&processor, index] { setParameter (processor, ParameterIds::fxVisible, (float) index); }; };

    picture ("editor-home.png", page (1), nothing);
    picture ("editor-mod.png", page (2), nothing);
    picture ("editor-echo.png", page (3), nothing);
    picture ("editor-tuner.png", page (0), page (1));

    // The Manage IRs menu opens at the mouse; here it opens under its button. A menu closes
    // itself soon in a program without a window of its own, so it is drawn at once.
    picture ("editor-manage-irs.png",
             [&]
             {
                 const auto button = cab->manageButton.getScreenBounds();
                 cab->manageMenu.showMenuAsync (juce::PopupMenu::Options()
                                                    .withTargetScreenArea (button.withY (button.getBottom()).withHeight (1))
                                                    .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards)
                                                    .withParentComponent (cab)
                                                    .withStandardItemHeight ((int) (0.18f * (float) cab->getHeight())));
             },
             [] { juce::PopupMenu::dismissAllActiveMenus(); }, false);

    picture ("editor-dynamic-control.png", [&] { topBar->onDynamicControlClicked(); },
             [&] { childOfType<DynControlComponent> (editor)->setVisible (false); });

    picture ("editor-stage-mode.png", [&] { topBar->onStageModeClicked(); }, nothing);

    // The address line names this computer's address: a made-up one keeps the picture
    // the same on every machine.
    picture ("editor-stage-mode-settings.png",
             [&]
             {
                 stageMode->getSettingsButton().onClick();
                 stageMode->getSettingsPanel().getAddressLabel().setText ("OSC Address: 192.168.1.20::9093", juce::dontSendNotification);
             },
             nothing);

    processor.editorBeingDeleted (editorHolder.get());
    editorHolder.reset();
    return ok ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! folder.createDirectory())
        return 2;

    const test::ScopedPrivateHome home ("veska-pictures-home");
    if (! home.isValid())
        return 2;

    const test::ScopedStandaloneMode standalone;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return renderPictures (folder);
}
