#include <gtest/gtest.h>

#include "editor/DelayComponent.h"
#include "editor/QoPluginAudioProcessorEditor.h"
#include "editor/StageModeComponent.h"
#include "editor/TopBarComponent.h"
#include "processor/ParameterIds.h"
#include "processor/QoPluginAudioProcessor.h"
#include "support/ComponentChildren.h"
#include "support/MessagePump.h"
#include "support/OpenEditor.h"
#include "support/ProcessorFixture.h"
#include "support/ScopedDisplayHeight.h"
#include "support/X11HostWindow.h"

#include <functional>
#include <stdexcept>
#include <typeinfo>
#include <vector>

namespace
{
template <typename T>
T& childOf (juce::Component& parent)
{
    const auto children = test::childrenOfType<T> (parent);
    if (children.empty())
        throw std::runtime_error ("missing child");
    return *children.front();
}

// The test moves the X input focus: it runs on a private display of its own, where no other
// test takes the focus.
struct EmbeddedEditorUnderWindowManager : public ::testing::Test
{
    test::ScopedDisplayHeight roomyDisplay { 2000 };
};

// In Ardour a click into the editor's window first takes the X focus to the host's window
// (the window manager focuses the host's frame) and the framework takes it back while it
// handles the click; the window's focus-in arrives only after the click has opened the text
// field. The field must get the keys typed next.
TEST_F (EmbeddedEditorUnderWindowManager, TextFieldsOpenedByAClickGetTheKeysTyped)
{
    struct Case
    {
        const char* field;
        /** Shows the field's panel or page. */
        std::function<void (QoPluginAudioProcessorEditor&)> show;
        /** The component clicked. */
        std::function<juce::Component& (QoPluginAudioProcessorEditor&)> clicked;
        /** The text editor the click opens; null while there is none. */
        std::function<juce::TextEditor* (QoPluginAudioProcessorEditor&)> textEditor;
    };

    const auto labelEditor = [] (juce::Label& label) { return label.getCurrentTextEditor(); };
    const auto showStageMode = [] (QoPluginAudioProcessorEditor& editor) { childOf<TopBarComponent> (editor).onStageModeClicked(); };
    const auto tempoCaption = [] (QoPluginAudioProcessorEditor& editor) -> juce::Label&
    {
        return *test::childrenOfType<juce::Label> (childOf<DelayComponent> (editor))[1 + DelayComponent::tempoKnob];
    };

    const std::vector<Case> cases {
        { "scene name", showStageMode,
          [] (auto& editor) -> juce::Component& { return childOf<StageModeComponent> (editor).getSceneLabel(); },
          [&] (auto& editor) { return labelEditor (childOf<StageModeComponent> (editor).getSceneLabel()); } },
        { "slot name", showStageMode,
          [] (auto& editor) -> juce::Component& { return childOf<StageModeComponent> (editor).getSlotLabel (2); },
          [&] (auto& editor) { return labelEditor (childOf<StageModeComponent> (editor).getSlotLabel (2)); } },
        { "delay tempo", [] (auto&) {}, tempoCaption, [&] (auto& editor) { return labelEditor (tempoCaption (editor)); } },
        { "preset name in Save-as", [] (auto&) {},
          [] (auto& editor) -> juce::Component& { return childOf<TopBarComponent> (editor).saveAsButton; },
          [] (auto& editor)
          {
              auto& dialog = childOf<TopBarComponent> (editor).saveAsDialog;
              return dialog.isShowing() ? &dialog.nameEditor : nullptr;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.field);

        // Made first and gone last: the editor's window lives inside it.
        test::X11HostWindow host (1200, 900);
        QoPluginAudioProcessor processor;
        test::switchEverythingOff (processor);
        // The Echo page, where the delay card shows its tempo.
        test::setParameter (processor, ParameterIds::fxVisible, 3.0f);
        processor.currentPage = 3;
        test::OpenEditor open (processor);
        auto& editor = open.get();
        c.show (editor);

        editor.addToDesktop (0, host.handle());
        editor.setVisible (true);
        auto* peer = editor.getPeer();
        ASSERT_NE (peer, nullptr);
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return host.isViewable (*peer); }));

        // The editor's window has the focus, and the peer has handed the keyboard focus to the
        // editor's first child that takes it. A window manager may still be giving the focus
        // to the newly mapped host: ask until it holds.
        ASSERT_TRUE (test::pumpMessagesUntil ([&]
        {
            if (editor.hasKeyboardFocus (true))
                return true;
            host.giveFocusTo (*peer);
            return false;
        })) << "the editor never got the keyboard focus";

        // The click: the host's window takes the focus first, and the peer remembers the child
        // that had the keyboard focus.
        host.takeFocus();
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! editor.hasKeyboardFocus (true); }));

        auto& clicked = c.clicked (editor);
        ASSERT_TRUE (clicked.isShowing());
        host.click (*peer, editor.getLocalPoint (&clicked, clicked.getLocalBounds().getCentre()));
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return c.textEditor (editor) != nullptr; })) << "the click opened no text field";

        host.type (*peer, "ab1");
        // A field that loses the focus closes and is deleted.
        const juce::Component::SafePointer<juce::TextEditor> typedInto (c.textEditor (editor));
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return typedInto != nullptr && typedInto->getText() == "ab1"; }, 3000))
            << (typedInto != nullptr ? "the field holds \"" + typedInto->getText() + "\"" : juce::String ("the field has closed"))
            << "; the keyboard focus is on "
            << (juce::Component::getCurrentlyFocusedComponent() == nullptr
                    ? juce::String ("nothing")
                    : juce::String (typeid (*juce::Component::getCurrentlyFocusedComponent()).name()));
    }
}
} // namespace
