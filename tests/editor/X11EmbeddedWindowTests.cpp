#include <gtest/gtest.h>

#include <iostream>

#include "editor/QoPluginAudioProcessorEditor.h"
#include "editor/StageModeComponent.h"
#include "editor/TopBarComponent.h"
#include "editor/X11EmbeddedWindow.h"
#include "processor/QoPluginAudioProcessor.h"
#include "support/ComponentChildren.h"
#include "support/HostXErrorHandler.h"
#include "support/MessagePump.h"
#include "support/OpenEditor.h"
#include "support/ScopedDisplayHeight.h"
#include "support/X11FocusRace.h"
#include "support/X11HostWindow.h"

#include <memory>

namespace
{
using test::childOf;

// The test moves the X input focus and the pointer: it runs on a private display of its
// own, where no other test does so.
struct HostClosingEditorUnderWindowManager : public ::testing::Test
{
    test::ScopedDisplayHeight roomyDisplay { 2000 };
};

// A host closes its plug-in window, or removes the editor and destroys it, right after a
// click into the editor: with a text field open (the editor's window has the X focus) and
// without one (the editor handed the focus back to the host's window, which took it as GTK
// does). While it does, each answer to "which window has the focus" that names a window of
// the host's or the window manager's names one that has just been destroyed: the race that
// a host or window manager wins now and then. The host's X error handler, which ends a host
// such as Ardour, is never called, eight times in each of the four cases.
TEST_F (HostClosingEditorUnderWindowManager, NoXErrorReachesTheHostWhenItsWindowGoesRightAfterAClick)
{
    constexpr int cycles = 32;
    test::HostXErrorHandler hostErrors;
    QoPluginAudioProcessor processor;
    int raced = 0;

    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        const auto withField = cycle % 2 == 1;
        const auto destroyed = (cycle / 2) % 2 == 1;
        SCOPED_TRACE ("cycle " + juce::String (cycle) + (withField ? ", a field open" : ", no field")
                      + (destroyed ? ", window destroyed" : ", window closed"));

        auto host = std::make_unique<test::X11HostWindow> (1200, 900);
        auto open = std::make_unique<test::OpenEditor> (processor);
        auto& editor = open->get();
        editor.addToDesktop (0, host->handle());
        editor.setVisible (true);
        auto* peer = editor.getPeer();
        ASSERT_NE (peer, nullptr);
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return host->isViewable (*peer); }))
            << "the editor's window never showed in the host's window";
        host->takeFocus();

        juce::Component* clicked = nullptr;
        juce::Label* field = nullptr;
        auto* topBar = childOf<TopBarComponent> (editor);
        ASSERT_NE (topBar, nullptr);
        if (withField)
        {
            topBar->onStageModeClicked();
            auto* stageMode = childOf<StageModeComponent> (editor);
            ASSERT_NE (stageMode, nullptr);
            field = &stageMode->getSceneLabel();
            clicked = field;
        }
        else
        {
            // The editor's window has the focus at the click, and hands it back.
            clicked = &topBar->productLabel;
            host->giveFocusTo (*peer);
        }

        const auto point = editor.getLocalPoint (clicked, clicked->getLocalBounds().getCentre());
        host->movePointerTo (*peer, point);
        // Clicked once the framework has taken in the focus change.
        ASSERT_TRUE (test::X11HostWindow::waitUntilTheFrameworkCaughtUp());
        host->click (*peer, point);
        ASSERT_TRUE (test::X11HostWindow::waitUntilTheFrameworkCaughtUp());
        if (withField)
            ASSERT_TRUE (test::pumpMessagesUntil ([&] { return field->getCurrentTextEditor() != nullptr && X11EmbeddedWindow::hasFocus (*peer); }))
                << "the click opened no field with the keys";
        else
        {
            ASSERT_TRUE (test::pumpMessagesUntil ([&] { return X11EmbeddedWindow::hostHasFocus (*peer); }))
                << "the focus never went back to the host" ;
            // As GTK takes it when told to (WM_TAKE_FOCUS): to go back to the window's parent,
            // the window manager's frame, when the window closes.
            host->takeFocus();
        }

        {
            test::X11FocusRace race (*peer, host->vanishedWindow());
            host->sendFocusOut (*peer);
            if (destroyed)
            {
                open.reset();
                host.reset();
            }
            else
            {
                host->close();
            }
            EXPECT_TRUE (test::X11HostWindow::waitUntilTheFrameworkCaughtUp()) << "X events kept coming";
            raced += race.answersChanged();
        }

        open.reset();
        host.reset();
        ASSERT_TRUE (test::X11HostWindow::waitUntilTheFrameworkCaughtUp());
        ASSERT_EQ (hostErrors.errors(), 0) << hostErrors.firstError();
    }

    // Whether the framework asks at all depends on where the window manager leaves the focus
    // at a close; where it never does here, the trap's own test shows its queries caught.
    if (raced == 0)
        std::cout << "[   NOTE   ] the framework never asked where the focus was while the host's window went\n";
}
} // namespace
