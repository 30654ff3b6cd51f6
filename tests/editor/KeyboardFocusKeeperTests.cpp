#include <gtest/gtest.h>

#include "editor/DelayComponent.h"
#include "editor/QoPluginAudioProcessorEditor.h"
#include "editor/StageModeComponent.h"
#include "editor/TopBarComponent.h"
#include "editor/X11EmbeddedWindow.h"
#include "processor/ParameterIds.h"
#include "processor/QoPluginAudioProcessor.h"
#include "support/ComponentChildren.h"
#include "support/MessagePump.h"
#include "support/OpenEditor.h"
#include "support/ProcessorFixture.h"
#include "support/ScopedDisplayHeight.h"
#include "support/X11HostWindow.h"

#include <functional>
#include <typeinfo>
#include <vector>

namespace
{
using test::childOf;

/** How long the test waits for the X server, the window manager and the editor to answer:
    on a busy machine each can be late by seconds. */
constexpr int answerTimeoutMs = 20000;

juce::String describeFocus()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused == nullptr ? juce::String ("nothing") : juce::String (typeid (*focused).name());
}

/** A text field of the editor that a click opens. */
struct Field
{
    const char* name;
    /** Shows the field's panel or page. */
    std::function<void (QoPluginAudioProcessorEditor&)> show;
    /** The component clicked; null when it is missing. */
    std::function<juce::Component* (QoPluginAudioProcessorEditor&)> clicked;
    /** The text editor the click opens; null while there is none. */
    std::function<juce::TextEditor* (QoPluginAudioProcessorEditor&)> textEditor;
};

std::vector<Field> fieldsOpenedByAClick()
{
    const auto showStageMode = [] (QoPluginAudioProcessorEditor& editor)
    {
        if (auto* topBar = childOf<TopBarComponent> (editor))
            topBar->onStageModeClicked();
    };
    const auto sceneLabel = [] (QoPluginAudioProcessorEditor& editor) -> juce::Label*
    {
        auto* stageMode = childOf<StageModeComponent> (editor);
        return stageMode != nullptr ? &stageMode->getSceneLabel() : nullptr;
    };
    const auto slotLabel = [] (QoPluginAudioProcessorEditor& editor) -> juce::Label*
    {
        auto* stageMode = childOf<StageModeComponent> (editor);
        return stageMode != nullptr ? &stageMode->getSlotLabel (2) : nullptr;
    };
    const auto tempoCaption = [] (QoPluginAudioProcessorEditor& editor) -> juce::Label*
    {
        auto* delay = childOf<DelayComponent> (editor);
        if (delay == nullptr)
            return nullptr;
        const auto labels = test::childrenOfType<juce::Label> (*delay);
        return labels.size() > (size_t) (1 + DelayComponent::tempoKnob) ? labels[(size_t) (1 + DelayComponent::tempoKnob)] : nullptr;
    };
    const auto editorOf = [] (auto label)
    {
        return [label] (QoPluginAudioProcessorEditor& editor) -> juce::TextEditor*
        {
            auto* found = label (editor);
            return found != nullptr ? found->getCurrentTextEditor() : nullptr;
        };
    };
    const auto componentOf = [] (auto label)
    {
        return [label] (QoPluginAudioProcessorEditor& editor) -> juce::Component* { return label (editor); };
    };

    return {
        { "scene name", showStageMode, componentOf (sceneLabel), editorOf (sceneLabel) },
        { "slot name", showStageMode, componentOf (slotLabel), editorOf (slotLabel) },
        { "delay tempo", [] (auto&) {}, componentOf (tempoCaption), editorOf (tempoCaption) },
        { "preset name in Save-as", [] (auto&) {},
          [] (auto& editor) -> juce::Component*
          {
              auto* topBar = childOf<TopBarComponent> (editor);
              return topBar != nullptr ? &topBar->saveAsButton : nullptr;
          },
          [] (auto& editor) -> juce::TextEditor*
          {
              auto* topBar = childOf<TopBarComponent> (editor);
              return topBar != nullptr && topBar->saveAsDialog.isShowing() ? &topBar->saveAsDialog.nameEditor : nullptr;
          } },
    };
}

/** Counts the key presses that reach a component it listens to and that no child took. */
struct KeyCounter final : juce::KeyListener
{
    bool keyPressed (const juce::KeyPress&, juce::Component*) override
    {
        ++pressed;
        return false;
    }
    int pressed = 0;
};

/** Counts the clicks that the editor has handled (their button released). */
struct ClickCounter final : juce::MouseListener
{
    void mouseUp (const juce::MouseEvent&) override { ++handled; }
    int handled = 0;
};

/** The editor in a stand-in host's window, as a host embeds it (Ardour through XEmbed), on
    the Echo page where the delay card shows its tempo; the host's window has the X focus. */
struct EmbeddedEditor
{
    EmbeddedEditor()
    {
        editor().addToDesktop (0, host.handle());
        editor().setVisible (true);
        editor().addMouseListener (&clicks, true);
        peer = editor().getPeer();
        shown = peer != nullptr && test::pumpMessagesUntil ([this] { return host.isViewable (*peer); }, answerTimeoutMs);
        if (shown)
            host.takeFocus();
    }

    ~EmbeddedEditor() { editor().removeMouseListener (&clicks); }

    QoPluginAudioProcessorEditor& editor() { return open.get(); }

    /** Keys typed go to the host: its window has the X focus, and the editor's window takes
        no key events. */
    bool hostHasTheKeys() { return host.hasFocus() && ! X11EmbeddedWindow::keyEventsSelected (*peer); }

    /** Where the keys typed go, in words. */
    juce::String describeKeys()
    {
        return "the keyboard focus is on " + describeFocus() + ", the X focus on " + host.describeFocus (*peer)
               + (X11EmbeddedWindow::keyEventsSelected (*peer) ? ", and the editor's window takes keys" : "");
    }

    /** The centre of component in the peer's window. */
    juce::Point<int> centreOf (juce::Component& component)
    {
        return editor().getLocalPoint (&component, component.getLocalBounds().getCentre());
    }

    // Made first and gone last: the editor's window lives inside it.
    test::X11HostWindow host { 1200, 900 };
    QoPluginAudioProcessor processor;
    const bool onTheEchoPage = [this]
    {
        test::switchEverythingOff (processor);
        test::setParameter (processor, ParameterIds::fxVisible, 3.0f);
        processor.currentPage = 3;
        return true;
    }();
    test::OpenEditor open { processor };
    ClickCounter clicks;
    juce::ComponentPeer* peer = nullptr;
    bool shown = false;
};

// The test moves the X input focus and the pointer, and presses keys on the display's
// keyboard: it runs on a private display of its own, where no other test does so.
struct EmbeddedEditorUnderWindowManager : public ::testing::Test
{
    test::ScopedDisplayHeight roomyDisplay { 2000 };
};

/** When, around the click that opens a field, the editor's window gets the X focus from its
    embedder, or the host takes the focus into its own window. */
enum class FocusOrder
{
    /** The editor's window is given the focus, and the embedder's XEmbed focus-in, before
        the click. */
    focusInBeforeTheClick,
    /** The host's window has the focus at the click (the window manager focused the host's
        frame), and the editor's window takes it while the click is handled. */
    hostFocusedAtTheClick,
    /** As before, and the editor's window is given the focus and the embedder's focus-in
        only after the click has opened the field. */
    focusInAfterTheClick,
    /** The host moves the focus into its own window after the click has opened the field,
        as GTK may in answer to the window manager's WM_TAKE_FOCUS for the click. */
    hostTakesTheFocusAfterTheClick,
};

// A click that opens a text field gives it every key typed on the keyboard, whatever order
// the focus changes of the click arrive in; once Enter or Escape closes the field, the next
// key goes to the host. Each field is opened 20 times, five times in each order.
TEST_F (EmbeddedEditorUnderWindowManager, EveryClickThatOpensATextFieldGivesItTheKeysTyped)
{
    constexpr int roundsPerOrder = 5;
    const FocusOrder orders[] = { FocusOrder::focusInBeforeTheClick, FocusOrder::hostFocusedAtTheClick,
                                  FocusOrder::focusInAfterTheClick, FocusOrder::hostTakesTheFocusAfterTheClick };

    for (const auto& field : fieldsOpenedByAClick())
    {
        SCOPED_TRACE (field.name);
        EmbeddedEditor embedded;
        ASSERT_TRUE (embedded.shown) << "the editor's window never showed in the host's window";
        auto& host = embedded.host;
        auto& peer = *embedded.peer;
        auto& editor = embedded.editor();
        field.show (editor);

        for (int round = 0; round < roundsPerOrder; ++round)
        {
            for (const auto order : orders)
            {
                SCOPED_TRACE ("round " + juce::String (round) + ", order " + juce::String ((int) order));
                auto* clicked = field.clicked (editor);
                ASSERT_TRUE (clicked != nullptr && clicked->isShowing()) << "nothing to click";
                const auto clickPoint = embedded.centreOf (*clicked);
                host.movePointerTo (peer, clickPoint);

                if (order == FocusOrder::focusInBeforeTheClick)
                {
                    // With no field open, the editor hands the focus on to the host.
                    host.giveFocusTo (peer);
                    host.sendFocusIn (peer);
                    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return embedded.hostHasTheKeys(); }, answerTimeoutMs))
                        << "the focus given to the editor's window stayed there: " << embedded.describeKeys();
                }
                else
                {
                    host.takeFocus();
                }

                host.click (peer, clickPoint);
                ASSERT_TRUE (test::pumpMessagesUntil ([&] { return field.textEditor (editor) != nullptr; }, answerTimeoutMs))
                    << "the click opened no text field";

                if (order == FocusOrder::focusInAfterTheClick)
                {
                    host.giveFocusTo (peer);
                    host.sendFocusIn (peer);
                }
                else if (order == FocusOrder::hostTakesTheFocusAfterTheClick)
                {
                    host.takeFocus();
                }

                // Typed once the field shows that it has the keys; the keys go wherever the X
                // server sends them.
                ASSERT_TRUE (test::pumpMessagesUntil ([&]
                {
                    auto* textEditor = field.textEditor (editor);
                    return textEditor != nullptr && textEditor->hasKeyboardFocus (false) && host.hasGivenFocusTo (peer)
                           && X11EmbeddedWindow::keyEventsSelected (peer);
                }, answerTimeoutMs)) << "the open field never had the keys: " << embedded.describeKeys();
                // A name of its own each time: Return on a preset name already saved would ask
                // before replacing it, and leave the field open.
                const juce::String roundKey (round), orderKey = juce::String::charToString ((juce::juce_wchar) ('c' + (int) order));
                ASSERT_TRUE (host.pressKeys ({ "a", "b", roundKey, orderKey })) << "the keyboard cannot be driven on this display";
                const auto arrived = test::pumpMessagesUntil ([&]
                {
                    auto* textEditor = field.textEditor (editor);
                    return textEditor != nullptr && textEditor->getText() == "ab" + roundKey + orderKey;
                }, answerTimeoutMs);
                auto* textEditor = field.textEditor (editor);
                ASSERT_TRUE (arrived) << "the field " << (textEditor == nullptr ? juce::String ("has closed")
                                                                                : "holds \"" + textEditor->getText() + "\"")
                                      << "; " << embedded.describeKeys();

                host.pressKeys ({ round % 2 == 0 ? "Return" : "Escape" });
                ASSERT_TRUE (test::pumpMessagesUntil ([&] { return field.textEditor (editor) == nullptr; }, answerTimeoutMs))
                    << "Enter or Escape left the field open";

                // The key after the closed field, once the editor has handed the keys on.
                ASSERT_TRUE (test::pumpMessagesUntil ([&] { return embedded.hostHasTheKeys(); }, answerTimeoutMs))
                    << "the closed field kept the keys: " << embedded.describeKeys();
                const auto before = host.keyPressesReceived();
                host.pressKeys ({ "space" });
                ASSERT_TRUE (test::pumpMessagesUntil ([&] { return host.keyPressesReceived() > before; }, answerTimeoutMs))
                    << "the key after the closed field never reached the host: " << embedded.describeKeys();
            }
        }
    }
}

// Keys that no open field takes go to the host, as over the host's own plug-in windows:
// space (a host's transport), Escape and Ctrl+S pressed with the pointer over the editor.
TEST_F (EmbeddedEditorUnderWindowManager, KeysNoOpenFieldTakesGoToTheHost)
{
    struct Case
    {
        const char* situation;
        std::function<void (EmbeddedEditor&)> before;
        /** The clicks that before makes. */
        int clicks;
    };

    const std::vector<Case> cases {
        { "the host's window has the focus", [] (EmbeddedEditor&) {}, 0 },
        { "a click on a knob", [] (EmbeddedEditor& embedded)
          {
              auto* delay = childOf<DelayComponent> (embedded.editor());
              ASSERT_NE (delay, nullptr);
              const auto knobs = test::childrenOfType<juce::Slider> (*delay);
              ASSERT_FALSE (knobs.empty());
              embedded.host.click (*embedded.peer, embedded.centreOf (*knobs.front()));
          }, 1 },
        { "the embedder gives the editor's window the focus", [] (EmbeddedEditor& embedded)
          {
              embedded.host.giveFocusTo (*embedded.peer);
              embedded.host.sendFocusIn (*embedded.peer);
          }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.situation);
        EmbeddedEditor embedded;
        ASSERT_TRUE (embedded.shown) << "the editor's window never showed in the host's window";
        auto& host = embedded.host;
        host.movePointerTo (*embedded.peer, embedded.centreOf (embedded.editor()));
        c.before (embedded);
        // The editor has handled what happened (the focus given to its window comes back to
        // the host's at once).
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return embedded.clicks.handled == c.clicks && embedded.hostHasTheKeys(); },
                                              answerTimeoutMs))
            << embedded.clicks.handled << " of " << c.clicks << " clicks handled; " << embedded.describeKeys();

        const auto before = host.keyPressesReceived();
        ASSERT_TRUE (host.pressKeys ({ "space", "Escape" })) << "the keyboard cannot be driven on this display";
        ASSERT_TRUE (host.pressKeys ({ "s" }, true));
        // Control, then s, space and Escape.
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return host.keyPressesReceived() >= before + 4; }, answerTimeoutMs))
            << host.keyPressesReceived() - before << " of 4 key presses reached the host; " << embedded.describeKeys();
    }
}

// In a window of its own (the standalone program's case) nothing changes: a field opened by a
// click gets the keys typed, and with the field closed the window still takes keys.
TEST_F (EmbeddedEditorUnderWindowManager, InAWindowOfItsOwnTheEditorKeepsTakingKeys)
{
    // Only a connection to the display here: the editor's window is a top-level window.
    test::X11HostWindow connection (100, 100);
    QoPluginAudioProcessor processor;
    test::OpenEditor open (processor);
    auto& editor = open.get();
    editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor.setVisible (true);
    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return connection.isViewable (*peer); }, answerTimeoutMs));
    ASSERT_FALSE (X11EmbeddedWindow::isEmbedded (*peer));

    auto* topBar = childOf<TopBarComponent> (editor);
    ASSERT_NE (topBar, nullptr);
    topBar->onStageModeClicked();
    auto* stageMode = childOf<StageModeComponent> (editor);
    ASSERT_NE (stageMode, nullptr);
    auto& label = stageMode->getSceneLabel();
    const auto point = editor.getLocalPoint (&label, label.getLocalBounds().getCentre());

    ASSERT_TRUE (test::pumpMessagesUntil ([&]
    {
        connection.giveFocusTo (*peer);
        return connection.hasGivenFocusTo (*peer);
    }, answerTimeoutMs)) << "the window never got the focus";
    connection.movePointerTo (*peer, point);
    connection.click (*peer, point);
    ASSERT_TRUE (test::pumpMessagesUntil ([&]
    {
        auto* textEditor = label.getCurrentTextEditor();
        return textEditor != nullptr && textEditor->hasKeyboardFocus (false) && connection.hasGivenFocusTo (*peer);
    }, answerTimeoutMs)) << "the click opened no text field with the keys; the X focus is on " << connection.describeFocus (*peer);
    ASSERT_TRUE (connection.pressKeys ({ "a", "b", "1" })) << "the keyboard cannot be driven on this display";
    EXPECT_TRUE (test::pumpMessagesUntil ([&]
    {
        auto* textEditor = label.getCurrentTextEditor();
        return textEditor != nullptr && textEditor->getText() == "ab1";
    }, answerTimeoutMs)) << "the keyboard focus is on " << describeFocus() << ", the X focus on " << connection.describeFocus (*peer);

    // With the field closed, the window keeps the focus and still takes keys: a key typed
    // now reaches the editor.
    connection.pressKeys ({ "Return" });
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return label.getCurrentTextEditor() == nullptr; }, answerTimeoutMs));
    KeyCounter keys;
    editor.addKeyListener (&keys);
    connection.pressKeys ({ "s" });
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return keys.pressed > 0; }, answerTimeoutMs))
        << "the X focus is on " << connection.describeFocus (*peer);
    editor.removeKeyListener (&keys);
    EXPECT_TRUE (X11EmbeddedWindow::keyEventsSelected (*peer));
    EXPECT_TRUE (connection.hasGivenFocusTo (*peer));
}
} // namespace
